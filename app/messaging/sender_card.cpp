#include "app/core/file_utils.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/chat_row_actions.h"
#include "app/messaging/chat_show_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/repository_impl.h"
#include "framework/registry.h"
#include "framework/task.h"

namespace app {

namespace {

QCoro::Task<> showSenderCard(QString uuid) {
    RepositoryImpl* repository =
        framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
    if (!repository || uuid.isEmpty()) {
        co_return;
    }
    std::optional<FriendList> record;
    try {
        auto fetching = repository->getFriedInfo(messagingOwnUserId(), uuid);
        record = co_await fetching;
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("sender card: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    if (record) {
        ShowGroupMemberInfoDetailEvent event;
        event.friend_ = *record;
        IMEventBus::instance().fire(std::move(event));
    }
}

} // namespace

void ChatRowActionsLink::openInfo(const ChatMessagePtr& message, QPoint globalPosition) {
    (void)globalPosition;
    if (!message || message->position || !message->map) {
        return;
    }
    const QString uuid = QString::fromStdString(message->map->value("uuid", std::string()));
    if (uuid != messagingOwnUuid()) {
        framework::startTask(showSenderCard(uuid), QStringLiteral("sender card"));
    }
}

} // namespace app
