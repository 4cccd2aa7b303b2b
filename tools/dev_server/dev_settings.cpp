#include "tools/dev_server/dev_world.h"

#include <memory>

namespace devserver {

namespace {
using fakes::ApiAnswer;
using fakes::ApiRequest;

// The verification state of the first seeded accounts, one of each (1 waiting, 2 approved, 3 rejected,
// 4 forbidden); the others have no record.
int seededVerificationStatus(qint64 userId)
{
    switch (userId) {
    case 10001:
        return 2;
    case 10002:
        return 1;
    case 10003:
        return 3;
    case 10004:
        return 4;
    default:
        return 0;
    }
}
} // namespace

void DevWorld::installSettingsRoutes(fakes::FakeApiServer& server) const
{
    // The unread wallet notices of the settings home are counted with the notices (dev_wallet.cpp).
    onSignedIn(server, QStringLiteral("payment/user/get_verification"), [](const Account& caller, const ApiRequest&) {
        const int status = seededVerificationStatus(caller.userId);
        if (status == 0) {
            return ApiAnswer::success(Json{{"user_verification", nullptr}});
        }
        return ApiAnswer::success(Json{{"user_verification",
                                        {{"id", caller.userId},
                                         {"user_id", caller.userId},
                                         {"real_name", caller.nickName().toStdString()},
                                         {"status", status}}}});
    });
    // The one-time page token of the in-app web page: a fresh one for every request.
    onSignedIn(server, QStringLiteral("usercenter/user/inner/generate/token"),
               [counter = std::make_shared<int>(0)](const Account& caller, const ApiRequest&) {
                   ++*counter;
                   return ApiAnswer::success(
                       Json{{"token_temp", QStringLiteral("page-%1-%2").arg(caller.userId).arg(*counter).toStdString()}});
               });
}

} // namespace devserver
