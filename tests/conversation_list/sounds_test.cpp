#include "app/calls/call_room.h"
#include "app/core/console_log.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_sync.h"
#include "app/messaging/sound_service.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/ui_constants.h"
#include "engine/engine.h"
#include "framework/registry.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testing_support::await;

// A player that plays nothing: it records what it was asked, and the test ends a sound when it likes.
struct FakePlayer final : app::AudioPlayer {
    struct Play {
        QString file;
        bool loop = false;
        double volume = 1.0;
    };
    std::vector<Play> plays;
    double volume = 1.0;
    int stops = 0;
    int releases = 0;
    std::function<void()> onEnd;
    bool playing = false;

    void setVolume(double value) override { volume = value; }
    void play(const QString& file, bool loop, std::function<void()> end) override {
        plays.push_back({file, loop, volume});
        onEnd = std::move(end);
        playing = true;
    }
    void stop() override {
        ++stops;
        playing = false;
        onEnd = nullptr;
    }
    void release() override { ++releases; }
    bool isPlaying() const override { return playing; }
    // The sound played to its end.
    void finish() {
        playing = false;
        if (auto end = std::exchange(onEnd, nullptr)) {
            end();
        }
    }
};

struct Recorder final : app::VoiceRecorderProbe {
    bool recording = false;
    bool isRecording() const override { return recording; }
};

// Message sounds, rings and voice messages over fake players, with the real assets and preferences in a
// temporary file.
class SoundsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        engine::Project project;
        project.assetsPath = QDir(testing_support::sourceDir()).filePath(QStringLiteral("assets"));
        engine = std::make_unique<engine::Engine>(project, nullptr);
        app::setAudioPlayerFactory([this] {
            auto player = std::make_unique<FakePlayer>();
            players.push_back(player.get());
            return player;
        });
        app::setVoiceRecorderProbe(&recorder);
        app::ConsoleLog::setSink([this](const QString& line, bool) { console << line; });
        framework::Registry::instance().clear();
    }

    void TearDown() override {
        app::SingleAudioPlayer::instance().stopAudioPlay();
        framework::Registry::instance().clear();
        app::AppState::instance().updateAppLifecycleState(app::AppLifecycleState::resumed);
        app::ConsoleLog::setSink({});
        app::setVoiceRecorderProbe(nullptr);
        app::setAudioPlayerFactory({});
        engine.reset();
        app::PreferencesStore::instance().unload();
    }

    // The asset files that fake players were asked to play, by their names.
    QStringList playedNames() const {
        QStringList names;
        for (const FakePlayer* player : players) {
            for (const FakePlayer::Play& play : player->plays) {
                names << QFileInfo(play.file).fileName();
            }
        }
        return names;
    }

    app::ChatMessagePtr voiceMessage(qint64 token) {
        return std::make_shared<app::ChatMessage>(
            token, std::make_shared<app::MessageMap>(app::MessageMap::object()), QString(), QString(), 0);
    }

    QTemporaryDir folder;
    std::unique_ptr<engine::Engine> engine;
    std::vector<FakePlayer*> players;
    Recorder recorder;
    QStringList console;
};

TEST_F(SoundsTest, EverySoundIsAnAssetOfTheApp) {
    for (const QString& sound :
         {app::SoundsUtil::sendMessage, app::SoundsUtil::receiveMessage, app::SoundsUtil::inviteMessage,
          app::SoundsUtil::sendAudioTip, app::SoundsUtil::handUp}) {
        const QFileInfo file(QDir(testing_support::sourceDir()).filePath(QStringLiteral("assets/") + sound));
        EXPECT_TRUE(file.isFile() && file.size() > 0) << sound.toStdString();
    }
}

