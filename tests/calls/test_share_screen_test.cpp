// The screen-share test page on the loopback engine: its engine set-up, the sources, the share flows with
// their parameters and options, what the engine's reports change, the page's buttons, its start without a
// test channel, with a token from the server, and as a secondary window.
#include "app/calls/pc_video_call_page.h"
#include "app/calls/share/screen_source_grid.h"
#include "app/calls/test_share_screen_page.h"
#include "app/ui_kit/throttle_button.h"
#include "engine/uncaught_error.h"
#include "framework/task.h"
#include "platform/multi_window.h"
#include "rtc/rtc_video_view.h"
#include "tests/calls/video_room_fixture.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace calls_test;

// SetUp puts both values into the deployment settings; a test that needs one of them absent clears
// it before opening the page.
const QString kTestChannel = QStringLiteral("test_share_channel_0001");
const QString kTestToken = QStringLiteral("test-share-token-from-settings");

// Writes the options as one line, so that a whole set is compared at once and a mismatch is
// readable. An option that was not given shows as "-", which keeps it apart from one given as
// false.
QString optionsOf(const rtc::ChannelMediaOptions& options)
{
    QStringList parts;
    const auto flag = [&parts](const char* name, const std::optional<bool>& value) {
        parts << QString::fromLatin1(name) + QLatin1Char('=') +
                     (value ? (*value ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("-"));
    };
    flag("camera", options.publishCameraTrack);
    flag("microphone", options.publishMicrophoneTrack);
    flag("captureVideo", options.publishScreenCaptureVideo);
    flag("captureAudio", options.publishScreenCaptureAudio);
    flag("screen", options.publishScreenTrack);
    flag("secondaryScreen", options.publishSecondaryScreenTrack);
    flag("subscribeAudio", options.autoSubscribeAudio);
    flag("subscribeVideo", options.autoSubscribeVideo);
    parts << QStringLiteral("role=") +
                 (options.clientRoleType ? QString::number(static_cast<int>(*options.clientRoleType)) : QStringLiteral("-"));
    return parts.join(QLatin1Char(' '));
}

// Adds to the room fixture the test channel and token, engines whose joins, updates and captures
// are recorded, and a list of the errors that reach the uncaught-error handler.
class TestShareScreen : public VideoRoomTest {
protected:
    void SetUp() override
    {
        VideoRoomTest::SetUp();
        // The current settings are copied, two fields changed and the copy put back, so the other
        // settings stay as the base class left them.
        app::DeploymentSettings settings = app::DeploymentSettings::current();
        settings.shareTestChannel = kTestChannel;
        settings.shareTestToken = kTestToken;
        app::DeploymentSettings::setCurrent(settings);
        // Runs when the page asks for an engine, not here. The loopback engine is kept in engines
        // and shared with the wrapper, so its calls can be read after the page has dropped the
        // wrapper.
        rtc::setRtcEngineFactory([this]() -> std::unique_ptr<rtc::IRtcEngine> {
            auto engine = std::make_shared<rtc::LoopbackRtcEngine>(rtc::LoopbackHub::instance());
            engines.push_back(engine);
            auto retained = std::make_unique<RetainedEngine>(engine, &captures, &joins);
            retained->setUpdates(&updates);
            return retained;
        });
        engine::setUncaughtErrorHandler([this](const QString& error, const QString&) { errors << error; });
    }
    void TearDown() override
    {
        // The handler refers to this fixture, so it is removed before the fixture is taken apart.
        engine::setUncaughtErrorHandler({});
        // The window family is one object for the whole process; windows a test has left open must
        // not reach the next test.
        platform::MultiWindow::instance().reset();
        VideoRoomTest::TearDown();
    }

    // The pointer to member picks the setting to clear. Call this before openPage, since the page
    // works with the settings it finds when it starts.
    void withoutSetting(QString app::DeploymentSettings::*member)
    {
        app::DeploymentSettings settings = app::DeploymentSettings::current();
        settings.*member = QString();
        app::DeploymentSettings::setCurrent(settings);
    }

    // Opens "/screen_share" and waits until the engine is set up and the sources are listed.
    app::TestShareScreenPage* openPage()
    {
        navigator->open(QStringLiteral("/screen_share"));
        auto* page = qobject_cast<app::TestShareScreenPage*>(navigator->current()->widget.data());
        EXPECT_NE(page, nullptr);
        // A page without a channel makes no engine and lists no sources, so waiting for them would
        // just run into the time limit.
        if (page && page->logic() && page->logic()->hasChannel()) {
            EXPECT_TRUE(waitUntil([&] { return !page->logic()->screenCaptureSources.isEmpty(); }));
        }
        return page;
    }

    // Takes the first listed source of the given kind. If there is none the test is marked as
    // failed but goes on, with the selection as it was.
    void select(app::TestShareScreenLogic& logic, rtc::ScreenCaptureSourceType type)
    {
        for (const rtc::ScreenCaptureSourceInfo& source : logic.screenCaptureSources.value()) {
            if (source.type == type) {
                logic.selectedScreenCaptureSourceInfo.setValue(source);
                return;
            }
        }
        ADD_FAILURE() << "no source of that kind";
    }

    std::vector<RetainedEngine::Join> joins;
    std::vector<RetainedEngine::Join> updates;
    QStringList errors;
};

TEST_F(TestShareScreen, TheEngineIsSetUpInOrderAndTheSourcesAreListedAt1920By1080)
{
    app::TestShareScreenPage* page = openPage();
    ASSERT_NE(page, nullptr);
    app::TestShareScreenLogic& logic = *page->logic();
    EXPECT_EQ(&logic, &framework::find<app::TestShareScreenLogic>()) << "the route's binding's controller";
    ASSERT_TRUE(engine());
    // The whole log is compared, so an added, missing or moved call fails here. The indexes used
    // below follow this order: 1 is the log level, 3 the role, 4 the source request.
    EXPECT_EQ(engine()->callNames(),
              (QStringList{QStringLiteral("initialize"), QStringLiteral("setLogLevel"), QStringLiteral("registerEventHandler"),
                           QStringLiteral("setClientRole"), QStringLiteral("getScreenCaptureSources")}));
    const QList<rtc::LoopbackCall>& calls = engine()->calls();
    EXPECT_EQ(calls[1].arguments, QString::number(static_cast<int>(rtc::LogLevel::error)));
    EXPECT_EQ(calls[3].arguments, QString::number(static_cast<int>(rtc::ClientRoleType::broadcaster)));
    // The thumbnail size, the icon size, and whether screens are listed besides windows.
    EXPECT_EQ(calls[4].arguments, QStringLiteral("1920x1080 1920x1080 true"));
    EXPECT_TRUE(logic.state.isReady.value());

    EXPECT_EQ(logic.state.channelId, kTestChannel);
    EXPECT_EQ(logic.state.uid, 10555);
    // This uid belongs to the case where the token comes from the settings; with a token from the
    // server the uid comes from there too.
    EXPECT_EQ(logic.state.shareUid, 94447890);
    EXPECT_EQ(logic.state.token, kTestToken);
    const QList<rtc::ScreenCaptureSourceInfo> listed = logic.screenCaptureSources.value();
    ASSERT_EQ(listed.size(), rtc::FixedCaptureSourceProvider::sampleSources().size());
    ASSERT_TRUE(logic.selectedScreenCaptureSourceInfo.value());
    EXPECT_EQ(logic.selectedScreenCaptureSourceInfo.value()->sourceId, listed.first().sourceId);

    // An empty list selects nothing.
    rtc::LoopbackHub::instance().setCaptureSources({});
    testing_support::await(logic.initScreenCaptureSourceInfo());
    EXPECT_TRUE(logic.screenCaptureSources.isEmpty());
    EXPECT_FALSE(logic.selectedScreenCaptureSourceInfo.value());
}

TEST_F(TestShareScreen, ADisplayAndAWindowAreCapturedWithTheirParametersAndTheShareConnectionJoinsAndUpdates)
{
    app::TestShareScreenLogic& logic = *openPage()->logic();
    // Sharing joins the test channel as a connection of its own, under the share uid and not the
    // page's main uid.
    const rtc::RtcConnection share{kTestChannel, 94447890};
    const QString joinTable = QStringLiteral("camera=false microphone=false captureVideo=true captureAudio=true "
                                             "screen=true secondaryScreen=true subscribeAudio=false subscribeVideo=false role=1");
    // Compared with the join, captureVideo has turned false and the two subscribe options are not
    // given at all.
    const QString updateTable = QStringLiteral("camera=false microphone=false captureVideo=false captureAudio=true "
                                               "screen=true secondaryScreen=true subscribeAudio=- subscribeVideo=- role=1");
    struct Case {
        rtc::ScreenCaptureSourceType type;
        const char* operation;
        rtc::Rectangle region;
        QSize dimensions;
    };
    // A display is captured with a fixed region of 1660 x 1200 and the default dimensions, a
    // window with 1920 x 1080 for both.
    const Case cases[] = {
        {rtc::ScreenCaptureSourceType::screen, "startScreenCaptureByDisplayId", {0, 0, 1660, 1200},
         rtc::ScreenCaptureParameters().dimensions},
        {rtc::ScreenCaptureSourceType::window, "startScreenCaptureByWindowId", {0, 0, 1920, 1080}, QSize(1920, 1080)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.operation);
        // Both cases run on the same page and engine, so the records of the first would be counted
        // in the second.
        captures.clear();
        joins.clear();
        updates.clear();
        select(logic, test.type);
        // The engine's log keeps growing over both cases; its length now is where this case's part
        // begins.
        const QStringList before = engine()->callNames();
        testing_support::await(logic.startScreenShare());
        settle();
        QStringList flow = engine()->callNames().mid(before.size());
        // When the views attach to the engine depends on repaints and not on the share flow, so
        // those calls are left out of the comparison.
        flow.removeIf([](const QString& name) { return name.startsWith(QStringLiteral("setup")); }); // the page's views
        EXPECT_EQ(flow,
                  (QStringList{QString::fromLatin1(test.operation), QStringLiteral("joinChannelEx"),
                               QStringLiteral("updateChannelMediaOptionsEx")}));
        ASSERT_EQ(captures.size(), 1u);
        EXPECT_EQ(captures[0].region, test.region);
        EXPECT_EQ(captures[0].parameters.dimensions, test.dimensions);
        EXPECT_EQ(captures[0].parameters.frameRate, 30);
        EXPECT_EQ(captures[0].parameters.bitrate, rtc::ScreenCaptureParameters().bitrate) << "no bitrate is given";
        EXPECT_TRUE(captures[0].parameters.captureMouseCursor);
        ASSERT_EQ(joins.size(), 1u);
        EXPECT_EQ(joins[0].connection, share);
        EXPECT_EQ(optionsOf(joins[0].options), joinTable);
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_EQ(updates[0].connection, share);
        EXPECT_EQ(optionsOf(updates[0].options), updateTable);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        // Sharing is switched on by a report from the engine, which may come later than the end of
        // startScreenShare.
        ASSERT_TRUE(waitUntil([&] { return logic.state.isSharing.value(); }));

        // The stop: capture, leave, sharing off; the main connection was never joined, so it is not updated.
        testing_support::await(logic.stopScreenShare());
        // No waiting here: the stop itself has switched sharing off by the time it is done.
        EXPECT_FALSE(logic.state.isSharing.value());
        QStringList names = engine()->callNames();
        names.removeIf([](const QString& name) { return name.startsWith(QStringLiteral("setup")); });
        EXPECT_EQ(names.mid(names.size() - 2), (QStringList{QStringLiteral("stopScreenCapture"), QStringLiteral("leaveChannelEx")}));
        // Still the one update from the start, so the stop sent none.
        EXPECT_EQ(updates.size(), 1u);
        settle();
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(TestShareScreen, SharingAndTheCountFollowTheEnginesReports)
{
    app::TestShareScreenPage* page = openPage();
    app::TestShareScreenLogic& logic = *page->logic();
    // Started without waiting for its end, so that the next line can look at the state before the
    // engine has reported.
    framework::startTask(logic.startScreenShare());
    EXPECT_FALSE(logic.state.isSharing.value()) << "sharing waits for the engine's report";
    ASSERT_TRUE(waitUntil([&] { return logic.state.isSharing.value(); }));
    // Page 1 of the stack is shown while sharing and page 0 otherwise, as the check after the stop
    // confirms.
    EXPECT_EQ(page->middle()->currentIndex(), 1);
    EXPECT_TRUE(waitUntil([&] { return !page->localPreview()->currentFrame().isNull(); })) << "the local capture shows";

    // The hub sends statistics when told to, so the count changes at known moments: 1 with the
    // share connection alone, 2 once a remote user has been added.
    rtc::LoopbackHub::instance().tickStats();
    ASSERT_TRUE(waitUntil([&] { return logic.state.memberCount.value() == 1; }));
    EXPECT_EQ(page->countLine()->text(), QStringLiteral("当前房间人数1"));
    rtc::LoopbackHub::instance().addRemote(kTestChannel, 4242);
    rtc::LoopbackHub::instance().tickStats();
    EXPECT_TRUE(waitUntil([&] { return logic.state.memberCount.value() == 2; }));
    // The handler is called directly, so the result can be checked at once. Statistics that carry
    // no count give 0 and do not keep the former 2.
    logic.rtcEngineEventHandler()->onRtcStats(logic.shareConnection(), rtc::RtcStats{});
    EXPECT_EQ(logic.state.memberCount.value(), 0) << "a report without a count";

    // The engine's own stop report ends sharing, whoever stopped the capture.
    (void)testing_support::await(logic.engine->stopScreenCapture());
    EXPECT_TRUE(waitUntil([&] { return !logic.state.isSharing.value(); }));
    EXPECT_EQ(page->middle()->currentIndex(), 0);

    // A capture that fails after it was accepted reports failed: sharing stays off.
    testing_support::await(logic.engine->leaveChannelEx(logic.shareConnection()));
    rtc::LoopbackHub::instance().failNextCapture();
    testing_support::await(logic.startScreenShare());
    settle();
    EXPECT_FALSE(logic.state.isSharing.value());
}

TEST_F(TestShareScreen, TheStartButtonToastsWhileSharingAndOtherwiseOpensTheSourceDialog)
{
    app::TestShareScreenPage* page = openPage();
    app::TestShareScreenLogic& logic = *page->logic();
    // The clicks below need laid-out widgets, so the window is shown and made large enough for the
    // dialog.
    window->resize(1300, 900);
    window->show();

    // "cancel" and the close mark start nothing.
    for (const char* control : {"testShareCancel", "shareCloseMark"}) {
        page->startCasting();
        ASSERT_TRUE(page->sourceDialog());
        auto* dialog = qobject_cast<app::TestShareSourceDialog*>(page->sourceDialog()->content());
        ASSERT_NE(dialog, nullptr);
        auto* button = dialog->findChild<app::ThrottleButton*>(QString::fromLatin1(control));
        ASSERT_NE(button, nullptr) << control;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        EXPECT_TRUE(waitUntil([&] { return !page->sourceDialog(); })) << control;
        EXPECT_TRUE(captures.empty()) << control;
    }

    // "sure" shares the tile tapped.
    page->startCasting();
    auto* dialog = qobject_cast<app::TestShareSourceDialog*>(page->sourceDialog()->content());
    ASSERT_NE(dialog, nullptr);
    // The tiles get their places in the event loop, and the click aims at a tile's centre.
    testing_support::spin();
    const QList<app::ScreenSourceTile*> tiles = dialog->grid()->tiles();
    ASSERT_GE(tiles.size(), 2);
    QTest::mouseClick(tiles[1], Qt::LeftButton, {}, tiles[1]->rect().center());
    // The selected colour differs from the one in the room's picker; the colour of the other tiles
    // is the same.
    EXPECT_EQ(tiles[1]->fillColor(), QColor(0xFF9D6FFF));
    EXPECT_EQ(tiles[0]->fillColor(), QColor(0xFF312B3E));
    QTest::mouseClick(dialog->sureButton(), Qt::LeftButton, {}, dialog->sureButton()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return logic.state.isSharing.value(); }));
    EXPECT_FALSE(page->sourceDialog());
    // Tile 1 is a window while the preselected tile 0 is a screen, so this call proves that the
    // tapped source was shared.
    EXPECT_TRUE(engine()->callNames().contains(QStringLiteral("startScreenCaptureByWindowId")));

    // While sharing: the toast, and no dialog.
    page->startCasting();
    EXPECT_FALSE(page->sourceDialog());
    // The list holds exactly one toast, so none of the earlier openings produced any.
    EXPECT_EQ(toasts, QStringList{framework::translate(QStringLiteral("Screen sharing is already enabled, please do not enable it again"))});

    // "结束投屏" stops it.
    QTest::mouseClick(page->stopButton(), Qt::LeftButton, {}, page->stopButton()->rect().center());
    EXPECT_TRUE(waitUntil([&] { return !logic.state.isSharing.value(); }));
}

TEST_F(TestShareScreen, ARefusedCaptureLeavesTheChannelUnjoinedAndReachesTheErrorHook)
{
    app::TestShareScreenLogic& logic = *openPage()->logic();
    // The listed source is gone by the time it is captured: the engine refuses it.
    rtc::LoopbackHub::instance().setCaptureSources({});
    testing_support::await(logic.startScreenShare());
    settle();
    EXPECT_FALSE(engine()->callNames().contains(QStringLiteral("joinChannelEx")));
    EXPECT_FALSE(engine()->callNames().contains(QStringLiteral("updateChannelMediaOptionsEx")));
    // The failure does not come back through startScreenShare but reaches the handler, exactly
    // once, and names the operation that failed.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("startScreenCaptureByDisplayId"))) << errors.first().toStdString();

    // A refused join leaves the capture running.
    errors.clear();
    rtc::LoopbackHub::instance().setCaptureSources(rtc::FixedCaptureSourceProvider::sampleSources());
    // The page joins with kTestToken, which is not in this list, so the capture succeeds and the
    // join after it is refused.
    rtc::LoopbackHub::instance().setAllowedTokens(kTestChannel, {QStringLiteral("another-token")});
    testing_support::await(logic.startScreenShare());
    settle();
    EXPECT_TRUE(engine()->isCapturing());
    // Other errors may accompany the refused join, so the test looks for this one among them and
    // does not count.
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const QString& error) { return error.contains(QStringLiteral("joinChannelEx")); }))
        << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TestShareScreen, WithoutATestChannelThePageSaysSoAndMakesNoEngine)
{
    withoutSetting(&app::DeploymentSettings::shareTestChannel);
    app::TestShareScreenPage* page = openPage();
    ASSERT_NE(page, nullptr);
    // An engine made late would show up during this wait, which gives the check for an empty list
    // below its meaning.
    settle();
    EXPECT_NE(page->findChild<QLabel*>(QStringLiteral("testShareChannelMissing")), nullptr);
    // The notice takes the place of the controls, so the page has no start button at all.
    EXPECT_EQ(page->startButton(), nullptr);
    EXPECT_TRUE(engines.empty());
    EXPECT_EQ(page->logic()->engine, nullptr);
}

