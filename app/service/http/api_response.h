#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// The API's reply envelope {status, msg, data}; status 0 is success, any other value or none a failure.
struct ApiResponse {
    std::optional<qint64> status;
    std::optional<QString> msg;
    nlohmann::ordered_json data; // null when absent

    [[nodiscard]] bool isSuccess() const { return status == 0; }

    // Reads the three keys of an envelope map; a status or msg of another JSON type counts as absent.
    [[nodiscard]] static ApiResponse fromJson(const nlohmann::ordered_json& map);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

} // namespace app
