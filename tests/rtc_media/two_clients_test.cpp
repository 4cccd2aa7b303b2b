// Two clients of the program's engine in one room of the media server, with injected media ends: what one
// says the other hears (and it never comes back to the speaker), a mute silences it and is reported, the
// volume reports measure it, a shared window arrives in the other's view, and a client that dies without
// leaving is reported gone.

#include "rtc/gst_rtc_engine.h"
#include "rtc/rtc_video_view.h"
#include "tests/dev_server/program_runs.h"
#include "tests/fakes/call_network.h"
#include "tests/rtc_media/media_environment.h"
#include "tests/rtc_media/program_backend.h"
#include "tests/rtc_media/tone_analysis.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <map>

namespace {

using testing_support::await;
using testing_support::waitUntil;

// Upper bound for one wait on media. The waits poll a condition, so the full 20 seconds pass only
// when the expected sound, picture or report fails to come.
constexpr std::chrono::seconds kMediaLimit{20};

// The events the media tests look at.
class MediaHandler final : public rtc::IRtcEventHandler {
public:
    // The reason is kept as a plain int, so a test has to cast the enum value before comparing.
    std::vector<std::pair<qint64, int>> offline; // uid, reason
    std::vector<qint64> joinedUsers;
    std::vector<std::pair<qint64, bool>> mutes;
    std::vector<QList<rtc::AudioVolumeInfo>> volumeReports;
    std::vector<rtc::LocalVideoStreamState> captureStates;
    std::vector<qint64> firstVideo;
    int joins = 0;

    void onJoinChannelSuccess(const rtc::RtcConnection&, int) override { ++joins; }
    void onUserJoined(const rtc::RtcConnection&, qint64 uid, int) override { joinedUsers.push_back(uid); }
    void onUserOffline(const rtc::RtcConnection&, qint64 uid, rtc::UserOfflineReasonType reason) override
    {
        offline.emplace_back(uid, static_cast<int>(reason));
    }
    void onUserMuteAudio(const rtc::RtcConnection&, qint64 uid, bool muted) override
    {
        mutes.emplace_back(uid, muted);
    }
    void onAudioVolumeIndication(const rtc::RtcConnection&, const QList<rtc::AudioVolumeInfo>& speakers, int,
                                 int) override
    {
        volumeReports.push_back(speakers);
    }
    void onLocalVideoStateChanged(rtc::VideoSourceType, rtc::LocalVideoStreamState state,
                                  rtc::LocalVideoStreamReason) override
    {
        captureStates.push_back(state);
    }
    void onFirstRemoteVideoDecoded(const rtc::RtcConnection&, qint64 uid, int, int, int) override
    {
        firstVideo.push_back(uid);
    }

    [[nodiscard]] bool sawJoin(qint64 uid) const
    {
        return std::find(joinedUsers.begin(), joinedUsers.end(), uid) != joinedUsers.end();
    }
    // Searches the whole history, so true means that such a report came at some time, not that it
    // is the latest state of uid.
    [[nodiscard]] bool sawMute(qint64 uid, bool muted) const
    {
        return std::find(mutes.begin(), mutes.end(), std::make_pair(uid, muted)) != mutes.end();
    }
    // The volume of uid in the latest report that names it.
    [[nodiscard]] std::optional<int> lastVolume(qint64 uid) const
    {
        // Goes from the newest report back to the oldest. A report that leaves uid out is passed
        // over, so the value can be older than the last report; nullopt means that no report has
        // named uid yet.
        for (auto report = volumeReports.rbegin(); report != volumeReports.rend(); ++report) {
            for (const rtc::AudioVolumeInfo& speaker : *report) {
                if (speaker.uid == uid) {
                    return speaker.volume;
                }
            }
        }
        return std::nullopt;
    }
};

// One client: the program's engine with its own voice source, and what it hears kept per speaker.
struct Client {
    std::unique_ptr<rtc::GstRtcEngine> engine;
    MediaHandler handler;
    // Raw 16-bit samples, appended per speaker uid. The map is shared with the recorder callback
    // inside the engine, so it lives as long as either of them holds it.
    std::shared_ptr<std::map<qint64, QByteArray>> heard = std::make_shared<std::map<qint64, QByteArray>>();

