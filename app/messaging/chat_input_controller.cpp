/*
 * Tracks focus and the Control key for the chat input and turns key events into focus and dialog
 * callbacks. Losing the focus leaves recentlyFocused set for kRecentFocusMs, with at most one such
 * timer pending. Key-down and key-up share isCtrlDown, and both ask for the focus again after
 * kRefocusMs.
 */
#include "app/messaging/chat_input_controller.h"

#include <QPointer>

namespace app {

namespace {
bool isControl(const QString& label) {
    return label.startsWith(QLatin1String("Control"));
}
bool isEnter(const QString& label) {
    return label == QLatin1String("Enter") || label == QLatin1String("Return");
}
} // namespace

ChatInputController::ChatInputController(std::optional<QString> tagValue)
    : tag(std::move(tagValue)) {}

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
        stopFocusTimer();
    }
    // A blur with no earlier focus starts nothing. A second blur restarts the wait, and a focus
    // gained meanwhile has already cancelled it above.
    if (recentlyFocused && !focused) {
        stopFocusTimer();
        QPointer<ChatInputController> self(this);
        m_focusTimer = uiTimers().start(
            kRecentFocusMs,
            [self] {
                if (self) {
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

bool ChatInputController::onKeyDown(const QString& label) {
    if (isControl(label)) {
        isCtrlDown = true;
        return true;
    }
    // Clearing the flag here means another Enter counts only after a new Control key-down. Enter
    // without Control falls through to false.
    if (isEnter(label) && isCtrlDown) {
        isCtrlDown = false;
        refocusLater();
        return true;
    }
    if (label == QLatin1String("Escape")) {
        if (closeDialog) {
            closeDialog();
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

} // namespace app
