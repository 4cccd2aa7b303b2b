#include "app/conversation/input_timer.h"

#include "app/conversation/chat_new_controller.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/task.h"

#include <QPointer>

#include <optional>

namespace app {

namespace {

struct TypingState {
    std::optional<UiTimers::TimerId> timer;
    bool isTyping = false;
    QString remembered;
    QPointer<ChatNewController> controller;
};

TypingState& typing() {
    static TypingState state;
    return state;
}

void stopTimer() {
    TypingState& state = typing();
    if (state.timer) {
        uiTimers().cancel(*state.timer);
        state.timer.reset();
    }
}

void send(ChatNewController& controller, const char* status) {
    framework::startTask(controller.sendInputStatus(QString::fromLatin1(status)),
                         QStringLiteral("sendInputStatus"));
}

void schedule();

void checkTyping() {
    TypingState& state = typing();
    ChatNewController* controller = state.controller.data();
    if (!controller) {
        return;
    }
    const QString current = controller->iController().contentController.text.value();
    if (current == state.remembered && state.isTyping) {
        state.isTyping = false;
        send(*controller, "end");
    } else if (current != state.remembered && !state.isTyping) {
        state.isTyping = true;
        send(*controller, "start");
    }
    state.remembered = current;
    schedule();
}

void schedule() {
    typing().timer = uiTimers().start(InputTimer::kPeriodMs, [] {
        typing().timer.reset();
        checkTyping();
    });
}

} // namespace

void InputTimer::inputIsBegin(ChatNewController& controller) {
    stopTimer();
    TypingState& state = typing();
    state.isTyping = false;
    state.controller = &controller;
    state.remembered = controller.iController().contentController.text.value();
    schedule();
}

void InputTimer::inputIsEnd() {
    stopTimer();
    typing().controller.clear();
}

bool InputTimer::isTyping() {
    return typing().isTyping;
}

bool InputTimer::isRunning() {
    return typing().timer.has_value();
}

} // namespace app
