#pragma once

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace app {

// The decisions of the web-view bridge, apart from any browser: which requests it acts on, what each
// "sw://" address does, the page address with its language tag and the scripts it runs in the page.

// What one "sw://" address asks of the app, by its beginning.
enum class BridgeAction {
    none,
    close,
    loginSuccess,
    imBinding,
    imOrder,
    cmsLoginSuccess,
    cmsLoginOut,
    cmsIsSave,
    cmsSaveName,
    cmsLanguage,
};

// The first prefix, in the bridge's order, that the address begins with; none when no prefix matches.
[[nodiscard]] BridgeAction bridgeActionOf(const QString& url);

// The page address with the language tag appended: "&lang=" when it already has a "?", else "?lang=",
// then language + "_" + country; an empty language is "en", an empty country "US".
[[nodiscard]] QString languageTaggedUrl(const QString& url, const QString& language, const QString& country);

// Whether a page's request to open requestUrl is one the bridge acts on: an "sw://" address asked for by
// the main frame of a page that is shown from webServiceHost ("host" or "host:port") over https.
[[nodiscard]] bool isBridgeRequestAllowed(const QUrl& requestUrl, bool isMainFrame, const QUrl& pageUrl,
                                          const QString& webServiceHost);
// Whether url is an https address of webServiceHost (host compared without case; no port means 443).
[[nodiscard]] bool isOnWebServiceHost(const QUrl& url, const QString& webServiceHost);

// The address as it may appear in a log line: scheme, host and path, never the query or fragment.
[[nodiscard]] QString bridgeUrlForLog(const QUrl& url);

// The value of a query key of an "sw://" address, percent-decoded; none when the key is absent.
[[nodiscard]] std::optional<QString> bridgeQueryValue(const QUrl& url, const QString& key);

// A page value that the bridge cannot use (missing, not JSON, lacking a required field).
class BridgeValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The user record a page hands over for binding the IM account ("userModel").
struct ClubUserModel {
    std::optional<QString> area, phone, email, clubId, clubRandomId, clubName, clubLogo, nickname, avatar,
        storeId, imAccount, imName;
    std::optional<qint64> status;
    QString ciphertext;
    QString sign;

    // Throws BridgeValueError for text that is not a JSON object or lacks "ciphertext" or "sign".
    static ClubUserModel fromJsonText(const QString& text);
    // From a decoded object; "ciphertext" and "sign" are URL-decoded and must be texts (BridgeValueError).
    static ClubUserModel fromJson(const nlohmann::json& map);
    // Every key, the two signed ones URL-encoded, absent values as null.
    [[nodiscard]] nlohmann::json toJson() const;
};

// The order a page asks the app to pay ("order").
struct OrderModel {
    std::optional<QString> orderNo, storeId, currency, description, payee;
    // Numbers as the page sends them (amounts may carry a fraction); whole order types compare exactly.
    std::optional<double> amount;
    // The amount exactly as the page sent it, written back unchanged.
    nlohmann::json amountValue;
    // Whether the page wrote the amount as a JSON integer ("12", not "12.0"): it is shown as written.
    bool amountIsInteger = false;
    std::optional<qint64> orderType;
    QString ciphertext;
    QString sign;

    static OrderModel fromJsonText(const QString& text);
    static OrderModel fromJson(const nlohmann::json& map);
    [[nodiscard]] nlohmann::json toJson() const;
};

// Page local-storage keys the bridge writes.
inline constexpr char kGoBackKey[] = "goBack";
inline constexpr char kImUserUuidKey[] = "im_user_uuid";

// The overlay tags of the wallet's dialogs that the bridge shows, by which they are found and closed.
inline constexpr char kBindDialogTag[] = "ZavezozorBindDialog";
inline constexpr char kPaymentDialogTag[] = "ZavezozorPaymentDialog";

// A script that stores value under key in the page's local storage and evaluates to what is stored. Both
// are written as JSON string literals, so no value can end the string and run as script.
[[nodiscard]] QString localStorageScript(const QString& key, const QString& value);

// A text as a JavaScript string literal with full JSON escaping (quotes, backslashes, line breaks,
// control characters, and the line and paragraph separators).
[[nodiscard]] QString scriptStringLiteral(const QString& text);

} // namespace app
