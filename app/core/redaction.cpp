/*
 * Masks secrets by judging the key that stands beside each value. redactJson walks a JSON value
 * and hands its texts to redactText, which parses a text that is itself JSON and hands it back, so
 * documents embedded as texts are covered too. Text that does not parse goes through four patterns
 * in turn, each working on the result of the one before. Every decision about a key is made by
 * isSecretKey.
 */
#include "app/core/redaction.h"

#include <QRegularExpression>
#include <QStringList>

namespace app {

namespace {

// Splits a key into lower-case words at '_', '-', '.', blanks and lower-to-upper case changes.
QStringList keyWords(QStringView key)
{
    // "sendTimeToken" gives send, time, token. "APIKey" stays the single word apikey, since a
    // break needs a lower-case letter right before the capital.
    QStringList words;
    QString current;
    QChar previous;
    for (const QChar c : key) {
        if (c == u'_' || c == u'-' || c == u'.' || c.isSpace()) {
            if (!current.isEmpty()) {
                words.append(current);
                current.clear();
            }
        } else {
            if (c.isUpper() && previous.isLower() && !current.isEmpty()) {
                words.append(current);
                current.clear();
            }
            current.append(c.toLower());
        }
        // Keeps the original case, which the next round needs to see a lower-to-upper change; the
        // copy in current is already lowered.
        previous = c;
    }
    if (!current.isEmpty()) {
        words.append(current);
    }
    return words;
}

bool isTimeToken(const QStringList& words, qsizetype index)
{
    // "timeToken", "sendTimeToken", "time_token": the real-time service's message keys, not secrets.
    return index > 0 && words.at(index - 1) == QLatin1String("time");
}

} // namespace

bool isSecretKey(QStringView key)
{
    // Removing the separators lets one list cover every spelling: "new-Pass_Word" becomes
    // "newpassword".
    const QString flat = key.toString().toLower().remove(QRegularExpression(QStringLiteral("[_\\-. ]")));
    if (flat.isEmpty()) {
        return false;
    }
    // Glued spellings ("paypassword", "oldpwd", "newPassWord") are caught on the flattened key.
    static const char* const glued[] = {"password", "passwd", "pwd", "secret", "authorization", "signature",
                                        "lockcode", "checkcode", "verifycode", "verificationcode", "smscode", "authcode",
                                        "paycode", "checkrandom", "ciphertext",
                                        "cipherkey", "privatekey", "apikey", "accesskey", "secretkey"};
    for (const char* part : glued) {
        // A hit anywhere in the key counts, so "userPasswordHash" is a secret as well. Short words
        // such as "pin" and "sign" are left to the word check below, as they also occur inside
        // "shipping" and "design".
        if (flat.contains(QLatin1String(part))) {
            return true;
        }
    }
    const QStringList words = keyWords(key);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (word == QLatin1String("token") || word == QLatin1String("tokens")) {
            // A time token does not end the search: in "timeToken_pin" the later word still makes
            // the key a secret.
            if (!isTimeToken(words, i)) {
                return true;
            }
        } else if (word == QLatin1String("sign")) {
            // "sign" is a signature; "sign_in", "signOut" and "signUp" are actions.
            const QString next = i + 1 < words.size() ? words.at(i + 1) : QString();
            // With no word after it, next is empty and differs from all three, so a plain "sign"
            // counts as a secret.
            if (next != QLatin1String("in") && next != QLatin1String("out") && next != QLatin1String("up")) {
                return true;
            }
        } else if (word == QLatin1String("pin") || word == QLatin1String("pass") ||
                   word == QLatin1String("otp") || word == QLatin1String("cipher") ||
                   word == QLatin1String("credential") || word == QLatin1String("credentials")) {
            return true;
        } else if (word.endsWith(QLatin1String("token")) && word != QLatin1String("timetoken") &&
                   !word.endsWith(QLatin1String("timetoken"))) {
            // "accesstoken", "cmstoken" written as one word.
            return true;
        }
    }
    return false;
}

