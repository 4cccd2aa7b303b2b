// Two engines of the program with real sound devices: each has a PulseAudio daemon of its own (the
// scripts/dev_sound.sh of the development runs) whose microphone plays a tone and whose speaker is a null
// sink, and joins as the voice room joins (noise suppression on, muted until the microphone opens). What each
// speaker's monitor records is the other's tone.

#include "rtc/gst_rtc_engine.h"
#include "tests/rtc_media/media_environment.h"
#include "tests/rtc_media/program_backend.h"
#include "tests/rtc_media/tone_analysis.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testing_support::await;
using testing_support::waitUntil;

QString soundScript() {
    return testing_support::sourceDir() + QStringLiteral("/scripts/dev_sound.sh");
}

// One sound daemon, started and stopped through the script the development runs use.
class SoundDaemon {
public:
    SoundDaemon(const QString& folder, int frequency)
        : m_folder(folder) {
        QProcess start;
        start.start(QStringLiteral("bash"),
                    {soundScript(), QStringLiteral("start"), folder, QString::number(frequency)});
        start.waitForFinished(15000);
        m_server = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
        m_errors = QString::fromUtf8(start.readAllStandardError());
        if (start.exitCode() != 0) {
            m_server.clear();
        }
    }
    ~SoundDaemon() {
        QProcess::execute(QStringLiteral("bash"), {soundScript(), QStringLiteral("stop"), m_folder});
    }

    [[nodiscard]] const QString& server() const { return m_server; }
    [[nodiscard]] const QString& errors() const { return m_errors; }

    // What the speaker plays for the given time, as the monitor records it (48 kHz mono 16-bit).
    [[nodiscard]] std::vector<double> record(std::chrono::seconds span) const {
        const QString file = m_folder + QStringLiteral("/speaker.raw");
        QFile::remove(file);
        // Recorded while the event loop runs: the engine plays what it receives meanwhile.
        QProcess recorder;
        recorder.start(QStringLiteral("bash"), {soundScript(), QStringLiteral("record"), m_folder,
                                                QString::number(span.count()), file});
        waitUntil([&] { return recorder.state() == QProcess::NotRunning; }, span + std::chrono::seconds(10));
        QFile recorded(file);
        if (!recorded.open(QIODevice::ReadOnly)) {
            return {};
        }
        return rtc_media::samplesOf(recorded.readAll());
    }

private:
    QString m_folder;
    QString m_server;
    QString m_errors;
};

std::unique_ptr<rtc::GstRtcEngine> deviceEngine(const QString& soundServer) {
    rtc::GstEngineSettings settings = rtc_media::engineSettings();
    settings.ends.audioSource.clear();
    settings.ends.audioRecorder = nullptr;
    settings.ends.soundServer = soundServer;
    auto engine = std::make_unique<rtc::GstRtcEngine>(std::move(settings));
    rtc::RtcEngineContext context;
    context.appId = QStringLiteral("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(await(engine->initialize(context)), 0);
    EXPECT_EQ(engine->setAINSMode(true, rtc::AudioAinsMode::aggressive), 0);
    return engine;
}

rtc::ChannelMediaOptions roomJoinOptions() {
    rtc::ChannelMediaOptions options;
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = true;
    options.autoSubscribeAudio = true;
    options.autoSubscribeVideo = true;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    return options;
}

// As the voice room joins: muted, volume reports on; the microphone opens afterwards.
void joinAsTheRoom(rtc::IRtcEngine& engine, const QString& token, const rtc::RtcConnection& connection) {
    ASSERT_EQ(await(engine.joinChannelEx(token, connection, roomJoinOptions())), 0);
    ASSERT_EQ(await(engine.muteLocalAudioStreamEx(true, connection)), 0);
    ASSERT_EQ(await(engine.enableAudioVolumeIndicationEx(255, 10, true, connection)), 0);
    ASSERT_EQ(await(engine.muteLocalAudioStreamEx(false, connection)), 0);
}

// The dominant frequency of 3 s the speaker plays, recorded again until it is the one expected or the
// patience runs out (the first seconds of a voice may still be settling); 0 for silence.
double heardFrequency(const SoundDaemon& speaker, double expected,
                      std::chrono::seconds patience = std::chrono::seconds(20)) {
    double heard = 0;
    const auto until = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < until) {
        const auto samples = speaker.record(std::chrono::seconds(3));
        heard = rtc_media::rmsOf(samples) > 0.01 ? rtc_media::dominantFrequency(samples) : 0;
        if (std::abs(heard - expected) <= 10) {
            break;
        }
    }
    return heard;
}

int mediaThreads() {
    int count = 0;
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("webrtc")) {
            ++count;
        }
    }
    return count;
}

class RealSound : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
            GTEST_SKIP() << "pulseaudio is not installed (scripts/packages.txt)";
        }
        ASSERT_TRUE(folder.isValid());
        room = rtc_media::uniqueRoom(QStringLiteral("sound"));
        ASSERT_TRUE(await(rtc_media::mediaServer().createRoom(room, {kTokenA, kTokenB})));
    }

    const QString kTokenA = QStringLiteral("sound-token-a");
    const QString kTokenB = QStringLiteral("sound-token-b");
    QTemporaryDir folder;
    QString room;
};

TEST_F(RealSound, EachSpeakerCarriesTheOthersToneAMuteSilencesItAndNothingIsLeftAfterTheLeave) {
    const SoundDaemon adaSound(folder.filePath(QStringLiteral("ada")), 440);
    const SoundDaemon graceSound(folder.filePath(QStringLiteral("grace")), 880);
    ASSERT_FALSE(adaSound.server().isEmpty()) << adaSound.errors().toStdString();
    ASSERT_FALSE(graceSound.server().isEmpty()) << graceSound.errors().toStdString();
    {
        auto ada = deviceEngine(adaSound.server());
        auto grace = deviceEngine(graceSound.server());
        const rtc::RtcConnection atAda{room, 101};
        const rtc::RtcConnection atGrace{room, 202};
        // Ada is in the room before Grace's feed exists; Grace finds Ada's there.
        joinAsTheRoom(*ada, kTokenA, atAda);
        testing_support::spin(std::chrono::milliseconds(1500));
        joinAsTheRoom(*grace, kTokenB, atGrace);

        EXPECT_NEAR(heardFrequency(graceSound, 440), 440.0, 10.0) << "Grace's speaker";
        EXPECT_NEAR(heardFrequency(adaSound, 880), 880.0, 10.0) << "Ada's speaker";

        ASSERT_EQ(await(ada->muteLocalAudioStreamEx(true, atAda)), 0);
        testing_support::spin(std::chrono::seconds(1));
        const auto whileMuted = graceSound.record(std::chrono::seconds(2));
        EXPECT_LT(rtc_media::rmsOf(whileMuted), 0.01) << "Grace still hears Ada after her mute";

        ASSERT_EQ(await(ada->muteLocalAudioStreamEx(false, atAda)), 0);
        EXPECT_NEAR(heardFrequency(graceSound, 440), 440.0, 10.0) << "Grace's speaker after Ada's unmute";

        EXPECT_EQ(await(grace->leaveChannel()), 0);
        EXPECT_EQ(await(ada->leaveChannel()), 0);
        EXPECT_EQ(await(grace->release(true)), 0);
        EXPECT_EQ(await(ada->release(true)), 0);
    }
    EXPECT_TRUE(waitUntil([] { return mediaThreads() == 0; }, std::chrono::seconds(10)))
        << mediaThreads() << " webrtc threads are left";
}

} // namespace