    explicit Client(const QString& voice, const QString& display = {})
    {
        rtc::GstEngineSettings settings = rtc_media::engineSettings();
        settings.ends.audioSource = voice;
        settings.ends.display = display;
        // The callback captures this copy of the pointer instead of the client, so it keeps the
        // map alive by itself.
        auto store = heard;
        settings.ends.audioRecorder = [store](const rtc::RtcConnection&, qint64 uid,
                                              const QByteArray& samples) { (*store)[uid] += samples; };
        // The settings are moved into the engine, so the voice, the display and the recorder must
        // all be set before this line.
        engine = std::make_unique<rtc::GstRtcEngine>(std::move(settings));
        rtc::RtcEngineContext context;
        context.appId = QStringLiteral("0123456789abcdef0123456789abcdef");
        // The checks here are EXPECT because the fatal ASSERT macros return from the function,
        // which a constructor does not allow.
        EXPECT_EQ(await(engine->initialize(context)), 0);
        EXPECT_EQ(engine->registerEventHandler(&handler), 0);
    }
    // The release is awaited in the destructor body, before any member is destroyed. The engine
    // was given a pointer to handler, and handler is destroyed before engine because members go in
    // reverse order of declaration.
    ~Client()
    {
        if (engine) {
            (void)await(engine->release(true));
        }
    }

    // Gives a copy, and an empty array for a speaker never heard. It looks the uid up without
    // operator[], so asking does not add an entry.
    [[nodiscard]] QByteArray from(qint64 uid) const
    {
        return heard->count(uid) ? heard->at(uid) : QByteArray();
    }
};

// Sends the microphone only but subscribes to video as well, which lets the same options serve the
// client that watches a shared window.
rtc::ChannelMediaOptions voiceOptions()
{
    rtc::ChannelMediaOptions options;
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = true;
    options.autoSubscribeAudio = true;
    options.autoSubscribeVideo = true;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    return options;
}

// Sends the screen only and subscribes to nothing, so a connection joined with these options is a
// pure sender.
rtc::ChannelMediaOptions shareOptions()
{
    rtc::ChannelMediaOptions options;
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = false;
    options.publishScreenTrack = true;
    options.autoSubscribeAudio = false;
    options.autoSubscribeVideo = false;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    return options;
}

// A live source of zero samples, not a missing source: data still flows, so a test can wait for a
// number of bytes from a silent client and then measure them.
const QString kSilence = QStringLiteral("audiotestsrc is-live=true wave=silence");

QString tone(int frequency)
{
    return QStringLiteral("audiotestsrc is-live=true wave=sine freq=%1 volume=0.5").arg(frequency);
}

// Half a second of sound at 48 kHz in 16-bit samples.
constexpr qsizetype kHalfSecond = 48000;

class TwoClients : public ::testing::Test {
protected:
    // Each test gets a room of its own, and the server is given the three tokens before any client
    // joins. If this fails, gtest does not run the test body.
    void SetUp() override
    {
        room = rtc_media::uniqueRoom(QStringLiteral("pair"));
        ASSERT_TRUE(await(rtc_media::mediaServer().createRoom(room, {kTokenA, kTokenB, kShareToken})));
    }

    // Returns void because ASSERT_EQ needs that. A fatal failure here leaves this helper only; the
    // calling test carries on with its next line.
    static void join(Client& client, const QString& token, const rtc::RtcConnection& connection,
                     const rtc::ChannelMediaOptions& options)
    {
        ASSERT_EQ(await(client.engine->joinChannelEx(token, connection, options)), 0);
    }

