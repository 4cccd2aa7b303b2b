#pragma once

#include "tools/dev_server/dev_world.h"

#include <string>

namespace devserver {

// The two seeded accounts of the long one-to-one conversation (seed.json): Ada Lovelace and Grace Hopper.
inline constexpr qint64 kAdaUserId = 10001;
inline constexpr qint64 kGraceUserId = 10002;

// A seeded entry of Ada's and Grace's conversation: sent by from, minutesAgo before the server's start.
inline Json adaGraceEntry(int minutesAgo, qint64 from, std::string kind, Json fields, std::string text = {}) {
    return Json{{"between", Json::array({kAdaUserId, kGraceUserId})},
                {"from", from},
                {"minutes_ago", minutesAgo},
                {"text", std::move(text)},
                {"m_type", std::move(kind)},
                {"fields", std::move(fields)}};
}

} // namespace devserver
