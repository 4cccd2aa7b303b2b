#pragma once

#include <QList>
#include <QString>
#include <QStringList>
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

namespace app {

// The kind of one piece of a linked text.
enum class MatchType { phone, email, link, none };
[[nodiscard]] QString matchTypeText(MatchType type); // "_MatchType.link"

struct MatchedString {
    MatchType type = MatchType::none;
    QString text;
    bool operator==(const MatchedString&) const = default;
};

// Splits text into plain pieces and the pieces of the kinds asked for ("phone", "email", "web"), searched
// in that fixed order, each kind only in what the earlier ones left plain. A match that ends in a space
// leaves the space to the plain text after it; no plain piece is empty.
[[nodiscard]] QList<MatchedString> findMatchedStrings(const QString& text, const QStringList& kinds);

namespace IMStringUtils {
// The first n UTF-16 units and "…" when the text is longer than n; else the text.
[[nodiscard]] QString ellipsis(const QString& text, int n);
// A password shape: 6 to 16 characters that do not read as a number (sign, digits, point and exponent,
// "NaN" or "Infinity", white space around allowed).
[[nodiscard]] bool isPwd(const QString& text);
// Whether the text reads as a floating-point number in the grammar above.
[[nodiscard]] bool readsAsNumber(const QString& text);
} // namespace IMStringUtils

namespace StringExt {
// Only ASCII letters and digits, at least one.
[[nodiscard]] bool isAlphanumeric(const QString& text);
} // namespace StringExt

// Only ASCII letters, digits, white space and the usual punctuation; an empty text is English.
[[nodiscard]] bool isEnglishText(const QString& text);

// The text for a place of one line: its typed line breaks become blanks, so the lines do not run together.
[[nodiscard]] QString oneLine(QString text);

} // namespace app
