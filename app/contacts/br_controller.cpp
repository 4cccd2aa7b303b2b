/*
 * Takes the user from a found service account to its chat, following the account first if needed.
 * serviceSendChannel() either opens the chat or asks through the caller's callback;
 * attentionServiceRandomNo() does the following and then opens the chat itself. Both work on the
 * candidate held by AddChannelController.
 */
#include "app/contacts/br_controller.h"

#include "app/contacts/add_channel_controller.h"
#include "app/contacts/service_conversation.h"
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
    // Any state other than 0 opens the chat at once; only 0 leads to the question.
    if (shown.isFriend != 0) {
        framework::startTask(goToChatPage(false), QStringLiteral("BrController.goToChatPage"));
        return;
    }
    if (askToFollow) {
        // For number 12345 the title is the translated text followed by "(12345)".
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
    auto following = followServiceAccount(controller->repository(), shown.id.value_or(0), shown.isFriend == 1);
    const std::optional<qint64> state = co_await following;
    if (!state || !alive || !controller) {
        co_return;
    }
    // Read again after the wait, so that changes made to the candidate meanwhile are kept and only
    // isFriend is replaced.
    FriendList changed = controller->candidate.value();
    changed.isFriend = *state;
    controller->candidate.setValue(changed);
    if (changed.isFriend == 1) {
        auto opening = BrController(*controller).goToChatPage(true);
        co_await opening;
    }
}

QCoro::Task<> BrController::goToChatPage(bool afterFollow) const {
    if (!m_controller) {
        // This function is no coroutine itself, so the empty case returns a finished task from a
        // small one.
        return []() -> QCoro::Task<> { co_return; }();
    }
    // The add-friend panel makes the channel the open one before the conversation is made.
    return openServiceConversation(m_controller->repository(), UserData::instance().userId(),
                                   m_controller->candidate.value().randomNo.value_or(QString()), afterFollow,
                                   true, m_controller->guard());
}

} // namespace app
