#include "app/messaging/chat_side_controllers.h"

#include "app/service/user_data.h"
#include "framework/translations.h"

namespace app {

TimeLimitedMessageController::TimeLimitedMessageController()
    : userId(UserData::instance().userId()) {}

TimeLimitedMessageController::TimeLimitedMessageController(RepositoryImpl& repository)
    : BaseController(repository)
    , userId(UserData::instance().userId()) {}

FriendChatInfoController::FriendChatInfoController() = default;

FriendChatInfoController::FriendChatInfoController(RepositoryImpl& repository)
    : BaseController(repository) {}

QString FriendChatInfoController::timeLimitedTextFor(qint64 seconds) {
    switch (seconds) {
    case 86400:
        return framework::translateArgs(QStringLiteral("hours_later"), {QStringLiteral("24")});
    case 604800:
        return framework::translateArgs(QStringLiteral("days_later"), {QStringLiteral("7")});
    case 7776000:
        return framework::translateArgs(QStringLiteral("days_later"), {QStringLiteral("90")});
    default:
        return framework::translate(QStringLiteral("closed"));
    }
}

} // namespace app
