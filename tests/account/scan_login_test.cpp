/*
 * Exercises the desktop's sign-in page from applying for a QR code to the main page, with its
 * refusals and failures. A test sets pollAnswer and autoLoginAnswer to decide what the server says
 * next, opens the page, and moves time with advance so that polls and retries fall due. The
 * counter behind applies numbers the codes, so "pc_login_2" proves that a second apply took place.
 * Answers arrive through the event loop, which is why most steps wait for a condition before they
 * compare.
 */
#include "tests/account/scan_login_fixture.h"

#include "app/account/scan_login_view.h"
#include "app/account/scanlogin_controller.h"
#include "platform/window_manager.h"

#include <QFile>
#include <QTest>

namespace {

using namespace scan_login_tests;

// The account the automatic login returns. Its token is the one the poll hands out, so a single
// value can be searched for in the preferences and the log.
Json signedInRecord(const char* channel = "ch_user_42")
{
    Json record = Json::object();
    record["userId"] = 42;
    record["userUUid"] = "uuid-42";
    record["nickName"] = "Ada";
    record["channelName"] = channel;
    record["token"] = kToken;
    record["retpwd"] = "1";
    return record;
}

class ScanLoginTest : public ScanLoginFixture {
protected:
    void SetUp() override
    {
        ScanLoginFixture::SetUp();
        // Tests run SetUp again between cases, and the numbering has to restart for the first code
        // to be "pc_login_1" again.
        applies = 0;
        server.on(kApply, [this](const ApiRequest&) {
            // Refused applies are counted too. After two failures the third apply therefore hands
            // out "pc_login_3" and "uuid-3".
            ++applies;
            if (applyFailures > 0) {
                --applyFailures;
                return ApiAnswer::failure(500, QStringLiteral("apply refused"));
            }
            return ApiAnswer::success(Json{{"channel", QStringLiteral("pc_login_%1").arg(applies).toStdString()},
                                           {"uuid", QStringLiteral("uuid-%1").arg(applies).toStdString()}});
        });
        // Nothing decided until the test says so.
        server.on(kPoll, [this](const ApiRequest&) { return pollAnswer; });
        // Like the poll answer, this one is read when the request comes in, so a change made
        // during a test holds from the next request on.
        server.on(kAutoLogin, [this](const ApiRequest&) { return autoLoginAnswer; });
        windows = std::make_unique<platform::WindowManager>(window.get());
        app::setMainWindowManager(windows.get());
    }

    void TearDown() override
    {
        // The app keeps a plain pointer to the manager, so it is withdrawn before the manager is
        // destroyed, and both happen before the base fixture takes the window down.
        app::setMainWindowManager(nullptr);
        windows.reset();
        ScanLoginFixture::TearDown();
    }

    // Opens "/scanlogin" and waits until its code shows.
    app::ScanLoginView& openPage(bool expectCode = true)
    {
        navigator->replace(QStringLiteral("/scanlogin"));
        EXPECT_TRUE(waitForRoute(QStringLiteral("/scanlogin")));
        view = qobject_cast<app::ScanLoginView*>(navigator->view()->currentWidget());
        EXPECT_NE(view, nullptr);
        // Pass false when the apply is set to fail, since no code becomes ready then and the wait
        // would run out.
        if (expectCode) {
            EXPECT_TRUE(testing_support::waitUntil([&] { return view->controller()->qrReady.value(); }));
        }
        return *view;
    }

    // Usable only after openPage, which sets view.
    app::ScanloginController& controller() { return *view->controller(); }

    // Moves the UI timers on and lets the requests they start arrive.
    void advance(int ms)
    {
        // Firing a timer merely starts a request. The event loop then gets a turn, but callers
        // that need the answer still wait for its effect.
        timers.advance(ms);
        testing_support::spin();
    }

    // Counts the polls by the channel in their body, since the last clearRequests, which tells
    // polls for an old code from those for the new one.
    int pollsTo(const QString& channel) const
    {
        int count = 0;
        for (const ApiRequest& request : server.requestsTo(kPoll)) {
            count += request.json().value("channel", "") == channel.toStdString() ? 1 : 0;
        }
        return count;
    }