    const QString kTokenA = QStringLiteral("token-of-a");
    const QString kTokenB = QStringLiteral("token-of-b");
    const QString kShareToken = QStringLiteral("share-of-a");
    QString room;
};

TEST_F(TwoClients, AToneReachesThePeerWithItsFrequencyAndNeverComesBack)
{
    Client a(tone(660));
    Client b(kSilence);
    const rtc::RtcConnection atA{room, 101};
    const rtc::RtcConnection atB{room, 202};
    join(a, kTokenA, atA, voiceOptions());
    join(b, kTokenB, atB, voiceOptions());

    // 4 * 48000 = 192000 bytes are 96000 samples, or two seconds. The frequency search reads only
    // the last second, so the start of the stream does not influence it.
    ASSERT_TRUE(waitUntil([&] { return b.from(101).size() >= 4 * kHalfSecond; }, kMediaLimit))
        << "B heard " << b.from(101).size() << " bytes of A";
    const auto atBFromA = rtc_media::samplesOf(b.from(101));
    // A sine with peak 0.5 has an RMS of 0.5 / sqrt(2), about 0.35, so the limit of 0.05 tells
    // sound from silence without demanding an exact level.
    EXPECT_GT(rtc_media::rmsOf(atBFromA), 0.05);
    // 660 lies on the 5 Hz grid of the search (50 + 122 * 5); the tolerance accepts two steps to
    // either side.
    EXPECT_NEAR(rtc_media::dominantFrequency(atBFromA), 660.0, 10.0);

    // A hears B's silence, and nothing of its own voice.
    ASSERT_TRUE(waitUntil([&] { return a.from(202).size() >= 2 * kHalfSecond; }, kMediaLimit));
    EXPECT_LT(rtc_media::rmsOf(rtc_media::samplesOf(a.from(202))), 0.01);
    // Checked only after a second of B's voice has arrived, so a returning voice of A would have
    // had time to create an entry under 101.
    EXPECT_TRUE(a.from(101).isEmpty());
}

TEST_F(TwoClients, VolumeReportsMeasureTheVoicesAndASilentSourceGivesNothing)
{
    Client a(tone(440));
    Client b(kSilence);
    const rtc::RtcConnection atA{room, 101};
    const rtc::RtcConnection atB{room, 202};
    join(a, kTokenA, atA, voiceOptions());
    join(b, kTokenB, atB, voiceOptions());
    // Reports are switched on per connection, so both clients ask for their own after they have
    // joined.
    ASSERT_EQ(await(a.engine->enableAudioVolumeIndicationEx(200, 3, true, atA)), 0);
    ASSERT_EQ(await(b.engine->enableAudioVolumeIndicationEx(200, 3, true, atB)), 0);
    ASSERT_TRUE(waitUntil(
        [&] { return b.from(101).size() >= 2 * kHalfSecond && a.from(202).size() >= 2 * kHalfSecond; },
        kMediaLimit));
    // Leaves time for further reports once both voices flow. lastVolume takes the newest one
    // naming a uid, so values from before the sound arrived are superseded.
    testing_support::spin(std::chrono::milliseconds(500));

    // B's report names A (its received voice) with a level, and B itself, silent, with none.
    ASSERT_TRUE(b.handler.lastVolume(101).has_value());
    EXPECT_GT(*b.handler.lastVolume(101), 0);
    // An empty optional is not equal to 0, so this also demands that some report names B; a
    // missing entry does not pass as silence.
    EXPECT_EQ(b.handler.lastVolume(202), 0);
    // A's own voice measures above 0; the silent peer measures 0.
    EXPECT_GT(a.handler.lastVolume(101).value_or(0), 0);
    EXPECT_EQ(a.handler.lastVolume(202), 0);
}

TEST_F(TwoClients, MutingStopsTheVoiceAndThePeerGetsTheReport)
{
    Client a(tone(550));
    Client b(kSilence);
    const rtc::RtcConnection atA{room, 101};
    const rtc::RtcConnection atB{room, 202};
    join(a, kTokenA, atA, voiceOptions());
    join(b, kTokenB, atB, voiceOptions());
    ASSERT_TRUE(waitUntil([&] { return b.from(101).size() >= 2 * kHalfSecond; }, kMediaLimit));

    ASSERT_EQ(await(a.engine->muteLocalAudioStreamEx(true, atA)), 0);
    ASSERT_TRUE(waitUntil([&] { return b.handler.sawMute(101, true); }, kMediaLimit));
    // What was on its way has arrived; from now on nothing of the tone comes.
    testing_support::spin(std::chrono::milliseconds(500));
    // Dropping what was heard so far makes the next 1.5 seconds the only content of the buffer.
    // Without this the earlier tone would count as sound during the mute.
    b.heard->erase(101);
    testing_support::spin(std::chrono::milliseconds(1500));
    const auto whileMuted = rtc_media::samplesOf(b.from(101));
    // rmsOf gives 0 for no samples, so the check holds whether the mute stops the stream or turns
    // it into silence.
    EXPECT_LT(rtc_media::rmsOf(whileMuted), 0.01) << whileMuted.size() << " samples arrived while muted";

    ASSERT_EQ(await(a.engine->muteLocalAudioStreamEx(false, atA)), 0);
    ASSERT_TRUE(waitUntil([&] { return b.handler.sawMute(101, false); }, kMediaLimit));
    // Cleared again so that the following 96000 bytes all date from after the unmute report. They
    // are 48000 samples, exactly the one-second window that dominantFrequency examines.
    b.heard->erase(101);
    ASSERT_TRUE(waitUntil([&] { return b.from(101).size() >= 2 * kHalfSecond; }, kMediaLimit));
    EXPECT_NEAR(rtc_media::dominantFrequency(rtc_media::samplesOf(b.from(101))), 550.0, 10.0);
}

// A window of the virtual display painted one colour, with no window manager to move it.
class PaintedWindow {
public:
    // xcb_connect returns a connection object even when it fails, so the error is asked for
    // separately. In that case m_window stays 0, isValid() is false, and the destructor still
    // frees the connection.
    PaintedWindow(const QString& display, quint32 rgb, QSize size)
    {
        m_connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_connection)) {
            return;
        }
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // The colour is set as the background pixel, so the X server fills the window by itself
        // and no drawing or event loop is needed here. The raw RGB value fits a root visual that
        // lays its pixels out as 0xRRGGBB.
        const uint32_t values[] = {rgb};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 40, 40,
                          static_cast<uint16_t>(size.width()), static_cast<uint16_t>(size.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(m_connection, m_window);
        // xcb only queues requests; without the flush the window might never reach the server, and
        // there would be nothing to capture.
        xcb_flush(m_connection);
    }
    // The X server destroys a client's windows when its connection closes, so the object must
    // outlive the capture of its window.
    ~PaintedWindow()
    {
        if (m_connection) {
            xcb_disconnect(m_connection);
        }
    }
    [[nodiscard]] bool isValid() const { return m_window != 0; }
    [[nodiscard]] qint64 id() const { return m_window; }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
};

