#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace app {

// Digests for request keys: the response cache and the request pool identify a request by the MD5 of a
// text made from its path and body.
class MD5Util final {
public:
    // 32 lower-case hexadecimal digits of the MD5 of the text, fed one byte per UTF-16 code unit (the low
    // 8 bits of each unit), which is how existing cache keys were made; UTF-8 would give other keys.
    [[nodiscard]] static QString generateMd5(const QString& text);
};

// The text form of a JSON value used inside keys: maps as "{k: v, k2: v2}" in insertion order, lists as
// "[a, b]", texts unquoted, null as "null".
[[nodiscard]] QString keyTextForm(const nlohmann::ordered_json& value);

} // namespace app
