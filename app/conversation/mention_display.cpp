// The readable text of received mention messages, with the names the contact store knows.
#include "app/conversation/mention_display.h"

#include "app/conversation/chat_new_controller.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/mention_text.h"

namespace app {

std::optional<FriendList> mentionedContact(const MentionEntry& entry) {
    // The contacts link may be null; that case and an id that is not a number both give nullopt,
    // so callers need one test.
    ContactStoreLink* contacts = messagingParts().contacts;
    bool ok = false;
    const qint64 userId = entry.userId.toLongLong(&ok);
    if (!contacts || !ok) {
        return std::nullopt;
    }
    return contacts->friendByUserId(userId);
}

QString buildMessageAtString(const ChatMessage& message) {
    using message_values::textAt;
    // message.map must not be null here. A message without text or userList is read as if it held
    // an empty string there.
    const MentionSegments read = readMentionText(textAt(*message.map, "text").value_or(QString()),
                                                 textAt(*message.map, "userList").value_or(QString()));
    return mentionDisplayText(
        read, [](const MentionEntry& entry) { return mentionDisplayName(entry, mentionedContact(entry)); });
}

} // namespace app