TEST_F(TestShareScreen, WithoutATokenSettingTheShareTokenAndUidComeFromTheTokenOperation)
{
    withoutSetting(&app::DeploymentSettings::shareTestToken);
    // The answer has to be in place before the page opens, because the page asks for the token
    // while it starts. Two tokens and two ids are given so that a mix-up shows: the page must take
    // share_token and user_random_id.
    server.on(kTokenPath, ApiAnswer::success(Json{{"token", "main-token-from-server"},
                                                  {"share_token", "share-token-from-server"},
                                                  {"user_id", kOwnId},
                                                  {"user_random_id", 61234567}}));
    app::TestShareScreenLogic& logic = *openPage()->logic();
    EXPECT_EQ(logic.state.token, QStringLiteral("share-token-from-server"));
    EXPECT_EQ(logic.state.shareUid, 61234567);
    EXPECT_EQ(logic.shareConnection(), (rtc::RtcConnection{kTestChannel, 61234567}));
    testing_support::await(logic.startScreenShare());
    settle();
    ASSERT_EQ(joins.size(), 1u);
    // The uid from the server must reach the join itself and not just the controller's state.
    EXPECT_EQ(joins[0].connection.localUid, 61234567);
    for (const QString& line : console) {
        EXPECT_FALSE(line.contains(QStringLiteral("share-token-from-server"))) << line.toStdString();
    }
}

