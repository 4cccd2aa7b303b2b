#include "app/messaging/notification_name.h"

#include "app/messaging/messaging_parts.h"
#include "framework/translations.h"

namespace app {

QString chatNotificationName(const ChatMessage& message) {
    const QString ownUuid = messagingOwnUuid();
    const auto uuid = message.map->find("uuid");
    const QString sender = uuid != message.map->end() && uuid->is_string()
                               ? QString::fromStdString(uuid->get<std::string>())
                               : QString();
    if (message.position || (!ownUuid.isEmpty() && sender == ownUuid)) {
        return framework::translate(QStringLiteral("you"));
    }
    ContactStoreLink* contacts = messagingParts().contacts;
    if (const std::optional<FriendList> contact =
            contacts ? contacts->getfriendByUuid(sender) : std::nullopt) {
        if (contact->friendRemark && !contact->friendRemark->isEmpty()) {
            return *contact->friendRemark;
        }
        return contact->nickName.value_or(QString());
    }
    const auto name = message.map->find("nickName");
    return name != message.map->end() && name->is_string() ? QString::fromStdString(name->get<std::string>())
                                                           : QString();
}

} // namespace app