// Compares channel by channel. For the wanted green 0xa0 = 160, values from 136 to 184 pass.
bool closeTo(QColor seen, QColor wanted)
{
    constexpr int kTolerance = 24; // the video codec is lossy
    return std::abs(seen.red() - wanted.red()) <= kTolerance &&
           std::abs(seen.green() - wanted.green()) <= kTolerance &&
           std::abs(seen.blue() - wanted.blue()) <= kTolerance;
}

TEST_F(TwoClients, AWindowSharedByItsIdArrivesInThePeersViewOfTheShare)
{
    if (!program_runs::VirtualDisplay::isAvailable()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    program_runs::VirtualDisplay display;
    ASSERT_TRUE(display.start(program_runs::VirtualDisplay::Reach::ownNetwork))
        << display.errors().toStdString();
    const QColor colour(0x20, 0xa0, 0x60);
    // QColor::rgb() puts the opaque alpha in the top byte, 0xff20a060; the mask leaves the pixel
    // value 0x20a060.
    PaintedWindow window(display.name(), colour.rgb() & 0xffffff, QSize(480, 320));
    ASSERT_TRUE(window.isValid());

    // Declared after the display and the window, so this client releases its engine while both
    // still exist.
    Client a(kSilence, display.name());
    Client b(kSilence);
    const rtc::RtcConnection share{room, 10000101};
    const rtc::RtcConnection atB{room, 202};
    join(b, kTokenB, atB, voiceOptions());
    rtc::RtcVideoView view;
    // The view is bound to the uid of the share before that uid has joined, so it is in place when
    // the first picture arrives. The binding belongs to B's own connection.
    ASSERT_EQ(b.engine->setupRemoteVideoEx(rtc::VideoCanvas{share.localUid, rtc::VideoSourceType::remote,
                                                            rtc::RenderModeType::fit, &view},
                                           atB),
              0);

    rtc::ScreenCaptureParameters parameters;
    parameters.dimensions = QSize(640, 480);
    parameters.frameRate = 10;
    parameters.captureMouseCursor = false;
    // The capture is started and seen to be capturing before the join, so the track to publish
    // already exists when A enters the room.
    ASSERT_EQ(await(a.engine->startScreenCaptureByWindowId(window.id(), rtc::Rectangle{}, parameters)), 0);
    ASSERT_TRUE(waitUntil([&] { return !a.handler.captureStates.empty(); }, kMediaLimit));
    ASSERT_EQ(a.handler.captureStates.front(), rtc::LocalVideoStreamState::capturing);
    join(a, kShareToken, share, shareOptions());

    ASSERT_TRUE(waitUntil(
        [&] {
            // The middle pixel is taken because it lies away from the edges of the picture. The
            // null check comes first, as no pixel can be read before a frame has arrived.
            const QImage frame = view.currentFrame();
            return !frame.isNull() &&
                   closeTo(frame.pixelColor(frame.width() / 2, frame.height() / 2), colour);
        },
        kMediaLimit))
        << "B's view of the share shows " << (view.currentFrame().isNull() ? "nothing" : "another picture");
    // The window's own size is expected, not the 640x480 of the parameters: a smaller window is
    // not scaled up to them.
    EXPECT_EQ(view.currentFrame().size(), QSize(480, 320));
    EXPECT_NE(std::find(b.handler.firstVideo.begin(), b.handler.firstVideo.end(), share.localUid),
              b.handler.firstVideo.end());
    EXPECT_NE(std::find(a.handler.captureStates.begin(), a.handler.captureStates.end(),
                        rtc::LocalVideoStreamState::encoding),
              a.handler.captureStates.end());
}

TEST_F(TwoClients, AClientKilledWithoutALeaveIsReportedOfflineToThePeers)
{
    Client a(kSilence);
    const rtc::RtcConnection atA{room, 101};
    join(a, kTokenA, atA, voiceOptions());

    // The other client is a process of its own, joined through the same engine, then killed.
    QProcess other;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Four fields joined by '|': server address, room, token and uid. The helper test splits them
    // in this order and skips itself on any other count, so both places must change together.
    environment.insert(
        QString::fromLatin1(rtc_media::kHelperVariable),
        QStringList{rtc_media::mediaServer().address().toString(), room, kTokenB, QStringLiteral("303")}.join(
            QLatin1Char('|')));
    other.setProcessEnvironment(environment);
    // Starts this same test binary again. The filter selects the helper alone, and it needs the
    // extra flag because its DISABLED_ prefix keeps it out of normal runs.
    other.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=HelperClient.DISABLED_JoinsAndWaitsToBeKilled")});
    ASSERT_TRUE(other.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return a.handler.sawJoin(303); }, kMediaLimit))
        << other.readAll().toStdString();
    // Its voice is there too, so the server holds a feed of it when it dies.
    testing_support::spin(std::chrono::milliseconds(1500));

    ::kill(static_cast<pid_t>(other.processId()), SIGKILL);
    // Collects the dead process. SIGKILL cannot be caught, so the client had no chance to send a
    // leave, and the reason checked below must be dropped.
    other.waitForFinished(10000);
    ASSERT_TRUE(waitUntil([&] { return !a.handler.offline.empty(); }, kMediaLimit));
    EXPECT_EQ(a.handler.offline.front().first, 303);
    EXPECT_EQ(a.handler.offline.front().second, static_cast<int>(rtc::UserOfflineReasonType::dropped));
}

