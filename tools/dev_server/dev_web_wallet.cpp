// The web wallet of the web-service origin: the page at "/" (also the customer-service list address
// "/#/route/service/list", which the top-up flow opens) with a bind link and a pay link per seeded record,
// showing what the app wrote into its local storage; and the two operations the app's dialogs send, with the
// development PIN "123456": binding (90001 for a wrong PIN, 90004 once bound) and paying (90001, 20004 above
// the balance).
#include "tools/dev_server/dev_world.h"

#include <QUrl>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

constexpr char kWebWalletDevPin[] = "123456";
// The signed account balance of every seeded wallet, in whole units (12,345.50 in hundredths).
constexpr double kWebWalletBalance = 12345.50;

// The signed values a web wallet page hands over, URL-encoded as the page sends them.
std::string webWalletSigned(const char* text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(text))).toStdString();
}

// The binding records: one of an account bound already (its name, e-mail and avatar in "im_name"), one not.
Json webWalletUsers() {
    return Json::array({
        Json{{"nickname", "Club visitor"}, {"club_name", "Harbour Club"}, {"store_id", "dev-store-1"},
             {"ciphertext", webWalletSigned("bind+dev/1=")}, {"sign", webWalletSigned("sign dev 1")}},
        Json{{"nickname", "Club visitor"}, {"club_name", "Harbour Club"}, {"status", 2},
             {"im_name", "Ada Lovelace,ada@murvel.dev,"}, {"im_account", "800001"},
             {"ciphertext", webWalletSigned("unbind+dev/2=")}, {"sign", webWalletSigned("sign dev 2")}},
    });
}

// The orders: type 1 (the page goes back after paying) with a whole amount, type 2 with a fraction, and one
// above the balance.
Json webWalletOrders() {
    return Json::array({
        Json{{"order_no", "WW-20260101-0001"}, {"store_id", "dev-store-1"}, {"amount", 12}, {"currency", "USD"},
             {"description", "Harbour Club day pass"}, {"order_type", 1}, {"payee", "Harbour Club"},
             {"ciphertext", webWalletSigned("order+dev/1=")}, {"sign", webWalletSigned("sign order 1")}},
        Json{{"order_no", "WW-20260101-0002"}, {"store_id", "dev-store-1"}, {"amount", 12.5}, {"currency", "EUR"},
             {"description", "Two drinks at the bar"}, {"order_type", 2}, {"payee", "Harbour Club bar"},
             {"ciphertext", webWalletSigned("order+dev/2=")}, {"sign", webWalletSigned("sign order 2")}},
        Json{{"order_no", "WW-20260101-0003"}, {"store_id", "dev-store-1"}, {"amount", 20000}, {"currency", "USD"},
             {"description", "A yearly membership above the balance"}, {"order_type", 1}, {"payee", "Harbour Club"},
             {"ciphertext", webWalletSigned("order+dev/3=")}, {"sign", webWalletSigned("sign order 3")}},
    });
}

