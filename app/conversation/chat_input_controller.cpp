/*
 * Turns the chat view's focus and key reports into state, fills the box from the stored draft, and
 * opens or closes the conversation's mention list. onReady loads the draft and wires the text
 * hooks; after that, typing reaches the conversation through conversationController(), which can
 * return null, so callers test it. Delayed work runs on uiTimers(), and each callback tests a
 * QPointer before it touches the controller. Focus is asked for through the view's requestFocus
 * hook, which may be unset.
 */
#include "app/conversation/chat_input_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/messaging/message_management_service.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"

#include <QPointer>
#include <QTextBoundaryFinder>

namespace app {

namespace {
// A prefix match, so "Control Left" counts as well as a bare "Control".
bool isControl(const QString& label) {
    return label.startsWith(QLatin1String("Control"));
}
bool isEnter(const QString& label) {
    return label == QLatin1String("Enter") || label == QLatin1String("Return");
}
} // namespace

ChatInputController::ChatInputController(std::optional<QString> tagValue)
    : tag(std::move(tagValue)) {}

// Only the focus timer keeps an id to cancel; the refocus and mention timers rely on their
// QPointer test instead.
ChatInputController::~ChatInputController() {
    stopFocusTimer();
}

void ChatInputController::stopFocusTimer() {
    if (m_focusTimer) {
        uiTimers().cancel(*m_focusTimer);
        m_focusTimer.reset();
    }
}

void ChatInputController::onFocusChanged(bool focused) {
    m_hasFocus = focused;
    if (focused) {
        recentlyFocused = true;
        // Without this, a loss at 0 ms and a return at 200 ms would still let the old timer clear
        // recentlyFocused at 300 ms, with the box in focus.
        stopFocusTimer();
        // Back in the input, the mention list is done with.
        ChatNewController* chat = conversationController();
        if (chat && chat->isAtListVisible.value()) {
            chat->isAtListVisible.setValue(false);
        }
    }
    // While the flag is still set, a repeated loss report restarts the countdown, so the 300 ms
    // run from the latest one.
    if (recentlyFocused && !focused) {
        stopFocusTimer();
        QPointer<ChatInputController> self(this);
        m_focusTimer = uiTimers().start(
            kRecentFocusMs,
            [self] {
                if (self) {
                    // The timer has fired, so its id is dropped and a later stopFocusTimer has
                    // nothing to cancel.
                    self->m_focusTimer.reset();
                    self->recentlyFocused = false;
                }
            },
            this);
    }
}

void ChatInputController::refocusLater() {
    QPointer<ChatInputController> self(this);
    uiTimers().start(
        kRefocusMs,
        [self] {
            if (self && self->requestFocus) {
                self->requestFocus();
            }
        },
        this);
}

// An Enter without Control, or with Control but no conversation controller, returns false and is
// left to the caller.
bool ChatInputController::onKeyDown(const QString& label) {
    if (isControl(label)) {
        isCtrlDown = true;
        return true;
    }
    if (isEnter(label) && isCtrlDown && conversationController()) {
        // The text field handles this Enter after us and must still see the Control key: it keeps the
        // line break instead of sending.
        QPointer<ChatInputController> self(this);
        uiTimers().start(
            kRefocusMs,
            [self] {
                if (self) {
                    self->isCtrlDown = false;
                    if (self->requestFocus) {
                        self->requestFocus();
                    }
                }
            },
            this);
        return true;
    }
    if (label == QLatin1String("Escape")) {
        // The dialog hook wins over the current overlay; Escape counts as handled even when there
        // is neither.
        if (closeDialog) {
            closeDialog();
        } else if (OverlayHost* overlay = OverlayHost::current()) {
            overlay->dismiss();
        }
        return true;
    }
    return false;
}

void ChatInputController::onKeyUp(const QString& label) {
    if (isControl(label) || isEnter(label)) {
        isCtrlDown = false;
        refocusLater();
    }
}

// Resolved on every call, not cached: owner is a QPointer, so a destroyed owner reads as null and
// the lookup by tag takes over.
ChatNewController* ChatInputController::conversationController() const {
    if (owner) {
        return owner.data();
    }
    return framework::Registry::instance().tryFind<ChatNewController>(tag.value_or(QString()));
}

void ChatInputController::focusInput() {
    if (requestFocus) {
        requestFocus();
    }
}

void ChatInputController::onReady() {
    framework::Controller::onReady();
    // Loaded before the listener below is attached, so setting the draft does not run its length
    // check.
    loadDraft();
    contentController.text.listen(this, [this](const QString& value) {
        // The size is in UTF-16 units: "a" is 1 and clears the mentions, while a single emoji
        // stored as a surrogate pair is 2 and does not.
        if (value.size() < 2) {
            contentController.atList.clear();
        }
    });
    QPointer<ChatInputController> self(this);
    contentController.onAtTyped = [self] {
        if (!self) {
            return;
        }
        uiTimers().start(
            kAtListDelayMs,
            [self] {
                // Looked up when the timer fires, since the conversation may have gone during the
                // delay.
                ChatNewController* chat = self ? self->conversationController() : nullptr;
                if (!chat) {
                    return;
                }
                framework::Registry& registry = framework::Registry::instance();
                // An existing controller is reused; a new one is registered before the flag goes
                // up, so code reacting to the flag can find it.
                if (!registry.tryFind<MemberListSelectController>()) {
                    registry.put(std::make_unique<MemberListSelectController>(chat->repository(), chat->groupId));
                }
                chat->isAtListVisible.setValue(true);
            },
            self.data());
    };
    // Called from the redraw: the list closes after it, never inside it.
    contentController.onShortened = [self] {
        if (!self) {
            return;
        }
        uiTimers().start(
            0,
            [self] {
                ChatNewController* chat = self ? self->conversationController() : nullptr;
                if (chat && chat->isAtListVisible.value()) {
                    chat->isAtListVisible.setValue(false);
                }
            },
            self.data());
    };
}

void ChatInputController::loadDraft() {
    ChatNewController* chat = conversationController();
    const QString channel = chat && chat->messageBody ? chat->messageBody->sendChannel : QString();
    const std::optional<QString> draft = MessageManagementService::instance().getDraft(channel);
    // A missing or empty draft leaves the box's text as it is.
    if (draft && !draft->isEmpty()) {
        contentController.setValue(*draft, static_cast<int>(draft->size()));
    }
}

void ChatInputController::membersSelect(const QList<FriendList>& friends) {
    contentController.addAtFriend(friends);
    focusInput();
}

void ChatInputController::pcMemberSelect(const FriendList& member) {
    contentController.addAtFriend({member});
    focusInput();
}

void ChatInputController::emojiSelected(const QString& emoji) {
    const QString next = contentController.text.value() + emoji;
    contentController.setValue(next, static_cast<int>(next.size()));
    focusInput();
}

// Cuts at the last grapheme boundary, not the last UTF-16 unit. For "a" followed by "e" and a
// combining accent, 3 units, the boundary is 1 and "a" remains.
void ChatInputController::emojiDelete() {
    const QString current = contentController.text.value();
    if (current.isEmpty()) {
        return;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, current);
    graphemes.toEnd();
    const qsizetype start = graphemes.toPreviousBoundary();
    // A result of -1 means no earlier boundary; it becomes 0 because QString::left returns the
    // whole string for a negative count.
    const QString next = current.left(start < 0 ? 0 : start);
    contentController.setValue(next, static_cast<int>(next.size()));
}

} // namespace app
