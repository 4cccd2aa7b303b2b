#pragma once

#include "app/service/money.h"
#include "app/service/records/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// The wallet account's verification state; "user_verification" stays the server's map.
struct VerifyData {
    records::Json userVerification;

    [[nodiscard]] static VerifyData fromJson(const records::Json& map);
};

} // namespace app
