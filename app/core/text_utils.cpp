/*
 * Answers questions about texts, reads numbers out of maps and cuts a message into plain, phone,
 * mail and link pieces. The cutting runs in rounds: findMatchedStrings sends each piece that is
 * still plain through splitBy, once for each requested kind, and leaves pieces already recognised
 * alone. Regular expressions are function-local statics, compiled at first use; apart from them
 * nothing is kept between calls.
 */
#include "app/core/text_utils.h"

#include "app/core/emoji_text.h"

#include <QRegularExpression>

#include <tuple>

namespace app {

// True at the first hit, whatever else the text holds; isEmojiOnly is the strict counterpart.
bool isEmojis(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit == 0x00A9 || unit == 0x00AE || (unit >= 0x2000 && unit <= 0x3300)) {
            return true;
        }
        // QString stores UTF-16, so a character above U+FFFF takes two units. These three lead
        // units cover U+1F000 to U+1FBFF; U+1F600, for example, is D83D DE00. The length test
        // keeps at(i + 1) inside the text when a lead unit comes last.
        if ((unit == 0xD83C || unit == 0xD83D || unit == 0xD83E) && i + 1 < text.size()) {
            const char16_t next = text.at(i + 1).unicode();
            if (next >= 0xD000 && next <= 0xDFFF) {
                return true;
            }
        }
    }
    return false;
}

bool isEmojiOnly(const QString& text)
{
    bool emoji = false;
    // Walks whole code points, so a surrogate pair is judged as one character.
    for (const char32_t point : text.toUcs4()) {
        // Blanks, the joiner, the keycap mark and the variation selectors neither count as emoji
        // nor spoil the result. A text made of them alone is therefore false, like an empty one.
        if (QChar::isSpace(point) || point == 0x200D || point == 0x20E3 || point == 0xFE0E || point == 0xFE0F) {
            continue;
        }
        // The pictographs of U+1F000 on, the symbol blocks of U+2100 to U+2BFF (arrows, stars, dingbats)
        // without the general punctuation before them, the few emoji among the CJK marks, "©" and "®".
        if (point >= 0x1F000 || (point >= 0x2100 && point <= 0x2BFF) || point == 0x3030 || point == 0x303D ||
            point == 0x3297 || point == 0x3299 || point == 0x00A9 || point == 0x00AE) {
            emoji = true;
            continue;
        }
        return false;
    }
    return emoji;
}

bool isUrl(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"((http|ftp|https)://([\w_-]+(?:\.[\w_-]+)+)([\w.,@?^=%&:/~+#-]*[\w@?^=%&/~+#-])?)"));
    return pattern.match(text).hasMatch();
}

