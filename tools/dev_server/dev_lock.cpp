/*
 * Registers the routes that create, change, reset, verify and close a caller's screen lock and set
 * its time, and one that checks the login password. The handlers share one map of locks by user id
 * through m_locks: creating or resetting fills an entry, closing erases it. Change, close and the
 * time setting ask for the present code, while reset asks for the login password instead. Those
 * routes answer a mismatch with a failure; the two checks answer with success and put the result
 * in the data.
 */
#include "tools/dev_server/dev_world.h"
#include "tools/dev_server/request_fields.h"

#include <QRegularExpression>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

// The code is handled as text, so leading zeros count: "0042" passes, while "42" and "12a4" do
// not. The expression is built once and reused.
bool isLockCode(const QString& code)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4}$"));
    return digits.match(code).hasMatch();
}
} // namespace

void DevWorld::installLockRoutes(fakes::FakeApiServer& server) const
{
    // The handlers capture this pointer by value, so they all work on the same map.
    auto locks = m_locks;
    // One answer for a wrong code and for a caller without a lock, so the client is not told which
    // it was.
    const auto refused = [] { return ApiAnswer::failure(20031, QStringLiteral("screen_lock_code_error")); };
    onSignedIn(server, QStringLiteral("usercenter/user/create/screen_passord"),
               [locks](const Account& caller, const ApiRequest& request) {
                   const QString code = fieldText(request.json(), "screen_pass_word");
                   // Tested before the map is touched, so a bad code leaves an existing lock as it
                   // was. A good one replaces the lock and sets its time to 300 again.
                   if (!isLockCode(code)) {
                       return ApiAnswer::failure(20030, QStringLiteral("request_param_error"));
                   }
                   (*locks)[caller.userId] = {code, 300};
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("usercenter/user/update/screen_passord"),
               [locks, refused](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   // For a caller without a lock this adds an entry with an empty code. The
                   // isEmpty test must therefore stay: an empty field in the request would
                   // otherwise equal that code.
                   auto& lock = (*locks)[caller.userId];
                   const QString next = fieldText(body, "new_screen_pass_word");
                   if (lock.code.isEmpty() || fieldText(body, "screen_pass_word") != lock.code || !isLockCode(next)) {
                       return refused();
                   }
                   // Only the code changes; the lock keeps its time.
                   lock.code = next;
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("usercenter/user/reset/screen_passord"),
               [locks](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const QString expected = caller.record.is_object() && caller.record.contains("password")
                                                ? QString::fromStdString(caller.record.value("password", std::string()))
                                                : QString();
                   const QString next = fieldText(body, "new_screen_pass_word");
                   // An account without a password leaves expected empty and is refused here, as
                   // an empty field would otherwise match it.
                   if (expected.isEmpty() || fieldText(body, "login_pass_word") != expected || !isLockCode(next)) {
                       return ApiAnswer::failure(20032, QStringLiteral("login_password_error_retype"));
                   }
                   // No earlier lock is needed, unlike in the change route: a missing entry is
                   // made here and gets its code at once.
                   auto& lock = (*locks)[caller.userId];
                   lock.code = next;
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("usercenter/user/verify/screen_passord"),
               [locks](const Account& caller, const ApiRequest& request) {
                   // Looked up with find, so that verifying leaves no entry behind for a caller
                   // without a lock.
                   const auto lock = locks->find(caller.userId);
                   const bool right = lock != locks->end() && !lock->second.code.isEmpty() &&
                                      fieldText(request.json(), "screen_pass_word") == lock->second.code;
                   // A wrong code is still a successful call; the client has to read sn_bool.
                   return ApiAnswer::success(Json{{"sn_bool", right}});
               });
    onSignedIn(server, QStringLiteral("usercenter/user/close/screen_passord"),
               [locks, refused](const Account& caller, const ApiRequest& request) {
                   const auto lock = locks->find(caller.userId);
                   if (lock == locks->end() || fieldText(request.json(), "screen_pass_word") != lock->second.code) {
                       return refused();
                   }
                   // The time goes with the entry, so a lock created later starts from 300 again.
                   locks->erase(lock);
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("usercenter/user/update/screen_time"),
               [locks, refused](const Account& caller, const ApiRequest& request) {
                   const Json body = request.json();
                   const auto lock = locks->find(caller.userId);
                   bool ok = false;
                   // ok turns false for text that is no whole number. It is tested together with
                   // the code before the time is stored, so a refused request changes nothing.
                   const qint64 seconds = fieldText(body, "screen_time").toLongLong(&ok);
                   if (lock == locks->end() || fieldText(body, "screen_pass_word") != lock->second.code ||
                       !ok) {
                       return refused();
                   }
                   lock->second.screenTime = seconds;
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("usercenter/user/check/login/password"),
               [](const Account& caller, const ApiRequest& request) {
                   const QString expected = caller.record.is_object() && caller.record.contains("password")
                                                ? QString::fromStdString(caller.record.value("password", std::string()))
                                                : QString();
                   // Compares with the same stored password as the reset route, and again an
                   // account without one never passes. check_random is filled only on a match.
                   const bool right = !expected.isEmpty() && fieldText(request.json(), "login_password") == expected;
                   return ApiAnswer::success(Json{{"is_verify", right}, {"check_random", right ? "dev-login-check" : ""}});
               });
}

} // namespace devserver
