#pragma once

#include "app/service/records/chat_message.h"
#include "app/service/records/message_values.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace app {

// Readers and writers of message map fields that the messaging files share.

// A message's kind ("mType"); empty when it has none.
[[nodiscard]] inline QString messageKind(const ChatMessage& message) {
    return message_values::textAt(*message.map, "mType").value_or(QString());
}

// A burn-after-reading message.
[[nodiscard]] inline bool isBurningMessage(const ChatMessage& message) {
    return messageKind(message) == QLatin1String("burning");
}

// The text under key in a message's map; empty when absent or not a text.
[[nodiscard]] inline QString messageTextAt(const ChatMessage& message, std::string_view key) {
    return message_values::textAt(*message.map, key).value_or(QString());
}

// A text as a message map holds it (UTF-8).
[[nodiscard]] inline std::string utf8Text(const QString& text) {
    return text.toStdString();
}

// The same for a text that may be missing; empty when it is.
[[nodiscard]] inline std::string utf8TextOrEmpty(const std::optional<QString>& text) {
    return text ? text->toStdString() : std::string();
}

} // namespace app