    // The phone scans: the authorisation page's notice on the temporary channel.
    void phoneScans(const QString& appChannel, const QString& avatar)
    {
        // The temporary connection has to be listening before the phone publishes, and a subscribe
        // call held open by the server shows that it is.
        ASSERT_TRUE(testing_support::waitUntil([&] { return realtimeServer->heldSubscribes() >= 1; }))
            << "subscribe calls: " << realtimeServer->subscribeCalls().size();
        // The notice goes to the channel of the code now on display, taken from the controller, so
        // it also works after a new code was applied for.
        phonePublishes(controller().temporaryLogin->channel.value(),
                       app::ControlMessages::appScanFinish(appChannel, avatar));
        ASSERT_TRUE(testing_support::waitUntil([&] { return controller().scanned.value(); }));
    }

    int applies = 0;
    // How many of the next applies are refused. The handler counts it down, and a test sets it
    // before opening the page, because the opening sends the first apply.
    int applyFailures = 0;
    // A bare success means that the phone has not decided yet, so polling simply goes on.
    ApiAnswer pollAnswer = ApiAnswer::success();
    ApiAnswer autoLoginAnswer = ApiAnswer::success(signedInRecord());
    std::unique_ptr<platform::WindowManager> windows;
    app::ScanLoginView* view = nullptr;
};

TEST_F(ScanLoginTest, AppliesWithTheRememberedUserIdOrZeroAndPollsEveryThreeSeconds)
{
    struct Case {
        const char* name;
        const char* storedUserId; // null: none stored
        qint64 appliedWith;
        app::ScanLoginView::Layout layout;
    };
    // The first three rows must all behave as if nobody were remembered: they apply with 0 and
    // show the plain code. Only a real id selects the remembered account.
    const Case cases[] = {
        {"fresh profile", nullptr, 0, app::ScanLoginView::Layout::code},
        {"user id 0", "0", 0, app::ScanLoginView::Layout::code},
        {"empty user id", "", 0, app::ScanLoginView::Layout::code},
        {"remembered user", "42", 42, app::ScanLoginView::Layout::rememberedAccount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Stored after SetUp and before openPage, because the page picks its layout and the id it
        // applies with when it opens.
        if (c.storedUserId) {
            app::PreferencesStore::instance().setString(QStringLiteral("userId"), QString::fromLatin1(c.storedUserId));
            app::PreferencesStore::instance().setString(QStringLiteral("user_name"), QStringLiteral("Ada"));
        }
        app::ScanLoginView& page = openPage();
        ASSERT_EQ(server.requestsTo(kApply).size(), 1);
        EXPECT_EQ(server.requestsTo(kApply).first().json(), Json({{"userid", c.appliedWith}}));
        EXPECT_EQ(page.layout(), c.layout);
        // The QR text is the channel and the uuid of the apply answer, joined by a colon.
        EXPECT_EQ(controller().qrText.value(), QStringLiteral("pc_login_1:uuid-1"));
        EXPECT_FALSE(page.code()->veiled());
        EXPECT_EQ(opened, QStringList{QStringLiteral("pc_login_1")}) << "the temporary connection opens";

        // The resize is due at 199 + 1 = 200 ms, so one millisecond earlier the window must still
        // have another size.
        advance(199);
        EXPECT_NE(window->size(), QSize(350, 600));
        advance(1);
        EXPECT_EQ(window->size(), QSize(350, 600)) << "no token stored: the narrow window";

        // 200 ms have passed already, so 2799 more make 2999 and the next one reaches the first
        // poll at 3000. The second poll follows 3000 ms later.
        advance(2799);
        EXPECT_EQ(pollsTo(QStringLiteral("pc_login_1")), 0);
        advance(1);
        ASSERT_TRUE(testing_support::waitUntil([&] { return pollsTo(QStringLiteral("pc_login_1")) == 1; }));
        advance(3000);
        ASSERT_TRUE(testing_support::waitUntil([&] { return pollsTo(QStringLiteral("pc_login_1")) == 2; }));
        EXPECT_EQ(applies, 1) << "an undecided poll changes nothing";
    }
}

TEST_F(ScanLoginTest, TheScannedPhoneShowsItsAvatarAndTwoAgreeAnswersSignInOnce)
{
    app::ScanLoginView& page = openPage();
    phoneScans(QStringLiteral("phone_channel_7"), QStringLiteral("https://127.0.0.1:1/dev/avatar/7.svg"));
    EXPECT_EQ(page.layout(), app::ScanLoginView::Layout::confirmation);
    EXPECT_EQ(page.shownAvatar(), QStringLiteral("https://127.0.0.1:1/dev/avatar/7.svg"));
    EXPECT_EQ(page.stateLine(), QStringLiteral("Successfully Scanned!"));
    EXPECT_EQ(page.hintLine(), QStringLiteral("Please Confirmed On Your Phone"));

    // The phone confirmed: two polls in a row see the token before the first sign-in finishes.
    autoLoginAnswer = ApiAnswer::success(signedInRecord()).after(std::chrono::milliseconds(300));
    pollAnswer = ApiAnswer::success(Json{{"userId", 42}, {"token", kToken}, {"channel", "pc_login_1"}, {"device", 1}});
    // The polls are started directly instead of by the timer, so that two answers with a token are
    // under way together. The automatic login is delayed by 300 ms, which leaves it unfinished
    // when the second answer comes in.
    framework::startTask(controller().rollPolingLoginState(QStringLiteral("pc_login_1")), QStringLiteral("poll"));
    framework::startTask(controller().rollPolingLoginState(QStringLiteral("pc_login_1")), QStringLiteral("poll"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return controller().loginState.value() == 2; }));
    EXPECT_EQ(page.stateLine(), QStringLiteral("Logging in"));
    EXPECT_FALSE(controller().isPolling()) << "the poll stops with the first agree";
    ASSERT_TRUE(testing_support::waitUntil([&] { return signIn.contains(QStringLiteral("single login")); }));
    // Waits longer than the 300 ms delay, so a second automatic login would have shown up in the
    // count.
    testing_support::spin(std::chrono::milliseconds(400));
    EXPECT_EQ(server.requestsTo(kAutoLogin).size(), 1) << "one automatic login";
    EXPECT_EQ(server.requestsTo(kAutoLogin).first().json(), Json({{"token", kToken}}));
    EXPECT_TRUE(app::DataBaseTool::instance().isDataBaseOpen());
    EXPECT_EQ(app::UserData::instance().userId(), QStringLiteral("42"));
    // The exact order matters here. The "pc_already_login" notice also writes to this list, so its
    // absence shows that it has not been sent yet.
    EXPECT_EQ(signIn, (QStringList{QStringLiteral("clear list"), QStringLiteral("realtime"),
                                   QStringLiteral("reconnect"), QStringLiteral("reset store"),
                                   QStringLiteral("single login")}))
        << "the notice goes out in the turn that schedules the next one";

    // Moving on by 0 ms fires what was scheduled for the next turn without bringing the page
    // change any closer.
    advance(0);
    EXPECT_EQ(sent, QStringList{QStringLiteral("pc_already_login")}) << "on the next turn";
    // The controller leaves the registry now while the page stays for another second, so the
    // checks that follow ask the navigator instead of controller().
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::ScanloginController>()) << "the controller goes";
    advance(999);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/scanlogin"));
    advance(1);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/pcmain")));
    // The main page is the only route left, so there is no sign-in page to go back to.
    EXPECT_EQ(navigator->stackNames(), QStringList{QStringLiteral("/pcmain")});

