#include "start_road_fixture.h"

#include "app/messaging/message_management_service.h"
#include "app/service/preference_keys.h"
#include "app/shell/service_wiring.h"
#include "framework/task.h"

namespace start_road_tests {
namespace {

// A reply of status 2005 (the account signed in on another device) signs the user out through the
// conversation store: the token goes and the sign-in page opens, naming the other device.
TEST_F(StartRoadFixture, AReplySignedInElsewhereSignsOutToTheSignInPage) {
    app::UserData::instance().setToken(QStringLiteral("token-of-7"));
    app::UserData::instance().setUserId(QStringLiteral("7"));
    app::wireServices();
    app::MessageManagementService::instance().isLoggingOut = false;
    navigator->open(QStringLiteral("/pcmain"));
    server.on(QStringLiteral("usercenter/user/maintenance/detail"),
              fakes::ApiAnswer::failure(2005, QStringLiteral("other_device"),
                                        nlohmann::ordered_json{{"old_device", 3}}));
    framework::startTask([]() -> QCoro::Task<> {
        try {
            (void)co_await framework::find<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag))
                .checkService();
        } catch (const std::exception&) {
            // The call itself fails after the sign-out.
        }
    }());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/scanlogin")));
    const QVariantMap arguments = navigator->arguments().toMap();
    EXPECT_EQ(arguments.value(QStringLiteral("offLogin")).toBool(), true);
    EXPECT_EQ(arguments.value(QStringLiteral("device")).toString(), QStringLiteral("Mac"));
    EXPECT_TRUE(app::UserData::instance().token().isEmpty());
    EXPECT_FALSE(app::PreferencesStore::instance().contains(QString::fromLatin1(app::prefs::kToken)));
    EXPECT_TRUE(app::MessageManagementService::instance().isLoggingOut);
    app::MessageManagementService::instance().isLoggingOut = false;
}

} // namespace
} // namespace start_road_tests
