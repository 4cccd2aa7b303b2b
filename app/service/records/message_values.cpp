/*
 * Reads single values out of loosely typed JSON message maps without failing on a wrong kind. The
 * key lookups go through one helper that folds a missing key, a null value and a map that is no
 * object into the same "nothing", and the typed readers then add their own check of the kind. The
 * converters at the end work on a value already taken out and answer with none when it doesn't
 * fit.
 */
#include "app/service/records/message_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>

namespace app::message_values {

namespace {
// The pointer refers into the map itself, so it holds only while the map lives and isn't changed.
const Json* present(const Json& map, std::string_view key) {
    if (!map.is_object()) {
        return nullptr;
    }
    const auto found = map.find(key);
    return found == map.end() || found->is_null() ? nullptr : &*found;
}
} // namespace

Json valueAt(const Json& map, std::string_view key) {
    const Json* value = present(map, key);
    return value ? *value : Json();
}

Json valueOr(const Json& map, std::string_view key, Json fallback) {
    const Json* value = present(map, key);
    return value ? *value : std::move(fallback);
}

bool has(const Json& map, std::string_view key) {
    return present(map, key) != nullptr;
}

std::optional<QString> textAt(const Json& map, std::string_view key) {
    const Json* value = present(map, key);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value->get<std::string>());
}

bool textIs(const Json& map, std::string_view key, std::string_view expected) {
    const Json* value = present(map, key);
    return value && value->is_string() && value->get_ref<const std::string&>() == expected;
}

// A missing kind and an empty text both come back as "", so callers can't tell them apart.
std::string kindAt(const Json& map, std::string_view key) {
    return textAt(map, key).value_or(QString()).toStdString();
}

std::string toText(const Json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_null()) {
        return "null";
    }
    // The replace handler swaps invalid UTF-8 for a substitute character; the default handler
    // would throw here.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool isOne(const Json& value) {
    return toText(value) == "1";
}

std::optional<qint64> integerOf(const Json& value) {
    // The library counts unsigned numbers as integers too, so they are kept out here and get their
    // range check below: 9223372036854775808 gives none instead of wrapping negative.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<qint64>();
    }
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max())) {
        return qint64(value.get<std::uint64_t>());
    }
    return std::nullopt;
}

std::optional<qint64> decimalOf(const Json& value) {
    if (!value.is_string()) {
        return integerOf(value);
    }
    const std::string& text = value.get_ref<const std::string&>();
    // Signs and blanks are refused, so the text "-5" gives none although the JSON integer -5 is
    // read; "007" gives 7. The parameter is unsigned char because isdigit is undefined for
    // negative values.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return std::nullopt;
    }
    qint64 number = 0;
    // Twenty nines pass the digit test but overflow, which from_chars reports as a failure.
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number, 10);
    return failure == std::errc() && end == text.data() + text.size() ? std::optional<qint64>(number)
                                                                        : std::nullopt;
}

std::optional<Json> objectInText(const Json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string& text = value.get_ref<const std::string&>();
    // Plain texts are turned away before the parser runs; a blank before or after the braces is
    // enough to give none.
    if (text.empty() || text.front() != '{' || text.back() != '}') {
        return std::nullopt;
    }
    // With exceptions switched off, a text such as "{a}" yields a discarded value.
    Json parsed = Json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    return parsed;
}

std::string tokenForLog(const Json& value) {
    constexpr std::size_t kShown = 32;
    // A text is cut before escaping, so an escape sequence is never split, though the quoted
    // result may exceed 32 characters. The cut counts bytes and may split a character, which the
    // replace handler below absorbs.
    const Json shown = value.is_string() ? Json(value.get<std::string>().substr(0, kShown)) : value;
    std::string text = shown.dump(-1, ' ', true, Json::error_handler_t::replace);
    return value.is_string() || text.size() <= kShown ? text : text.substr(0, kShown);
}

} // namespace app::message_values