    // The file is read as raw bytes, because the app's own reading, checked just below, returns
    // the token in plain form.
    QFile prefs(folder.filePath(QStringLiteral("prefs.json")));
    ASSERT_TRUE(prefs.open(QIODevice::ReadOnly));
    EXPECT_FALSE(prefs.readAll().contains(kToken)) << "the token is stored sealed";
    EXPECT_EQ(app::UserData::instance().token(), QString::fromLatin1(kToken));
    for (const QString& line : logLines) {
        EXPECT_FALSE(line.contains(QString::fromLatin1(kToken))) << line.toStdString();
    }
}

TEST_F(ScanLoginTest, ARefusalGivesANewCodeAndTellsThePhoneThatScanned)
{
    openPage();
    phoneScans(QStringLiteral("phone_channel_7"), QStringLiteral("https://example.test/a.png"));
    // Unlike the bare success, an answer with this token field counts as a refusal and makes the
    // page apply again.
    pollAnswer = ApiAnswer::success(Json{{"token", ""}});
    advance(3000);
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return controller().qrText.value() == QStringLiteral("pc_login_2:uuid-2"); }));
    // Set back to undecided before the next poll falls due, or the new code would be refused as
    // well and replaced by a third.
    pollAnswer = ApiAnswer::success();
    EXPECT_EQ(sent, QStringList{QStringLiteral("PCRequestCancelLogin to phone_channel_7")});
    EXPECT_FALSE(controller().scanned.value());
    EXPECT_EQ(view->layout(), app::ScanLoginView::Layout::code);
    EXPECT_EQ(opened.last(), QStringLiteral("pc_login_2"));
    // With the record emptied, the check for 0 polls to "pc_login_1" covers just the time after
    // the new code appeared.
    server.clearRequests();
    advance(3000);
    ASSERT_TRUE(testing_support::waitUntil([&] { return pollsTo(QStringLiteral("pc_login_2")) == 1; }))
        << "the new code is polled";
    EXPECT_EQ(pollsTo(QStringLiteral("pc_login_1")), 0);
}

