// The payment password of the development accounts: whether one exists, setting it after the login check and
// checking it before a payment. Every account but the first seeded one starts with "123456"; the first one
// (the signed-in account of a development run) starts without, so the prompt and the set flow show, unless
// the server runs with --payment-passwords. A wrong PIN answers 90001 as the service does. The PINs are
// fixtures of this server on 127.0.0.1 only.
#include "tools/dev_server/ada_grace_history.h"
#include "tools/dev_server/dev_world.h"

#include <map>
#include <memory>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

constexpr char kDevSeededPaymentPassword[] = "123456";

std::string pinField(const Json& body, const char* key) {
    const auto found = body.is_object() ? body.find(key) : body.end();
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}
} // namespace

void DevWorld::installPaymentPasswordRoutes(fakes::FakeApiServer& server) const {
    auto pins = std::make_shared<std::map<qint64, std::string>>();
    for (const Account& account : m_accounts) {
        if (account.userId != kAdaUserId || *m_firstAccountHasPaymentPassword) {
            (*pins)[account.userId] = kDevSeededPaymentPassword;
        }
    }
    onSignedIn(server, QStringLiteral("payment/wallet/check/passwd_exist"), [pins](const Account& caller, const ApiRequest&) {
        return ApiAnswer::success(Json{{"passwd_exist", pins->count(caller.userId) > 0}});
    });
    onSignedIn(server, QStringLiteral("payment/wallet/check/password"), [pins](const Account& caller, const ApiRequest& request) {
        const auto stored = pins->find(caller.userId);
        if (stored == pins->end() || pinField(request.json(), "wallet_password") != stored->second) {
            return ApiAnswer::failure(90001, QStringLiteral("wrong payment password"));
        }
        return ApiAnswer::success(Json{{"is_verify", true}, {"check_random", "dev-pin-check"}});
    });
    onSignedIn(server, QStringLiteral("payment/wallet/setting/trade/password"),
               [pins](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const std::string pin = pinField(body, "wallet_password");
                   const std::string token = pinField(body, "check_random");
                   const bool digits = pin.size() == 6 && std::all_of(pin.begin(), pin.end(), [](char c) {
                                           return c >= '0' && c <= '9';
                                       });
                   if (!digits || (token != "dev-login-check" && token != "dev-pin-check")) {
                       return ApiAnswer::failure(90002, QStringLiteral("the check has expired"));
                   }
                   (*pins)[caller.userId] = pin;
                   return ApiAnswer::success();
               });
}

} // namespace devserver
