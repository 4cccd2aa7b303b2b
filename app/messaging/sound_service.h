#pragma once

#include "app/messaging/messaging_parts.h"
#include "app/service/files/audio_player.h"
#include "framework/controller.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class MessageManagementService;

// One audio player and the recorder probe: the short message sounds from the program's assets and the
// voice messages from disk. One is registered at start for the voice messages; every message sound plays on
// a short-lived one of its own, so that a burst of sounds does not queue on the voice player.
class SoundService final : public framework::Controller {
    Q_OBJECT
public:
    static constexpr double kAssetVolume = 0.3;

    SoundService();
    ~SoundService() override;

    // The registered one; one is made and registered permanently when none is.
    static SoundService& registered();

    QCoro::Task<SoundService*> initService();
    // Plays an asset at the assets' volume; atEnd (optional) runs when it has played.
    void playAssetsAudio(const QString& asset, std::function<void()> atEnd = {});
    // Plays a file and calls onComplete when it has played to its end.
    void playAudio(std::function<void()> onComplete, const QString& path);
    // Stops the player; then runs once it has stopped.
    QCoro::Task<> stopPlayAudio(std::function<void()> then = {});
    // True when no recording runs.
    QCoro::Task<bool> getPlaybackStatusReady() const;
    [[nodiscard]] bool isPlaybackReady() const { return !voiceRecorderProbe().isRecording(); }

    [[nodiscard]] AudioPlayer& player() { return *m_player; }

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    std::unique_ptr<AudioPlayer> m_player;
};

// The sent-message and received-message sounds, gated by the sound and vibration settings and, for a
// received message, by the window being in the foreground.
class SoundPlayer final : public MessageSoundsLink {
public:
    static SoundPlayer& instance();

    // An asset path, or the sent-message sound when none is given.
    void playerSend(std::optional<QString> path);
    void playerSend() override { playerSend(std::nullopt); }
    void playerReceiver() override;

    // The message sounds still playing.
    [[nodiscard]] int playingCount() const { return int(m_playing.size()); }

private:
    void playOnce(const QString& asset);

    std::vector<std::unique_ptr<SoundService>> m_playing;
};

// The voice messages' playback over the conversation store's playingVoices: one at a time, and each
// message's isPlaying says whether it plays. The flags change only once the player has stopped.
class VoicePlayManage final {
public:
    static QCoro::Task<> startPlayAudio(MessageManagementService& store, QString path, ChatMessagePtr message,
                                        std::function<void()> onComplete, std::function<void()> onStart);
    static void stopAudio(MessageManagementService& store);
    static void voiceMessageStopPlay(MessageManagementService& store, const ChatMessagePtr& message);
};

} // namespace app