TEST_F(ScanLoginTest, AFailedAutomaticLoginOrApplyEndsWithAWorkingNewCode)
{
    // The automatic login fails: the token goes, the state returns to 0 and a new code is applied for.
    openPage();
    // The failing login is set up before the poll answer that triggers it. The poll itself
    // succeeds and hands out a token, which must then be dropped from both memory and preferences.
    autoLoginAnswer = ApiAnswer::failure(401, QStringLiteral("the token is not valid"));
    pollAnswer = ApiAnswer::success(Json{{"userId", 42}, {"token", kToken}});
    advance(3000);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kAutoLogin).isEmpty(); }));
    // Without this the poll for the new code would get the same token and start another failing
    // login.
    pollAnswer = ApiAnswer::success();
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return controller().qrText.value() == QStringLiteral("pc_login_2:uuid-2"); }));
    EXPECT_EQ(controller().loginState.value(), 0);
    EXPECT_TRUE(app::UserData::instance().token().isEmpty());
    EXPECT_FALSE(app::PreferencesStore::instance().contains(QStringLiteral("token")));
    EXPECT_TRUE(controller().isPolling());
    server.clearRequests();
    advance(3000);
    ASSERT_TRUE(testing_support::waitUntil([&] { return pollsTo(QStringLiteral("pc_login_2")) == 1; }));

    // The apply fails twice: one toast, a retry after 3 s, and one at once on a click on the veil.
    TearDown();
    SetUp();
    // Set after SetUp and before the page opens, so that both the first apply and its timed retry
    // are refused.
    applyFailures = 2;
    app::ScanLoginView& page = openPage(false);
    ASSERT_TRUE(testing_support::waitUntil([&] { return applies == 1 && !visibleToast().isEmpty(); }));
    EXPECT_TRUE(page.code()->veiled());
    EXPECT_EQ(server.requestsTo(kPoll).size(), 0);
    // The retry is due at 2999 + 1 = 3000 ms after the failure, so one millisecond earlier the
    // count must still be 1.
    advance(2999);
    EXPECT_EQ(applies, 1);
    advance(1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return applies == 2; }));
    // Gives the second refusal time to arrive. Only then are the toasts cleared, so one seen later
    // would have to come from a repeated report.
    testing_support::spin(std::chrono::milliseconds(100));
    app::OverlayHost::current()->clearToasts();
    // The timers are not advanced here, so the third apply can only come from the click.
    QTest::mouseClick(page.code(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return controller().qrReady.value(); }));
    EXPECT_EQ(applies, 3);
    EXPECT_TRUE(visibleToast().isEmpty()) << "only the first failure is told";
    EXPECT_FALSE(page.code()->veiled());
    advance(3000);
    ASSERT_TRUE(testing_support::waitUntil([&] { return pollsTo(QStringLiteral("pc_login_3")) == 1; }));
}

