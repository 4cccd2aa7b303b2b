/*
 * Serves the account upkeep calls of the development server: verification codes, password changes
 * and resets, cancellation and logout. Codes and new passwords go into the registry, while the
 * upkeep state remembers which accounts were cancelled or have already replaced a password they
 * were forced to change. A code is stored under an address string built from the phone or e-mail,
 * so the handlers that check it must build the same string. Codes are removed once a reset or
 * cancellation has succeeded, and the seeded account records themselves are not changed.
 */
#include "tools/dev_server/dev_world.h"

#include <QRandomGenerator>

#include <cstdio>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

// Returns an empty string for a body that is no object, a missing key or a value that is not a
// string, so callers cannot tell these from a field sent empty. A phone sent as a number, for
// instance, reads as empty.
QString field(const Json& body, const char* key)
{
    if (!body.is_object()) {
        return {};
    }
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

// The rule the real service states for new passwords: 6 to 16 characters with letters and digits.
bool acceptablePassword(const QString& password)
{
    // Both kinds must occur, and other characters are allowed beside them: "abc123" and "abc-12"
    // pass, "abcdef" lacks a digit and "ab12" is too short.
    bool letter = false;
    bool digit = false;
    for (const QChar c : password) {
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
    }
    return password.size() >= 6 && password.size() <= 16 && letter && digit;
}

// The key for phone codes and also the form used to compare accounts: area "1" and phone "555"
// give "+1 555".
QString phoneAddress(const QString& area, const QString& phone) { return QLatin1Char('+') + area + QLatin1Char(' ') + phone; }

// A six-digit code, written to the server's log: the developer reads it there instead of a text message.
QString newCode(const QString& address)
{
    // The upper bound is exclusive, so the result lies between 100000 and 999999 and has six
    // digits without padding.
    const QString code = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
    std::fprintf(stderr, "murvel_dev_server: verification code for %s: %s\n", qPrintable(address), qPrintable(code));
    return code;
}
} // namespace

