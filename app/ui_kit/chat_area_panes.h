#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace app {

// The modes of the desktop chat area's right pane.
enum ChatAreaMode : int {
    kChatAreaConversation = 0,
    kChatAreaTransfer = 1,
    kChatAreaTransferResult = 2,
    kChatAreaCollection = 3,
    kChatAreaTopUpHandleSuccess = 4,
};

// The pages the desktop chat area's right pane shows for its wallet modes (1 the transfer page, 2 the
// transfer result, 3 the collection of a transfer, 4 the top-up handle-success page). The subsystem that
// owns a page registers it from a static registration beside the page, so the chat area includes none of
// them. The area builds a mode's page once, the first time the mode is shown, as a child of its right
// pane; while a mode has no page, or its page is not ready (its controller is not registered), the area
// shows its default view.
struct ChatAreaPaneSource {
    std::function<QWidget*(QWidget* parent)> make;
    // Whether the page has what it shows, asked each time the mode is shown; empty: always.
    std::function<bool()> ready;
};

class ChatAreaPanes final {
public:
    static bool registerPane(int mode, ChatAreaPaneSource source);
    // The page registered for mode; empty when none is.
    [[nodiscard]] static ChatAreaPaneSource find(int mode);

    // The chat area's right-pane mode, for the pages of other subsystems that move it (a back arrow back
    // to the conversation, a finished transfer to its result). The chat area installs the access when the
    // app code loads, making its controller when missing; without it setMode does nothing and mode is 0.
    static void setMode(int mode);
    [[nodiscard]] static int mode();
    struct ModeAccess {
        std::function<void(int)> set;
        std::function<int()> get;
    };
    static void installModeAccess(ModeAccess access);
};

} // namespace app
