/*
 * Turns a mention message into readable text by parsing its text and user list, then resolving
 * each mentioned id against the friends held by the contacts page controller.
 */
#include "app/contacts/contact_mentions.h"

#include "app/contacts/contacts_new_controller.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/mention_text.h"
#include "framework/registry.h"

#include <memory>

namespace app {

QString buildMessageAtStringFromContactsPage(const ChatMessage& message) {
    framework::Registry& registry = framework::Registry::instance();
    ContactsNewController* contacts = registry.tryFind<ContactsNewController>();
    // Registering the new controller lets later calls find the same one instead of making another.
    if (!contacts) {
        contacts = &registry.put(std::make_unique<ContactsNewController>());
    }
    const QList<FriendList> friends = contacts->friendsList.value();
    using message_values::textAt;
    const MentionSegments read = readMentionText(textAt(*message.map, "text").value_or(QString()),
                                                 textAt(*message.map, "userList").value_or(QString()));
    return mentionDisplayText(read, [&friends](const MentionEntry& entry) {
        std::optional<FriendList> contact;
        for (const FriendList& candidate : friends) {
            // The entry's id is text, so the number is converted: 42 matches "42". A friend
            // without an id is passed over, and the first match wins.
            if (candidate.userId && QString::number(*candidate.userId) == entry.userId) {
                contact = candidate;
                break;
            }
        }
        return mentionDisplayName(entry, contact);
    });
}

} // namespace app
