#include "app/web/web_bridge.h"

#include <QUrlQuery>

#include <cmath>
#include <utility>

namespace app {

namespace {

using WebJson = nlohmann::json;

// One row of the table below: an address beginning and the action it stands for. No row's text
// begins another row's text, so the order decides nothing yet; a longer address that starts like
// an existing row would have to be placed above it.
struct Prefix {
    const char* text;
    BridgeAction action;
};

// Checked in this order; the first that matches decides.
const Prefix kPrefixes[] = {
    {"sw://close", BridgeAction::close},
    {"sw://login/success", BridgeAction::loginSuccess},
    {"sw://im/binding", BridgeAction::imBinding},
    {"sw://im/order", BridgeAction::imOrder},
    {"sw://cms/login/success", BridgeAction::cmsLoginSuccess},
    {"sw://cms/loginOut", BridgeAction::cmsLoginOut},
    {"sw://cms/isSave", BridgeAction::cmsIsSave},
    {"sw://cms/saveName", BridgeAction::cmsSaveName},
    {"sw://cms/language", BridgeAction::cmsLanguage},
};

// Parsing runs with exceptions switched off, so broken text gives a discarded value instead of a
// library exception. Empty text ends the same way, which lets callers pass an empty string for a
// missing query value and still get a BridgeValueError.
WebJson parseObject(const QString& text) {
    WebJson json = WebJson::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        throw BridgeValueError("the page value is not a JSON object");
    }
    return json;
}

// A value of another kind, such as a number where a text is expected, counts as absent and is not
// converted.
std::optional<QString> pageTextAt(const WebJson& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

// Unlike the order type further down, 1.0 is not accepted here: only a number written without a
// fraction is an integer to the JSON library.
std::optional<qint64> optionalInteger(const WebJson& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) {
        return std::nullopt;
    }
    return it->get<qint64>();
}

// The two signed fields come percent-encoded inside the JSON text.
QString requiredEncodedText(const WebJson& json, const char* key) {
    // This is the second decoding of these fields, after that of the whole query value: "%252B" in
    // the address becomes "%2B" in the JSON and "+" here. An empty text passes; only a missing or
    // non-text one throws.
    const std::optional<QString> value = pageTextAt(json, key);
    if (!value) {
        throw BridgeValueError(std::string("the page value lacks \"") + key + "\"");
    }
    return QUrl::fromPercentEncoding(value->toUtf8());
}

// A default-made JSON value is null, so the key is still written when the value is empty.
WebJson pageValue(const std::optional<QString>& value) {
    return value ? WebJson(value->toStdString()) : WebJson();
}

// The reverse of requiredEncodedText: "a+b" is written as "a%2Bb" and reads back as "a+b".
std::string encodedText(const QString& value) { return QUrl::toPercentEncoding(value).toStdString(); }

} // namespace

BridgeAction bridgeActionOf(const QString& url) {
    for (const Prefix& prefix : kPrefixes) {
        if (url.startsWith(QLatin1String(prefix.text))) {
            return prefix.action;
        }
    }
    return BridgeAction::none;
}

QString languageTaggedUrl(const QString& url, const QString& language, const QString& country) {
    // With both parts empty the tag is "en_US"; with "ru" and "RU" an address ending in "?a=1"
    // gets "&lang=ru_RU".
    const QString tag = (language.isEmpty() ? QStringLiteral("en") : language) + QLatin1Char('_') +
                        (country.isEmpty() ? QStringLiteral("US") : country);
    return url + (url.contains(QLatin1Char('?')) ? QStringLiteral("&lang=") : QStringLiteral("?lang=")) + tag;
}

bool isOnWebServiceHost(const QUrl& url, const QString& webServiceHost) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || webServiceHost.isEmpty()) {
        return false;
    }
    // The setting is "host" or "host:port"; read it as the authority of an https address.
    const QUrl allowed(QStringLiteral("https://") + webServiceHost);
    // A setting with user info or a real path is refused, since only its host and port are
    // compared below and the rest would be silently ignored. A lone trailing "/" is let through.
    if (!allowed.isValid() || allowed.host().isEmpty() || !allowed.userInfo().isEmpty() ||
        (!allowed.path().isEmpty() && allowed.path() != QLatin1String("/"))) {
        return false;
    }
    // A missing port counts as 443 on both sides, so "host" and "host:443" are equal, while a page
    // on "host" does not match the setting "host:8443".
    return url.host().compare(allowed.host(), Qt::CaseInsensitive) == 0 && url.port(443) == allowed.port(443);
}

bool isBridgeRequestAllowed(const QUrl& requestUrl, bool isMainFrame, const QUrl& pageUrl,
                            const QString& webServiceHost) {
    // All three conditions must hold. The host is checked on the page that asks, not on the
    // requested "sw" address.
    return isMainFrame && requestUrl.scheme() == QLatin1String("sw") &&
           isOnWebServiceHost(pageUrl, webServiceHost);
}

