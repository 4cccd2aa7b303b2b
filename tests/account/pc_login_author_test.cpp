/*
 * Drives the phone's side of a desktop login: a page that either confirms a scanned login or ends
 * a running one. Each test opens the page over "/me" through openPage, clicks its buttons and then
 * reads what the base fixture recorded in sent and liveEvents and what the fake API received.
 * Returning to "/me" is the sign that the page has closed. The UI timers move only when a test
 * advances them, while requests and route changes need the event loop to run.
 */
#include "tests/account/scan_login_fixture.h"

#include "app/account/pc_login_author.h"

#include <QTest>

namespace {

using namespace scan_login_tests;

class PcLoginAuthorTest : public ScanLoginFixture {
protected:
    void SetUp() override
    {
        ScanLoginFixture::SetUp();
        app::PreferencesStore& store = app::PreferencesStore::instance();
        // The channel and the picture stored here come back as the last two fields of the scan
        // notice the first test expects, so they must be set before the page opens.
        store.setString(QStringLiteral("channel"), QStringLiteral("ch_phone_7"));
        store.setString(QStringLiteral("face_url"), QStringLiteral("https://example.test/7.png"));
        store.setString(QStringLiteral("uuId"), QStringLiteral("uuid-7"));
        // The answer is read at each request, so a test may change confirmAnswer after this
        // set-up.
        server.on(kConfirm, [this](const ApiRequest&) { return confirmAnswer; });
        // Gives the page a route to fall back to: the tests recognise a closed page by "/me" being
        // current again.
        navigator->open(QStringLiteral("/me"));
        ASSERT_TRUE(waitForRoute(QStringLiteral("/me")));
    }

    // True opens the confirmation mode with a channel and a uuid, false the exit mode with both
    // left null. The page widget is replaced on each opening, so a reference from an earlier call
    // must not be used after a new SetUp.
    app::PCLoginAuthorPage& openPage(bool confirmation)
    {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("channel"), confirmation ? QStringLiteral("pc_login_1") : QString());
        arguments.insert(QStringLiteral("uuid"), confirmation ? QStringLiteral("uuid-7") : QString());
        arguments.insert(QStringLiteral("status"), confirmation);
        navigator->open(QStringLiteral("/pc-login-autor"), arguments);
        EXPECT_TRUE(waitForRoute(QStringLiteral("/pc-login-autor")));
        page = qobject_cast<app::PCLoginAuthorPage*>(navigator->view()->currentWidget());
        EXPECT_NE(page, nullptr);
        // The route can be current before the controller has its arguments, so the tests wait for
        // these before they look at buttons or notices.
        EXPECT_TRUE(testing_support::waitUntil([&] { return page->controller()->arguments.has_value(); }));
        return *page;
    }

    ApiAnswer confirmAnswer = ApiAnswer::success();
    app::PCLoginAuthorPage* page = nullptr;
};

TEST_F(PcLoginAuthorTest, TheConfirmationModeTellsTheDesktopAndTwoQuickTapsSendOneConfirmation)
{
    app::PCLoginAuthorPage& shown = openPage(true);
    EXPECT_EQ(shown.title(), QStringLiteral("Confirm login"));
    EXPECT_EQ(sent, QStringList{QStringLiteral("appScanFinish to pc_login_1|ch_phone_7|https://example.test/7.png")});
    EXPECT_TRUE(shown.loginButton()->isVisible());
    EXPECT_FALSE(shown.exitButton()->isVisible());
    QTest::mouseClick(shown.loginButton(), Qt::LeftButton);
    QTest::mouseClick(shown.loginButton(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return shown.controller()->indicatorShown(); }));
    // The indicator only shows that the first tap worked. The extra 100 ms of real time give a
    // second request the chance to arrive and break the count.
    testing_support::spin(std::chrono::milliseconds(100));
    ASSERT_EQ(server.requestsTo(kConfirm).size(), 1);
    EXPECT_EQ(server.requestsTo(kConfirm).first().body,
              QByteArray(R"({"channel":"pc_login_1","uuid":"uuid-7","status":1})"));
}

TEST_F(PcLoginAuthorTest, AConfirmedLoginClosesAfterItsIndicatorOrEarlierWhenTheDesktopReports)
{
    struct Case {
        const char* name;
        bool desktopReports;
    };
    for (const Case c : {Case{"after 5 s", false}, Case{"on pc_already_login", true}}) {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp once, so each case first undoes the previous
        // set-up and then builds its own. The last one is undone by the framework.
        TearDown();
        SetUp();
        app::PCLoginAuthorPage& shown = openPage(true);
        QTest::mouseClick(shown.loginButton(), Qt::LeftButton);
        ASSERT_TRUE(testing_support::waitUntil([&] { return shown.controller()->indicatorShown(); }));
        // Without a report the page must still be there at 4999 ms and go at 4999 + 1 = 5000 ms.
        // With a report at 1000 ms the timer is far from due, so only the call below can close the
        // page.
        timers.advance(c.desktopReports ? 1000 : 4999);
        testing_support::spin();
        EXPECT_EQ(navigator->currentName(), QStringLiteral("/pc-login-autor"));
        EXPECT_TRUE(liveEvents.isEmpty());
        if (c.desktopReports) {
            app::closeAuthorisationIndicator();
        } else {
            timers.advance(1);
        }
        ASSERT_TRUE(waitForRoute(QStringLiteral("/me")));
        EXPECT_EQ(liveEvents, QList<bool>{true}) << "the desktop is marked live once";
    }
}

TEST_F(PcLoginAuthorTest, RefusingAndEndingTheDesktopLoginCloseAtOnceMarkedNotLive)
{
    // Refusing.
    app::PCLoginAuthorPage& shown = openPage(true);
    QTest::mouseClick(shown.cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/me")));
    ASSERT_EQ(server.requestsTo(kConfirm).size(), 1);
    // A refusal uses the same request as a confirmation but with status 2 instead of 1. A missing
    // status would read as 0 and fail.
    EXPECT_EQ(server.requestsTo(kConfirm).first().json().value("status", 0), 2);
    EXPECT_EQ(liveEvents, QList<bool>{false});

    // The exit mode: "ExitLogin" and no request at all.
    TearDown();
    SetUp();
    // The check at the end of this part expects no confirmation request, so counting starts from
    // an empty record.
    server.clearRequests();
    app::PCLoginAuthorPage& exitPage = openPage(false);
    EXPECT_EQ(exitPage.title(), QStringLiteral("Device logged in"));
    EXPECT_FALSE(exitPage.loginButton()->isVisible());
    QTest::mouseClick(exitPage.exitButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/me")));
    EXPECT_EQ(sent, QStringList{QStringLiteral("ExitLogin")}) << "no notice to a temporary channel either";
    EXPECT_EQ(liveEvents, QList<bool>{false});
    testing_support::spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(server.requestsTo(kConfirm).isEmpty());

    // The desktop cancelled: the own-channel command closes an open page.
    TearDown();
    SetUp();
    openPage(true);
    app::closeAuthorisationPage();
    ASSERT_TRUE(waitForRoute(QStringLiteral("/me")));
}

} // namespace
