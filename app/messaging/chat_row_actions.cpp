/*
 * Keeps the multi-select state of messages in two places on the controller: checkMarks by time
 * token, and selectedMessages in the order of ticking. Callers go through chatRowActions, which
 * gives the installed object or, with none, a shared default with the base behaviour.
 */
#include "app/messaging/chat_row_actions.h"

#include "app/messaging/chat_new_controller.h"

namespace app {

namespace {
ChatRowActionsLink*& installed() {
    static ChatRowActionsLink* actions = nullptr;
    return actions;
}
} // namespace

void ChatRowActionsLink::addMessageCheckItem(ChatNewController& controller, const ChatMessagePtr& message) {
    if (!message) {
        return;
    }
    const bool checked = controller.checkMarks.value().value(message->timetoken, false);
    controller.checkMarks.update([&](QMap<qint64, bool>& marks) { marks[message->timetoken] = !checked; });
    auto& selected = controller.selectedMessages;
    // Removed in both cases, so a message is not listed twice and a newly ticked one goes to the
    // end.
    selected.erase(std::remove(selected.begin(), selected.end(), message), selected.end());
    if (!checked) {
        selected.push_back(message);
    }
}

bool ChatRowActionsLink::getMessageCheckStatus(const ChatNewController& controller,
                                               const ChatMessage& message) const {
    return controller.checkMarks.value().value(message.timetoken, false);
}

ChatRowActionsLink& chatRowActions() {
    static ChatRowActionsLink standIn;
    return installed() ? *installed() : standIn;
}

void installChatRowActions(ChatRowActionsLink* actions) {
    installed() = actions;
}

} // namespace app
