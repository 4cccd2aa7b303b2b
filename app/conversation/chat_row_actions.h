#pragma once

#include "app/service/records/chat_message.h"

#include <QPoint>

namespace app {

class ChatNewController;

// What the message rows hand to the conversation's action and pin controllers: opening a sender's card,
// opening a burn-after-reading message, ticking a message in multi-select. Installed by those controllers
// when they start; until then the card and the burn opening do nothing. Ticks go to the multi-select of
// the pin controller.
class ChatRowActionsLink {
public:
    virtual ~ChatRowActionsLink() = default;
    virtual void openInfo(const ChatMessagePtr& message, QPoint globalPosition) {
        (void)message;
        (void)globalPosition;
    }
    virtual void burningMessageClick(const ChatMessagePtr& message) { (void)message; }
    virtual void addMessageCheckItem(ChatNewController& controller, const ChatMessagePtr& message);
    [[nodiscard]] virtual bool getMessageCheckStatus(const ChatNewController& controller,
                                                     const ChatMessage& message) const;
};

[[nodiscard]] ChatRowActionsLink& chatRowActions();
// Null restores the stand-in.
void installChatRowActions(ChatRowActionsLink* actions);

} // namespace app
