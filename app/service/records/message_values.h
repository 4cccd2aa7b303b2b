#pragma once

#include "app/service/records/chat_message.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// Readers of message maps, rows and server entries shared by the message record's files. Every key is
// optional: an absent key and a null value are the same.
namespace app::message_values {

using Json = MessageMap;

// The value under key, null when absent.
[[nodiscard]] Json valueAt(const Json& map, std::string_view key);
// The value under key, or the fallback when absent or null.
[[nodiscard]] Json valueOr(const Json& map, std::string_view key, Json fallback);
[[nodiscard]] bool has(const Json& map, std::string_view key);
// The text under key; none when absent or not a text.
[[nodiscard]] std::optional<QString> textAt(const Json& map, std::string_view key);
// Whether the key holds exactly this text.
[[nodiscard]] bool textIs(const Json& map, std::string_view key, std::string_view expected);
// A kind key ("mType", "replyType" and the like) as UTF-8 text; empty when absent or not a text.
[[nodiscard]] std::string kindAt(const Json& map, std::string_view key);
// A value converted to text: a text as it is, null as "null", anything else as its JSON ("12", "true").
[[nodiscard]] std::string toText(const Json& value);
// A flag as the tables and the server keep it: 1 or 0.
[[nodiscard]] constexpr int flagOf(bool value) { return value ? 1 : 0; }
// Flags and markers read back by comparing their text with "1": only 1 and "1" count, not true.
[[nodiscard]] bool isOne(const Json& value);
// An integer, or a text of decimal digits, within 64 bits; none otherwise.
[[nodiscard]] std::optional<qint64> decimalOf(const Json& value);
// A JSON integer; none for anything else.
[[nodiscard]] std::optional<qint64> integerOf(const Json& value);
// The JSON object held as text (a text framed by braces that parses to an object); none otherwise.
[[nodiscard]] std::optional<Json> objectInText(const Json& value);

// A time token as the logs show it: its text, escaped and cut short (it may come from outside).
[[nodiscard]] std::string tokenForLog(const Json& value);

} // namespace app::message_values
