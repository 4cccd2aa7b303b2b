#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace app {

// Where an uploaded file now lives, read from the "data" of an upload reply. A failed upload is the value
// whose fileUrl is "error" (error()); callers test isError() instead of catching.
struct UpFileData {
    using Json = nlohmann::ordered_json;

    std::optional<QString> fileUrl;
    std::optional<qint64> fileSize;
    std::optional<QString> vmUrl;
    std::optional<QString> smfileUrl;
    std::optional<QString> smallBigUrl;
    Json fileUrlSize = Json::object();
    Json vmUrlSize = Json::object();
    Json smallBigUrlSize = Json::object();

    static constexpr char kErrorUrl[] = "error";

    // The scalar keys as they are (a value of another type counts as absent); a size map only when it is
    // a non-empty map.
    [[nodiscard]] static UpFileData fromJson(const Json& data);
    [[nodiscard]] static UpFileData error();
    [[nodiscard]] bool isError() const { return fileUrl == QLatin1String(kErrorUrl); }
    [[nodiscard]] Json toJson() const;
};

} // namespace app