QByteArray webWalletPage() {
    // The records go into the page as JSON; the page builds its "sw://" links from them.
    const std::string users = webWalletUsers().dump();
    const std::string orders = webWalletOrders().dump();
    QByteArray page = QByteArrayLiteral(R"page(<!doctype html>
<html><head><meta charset="utf-8"><title>Web wallet</title>
<style>
body { font-family: sans-serif; margin: 24px; color: #1d1b26; }
h1 { font-size: 22px; } h2 { font-size: 16px; margin-top: 22px; }
a { display: block; margin: 8px 0; color: #6715ff; font-size: 15px; }
.store { background: #f4f3f7; padding: 10px 14px; border-radius: 8px; }
.store div { margin: 4px 0; } code { font-size: 14px; }
</style></head><body>
<h1 id="heading">Web wallet</h1>
<div id="route"></div>
<div class="store"><div>im_user_uuid: <code id="im_user_uuid"></code></div>
<div>goBack: <code id="goBack"></code></div></div>
<h2>Bind the IM account</h2><div id="bind"></div>
<h2>Pay an order</h2><div id="pay"></div>
<script>
var users = )page") + QByteArray::fromStdString(users) +
                      QByteArrayLiteral(R"page(;
var orders = )page") + QByteArray::fromStdString(orders) +
                      QByteArrayLiteral(R"page(;
function show(id, value) { document.getElementById(id).textContent = value === null ? "(none)" : value; }
show("im_user_uuid", localStorage.getItem("im_user_uuid"));
show("goBack", localStorage.getItem("goBack"));
var hash = location.hash || "";
if (hash.indexOf("#/route/service/list") === 0) {
  document.getElementById("heading").textContent = "Customer service";
  // Whether the app handed a service login over; the token itself is not shown.
  var query = hash.indexOf("?") >= 0 ? hash.substring(hash.indexOf("?") + 1) : "";
  var signedIn = /(^|&)token=[^&]+/.test(query);
  var language = (query.match(/(^|&)language=([^&]*)/) || [])[2] || "";
  document.getElementById("route").textContent = "Customer service list (" +
      (signedIn ? "signed in" : "signed out") + (language ? ", " + decodeURIComponent(language) : "") + ")";
}
function link(parent, text, href) {
  var a = document.createElement("a"); a.textContent = text; a.href = href;
  document.getElementById(parent).appendChild(a);
}
users.forEach(function (user) {
  link("bind", user.status === 2 ? "Unbind " + user.im_name.split(",")[0] : "Bind this IM account",
       "sw://im/binding?userModel=" + encodeURIComponent(JSON.stringify(user)));
});
orders.forEach(function (order) {
  link("pay", order.description + ": " + order.amount + " " + order.currency + " (type " + order.order_type + ")",
       "sw://im/order?order=" + encodeURIComponent(JSON.stringify(order)));
});
</script></body></html>
)page");
    return page;
}

std::string webWalletText(const Json& body, const char* key) {
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

} // namespace

void DevWorld::installWebWalletRoutes(fakes::FakeApiServer& server) const
{
    server.on(QStringLiteral("/"), [](const ApiRequest& request) {
        if (request.method != "GET") {
            return ApiAnswer::http(405, "GET only");
        }
        return ApiAnswer::http(200, webWalletPage(), "text/html; charset=utf-8");
    });
    auto bound = m_webWalletBound;
    onSignedIn(server, QStringLiteral("payment/trade/inner/bind/wallet"),
               [bound](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   if (webWalletText(body, "pass_word") != kWebWalletDevPin) {
                       return ApiAnswer::failure(90001, QStringLiteral("wrong payment password"));
                   }
                   // The page sends its signed values as they were encoded; the app decodes them first.
                   const std::string ciphertext = webWalletText(body, "ciphertext");
                   const Json uuid = "ww-" + caller.record.value("userUUid", std::to_string(caller.userId));
                   if (ciphertext.rfind("unbind", 0) == 0) {
                       bound->erase(caller.userId);
                       return ApiAnswer::success(Json{{"user_uuid", uuid}});
                   }
                   if (bound->count(caller.userId) != 0) {
                       return ApiAnswer::failure(90004, QStringLiteral("the IM account is bound already"));
                   }
                   bound->insert(caller.userId);
                   return ApiAnswer::success(Json{{"user_uuid", uuid}});
               });
    onSignedIn(server, QStringLiteral("payment/trade/inner/transaction"), [](const Account&, const ApiRequest& request) {
        const Json body = request.json();
        if (webWalletText(body, "pass_word") != kWebWalletDevPin) {
            return ApiAnswer::failure(90001, QStringLiteral("wrong payment password"));
        }
        const std::string ciphertext = webWalletText(body, "ciphertext");
        for (const Json& order : webWalletOrders()) {
            const QString signedText = QUrl::fromPercentEncoding(QByteArray::fromStdString(order["ciphertext"].get<std::string>()));
            if (signedText.toStdString() == ciphertext) {
                if (order["amount"].get<double>() > kWebWalletBalance) {
                    return ApiAnswer::failure(20004, QStringLiteral("insufficient balance"));
                }
                return ApiAnswer::success(Json{{"order_no", order["order_no"]}});
            }
        }
        return ApiAnswer::failure(90002, QStringLiteral("unknown order"));
    });
}

} // namespace devserver
