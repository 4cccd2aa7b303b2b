/*
 * Keeps the one process-wide set of messaging parts, with fallbacks for the database and the
 * user's ids, and answers group membership from the contact store.
 */
#include "app/messaging/messaging_parts.h"

#include "app/service/database/database_tool.h"
#include "app/service/user_data.h"

namespace app {

namespace {
MessagingParts& installedParts() {
    static MessagingParts parts;
    return parts;
}
} // namespace

const MessagingParts& messagingParts() {
    return installedParts();
}

// Replaces the whole set: to add one part, copy messagingParts(), set the field and install the
// copy. The links are plain pointers, so their owners must keep them alive while installed.
void installMessagingParts(MessagingParts parts) {
    installedParts() = std::move(parts);
}

DataBaseTool& messagingDatabase() {
    return installedParts().database ? *installedParts().database : DataBaseTool::instance();
}

QString messagingOwnUuid() {
    return installedParts().ownUuid ? installedParts().ownUuid() : UserData::instance().uuid();
}

QString messagingOwnUserId() {
    return installedParts().ownUserId ? installedParts().ownUserId() : UserData::instance().userId();
}

namespace {

bool hasMember(const std::optional<GroupModel>& group, const QString& uuid) {
    // A group without a loaded list counts as a miss, which makes isGroupMember ask the server.
    if (!group || !group->list) {
        return false;
    }
    for (const Members& member : *group->list) {
        if (member.userUUid == uuid) {
            return true;
        }
    }
    return false;
}

} // namespace

// The contact store is held by reference across the await and must outlive it. If the stored list
// has A and B, asking for C reloads once; no reply gives false.
QCoro::Task<bool> isGroupMember(ContactStoreLink& contacts, QString uuid, QString channel) {
    if (hasMember(contacts.groupByChannel(channel), uuid)) {
        co_return true;
    }
    auto reloading = contacts.reloadGroupMembers(channel);
    const std::optional<GroupModel> reloaded = co_await reloading;
    co_return hasMember(reloaded, uuid);
}

} // namespace app