// This method is const, yet its handlers change state: they do so through the upkeep and registry
// pointers, copied into the lambdas. Some also capture this, so the world must live as long as the
// server can call them.
void DevWorld::installAccountUpkeepRoutes(fakes::FakeApiServer& server) const
{
    auto upkeep = m_upkeep;
    auto registry = m_registry;
    // A missing code and a wrong one get the same answer.
    const auto codeError = [] { return ApiAnswer::failure(90015, QStringLiteral("code_error")); };
    // A few accepted areas, "1" among them.
    server.on(QStringLiteral("usercenter/user/config/register/area/list"), [](const ApiRequest&) {
        Json list = Json::array();
        int id = 1;
        // The ids follow the list order, so "55" gets 1 and "1" gets 2; inserting an area in the
        // middle renumbers those after it.
        for (const char* area : {"55", "1", "44", "351", "31", "86", "84"}) {
            list.push_back(Json{{"id", id++}, {"area", area}, {"countryCode", ""}, {"status", 1}});
        }
        return ApiAnswer::success(Json{{"list", list}});
    });
    server.on(QStringLiteral("usercenter/user/send_code"), [registry](const ApiRequest& request) {
        const Json body = request.json();
        const QString address = phoneAddress(field(body, "area").trimmed(), field(body, "phone"));
        if (field(body, "phone").isEmpty()) {
            return ApiAnswer::failure(20030, QStringLiteral("request_param_error"));
        }
        // Asking again overwrites the earlier code for that address, so the latest one counts.
        // Whether an account has this phone is not checked here.
        registry->codes[address] = newCode(address);
        return ApiAnswer::success();
    });
    onSignedIn(server, QStringLiteral("usercenter/user/update_password"),
               [this, upkeep, registry](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const QString old = field(body, "oldPassword");
                   const QString next = field(body, "newPassword");
                   // After an automatic sign-in the client knows no old password: the forced reset sends "".
                   const bool forced = caller.record.contains("retpwd") && !upkeep->passwordReset.count(caller.userId);
                   // The old password is judged before the new one, so a request wrong in both
                   // gets old_password_error.
                   if (!(old == passwordOf(caller) || (forced && old.isEmpty()))) {
                       return ApiAnswer::failure(20068, QStringLiteral("old_password_error"));
                   }
                   if (next != field(body, "confirmPassword") || !acceptablePassword(next)) {
                       return ApiAnswer::failure(90003, QStringLiteral("password_character_latter_combination"));
                   }
                   registry->passwords[caller.userId] = next;
                   // Ends the forced state; without it the account could keep changing its
                   // password without naming the old one.
                   upkeep->passwordReset.insert(caller.userId);
                   return ApiAnswer::success();
               });
    // Resets a password without a sign-in, on the strength of a code. The checks run in the order
    // code, password, account, and the code is removed on success alone, so a password refused as
    // too weak can be corrected with the same code.
    server.on(QStringLiteral("usercenter/user/reset_password_nologin"), [this, upkeep, registry, codeError](const ApiRequest& request) {
        const Json body = request.json();
        const QString email = field(body, "email");
        // E-mail codes are kept under the lower-case address.
        const QString address =
            email.isEmpty() ? phoneAddress(field(body, "area"), field(body, "phone")) : email.trimmed().toLower();
        const auto code = registry->codes.find(address);
        // The end test must come first, as the iterator may be read only when a code was found.
        if (code == registry->codes.end() || code->second != field(body, "verifiycode")) {
            return codeError();
        }
        if (!acceptablePassword(field(body, "password"))) {
            return ApiAnswer::failure(90003, QStringLiteral("password_character_latter_combination"));
        }
        for (const Account& account : m_accounts) {
            const bool matches = email.isEmpty() ? phoneAddress(field(account.record, "area"),
                                                                field(account.record, "phone")) == address
                                                 : field(account.record, "email") == email;
            // A cancelled account stays in the list but is passed over, so resetting it ends in
            // account_not_exist.
            if (matches && !upkeep->cancelled.count(account.userId)) {
                registry->passwords[account.userId] = field(body, "password");
                // Erasing makes the iterator invalid, so the handler returns right after and does
                // not go on through the accounts.
                registry->codes.erase(code);
                return ApiAnswer::success();
            }
        }
        return ApiAnswer::failure(20020, QStringLiteral("account_not_exist"));
    });
    // The cancellation needs the code sent to the account's own phone or address.
    onSignedIn(server, QStringLiteral("usercenter/user/cancel"),
               [upkeep, registry, codeError](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   // The settings' deletion sends the token alone: the signed-in account goes.
                   if (body.is_object() && !body.contains("verifiycode")) {
                       // Cancelling just marks the user id; the record stays where it is. A body
                       // that is not an object skips this branch and has to pass the code check
                       // below.
                       upkeep->cancelled.insert(caller.userId);
                       std::fprintf(stderr, "murvel_dev_server: account %lld cancelled\n",
                                    static_cast<long long>(caller.userId));
                       return ApiAnswer::success();
                   }
                   const QString email = field(body, "email");
                   const QString address =
                       email.isEmpty() ? phoneAddress(field(body, "area"), field(body, "phone")) : email.trimmed().toLower();
                   // The e-mail decides when one is sent, otherwise the phone; either must equal
                   // the value in the caller's own record.
                   const bool own = email.isEmpty() ? field(body, "phone") == field(caller.record, "phone")
                                                    : email == field(caller.record, "email");
                   const auto code = registry->codes.find(address);
                   // A foreign address is answered like a wrong code, so the reply does not tell
                   // which of the checks failed.
                   if (!own || code == registry->codes.end() || code->second != field(body, "verifiycode")) {
                       return codeError();
                   }
                   registry->codes.erase(code);
                   upkeep->cancelled.insert(caller.userId);
                   std::fprintf(stderr, "murvel_dev_server: account %lld cancelled\n",
                                static_cast<long long>(caller.userId));
                   return ApiAnswer::success();
               });
    // Nothing is kept about the session here, so logging out changes no state and succeeds
    // whatever the request holds.
    server.on(QStringLiteral("usercenter/user/logout"), [](const ApiRequest&) { return ApiAnswer::success(); });
}

} // namespace devserver
