#pragma once

#include "app/service/records/chat_message.h"

#include <QString>

namespace app {

// The readable text of a mention message with the names of the contacts page: each mention written as
// "@" + the friend's remark (an empty one too), else his nickname, else the name the message carries, and
// a blank, before its part. The friend is the one of the contacts page controller (made and registered
// when there is none) whose user id, as text, is the entry's.
[[nodiscard]] QString buildMessageAtStringFromContactsPage(const ChatMessage& message);

} // namespace app