TEST_F(ScanLoginTest, AHostileScanNoticeChangesOnlyTheLook)
{
    app::ScanLoginView& page = openPage();
    // The notice is still accepted as a scan, which phoneScans waits for, but its channel is not
    // kept as the authoriser and its picture is not shown.
    phoneScans(QStringLiteral("a,b*"), QStringLiteral("/etc/passwd"));
    EXPECT_EQ(page.layout(), app::ScanLoginView::Layout::confirmation);
    EXPECT_EQ(page.shownAvatar(), QString()) << "a local path shows the default avatar";
    EXPECT_FALSE(controller().authoriserChannel.has_value());
    EXPECT_EQ(controller().qrText.value(), QStringLiteral("pc_login_1:uuid-1"));
    // Cancelling normally tells the phone that scanned. With no authoriser channel kept there is
    // nobody to tell, and the user gets a toast instead.
    QTest::mouseClick(page.cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(sent.isEmpty()) << "nothing goes to a refused channel";
    EXPECT_TRUE(testing_support::waitUntil([&] { return visibleToast().contains(QStringLiteral("Request failed")); }));
    // The original code is still the one polled, so the notice has neither replaced it nor started
    // a login.
    advance(3000);
    ASSERT_TRUE(testing_support::waitUntil([&] { return pollsTo(QStringLiteral("pc_login_1")) == 1; }));
    EXPECT_EQ(server.requestsTo(kAutoLogin).size(), 0);
}

TEST_F(ScanLoginTest, AQuickLoginAsksThePhoneAndCancelReturnsToTheRememberedAccount)
{
    app::PreferencesStore& store = app::PreferencesStore::instance();
    store.setString(QStringLiteral("userId"), QStringLiteral("42"));
    store.setString(QStringLiteral("user_name"), QStringLiteral("Ada"));
    // The quick login addresses the phone through this stored channel, as no scan has supplied
    // one.
    store.setString(QStringLiteral("channel"), QStringLiteral("ch_user_42"));
    app::ScanLoginView& page = openPage();
    ASSERT_EQ(page.layout(), app::ScanLoginView::Layout::rememberedAccount);
    QTest::mouseClick(page.loginButton(), Qt::LeftButton);
    // Checked straight after the click without waiting, so the state and the request to the phone
    // have to change within the click itself.
    EXPECT_EQ(controller().loginState.value(), 1);
    EXPECT_EQ(page.layout(), app::ScanLoginView::Layout::confirmation);
    EXPECT_EQ(page.stateLine(), QStringLiteral("Confirmation required on mobile phone"));
    EXPECT_EQ(page.hintLine(), QString());
    ASSERT_EQ(sent.size(), 1);
    // The fields are the remembered user's channel, then the channel and uuid of the current code,
    // the user id, and the title and body of the request.
    EXPECT_EQ(sent.first(), QStringLiteral("PCAuthorizationRequest to ch_user_42|pc_login_1|uuid-1|42|PC端登录确认|"
                                           "请在手机上点击确认以登录"));
    QTest::mouseClick(page.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(controller().loginState.value(), 0);
    EXPECT_EQ(page.layout(), app::ScanLoginView::Layout::rememberedAccount);
    // No phone has scanned in this flow, so cancelling only resets the state and the one request
    // stays the only message.
    EXPECT_EQ(sent.size(), 1) << "cancelling a quick login sends nothing";

    // Switching the account forgets it and keeps the code of the earlier apply.
    QTest::mouseClick(page.switchButton(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return page.layout() == app::ScanLoginView::Layout::code; }));
    EXPECT_FALSE(store.contains(QStringLiteral("userId")));
    // An unchanged QR text shows that switching made no new apply, since that would have produced
    // "pc_login_2:uuid-2".
    EXPECT_EQ(controller().qrText.value(), QStringLiteral("pc_login_1:uuid-1"));
}

} // namespace