// The pattern of isUrl without the scheme; two word runs joined by a dot are enough, so "v1.2"
// matches too.
bool isSimpleUrl(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(([\w_-]+(?:\.[\w_-]+)+)([\w.,@?^=%&:/~+#-]*[\w@?^=%&/~+#-])?)"));
    return pattern.match(text).hasMatch();
}

namespace {
double parseNumber(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok) {
        // Only the first 64 characters are quoted, to bound the length of the message.
        throw FormatException("not a number: " + text.left(64).toStdString());
    }
    return value;
}
} // namespace

// Three outcomes to handle: a missing key or another type gives nullopt, a text that is no number
// throws FormatException, anything else gives the number.
std::optional<double> getDouble(const QVariantMap& map, const QString& key)
{
    const auto it = map.constFind(key);
    if (it == map.constEnd()) {
        return std::nullopt;
    }
    const QVariant& value = it.value();
    switch (value.typeId()) {
    case QMetaType::QString:
        return parseNumber(value.toString());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

std::optional<double> getDouble(const nlohmann::ordered_json& map, const std::string& key)
{
    if (!map.is_object()) {
        return std::nullopt;
    }
    const auto it = map.find(key);
    if (it == map.end()) {
        return std::nullopt;
    }
    if (it->is_string()) {
        return parseNumber(QString::fromStdString(it->get<std::string>()));
    }
    // Covers signed, unsigned and real numbers; a boolean or null falls through to nullopt,
    // matching the QVariantMap overload.
    if (it->is_number()) {
        return it->get<double>();
    }
    return std::nullopt;
}

BubbleCorners getBorderRadius(bool flag)
{
    // The flag swaps the first and last values: true gives 10, 10, 10, 2 and false gives 2, 10,
    // 10, 10.
    return BubbleCorners{flag ? 10.0 : 2.0, 10.0, 10.0, flag ? 2.0 : 10.0};
}

QString exceptionText(const std::exception_ptr& error)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is reached. The pointer must not be
        // null, for which the standard leaves this call undefined.
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace app

namespace app {

QString matchTypeText(MatchType type)
{
    // Indexed by the enum's value, so the names must keep the order of the enumerators.
    // MatchType::link gives "_MatchType.link".
    static const char* const names[] = {"phone", "email", "link", "none"};
    return QStringLiteral("_MatchType.") + QLatin1String(names[static_cast<int>(type)]);
}

namespace {

const QRegularExpression& linkExpression()
{
    static const QRegularExpression expression(QStringLiteral(
        R"((https?:\/\/(?:www\.|(?!www))[a-zA-Z0-9][a-zA-Z0-9-]+[a-zA-Z0-9]\.[^\s]{2,}|www\.[a-zA-Z0-9][a-zA-Z0-9-]+[a-zA-Z0-9]\.[^\s]{2,}|https?:\/\/(?:www\.|(?!www))[a-zA-Z0-9]+\.[^\s]{2,}|www\.[a-zA-Z0-9]+\.[^\s]{2,}))"));
    return expression;
}

const QRegularExpression& emailExpression()
{
    static const QRegularExpression expression(QStringLiteral(
        R"([a-zA-Z0-9.!#$%&'*+/=?^_`{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)*)"));
    return expression;
}

const QRegularExpression& phoneExpression()
{
    // One digit is enough for a match, and the closing run also takes blanks, which is why splitBy
    // hands a trailing space back.
    static const QRegularExpression expression(QStringLiteral(R"([+]*[(]{0,1}[0-9]{1,4}[)]{0,1}[-\s\./0-9]*)"));
    return expression;
}

// Splits one plain text by the expression into plain pieces and pieces of type.
QList<MatchedString> splitBy(const QString& text, const QRegularExpression& expression, MatchType type)
{
    // The pieces joined together give the text again, so nothing may be dropped here. With the
    // phone expression, "call 123 now" matches "123 " from 5 to 9; the space is returned, from
    // becomes 8, and the pieces are "call ", "123" and " now".
    QList<MatchedString> pieces;
    qsizetype from = 0;
    QRegularExpressionMatchIterator matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedLength() == 0) {
            continue;
        }
        const qsizetype start = match.capturedStart();
        if (start > from) {
            pieces.append({MatchType::none, text.mid(from, start - from)});
        }
        QString found = match.captured();
        qsizetype end = match.capturedEnd();
        // A trailing space belongs to the plain text after the match.
        if (found.endsWith(QLatin1Char(' '))) {
            found.chop(1);
            // Moves together with the chop, otherwise the space would be lost from both pieces.
            --end;
        }
        pieces.append({type, found});
        from = end;
    }
    if (from < text.size()) {
        pieces.append({MatchType::none, text.mid(from)});
    }
    return pieces;
}

} // namespace

QList<MatchedString> findMatchedStrings(const QString& text, const QStringList& kinds)
{
    // With no known kind requested, this single plain piece is the result, even for an empty text.
    QList<MatchedString> pieces{{MatchType::none, text}};
    // The order matters: an earlier step takes its matches out, and later steps search only what
    // is left. The kind named "web" yields pieces of type link.
    const std::tuple<const char*, const QRegularExpression*, MatchType> steps[] = {
        {"phone", &phoneExpression(), MatchType::phone},
        {"email", &emailExpression(), MatchType::email},
        {"web", &linkExpression(), MatchType::link},
    };
    for (const auto& [kind, expression, type] : steps) {
        if (!kinds.contains(QLatin1String(kind))) {
            continue;
        }
        QList<MatchedString> next;
        for (const MatchedString& piece : pieces) {
            if (piece.type == MatchType::none) {
                next.append(splitBy(piece.text, *expression, type));
            } else {
                next.append(piece);
            }
        }
        pieces = next;
    }
    return pieces;
}

namespace IMStringUtils {

// n counts UTF-16 units and leaves out the added mark: "abcdef" with 3 gives "abc…", one unit
// longer than n. A negative n switches the cut off.
QString ellipsis(const QString& text, int n)
{
    if (n >= 0 && text.size() > n) {
        return text.left(n) + QChar(0x2026);
    }
    return text;
}

// Accepts surrounding blanks, a sign, a bare fraction and an exponent: " 1e5 ", "-.5" and "NaN"
// read as numbers, "1a" and an empty text do not.
bool readsAsNumber(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(?:NaN|Infinity|(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)\s*$)"));
    return number.match(text).hasMatch();
}

bool isPwd(const QString& text)
{
    if (text.isEmpty()) {
        return false;
    }
    // "12345a" passes; "123456" is refused as a number, and so is "1e1000" despite its letter.
    return text.size() >= 6 && text.size() <= 16 && !readsAsNumber(text);
}

} // namespace IMStringUtils

namespace StringExt {
bool isAlphanumeric(const QString& text)
{
    // The plus asks for at least one character, so an empty text is false, whereas isEnglishText
    // accepts one.
    static const QRegularExpression expression(QStringLiteral("^[a-zA-Z0-9]+$"));
    return expression.match(text).hasMatch();
}
} // namespace StringExt

bool isEnglishText(const QString& text)
{
    static const QRegularExpression expression(
        QStringLiteral(R"(^[a-zA-Z0-9\s!@#\$%^&*()_+\-=\[\]{};:\',.<>?/|`~]*$)"));
    return expression.match(text).hasMatch();
}

QString oneLine(QString text)
{
    // One space for each line feed, so the length and all positions stay the same; a carriage
    // return is left in place. The parameter is a copy, and the caller's text does not change.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace app
