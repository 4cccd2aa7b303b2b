#pragma once

#include "app/service/records/chat_message.h"

namespace app {

// The entries of a conversation's list that are never published. They are only built here; the caller
// inserts them.

// The day separator of a time token's local day: keyed by local midnight, with an empty map.
[[nodiscard]] ChatMessagePtr createDayMessage(qint64 timeToken);
// The unread line just before a message (its time token minus 1).
[[nodiscard]] ChatMessagePtr createUnReadMessage(const ChatMessage& message);
// The unread line just after a time token (plus 1).
[[nodiscard]] ChatMessagePtr createNextUnReadMessage(qint64 timeToken);

} // namespace app