// The killed client of the test above: runs only in the process that test starts.
TEST(HelperClient, DISABLED_JoinsAndWaitsToBeKilled)
{
    // In an ordinary run the variable is not set, the split gives a single empty part, and the
    // test skips itself.
    const QStringList parts = qEnvironmentVariable(rtc_media::kHelperVariable).split(QLatin1Char('|'));
    if (parts.size() != 4) {
        GTEST_SKIP() << "runs only as the helper process of another test";
    }
    // Built by hand instead of through engineSettings(), since the server runs in the parent
    // process and its address arrives in the variable.
    rtc::GstEngineSettings settings;
    settings.server = QUrl(parts[0]);
    settings.localAddress = QString::fromLatin1(fakes::CallNetwork::clientAddress);
    settings.ends.audioSource = kSilence;
    settings.ends.audioRecorder = [](const rtc::RtcConnection&, qint64, const QByteArray&) {};
    rtc::GstRtcEngine engine(std::move(settings));
    rtc::RtcEngineContext context;
    context.appId = QStringLiteral("0123456789abcdef0123456789abcdef");
    ASSERT_EQ(await(engine.initialize(context)), 0);
    ASSERT_EQ(await(engine.joinChannelEx(parts[2], rtc::RtcConnection{parts[1], parts[3].toLongLong()},
                                         voiceOptions())),
              0);
    // Until the test kills it; a minute at most, should that test be gone.
    testing_support::spin(std::chrono::seconds(60));
}

} // namespace