QString bridgeUrlForLog(const QUrl& url) {
    // The query has to go because login tokens, user records and orders travel in it.
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

std::optional<QString> bridgeQueryValue(const QUrl& url, const QString& key) {
    // The query is kept encoded so that an encoded "&" or "=" inside a value is not taken for a
    // separator.
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    if (!query.hasQueryItem(key)) {
        return std::nullopt;
    }
    // Pages encode spaces in query values as "+".
    QString encoded = query.queryItemValue(key, QUrl::FullyEncoded);
    // This must come before the decoding: "a+b%2Bc" becomes "a b%2Bc" and then "a b+c". The other
    // way round, the encoded plus would turn into a space too.
    encoded.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(encoded.toUtf8());
}

ClubUserModel ClubUserModel::fromJsonText(const QString& text) { return fromJson(parseObject(text)); }

ClubUserModel ClubUserModel::fromJson(const WebJson& json) {
    if (!json.is_object()) {
        throw BridgeValueError("the page value is not a JSON object");
    }
    // The record is filled locally and returned whole, so a missing signed field throws without
    // leaving the caller a half-filled one.
    ClubUserModel model;
    model.area = pageTextAt(json, "area");
    model.phone = pageTextAt(json, "phone");
    model.email = pageTextAt(json, "email");
    model.clubId = pageTextAt(json, "club_id");
    model.clubRandomId = pageTextAt(json, "club_random_id");
    model.clubName = pageTextAt(json, "club_name");
    model.clubLogo = pageTextAt(json, "club_logo");
    model.nickname = pageTextAt(json, "nickname");
    model.avatar = pageTextAt(json, "avatar");
    model.storeId = pageTextAt(json, "store_id");
    model.imAccount = pageTextAt(json, "im_account");
    model.imName = pageTextAt(json, "im_name");
    model.status = optionalInteger(json, "status");
    model.ciphertext = requiredEncodedText(json, "ciphertext");
    model.sign = requiredEncodedText(json, "sign");
    return model;
}

OrderModel OrderModel::fromJsonText(const QString& text) { return fromJson(parseObject(text)); }

OrderModel OrderModel::fromJson(const WebJson& json) {
    if (!json.is_object()) {
        throw BridgeValueError("the page value is not a JSON object");
    }
    OrderModel model;
    model.orderNo = pageTextAt(json, "order_no");
    model.storeId = pageTextAt(json, "store_id");
    model.currency = pageTextAt(json, "currency");
    model.description = pageTextAt(json, "description");
    model.payee = pageTextAt(json, "payee");
    // The amount is kept three ways: 12 gives 12.0, the JSON value 12 and the integer mark, while
    // 12.5 gives the same value without the mark. An amount sent as text leaves the number empty
    // and the JSON value null.
    if (const auto it = json.find("amount"); it != json.end() && it->is_number()) {
        model.amount = it->get<double>();
        model.amountValue = *it;
        model.amountIsInteger = it->is_number_integer();
    }
    if (const auto it = json.find("order_type"); it != json.end() && it->is_number()) {
        if (it->is_number_integer()) {
            model.orderType = it->get<qint64>();
        } else if (const double value = it->get<double>();
                   std::abs(value) < 9.0e15 && value == std::trunc(value)) {
            // A whole number written with a fraction ("1.0"); anything else is no order type.
            model.orderType = static_cast<qint64>(value);
        }
    }
    model.ciphertext = requiredEncodedText(json, "ciphertext");
    model.sign = requiredEncodedText(json, "sign");
    return model;
}

WebJson ClubUserModel::toJson() const {
    // The list becomes a JSON object only because each entry is a pair that starts with a text; an
    // entry of another shape would turn the whole into an array.
    return WebJson{{"area", pageValue(area)},
                   {"phone", pageValue(phone)},
                   {"email", pageValue(email)},
                   {"club_id", pageValue(clubId)},
                   {"club_random_id", pageValue(clubRandomId)},
                   {"club_name", pageValue(clubName)},
                   {"club_logo", pageValue(clubLogo)},
                   {"nickname", pageValue(nickname)},
                   {"avatar", pageValue(avatar)},
                   {"ciphertext", encodedText(ciphertext)},
                   {"sign", encodedText(sign)},
                   {"store_id", pageValue(storeId)},
                   {"status", status ? WebJson(*status) : WebJson()},
                   {"im_account", pageValue(imAccount)},
                   {"im_name", pageValue(imName)}};
}

WebJson OrderModel::toJson() const {
    return WebJson{{"order_no", pageValue(orderNo)},
                   {"store_id", pageValue(storeId)},
                   {"ciphertext", encodedText(ciphertext)},
                   {"sign", encodedText(sign)},
                   {"amount", amountValue},
                   {"currency", pageValue(currency)},
                   {"description", pageValue(description)},
                   {"order_type", orderType ? WebJson(*orderType) : WebJson()},
                   {"payee", pageValue(payee)}};
}

QString scriptStringLiteral(const QString& text) {
    // nlohmann escapes quotes, backslashes and control characters; the two separators end a line in
    // older script engines, so they are escaped as well.
    QString literal = QString::fromStdString(WebJson(text.toStdString()).dump());
    literal.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    literal.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return literal;
}

QString localStorageScript(const QString& key, const QString& value) {
    // Both literals go in through one arg call, which fills the places in a single pass. With two
    // calls in a row, a "%2" inside the key would be replaced by the value.
    const QString keyLiteral = scriptStringLiteral(key);
    return QStringLiteral("localStorage.setItem(%1, %2); localStorage.getItem(%1);")
        .arg(keyLiteral, scriptStringLiteral(value));
}

} // namespace app
