#include "app/messaging/transpond_controller.h"

#include "app/core/user_notices.h"
#include "app/service/user_data.h"
#include "framework/translations.h"

namespace app {

TranspondController::TranspondController()
    : userId(UserData::instance().userId()) {}

bool TranspondController::addCheckValue(const QString& channel, bool ticked) {
    const QList<MessageBodyPtr> offered = conversations.value();
    MessageBodyPtr target;
    for (const MessageBodyPtr& conversation : offered) {
        if (conversation && conversation->sendChannel == channel) {
            target = conversation;
            break;
        }
    }
    if (!target) {
        return false;
    }
    const QList<MessageBodyPtr> chosen = selectedBodies.value();
    const qsizetype at = [&] {
        for (qsizetype i = 0; i < chosen.size(); ++i) {
            if (chosen.at(i)->sendChannel == channel) {
                return i;
            }
        }
        return qsizetype(-1);
    }();
    if (ticked) {
        if (at >= 0) {
            return false;
        }
        if (chosen.size() >= kMaxTargets) {
            UserNotices::toastTextCenter(framework::translate(QStringLiteral("max_trans_count")));
            return false;
        }
        checkMap.insert(channel, true);
        selectedBodies.append(target);
        return true;
    }
    checkMap.insert(channel, false);
    if (at >= 0) {
        selectedBodies.removeAt(at);
    }
    return true;
}

} // namespace app