TEST_F(TestShareScreen, InASecondaryWindowTheBackArrowReleasesTheEngineAndClosesTheWindow)
{
    platform::MultiWindow& family = platform::MultiWindow::instance();
    // Becomes null by itself when the page is deleted, which is how the end of the test sees that
    // the page is gone.
    QPointer<app::TestShareScreenPage> page;
    family.setRootFactory([&page](qint64 windowId, const QString&) -> QWidget* {
        page = new app::TestShareScreenPage(windowId);
        return page;
    });
    // The root factory runs inside createWindow, so the page exists on the next line.
    const qint64 id = family.createWindow(QStringLiteral("{\"type\": \"test\"}"));
    ASSERT_TRUE(page);
    // The controller is registered under a tag made from the window's id, so several windows and
    // the route's page can each have their own.
    const QString tag = app::TestShareScreenLogic::tagFor(id);
    ASSERT_TRUE(framework::Registry::instance().tryFind<app::TestShareScreenLogic>(tag));
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::TestShareScreenLogic>())
        << "the window's controller is its own, not the route's";
    ASSERT_TRUE(waitUntil([&] { return page->logic() && !page->logic()->screenCaptureSources.isEmpty(); }));
    family.window(id)->show();
    ASSERT_TRUE(engine());

    QTest::mouseClick(page->backButton(), Qt::LeftButton, {}, page->backButton()->rect().center());
    // The controller leaves the registry during the click itself, while the release and the
    // closing of the window are finished later and have to be waited for.
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::TestShareScreenLogic>(tag));
    // The wrapper may be gone by now; the loopback engine is still held in engines, so its state
    // can be read.
    EXPECT_TRUE(waitUntil([&] { return engine()->isReleased(); }));
    EXPECT_TRUE(waitUntil([&] { return !page && !family.window(id); })) << "the window is closed";
    const QStringList names = engine()->callNames();
    // The handler is unregistered before the release, so no report can reach a controller that is
    // being removed.
    EXPECT_EQ(names.mid(names.size() - 2), (QStringList{QStringLiteral("unregisterEventHandler"), QStringLiteral("release")}))
        << "neither a stop nor a leave first";
}

} // namespace
