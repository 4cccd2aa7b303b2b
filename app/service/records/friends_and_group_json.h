#pragma once

#include "app/service/records/contact_records.h"

namespace app {

// The combined search's reply written back: only the pages that hold something, each under its key
// ("group_list", "friend_list", "service_list").
[[nodiscard]] records::Json friendsAndGroupJson(const FriendsAndGroupModel& model);

} // namespace app
