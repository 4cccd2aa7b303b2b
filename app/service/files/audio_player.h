#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace app {

// One audio player: a sound file played once or over and over, at a volume, with a call at its end. The
// app's players go through Qt Multimedia in the "app_media" library, loaded with the first sound; tests
// install a factory of their own, so that nothing needs a sound device.
class AudioPlayer {
public:
    virtual ~AudioPlayer() = default;
    // Between 0 and 1; applies to what plays now and later.
    virtual void setVolume(double volume) = 0;
    // Replaces what plays by the file; onEnd runs when it has played to its end (never while looping).
    virtual void play(const QString& file, bool loop, std::function<void()> onEnd) = 0;
    // Stops what plays; its onEnd does not run. Harmless when nothing plays.
    virtual void stop() = 0;
    // Stops and frees what the player holds; a later play starts afresh.
    virtual void release() = 0;
    [[nodiscard]] virtual bool isPlaying() const = 0;
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

// A new player of the installed factory (Qt Multimedia's unless a test installed another).
[[nodiscard]] std::unique_ptr<AudioPlayer> makeAudioPlayer();
// Installs a factory; an empty one restores the default.
void setAudioPlayerFactory(AudioPlayerFactory factory);

// Whether the voice-recording part records now. Until it installs itself, nothing records.
class VoiceRecorderProbe {
public:
    virtual ~VoiceRecorderProbe() = default;
    [[nodiscard]] virtual bool isRecording() const { return false; }
};

[[nodiscard]] VoiceRecorderProbe& voiceRecorderProbe();
// Null restores the one that answers "not recording". The caller keeps ownership.
void setVoiceRecorderProbe(VoiceRecorderProbe* probe);

} // namespace app