// The message sounds by the user's settings and the window's state.
TEST_F(SoundsTest, MessageSoundsFollowTheSettingsAndTheWindow) {
    struct Case {
        const char* name;
        bool send; // playerSend, else playerReceiver
        std::optional<bool> sendSound;
        std::optional<bool> floatingSound;
        std::optional<bool> floatingShock;
        app::AppLifecycleState state;
        QStringList played;
        QStringList consoleHas;
    };
    using State = app::AppLifecycleState;
    const std::vector<Case> cases = {
        {"sent, defaults", true, {}, {}, {}, State::resumed, {"send_message.mp3"}, {}},
        {"sent, sound off", true, false, {}, {}, State::resumed, {}, {"playerSend 没有播放：铃声设置=>true"}},
        {"received, defaults", false, {}, {}, {}, State::resumed, {"receive_message.mp3"}, {}},
        {"received while hidden, vibration on",
         false,
         {},
         {},
         true,
         State::hidden,
         {},
         {"playerReceiver 没有播放：铃声设置=>true 后台状态=>AppLifecycleState.hidden", "不能振动"}},
        {"received while paused",
         false,
         {},
         {},
         {},
         State::paused,
         {},
         {"后台状态=>AppLifecycleState.paused"}},
        {"received while inactive", false, {}, {}, {}, State::inactive, {"receive_message.mp3"}, {}},
        {"received, sound off", false, {}, false, {}, State::resumed, {}, {"铃声设置=>false"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        players.clear();
        console.clear();
        app::PreferencesStore& preferences = app::PreferencesStore::instance();
        preferences.clear();
        if (c.sendSound) {
            preferences.setBool(QString::fromLatin1(app::prefs::kSendSound), *c.sendSound);
        }
        if (c.floatingSound) {
            preferences.setBool(QString::fromLatin1(app::prefs::kFloatingSound), *c.floatingSound);
        }
        if (c.floatingShock) {
            preferences.setBool(QString::fromLatin1(app::prefs::kFloatingShock), *c.floatingShock);
        }
        app::AppState::instance().updateAppLifecycleState(c.state);
        if (c.send) {
            app::SoundPlayer::instance().playerSend();
        } else {
            app::SoundPlayer::instance().playerReceiver();
        }
        EXPECT_EQ(playedNames(), c.played);
        for (const FakePlayer* player : players) {
            for (const FakePlayer::Play& play : player->plays) {
                EXPECT_DOUBLE_EQ(play.volume, app::SoundService::kAssetVolume);
            }
        }
        for (const QString& line : c.consoleHas) {
            EXPECT_TRUE(console.join(QLatin1Char('\n')).contains(line)) << line.toStdString();
        }
        // Each sound goes with its short-lived player once it has played.
        for (FakePlayer* player : players) {
            player->finish();
        }
        EXPECT_EQ(app::SoundPlayer::instance().playingCount(), 0);
    }
}

TEST_F(SoundsTest, TheRingLoopsOnTheSharedPlayerUntilStopped) {
    app::SingleAudioPlayer& rings = app::SingleAudioPlayer::instance();
    rings.startAudioPlay(app::SoundsUtil::inviteMessage, true);
    ASSERT_EQ(players.size(), 1u);
    FakePlayer* shared = players[0];
    ASSERT_EQ(shared->plays.size(), 1u);
    EXPECT_TRUE(shared->plays[0].loop);
    EXPECT_TRUE(rings.isPlaying());
    // The hang-up sound plays once on a player of its own and leaves the ring alone.
    rings.startAudioPlay(app::SoundsUtil::handUp);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_FALSE(players[1]->plays[0].loop);
    EXPECT_EQ(shared->stops, 0);
    EXPECT_EQ(rings.oneShotCount(), 1);
    players[1]->finish();
    EXPECT_EQ(rings.oneShotCount(), 0);

    rings.stopAudioPlay();
    EXPECT_EQ(shared->stops, 1);
    EXPECT_EQ(shared->releases, 1);
    EXPECT_FALSE(rings.isPlaying());
    rings.stopAudioPlay(); // nothing rings: harmless
    rings.startAudioPlay(app::SoundsUtil::sendAudioTip, true);
    EXPECT_EQ(players.size(), 2u); // the shared player again
    EXPECT_EQ(QFileInfo(shared->plays.back().file).fileName(), QStringLiteral("video_chat_tip_sender.mp3"));
}

TEST_F(SoundsTest, OneVoiceMessageAtATime) {
    app::MessageManagementService store;
    const app::ChatMessagePtr first = voiceMessage(1);
    const app::ChatMessagePtr second = voiceMessage(2);
    int firstDone = 0;
    int secondDone = 0;
    int starts = 0;
    await(app::VoicePlayManage::startPlayAudio(
        store, QStringLiteral("/voice/1.aac"), first, [&] { ++firstDone; }, [&] { ++starts; }));
    ASSERT_EQ(players.size(), 1u); // the registered service's player
    FakePlayer* voice = players[0];
    EXPECT_TRUE(first->isPlaying.value());
    EXPECT_EQ(starts, 1);
    ASSERT_EQ(store.playingVoices.size(), 1u);

    // A second message stops the first, which then shows as idle, and plays.
    await(app::VoicePlayManage::startPlayAudio(
        store, QStringLiteral("/voice/2.aac"), second, [&] { ++secondDone; }, [&] { ++starts; }));
    EXPECT_FALSE(first->isPlaying.value());
    EXPECT_TRUE(second->isPlaying.value());
    EXPECT_EQ(store.playingVoices, std::vector<app::ChatMessagePtr>{second});
    EXPECT_EQ(voice->plays.back().file, QStringLiteral("/voice/2.aac"));

    // Tapping the playing one stops it, without its completion.
    await(app::VoicePlayManage::startPlayAudio(
        store, QStringLiteral("/voice/2.aac"), second, [&] { ++secondDone; }, [&] { ++starts; }));
    EXPECT_FALSE(second->isPlaying.value());
    EXPECT_TRUE(store.playingVoices.empty());
    EXPECT_EQ(secondDone, 0);
    EXPECT_EQ(firstDone, 0);

    // While recording, nothing starts.
    recorder.recording = true;
    await(app::VoicePlayManage::startPlayAudio(
        store, QStringLiteral("/voice/1.aac"), first, [&] { ++firstDone; }, [&] { ++starts; }));
    EXPECT_FALSE(first->isPlaying.value());
    EXPECT_EQ(starts, 2);
    recorder.recording = false;

    // Played to its end: idle again, with its completion.
    await(app::VoicePlayManage::startPlayAudio(
        store, QStringLiteral("/voice/1.aac"), first, [&] { ++firstDone; }, [&] { ++starts; }));
    voice->finish();
    EXPECT_FALSE(first->isPlaying.value());
    EXPECT_EQ(firstDone, 1);
    EXPECT_TRUE(console.contains(QStringLiteral("执行多次吗？？？？？？ ")));
}

TEST_F(SoundsTest, StoppingTheOpenConversationsVoiceClearsItsFlag) {
    app::MessageManagementService store;
    const app::ChatMessagePtr voice = voiceMessage(3);
    const app::ChatMessagePtr other = voiceMessage(4);
    await(app::VoicePlayManage::startPlayAudio(store, QStringLiteral("/voice/3.aac"), voice, {}, {}));
    app::VoicePlayManage::voiceMessageStopPlay(store, other); // not playing: nothing
    EXPECT_TRUE(voice->isPlaying.value());
    app::VoicePlayManage::voiceMessageStopPlay(store, voice);
    EXPECT_FALSE(voice->isPlaying.value());
    testing_support::spin();
    EXPECT_FALSE(players[0]->isPlaying());
}

} // namespace