nlohmann::ordered_json redactJson(const nlohmann::ordered_json& value)
{
    if (value.is_object()) {
        nlohmann::ordered_json result = nlohmann::ordered_json::object();
        for (const auto& [key, member] : value.items()) {
            // A secret's value is replaced whole, even an object or array: {"token":{"a":1}}
            // becomes {"token":"***"}. A null stays null, so the output still shows that nothing
            // was set.
            if (isSecretKey(QString::fromStdString(key)) && !member.is_null()) {
                result[key] = kRedactedValue;
            } else {
                result[key] = redactJson(member);
            }
        }
        return result;
    }
    if (value.is_array()) {
        nlohmann::ordered_json result = nlohmann::ordered_json::array();
        for (const auto& element : value) {
            result.push_back(redactJson(element));
        }
        return result;
    }
    if (value.is_string()) {
        // A text member may itself hold a JSON document or a query string with secrets in it.
        const QString text = QString::fromStdString(value.get<std::string>());
        const QString masked = redactText(text);
        if (masked != text) {
            return masked.toStdString();
        }
    }
    return value;
}

QString redactText(const QString& text)
{
    if (text.isEmpty()) {
        return text;
    }
    const QString trimmed = text.trimmed();
    // A cheap test that spares ordinary texts the parser. A map text such as {token: abc} passes
    // it too, fails to parse and goes on to the patterns below.
    if ((trimmed.startsWith(u'{') && trimmed.endsWith(u'}')) || (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))) {
        const auto parsed = nlohmann::ordered_json::parse(trimmed.toStdString(), nullptr, false);
        if (!parsed.is_discarded()) {
            const auto redacted = redactJson(parsed);
            // dump() writes compact JSON, so the text is rebuilt only when something was masked;
            // otherwise the caller gets its own spacing back. The patterns are not needed then, as
            // redactJson has already sent each text member through this function.
            if (redacted != parsed) {
                return QString::fromStdString(redacted.dump());
            }
            return text;
        }
    }

    QString result = text;
    // Rebuilds result from the stretches between masked values; last is the end of the latest one.
    // In "id=7&token=abc" the match for id is skipped, then "id=7&token=" and the mask are
    // appended and last becomes 14.
    auto maskAll = [&result](const QRegularExpression& pattern, int keyGroup, int valueGroup, const QString& mask) {
        QString out;
        qsizetype last = 0;
        auto it = pattern.globalMatch(result);
        while (it.hasNext()) {
            const auto match = it.next();
            if (!isSecretKey(match.capturedView(keyGroup))) {
                continue;
            }
            out += QStringView(result).mid(last, match.capturedStart(valueGroup) - last);
            out += mask;
            last = match.capturedEnd(valueGroup);
        }
        // A value starts after its key, so last is still 0 only when nothing was masked, and
        // result can stay as it is.
        if (last > 0) {
            out += QStringView(result).mid(last);
            result = out;
        }
    };

    // "key": "value" or "key": value, also with escaped quotes inside JSON embedded in a text.
    static const QRegularExpression quoted(
        QStringLiteral(R"RX(\\?"([A-Za-z][\w\-. ]{0,63})\\?"\s*:\s*(\\"(?:[^\\]|\\[^"])*?\\"|"(?:[^"\\]|\\.)*"|[^\s,}\]]+))RX"));
    // The value group includes its quotes, so the mask brings its own pair; a bare number after
    // the key becomes a quoted mask too.
    maskAll(quoted, 1, 2, QStringLiteral("\"***\""));
    // Header lines: the whole rest of the line is the value ("Authorization: Bearer abc").
    static const QRegularExpression header(
        QStringLiteral(R"RX((?:^|[\r\n{,]\s*)(Authorization|Proxy-Authorization)\s*:\s*([^\r\n,}]+))RX"),
        QRegularExpression::CaseInsensitiveOption);
    // Must run before the next pattern, whose values end at a blank: that one would mask "Bearer"
    // and leave the credential after it.
    maskAll(header, 1, 2, QString::fromLatin1(kRedactedValue));
    // Map texts and labels: {token: abc, pwd: 123} or "token: abc".
    static const QRegularExpression bare(QStringLiteral(R"RX(\b([A-Za-z][\w\-]{0,63})\s*:\s*([^\s,;}\]"]+))RX"));
    maskAll(bare, 1, 2, QString::fromLatin1(kRedactedValue));
    // Query strings, form bodies and "key=value" texts.
    static const QRegularExpression pair(QStringLiteral(R"RX(\b([A-Za-z][\w\-.]{0,63})=([^&\s,;}\]]*))RX"));
    // Searches the text afresh, so a pair inside a stretch that the colon pattern matched under a
    // harmless key is still found: "page?id=7&token=abc" becomes "page?id=7&token=***". The value
    // may be empty, so "token=" gets the mask as well.
    maskAll(pair, 1, 2, QString::fromLatin1(kRedactedValue));
    return result;
}

} // namespace app
