#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/mention_text.h"

#include <optional>

namespace app {

// The contact a mention entry names, looked up in the contact store by its user id read as a number;
// none when the id is not one or the store has no such friend. (buildMessageAtString, declared with the
// conversation controller, reads the names through it.)
[[nodiscard]] std::optional<FriendList> mentionedContact(const MentionEntry& entry);

} // namespace app
