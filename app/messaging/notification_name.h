#pragma once

#include "app/service/records/chat_message.h"

#include <QString>

namespace app {

// The signed-in user's name for a message's sender in notices and previews: "you" for the user's own
// messages, else the contact's remark or nickname, else the name the message carries.
[[nodiscard]] QString chatNotificationName(const ChatMessage& message);

} // namespace app
