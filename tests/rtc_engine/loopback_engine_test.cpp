// What the loopback engine adds to the contract for the tests of the call pages: volume reports on the
// virtual clock, the hub's controls, the pattern it paints into the views and its capture sources.
#include "rtc/rtc_video_view.h"
#include "tests/rtc_engine/loopback_backend.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using rtc_contract::Event;
using rtc_contract::RecordingHandler;
using rtc_loopback_tests::LoopbackBackend;

const QString kLoopbackToken = QStringLiteral("token");

// Records the volume reports besides the events of the contract's handler.
class VolumeHandler final : public rtc::IRtcEventHandler {
public:
    struct Report {
        rtc::RtcConnection connection;
        QList<rtc::AudioVolumeInfo> speakers;
        int totalVolume = 0;
    };
    std::vector<Report> reports;
    std::vector<std::pair<qint64, QSize>> decoded;

    void onAudioVolumeIndication(const rtc::RtcConnection& connection, const QList<rtc::AudioVolumeInfo>& speakers,
                                 int, int totalVolume) override
    {
        reports.push_back({connection, speakers, totalVolume});
    }
    void onFirstRemoteVideoDecoded(const rtc::RtcConnection&, qint64 uid, int width, int height, int) override
    {
        decoded.emplace_back(uid, QSize(width, height));
    }
};

class LoopbackEngine : public ::testing::Test {
protected:
    struct Member {
        std::unique_ptr<rtc::LoopbackRtcEngine> engine;
        RecordingHandler events;
        VolumeHandler volumes;
    };

    Member& member(qint64 uid, rtc::ChannelMediaOptions options = {})
    {
        Member& made = members.emplace_back();
        made.engine = std::make_unique<rtc::LoopbackRtcEngine>(backend.hub);
        rtc::RtcEngineContext context;
        context.appId = backend.appId();
        EXPECT_EQ(testing_support::await(made.engine->initialize(context)), 0);
        made.engine->registerEventHandler(&made.events);
        made.engine->registerEventHandler(&made.volumes);
        EXPECT_EQ(testing_support::await(made.engine->joinChannelEx(kLoopbackToken, {kChannel, uid}, options)), 0);
        LoopbackBackend::settle();
        return made;
    }

    const QString kChannel = QStringLiteral("loopback_room");
    LoopbackBackend backend;
    std::deque<Member> members;
};

TEST_F(LoopbackEngine, VolumeReportsComeEveryIntervalWithTheScriptedVolumes)
{
    Member& a = member(101);
    Member& b = member(202);
    backend.hub.setVolume(101, 40);
    backend.hub.setVolume(202, 180);
    const rtc::RtcConnection atA{kChannel, 101};
    ASSERT_EQ(testing_support::await(a.engine->enableAudioVolumeIndicationEx(255, 10, true, atA)), 0);

    backend.letTimePass(std::chrono::milliseconds(254));
    EXPECT_TRUE(a.volumes.reports.empty()) << "a report before its interval";
    backend.letTimePass(std::chrono::milliseconds(1));
    ASSERT_EQ(a.volumes.reports.size(), 1u);
    const QList<rtc::AudioVolumeInfo> expected{{101, 40, 1}, {202, 180, 1}};
    EXPECT_EQ(a.volumes.reports.front().speakers, expected);
    EXPECT_EQ(a.volumes.reports.front().totalVolume, 180);
    EXPECT_EQ(a.volumes.reports.front().connection, atA);

    // A muted microphone sends nothing, so its volume is 0.
    ASSERT_EQ(testing_support::await(b.engine->muteLocalAudioStreamEx(true, {kChannel, 202})), 0);
    backend.letTimePass(std::chrono::milliseconds(255));
    ASSERT_EQ(a.volumes.reports.size(), 2u);
    const QList<rtc::AudioVolumeInfo> muted{{101, 40, 1}, {202, 0, 0}};
    EXPECT_EQ(a.volumes.reports.back().speakers, muted);
    EXPECT_TRUE(b.volumes.reports.empty()) << "b never asked for reports";

    ASSERT_EQ(testing_support::await(a.engine->enableAudioVolumeIndicationEx(0, 10, true, atA)), 0);
    backend.letTimePass(std::chrono::seconds(1));
    EXPECT_EQ(a.volumes.reports.size(), 2u) << "reports after they were turned off";
}

TEST_F(LoopbackEngine, TheHubsControlsReachEveryConnectionInTheChannel)
{
    Member& a = member(101);
    const rtc::RtcConnection atA{kChannel, 101};
    struct Case {
        const char* what;
        std::function<void()> control;
        Event expected;
    };
    const int dropped = static_cast<int>(rtc::UserOfflineReasonType::dropped);
    const Case cases[] = {
        {"a remote user joins", [&] { backend.hub.addRemote(kChannel, 303); }, {QStringLiteral("userJoined"), atA, 303, 0}},
        {"it mutes", [&] { backend.hub.muteRemote(303, true); }, {QStringLiteral("userMuteAudio"), atA, 303, 1}},
        {"it drops", [&] { backend.hub.removeRemote(303, rtc::UserOfflineReasonType::dropped); },
         {QStringLiteral("userOffline"), atA, 303, dropped}},
        {"an error", [&] { backend.hub.injectError(-1004, QStringLiteral("injected")); }, {QStringLiteral("error"), {}, 0, -1004}},
        {"the statistics", [&] { backend.hub.tickStats(); }, {QStringLiteral("stats"), atA, 101, 1}},
        {"an engine gone without leaving", [&] { member(404).engine.reset(); },
         {QStringLiteral("userOffline"), atA, 404, dropped}},
    };
    for (const Case& c : cases) {
        a.events.events.clear();
        c.control();
        LoopbackBackend::settle();
        EXPECT_TRUE(a.events.has(c.expected)) << c.what;
    }
    EXPECT_EQ(backend.hub.usersIn(kChannel), QList<qint64>{101});
}

