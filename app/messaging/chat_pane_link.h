#pragma once

#include "app/messaging/messaging_parts.h"

#include <QMap>
#include <QString>

#include <functional>

namespace app {

// The desktop chat pane (the right side of the conversation page), as the conversation list and the
// search results reach it. The pane installs itself when it exists; until then nothing opens.
class ChatPaneLink {
public:
    virtual ~ChatPaneLink() = default;
    // Before another conversation is opened: the open chat's scroll indicator back to 0 and its group
    // side view hidden.
    virtual void prepareSwitch() {}
    // Shows the conversation in the pane with its page arguments ("uid" and "fname", or "groupId" and
    // "currentMemberType"; "unReadTimeTokens" from a search hit).
    virtual void updateChat(const MessageBodyPtr& conversation, const QMap<QString, QString>& arguments) = 0;
    // No conversation is open any more: the input box loses the focus and the pane is drawn again.
    virtual void cleanRoom() {}
    // The main page shows its first destination, the conversations.
    virtual void selectConversations() {}
};

// The installed pane; null until one installs itself. The caller keeps ownership.
[[nodiscard]] ChatPaneLink* chatPane();
void setChatPane(ChatPaneLink* pane);

// What the messaging core asks of the desktop chat area, whose controller sits above it: pointing the open
// conversation at another one (the area's controller made on first use), dropping the member list of
// the group being left, and jumping to a message of the open conversation. The chat area installs both when the app code loads; empty ones do nothing.
struct ChatAreaHooks {
    std::function<void(const MessageBodyPtr& conversation, QMap<QString, QString> parameters)> updateChat;
    std::function<void()> dropGroupMemberList;
    // Scrolls the open conversation to the message of the time token and highlights it (a search hit).
    std::function<void(qint64 timeToken)> jumpToMessage;
};
[[nodiscard]] ChatAreaHooks& chatAreaHooks();

} // namespace app
