/*
 * Looks up a friend by uuid, by user id written as text or by nickname, and picks the name to show
 * for him. Each look-up asks the contact store when the messaging parts hold one, and otherwise
 * searches the contacts page's list. An installed store has the last word: when it finds nobody,
 * the page's list is not tried.
 */
#include "app/message_views/newer_row_friends.h"

#include "app/contacts/contacts_new_controller.h"
#include "app/messaging/messaging_parts.h"
#include "framework/registry.h"

#include <algorithm>
#include <functional>

namespace app::newer {

namespace {

// Searches a copy of the page's list, so a look-up costs a copy of the whole list. The hit is
// copied out again because the local list ends with this call.
std::optional<FriendList> firstOnPage(const std::function<bool(const FriendList&)>& matches) {
    const std::vector<FriendList> friends = contactsPageFriends();
    const auto found = std::find_if(friends.begin(), friends.end(), matches);
    return found == friends.end() ? std::nullopt : std::optional(*found);
}

} // namespace

std::vector<FriendList> contactsPageFriends() {
    ContactsNewController* page = framework::Registry::instance().tryFind<ContactsNewController>();
    if (!page) {
        return {};
    }
    const auto& list = page->friendsList.value();
    return std::vector<FriendList>(list.begin(), list.end());
}

std::optional<FriendList> friendByUuid(const QString& uuid) {
    if (uuid.isEmpty()) {
        return std::nullopt;
    }
    if (ContactStoreLink* contacts = messagingParts().contacts) {
        return contacts->getfriendByUuid(uuid);
    }
    // A contact without a uuid holds no value here and so equals no text.
    return firstOnPage([&](const FriendList& contact) { return contact.userUUid == uuid; });
}

std::optional<FriendList> friendByUserIdText(const QString& userId) {
    bool isNumber = false;
    // A text that is no number, or too large for 64 bits, leaves isNumber false.
    const qint64 id = userId.toLongLong(&isNumber);
    // Only a text that writes the number back as itself names a user ("07" or " 7" do not).
    if (!isNumber || QString::number(id) != userId) {
        return std::nullopt;
    }
    if (ContactStoreLink* contacts = messagingParts().contacts) {
        return contacts->friendByUserId(id);
    }
    return firstOnPage([&](const FriendList& contact) { return contact.userId == id; });
}

std::optional<FriendList> friendByNickName(const QString& nickName) {
    if (ContactStoreLink* contacts = messagingParts().contacts) {
        return contacts->friendByNickName(nickName);
    }
    return firstOnPage([&](const FriendList& contact) { return contact.nickName == nickName; });
}

QString friendShownName(const FriendList& contact) {
    if (contact.friendRemark && !contact.friendRemark->isEmpty()) {
        return *contact.friendRemark;
    }
    return contact.nickName.value_or(QString());
}

} // namespace app::newer
