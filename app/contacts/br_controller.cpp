#include "app/contacts/br_controller.h"

#include "app/contacts/add_channel_controller.h"
#include "app/contacts/service_conversation.h"
#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/task.h"
#include "framework/translations.h"

namespace app {

BrController::BrController(AddChannelController& controller)
    : m_controller(&controller) {}

void BrController::serviceSendChannel(const std::function<void(const QString& title)>& askToFollow) const {
    if (!m_controller) {
        return;
    }
    const FriendList shown = m_controller->candidate.value();
    if (shown.isFriend != 0) {
        framework::startTask(goToChatPage(false), QStringLiteral("BrController.goToChatPage"));
        return;
    }
    if (askToFollow) {
        askToFollow(framework::translate(QStringLiteral("attention_service_id")) + QStringLiteral("(") +
                    shown.randomNo.value_or(QString()) + QStringLiteral(")"));
    }
}

QCoro::Task<> BrController::attentionServiceRandomNo() const {
    QPointer<AddChannelController> controller = m_controller;
    if (!controller) {
        co_return;
    }
    const framework::LifeGuard alive = controller->guard();
    const FriendList shown = controller->candidate.value();
    const bool followed = shown.isFriend == 1;
    try {
        auto request = controller->repository().followServiceMethod(
            shown.id.value_or(0), QString::number(followed ? kUnfollow : kFollow));
        (void)co_await request;
    } catch (...) {
        FileUtils::writeToLogFile(QStringLiteral("attentionServiceRandomNo: ") +
                                  exceptionText(std::current_exception()));
        co_return;
    }
    if (!alive || !controller) {
        co_return;
    }
    FriendList changed = controller->candidate.value();
    changed.isFriend = followed ? 0 : 1;
    controller->candidate.setValue(changed);
    if (changed.isFriend == 1) {
        auto opening = BrController(*controller).goToChatPage(true);
        co_await opening;
    }
}

QCoro::Task<> BrController::goToChatPage(bool afterFollow) const {
    if (!m_controller) {
        return []() -> QCoro::Task<> { co_return; }();
    }
    // The add-friend panel makes the channel the open one before the conversation is made.
    return openServiceConversation(m_controller->repository(), UserData::instance().userId(),
                                   m_controller->candidate.value().randomNo.value_or(QString()), afterFollow,
                                   true, m_controller->guard());
}

} // namespace app
