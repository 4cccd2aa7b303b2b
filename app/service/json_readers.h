#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Lenient readers of server maps: an absent key and a value of another kind both give nothing.
namespace app {

// The text under key; none when absent or not a text.
[[nodiscard]] inline std::optional<QString> jsonTextAt(const nlohmann::ordered_json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

// The whole number under key; none when absent or not a whole number.
[[nodiscard]] inline std::optional<qint64> jsonIntegerAt(const nlohmann::ordered_json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    return found->get<qint64>();
}

} // namespace app
