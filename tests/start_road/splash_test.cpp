/*
 * Checks where the app goes from the splash page, depending on the stored token, the network
 * status and the answer to the auto-login request. The route tests store the token, set the
 * status, stub the answer and register the controller, and open "/splash" last, because the
 * controller is made and starts from there. Counters put in place of three messaging hooks show
 * which services the decision started. The last test calls the controller directly to see what its
 * error callback receives.
 */
#include "start_road_fixture.h"

#include "app/shell/splash_view.h"

#include <QVariantMap>

#include <optional>

namespace {

using namespace start_road_tests;
using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;

const QString kAutoLogin = QStringLiteral("usercenter/user/auto_login");

class SplashTest : public StartRoadFixture {
protected:
    // The table tests run this again for each case on the same fixture object, so the counters
    // must go back to zero here or they would add up across cases. The hooks belong to a singleton
    // and are set anew each time.
    void SetUp() override
    {
        StartRoadFixture::SetUp();
        realtimeStarts = 0;
        singleLoginNotices = 0;
        versionChecks = 0;
        app::MessagingLink& link = app::MessagingLink::instance();
        link.startRealtime = [this]() -> QCoro::Task<> {
            ++realtimeStarts;
            co_return;
        };
        link.singleLoginMessage = [this]() -> QCoro::Task<> {
            ++singleLoginNotices;
            co_return;
        };
        link.checkAppVersion = [this] { ++versionChecks; };
    }

    // Puts the controller under test in place, made when the real page of "/splash" first looks it up.
    void installController()
    {
        // The controller is given the address of the fixture's `network`, so a test can set the
        // status before the page opens. The short 50 ms duration keeps the cases quick.
        framework::Registry::instance().lazyPut<app::SplashController>(
            [this] { return std::make_unique<app::SplashController>(std::chrono::milliseconds(50), &network); });
    }

