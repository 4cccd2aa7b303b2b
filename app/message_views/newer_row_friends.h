#pragma once

#include "app/service/records/contact_records.h"

#include <QString>

#include <optional>
#include <vector>

namespace app::newer {

// The friends the newer rows name people by: the contact store's, or, before the store is installed, the
// list the contacts page shows. Each look-up takes the first match.

// The contacts page's friend list, empty while the page's controller is not registered.
[[nodiscard]] std::vector<FriendList> contactsPageFriends();

[[nodiscard]] std::optional<FriendList> friendByUuid(const QString& uuid);
// The friend whose user id, written as text, equals userId.
[[nodiscard]] std::optional<FriendList> friendByUserIdText(const QString& userId);
[[nodiscard]] std::optional<FriendList> friendByNickName(const QString& nickName);

// A friend's shown name: his remark when it is not empty, else his nickname, else the empty text.
[[nodiscard]] QString friendShownName(const FriendList& contact);

} // namespace app::newer
