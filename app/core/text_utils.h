#pragma once

#include <QString>
#include <QTime>
#include <QVariantMap>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <stdexcept>

namespace app {

// Whether the text holds an emoji-like character anywhere: "©", "®", U+2000 to U+3300, or a character
// of U+1F000 to U+1FBFF.
[[nodiscard]] bool isEmojis(const QString& text);
// Whether a URL with a scheme (http, https, ftp), "://" and a dotted host appears in the text.
[[nodiscard]] bool isUrl(const QString& text);
// Whether a dotted name (with an optional path) appears in the text, scheme or not.
[[nodiscard]] bool isSimpleUrl(const QString& text);

// What a failure says, for a log line: the exception's what(), or "unknown error" for anything else.
[[nodiscard]] QString exceptionText(const std::exception_ptr& error);

// A text that should be a number but is not.
class FormatException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The entry as a real number: a numeric text is parsed (FormatException when it is not a number), an
// integer or real is taken as it is; a missing key or any other value gives nothing.
[[nodiscard]] std::optional<double> getDouble(const QVariantMap& map, const QString& key);
[[nodiscard]] std::optional<double> getDouble(const nlohmann::ordered_json& map, const std::string& key);

// The corner radii of a message bubble; flag marks the user's own messages.
struct BubbleCorners {
    double topLeft;
    double topRight;
    double bottomLeft;
    double bottomRight;
};
[[nodiscard]] BubbleCorners getBorderRadius(bool flag);

} // namespace app