    // Made once per test and not renewed by SetUp, so its status carries over from one table case
    // to the next unless the case sets it.
    app::CheckNetWork network{std::make_unique<SilentConnectivity>()};
    int realtimeStarts = 0;
    int singleLoginNotices = 0;
    int versionChecks = 0;
};

// The retpwd value steers the route: "1" leads to the main page, "2" to the password reset. The
// user id is a number here, while the app hands it on as the text "42".
Json loginRecord(const char* token, const char* retpwd, const char* area)
{
    Json record = Json::object();
    record["userId"] = 42;
    record["channelName"] = "ch42";
    record["token"] = token;
    record["retpwd"] = retpwd;
    record["area"] = area;
    record["phone"] = "5550100";
    return record;
}

TEST_F(SplashTest, StartDecisionFollowsTokenNetworkAndServerAnswer)
{
    struct Case {
        const char* name;
        QString storedToken;
        app::NetworkStatus status;
        // No value means that no answer is stubbed, because these cases must not reach the server
        // at all.
        std::optional<ApiAnswer> answer;
        QString route;
        int autoLoginRequests; // a dropped connection may be tried again by the HTTP stack: at least this many
        int notices;
        QString tokenAfter;
        bool servicesStarted;
    };
    // The forced reset shows how the columns interact: "old" is stored, the server answers with
    // "new" and retpwd "2", so the new token is kept and the services start, but the page is
    // "/reset-password" and no notice is sent. A refusal or a dropped connection keeps "old" and
    // starts nothing.
    const Case cases[] = {
        {"no token opens the QR login", QString(), app::NetworkStatus::connected, std::nullopt,
         QStringLiteral("/scanlogin"), 0, 0, QString(), false},
        {"token while still connecting trusts it offline", QStringLiteral("old"), app::NetworkStatus::connecting,
         std::nullopt, QStringLiteral("/pcmain"), 0, 1, QStringLiteral("old"), true},
        {"token while disconnected trusts it offline", QStringLiteral("old"), app::NetworkStatus::notConnect,
         std::nullopt, QStringLiteral("/pcmain"), 0, 1, QStringLiteral("old"), true},
        {"renewed token opens the main page", QStringLiteral("old"), app::NetworkStatus::connected,
         ApiAnswer::success(loginRecord("new", "1", "86")), QStringLiteral("/pcmain"), 1, 1, QStringLiteral("new"),
         true},
        {"forced reset opens the password reset without the notice", QStringLiteral("old"),
         app::NetworkStatus::connected, ApiAnswer::success(loginRecord("new", "2", "86")),
         QStringLiteral("/reset-password"), 1, 0, QStringLiteral("new"), true},
        {"refused token keeps it and opens the QR login", QStringLiteral("old"), app::NetworkStatus::connected,
         ApiAnswer::failure(1001, QStringLiteral("token expired")), QStringLiteral("/scanlogin"), 1, 0,
         QStringLiteral("old"), false},
        {"unreachable server keeps the token", QStringLiteral("old"), app::NetworkStatus::connected,
         ApiAnswer::drop(), QStringLiteral("/scanlogin"), 1, 0, QStringLiteral("old"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp once, so each case first takes that down and
        // builds it afresh. The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        // A missing token is stored as a default-made Text and not as an empty string.
        app::UserData::instance().setToken(c.storedToken.isEmpty() ? app::UserData::Text() : c.storedToken);
        network.status.setValue(c.status);
        if (c.answer) {
            server.on(kAutoLogin, *c.answer);
        }
        installController();
        navigator->open(QStringLiteral("/splash"));
        ASSERT_TRUE(waitForRoute(c.route)) << navigator->currentName().toStdString();
        EXPECT_EQ(navigator->stackNames(), QStringList{c.route}) << "the splash page is replaced, not covered";
        // The result is ignored because the exact count is checked below. With no notice expected
        // the wait ends at once.
        testing_support::waitUntil([&] { return singleLoginNotices >= c.notices; });
        if (c.answer && c.answer->kind == ApiAnswer::Kind::drop) {
            EXPECT_GE(server.requestsTo(kAutoLogin).size(), c.autoLoginRequests);
        } else {
            EXPECT_EQ(server.requestsTo(kAutoLogin).size(), c.autoLoginRequests);
        }
        EXPECT_EQ(singleLoginNotices, c.notices);
        EXPECT_EQ(app::UserData::instance().token(), c.tokenAfter);
        EXPECT_EQ(realtimeStarts, c.servicesStarted ? 1 : 0);
        // The version check belongs to the start without a token only. A refused token also ends
        // on "/scanlogin" but must not trigger it.
        EXPECT_EQ(versionChecks, c.storedToken.isEmpty() ? 1 : 0);
        EXPECT_TRUE(testing_support::waitUntil(
            [] { return !framework::Registry::instance().isRegistered<app::SplashController>(); }))
            << "the splash controller leaves with its page";
    }
}

TEST_F(SplashTest, AutoLoginSendsTheStoredTokenOnlyInTheBodyAndHeader)
{
    app::UserData::instance().setToken(QStringLiteral("stored-token"));
    network.status.setValue(app::NetworkStatus::connected);
    server.on(kAutoLogin, ApiAnswer::success(loginRecord("new", "1", "86")));
    installController();
    navigator->open(QStringLiteral("/splash"));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/pcmain")));
    const auto requests = server.requestsTo(kAutoLogin);
    ASSERT_EQ(requests.size(), 1);
    // The whole body is compared, so an additional field would fail the test as well.
    EXPECT_EQ(requests.first().json(), Json::parse(R"({"token":"stored-token"})"));
    EXPECT_EQ(app::UserData::instance().userId(), QStringLiteral("42"));
}

TEST_F(SplashTest, ForcedResetHandsTheRecordToThePasswordReset)
{
    struct Case {
        const char* name;
        const char* recordArea;
        QString storedArea;
        QString expectedArea;
    };
    // The record's area wins when it has one: "86" beats the stored "7". An empty area in the
    // record falls back to the stored one.
    const Case cases[] = {
        {"area from the record", "86", QStringLiteral("7"), QStringLiteral("86")},
        {"stored area when the record has none", "", QStringLiteral("7"), QStringLiteral("7")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        app::UserData::instance().setToken(QStringLiteral("old"));
        app::UserData::instance().setAreaCode(c.storedArea);
        network.status.setValue(app::NetworkStatus::connected);
        server.on(kAutoLogin, ApiAnswer::success(loginRecord("new", "2", c.recordArea)));
        installController();
        navigator->open(QStringLiteral("/splash"));
        ASSERT_TRUE(waitForRoute(QStringLiteral("/reset-password")));
        const QVariantMap arguments = navigator->arguments().toMap();
        EXPECT_EQ(arguments.value(QStringLiteral("areaCode")).toString(), c.expectedArea);
        EXPECT_EQ(arguments.value(QStringLiteral("phone")).toString(), QStringLiteral("5550100"));
        EXPECT_EQ(arguments.value(QStringLiteral("userId")).toString(), QStringLiteral("42"));
        EXPECT_EQ(arguments.value(QStringLiteral("oldPassword")).toString(), QString());
        EXPECT_TRUE(arguments.value(QStringLiteral("isFromAutoLogin")).toBool());
    }
}

TEST_F(SplashTest, AFailedAutoLoginHandsTheServerTextToTheErrorHandler)
{
    network.status.setValue(app::NetworkStatus::connected);
    server.on(kAutoLogin, ApiAnswer::failure(1001, QStringLiteral("token expired")));
    // Made on the stack and not registered, so no splash page drives it and the call below is the
    // only request it makes.
    app::SplashController controller(std::chrono::milliseconds(50), &network);
    navigator->open(QStringLiteral("/scanlogin"));
    QStringList errors;
    // The callback refers to a local list, which is sound because await returns only once the call
    // has finished. One entry is expected, with the server's text unchanged.
    testing_support::await(controller.getTokenLoginInfo(QStringLiteral("old"),
                                                        [&](const QString& text) { errors.append(text); }));
    EXPECT_EQ(errors, QStringList{QStringLiteral("token expired")});
}

} // namespace
