/*
 * Carries out the taps on message rows, mostly by handing them to the chat controller,
 * ChatMessageActions or the resend service. avatarTap, failMarkTap and mentionTap add conditions
 * of their own before they act. Some of the work goes on after the tap has returned, in timers,
 * dialogs and coroutines, so what it needs is captured by value or held in a QPointer and checked
 * again later.
 */
#include "app/message_views/newer_row_actions.h"

#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/member_list_select.h"
#include "app/messaging/messaging_parts.h"
#include "app/messaging/resend_message.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QVariant>
#include <QVariantMap>

#include <coroutine>

namespace app::newer::RowActions {

namespace {

// Resumes the awaiting coroutine after a delay on the UI kit's timers (tests move them by hand).
struct UiDelay {
    explicit UiDelay(int delayMs)
        : ms(delayMs) {}
    int ms = 0;
    // Suspends even for a delay of 0, so the rest of the coroutine runs from a timer callback.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const {
        // No owner object is given to this timer, unlike the one in avatarTap, so the coroutine is
        // resumed even if the row is gone. Whoever awaits must check its objects afterwards.
        uiTimers().start(ms, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

void resend(const MessageBodyPtr& conversation, const ChatMessagePtr& message) {
    // Both ways out of failMarkTap end here. Without a resend service nothing happens and the
    // message keeps its state.
    if (ResendMessage* entry = messagingParts().resend) {
        framework::startTask(entry->sendUnsendMessage(conversation, message), QStringLiteral("resend"));
    }
}

ChatNewController* chatControllerByTag(const std::optional<QString>& tag) {
    // A missing tag is looked up as the empty tag. The result may be null.
    return framework::Registry::instance().tryFind<ChatNewController>(tag.value_or(QString()));
}

} // namespace

bool avatarTap(ChatNewController& controller, const ChatMessagePtr& message, QPoint globalPosition) {
    if (!message || controller.isAvatarTapLocked.value()) {
        return false;
    }
    // Set before openInfo starts, so a second tap in the meantime returns false. The 500 ms run
    // from the tap, not from the end of openInfo: if that takes 800 ms, a tap at 600 ms is taken
    // again.
    controller.isAvatarTapLocked.setValue(true);
    QPointer<ChatNewController> self(&controller);
    uiTimers().start(
        kAvatarGuardMs,
        [self] {
            if (self) {
                self->isAvatarTapLocked.setValue(false);
            }
        },
        &controller);
    framework::startTask(ChatMessageActions::openInfo(controller, message, globalPosition),
                         QStringLiteral("openInfo"));
    return true;
}

void failMarkTap(const MessageBodyPtr& conversation, const ChatMessagePtr& message) {
    if (!conversation || !message || message->sendType.value() != SendType::sendFailed) {
        return;
    }
    // Stays empty without a contact store or a matching friend; the user is then asked, as for a
    // partner who has not blocked him.
    std::optional<FriendList> partner;
    if (ContactStoreLink* contacts = messagingParts().contacts) {
        partner = contacts->findFriendByChannel(conversation->sendChannel);
    }
    if (partner && partner->isBlackStatedBy) {
        resend(conversation, message);
        return;
    }
    CommonDialogOptions options;
    // Runs after this function has returned, so it captures both pointers by value.
    options.onSure = [conversation, message] { resend(conversation, message); };
    ZavezozorCommonDialog::show(framework::translate(QStringLiteral("Resend this message?")),
                                std::move(options));
}

void openMenu(ChatNewController& controller, QObject* element, const ChatMessagePtr& message,
              QPoint globalPosition, QPointF localPosition, std::function<void(double)> progress) {
    controller.showChatPopMenu(element, message, globalPosition, localPosition, std::move(progress));
}

void bodyPrimaryPress(ChatNewController& controller, const ChatMessagePtr& message) {
    ChatMessageActions::burningMessageClick(controller, message);
}

void openLink(const QString& target) {
    ChatMessageActions::openLink(target);
}

// The arguments are taken by value because they must outlive the suspensions below. The controller
// comes as a tag, so it can be looked up again after each wait.
QCoro::Task<> mentionTap(QPointer<QObject> body, std::optional<QString> controllerTag,
                         ZavezozorTextUserBody::Mention mention) {
    ChatNewController* controller = chatControllerByTag(controllerTag);
    if (!body || !controller) {
        co_return;
    }
    const bool isGroup = controller->messageBody && controller->messageBody->isGroupConversation();
    // Copied before the first wait, so the controller pointer is not needed after a resumption.
    // Empty outside a group.
    const QString groupChannel = isGroup ? controller->messageBody->sendChannel : QString();
    std::optional<FriendList> record = mention.contact;
    if (!record) {
        framework::Registry& registry = framework::Registry::instance();
        MemberListSelectController* members = registry.tryFind<MemberListSelectController>();
        // A member controller that is already registered is searched at once, whatever its list
        // holds. Only one made here is waited for.
        if (!members) {
            members = &registry.put(
                std::make_unique<MemberListSelectController>(controller->repository(), controller->groupId));
            QPointer<MemberListSelectController> made(members);
            // The list is checked before each pause, so a filled one costs no delay. At worst six
            // pauses of 100 ms pass, 600 ms in all, and the list is then searched as it stands.
            // The QPointer notices if the new controller is destroyed meanwhile.
            for (int check = 0; check < kMemberChecks; ++check) {
                if (!made || !made->memberList.isEmpty()) {
                    break;
                }
                UiDelay pause(kMemberCheckMs);
                co_await pause;
                if (!body || !chatControllerByTag(controllerTag)) {
                    co_return;
                }
            }
            if (!made) {
                co_return;
            }
            members = made.data();
        }
        for (const FriendList& member : members->memberList.value()) {
            // The mention carries its user id as text, so the member's number is compared in
            // decimal form: 42 matches "42". Members without an id are skipped, and the first
            // match wins.
            if (member.userId && QString::number(*member.userId) == mention.userId) {
                record = member;
                break;
            }
        }
    }
    if (!record) {
        co_return;
    }
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        QMap<QString, QString> parameters;
        parameters.insert(QStringLiteral("chat_type"), QStringLiteral("group"));
        parameters.insert(QStringLiteral("group_chat_channel"), groupChannel);
        navigator->tryOpen(QStringLiteral("/contacts-deatils"), QVariant::fromValue(*record), parameters);
    }
}

void changeTimeLimit(ChatNewController& controller, qint64 period) {
    ChatMessageActions::jumpToMsgTimeLimitedConfig(controller, period);
}

void jumpToSaved(ChatNewController& controller, qint64 timeToken) {
    ChatMessageActions::jumpToReplyMessage(controller, timeToken);
}

} // namespace app::newer::RowActions
