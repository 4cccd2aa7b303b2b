/*
 * Passes the message rows' ticks on to the multi-select and keeps the single installed link that
 * callers reach through chatRowActions().
 */
#include "app/conversation/chat_row_actions.h"

#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_top_pins.h"

namespace app {

namespace {
ChatRowActionsLink*& installedRowActions() {
    static ChatRowActionsLink* actions = nullptr;
    return actions;
}
} // namespace

void ChatRowActionsLink::addMessageCheckItem(ChatNewController& controller, const ChatMessagePtr& message) {
    ChatTopController::addMessageCheckItem(controller, message);
}

bool ChatRowActionsLink::getMessageCheckStatus(const ChatNewController& controller,
                                               const ChatMessage& message) const {
    return ChatTopController::getMessageCheckStatus(controller, message);
}

ChatRowActionsLink& chatRowActions() {
    // Built on the first call and kept until the program ends, so callers get a valid reference
    // even when nothing is installed.
    static ChatRowActionsLink standIn;
    return installedRowActions() ? *installedRowActions() : standIn;
}

void installChatRowActions(ChatRowActionsLink* actions) {
    // Only the pointer is kept; the installer still owns its object.
    installedRowActions() = actions;
}

} // namespace app
