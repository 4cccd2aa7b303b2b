#pragma once

#include <QString>

namespace app {

class ChatNewController;

// Turns the input box's changes into typing notices for the partner: every 2 s the text is compared with
// the text 2 s earlier; "start" goes out when it begins to change and "end" once it stayed the same for a
// whole tick. The timer and the typing flag are shared by every conversation: one opening at a time types.
class InputTimer final {
public:
    static constexpr int kPeriodMs = 2000;

    // A handle on the shared state (a fresh object each time).
    [[nodiscard]] static InputTimer instance() { return InputTimer(); }

    // Restarts the timer for the conversation of controller, not typing, from its current input text.
    void inputIsBegin(ChatNewController& controller);
    // Stops the timer; sends nothing.
    void inputIsEnd();

    [[nodiscard]] static bool isTyping();
    [[nodiscard]] static bool isRunning();

private:
    InputTimer() = default;
};

} // namespace app
