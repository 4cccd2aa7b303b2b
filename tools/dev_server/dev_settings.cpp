#include "tools/dev_server/dev_world.h"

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
}

} // namespace devserver
