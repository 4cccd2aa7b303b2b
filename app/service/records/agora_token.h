#pragma once

#include "app/service/records/record_json.h"

#include <QString>

#include <optional>

namespace app {

// The RTC tokens of one room: the call's token and the second one of the screen-share connection. Both
// are secrets: they are handed to the RTC engine and never logged.
struct AgoraToken {
    std::optional<QString> token;
    std::optional<QString> shareToken;  // "share_token"
    std::optional<qint64> userId;       // "user_id"
    std::optional<qint64> userRandomId; // "user_random_id"

    [[nodiscard]] static AgoraToken fromJson(const records::Json& map);
};

} // namespace app