TEST_F(LoopbackEngine, AJoinerLearnsWhoIsMutedAlready)
{
    Member& a = member(101);
    ASSERT_EQ(testing_support::await(a.engine->muteLocalAudioStreamEx(true, {kChannel, 101})), 0);
    Member& b = member(202);
    const rtc::RtcConnection atB{kChannel, 202};
    EXPECT_LT(b.events.indexOf({QStringLiteral("userJoined"), atB, 101, 0}),
              b.events.indexOf({QStringLiteral("userMuteAudio"), atB, 101, 1}));
    EXPECT_GE(b.events.indexOf({QStringLiteral("userJoined"), atB, 101, 0}), 0);
}

TEST_F(LoopbackEngine, AShareIsPaintedIntoTheViewsOfItsUidWithItsOwnPattern)
{
    Member& a = member(101);
    rtc::RtcVideoView view;
    view.resize(320, 320);
    rtc::VideoCanvas canvas;
    canvas.uid = 10000202;
    canvas.view = &view;
    ASSERT_EQ(a.engine->setupRemoteVideoEx(canvas, {kChannel, 101}), 0);

    Member& b = member(202);
    const rtc::Rectangle whole;
    const rtc::ScreenCaptureParameters parameters;
    ASSERT_EQ(testing_support::await(b.engine->startScreenCaptureByDisplayId(0, whole, parameters)), 0);
    rtc::ChannelMediaOptions share;
    share.publishScreenTrack = true;
    share.autoSubscribeVideo = false;
    ASSERT_EQ(testing_support::await(b.engine->joinChannelEx(kLoopbackToken, {kChannel, 10000202}, share)), 0);
    LoopbackBackend::settle();

    EXPECT_EQ(view.currentFrame(), rtc::LoopbackHub::patternFor(10000202));
    EXPECT_NE(rtc::LoopbackHub::colourFor(10000202), rtc::LoopbackHub::colourFor(202));
    ASSERT_EQ(a.volumes.decoded.size(), 1u);
    EXPECT_EQ(a.volumes.decoded.front().first, 10000202);

    // Fitted into a square view: bands of background above and below, the pattern's colour in between.
    const QImage shown = view.grab().toImage();
    const QRgb colour = rtc::LoopbackHub::colourFor(10000202).rgb();
    EXPECT_NE(shown.pixel(160, 5), colour);
    EXPECT_EQ(shown.pixel(2, 75), colour);
}

TEST_F(LoopbackEngine, CaptureSourcesComeFromTheHubsFixedList)
{
    Member& a = member(101);
    const QSize size(1061, 663);
    const QList<rtc::ScreenCaptureSourceInfo> all =
        testing_support::await(a.engine->getScreenCaptureSources(size, size, true));
    const QList<rtc::ScreenCaptureSourceInfo> windows =
        testing_support::await(a.engine->getScreenCaptureSources(size, size, false));
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.front().type, rtc::ScreenCaptureSourceType::screen);
    EXPECT_TRUE(all.front().primaryMonitor);
    for (const rtc::ScreenCaptureSourceInfo& source : all) {
        EXPECT_LE(source.thumbImage.width(), size.width()) << source.sourceName.toStdString();
        EXPECT_LE(source.thumbImage.height(), size.height()) << source.sourceName.toStdString();
        EXPECT_TRUE(source.thumbImage.width() == size.width() || source.thumbImage.height() == size.height())
            << source.sourceName.toStdString() << " is not scaled to fit";
    }
    for (const rtc::ScreenCaptureSourceInfo& source : windows) {
        EXPECT_EQ(source.type, rtc::ScreenCaptureSourceType::window);
    }
    EXPECT_EQ(windows.size(), all.size() - 1);

    // A window the list does not have cannot be captured; one it has can.
    const rtc::Rectangle whole;
    const rtc::ScreenCaptureParameters parameters;
    EXPECT_LT(testing_support::await(a.engine->startScreenCaptureByWindowId(12345, whole, parameters)), 0);
    LoopbackBackend::settle();
    EXPECT_TRUE(a.events.named(QStringLiteral("localVideo")).empty());
    EXPECT_EQ(testing_support::await(a.engine->startScreenCaptureByWindowId(windows.front().sourceId, whole, parameters)), 0);
    LoopbackBackend::settle();
    EXPECT_TRUE(a.events.has({QStringLiteral("localVideo"), {}, 0, static_cast<int>(rtc::LocalVideoStreamState::capturing)}));
}

TEST_F(LoopbackEngine, TheFactoryHandsLoopbackEnginesOnceInstalled)
{
    rtc::LoopbackRtcEngine::installFactory();
    const std::unique_ptr<rtc::IRtcEngine> engine = rtc::createRtcEngine();
    rtc::setRtcEngineFactory({});
    EXPECT_NE(dynamic_cast<rtc::LoopbackRtcEngine*>(engine.get()), nullptr);
    EXPECT_TRUE(rtc::LoopbackHub::instance().engines().contains(static_cast<rtc::LoopbackRtcEngine*>(engine.get())));
}

} // namespace
