#include "app/service/files/audio_player.h"

#include "app/service/files/media_library.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

namespace app {

namespace {

// Plays through the media library; silent when the library is missing.
class MediaAudioPlayer final : public AudioPlayer {
public:
    void setVolume(double volume) override { m_volume = volume; }

    void play(const QString& file, bool loop, std::function<void()> onEnd) override
    {
        m_playback.reset();
        const MediaLibraryTable* media = mediaLibrary();
        if (!media || !media->playAudio) {
            return;
        }
        // The end is reported from inside the playback, which its handler may free: it is handed on at the
        // next turn of the event loop.
        auto ended = std::make_shared<bool>(false);
        m_ended = ended;
        m_playback.reset(media->playAudio(file, loop, m_volume, [ended, onEnd = std::move(onEnd)] {
            if (*ended) {
                return;
            }
            *ended = true;
            QTimer::singleShot(0, QCoreApplication::instance(), [onEnd] {
                if (onEnd) {
                    onEnd();
                }
            });
        }));
    }

    void stop() override
    {
        if (m_ended) {
            *m_ended = true; // a stopped sound does not report its end
        }
        m_playback.reset();
    }

    void release() override { stop(); }

    bool isPlaying() const override { return m_playback && m_ended && !*m_ended; }

private:
    double m_volume = 1.0;
    std::shared_ptr<bool> m_ended;
    std::unique_ptr<QObject> m_playback;
};

AudioPlayerFactory& factory()
{
    static AudioPlayerFactory installed;
    return installed;
}

VoiceRecorderProbe* gProbe = nullptr;

} // namespace

std::unique_ptr<AudioPlayer> makeAudioPlayer()
{
    if (const AudioPlayerFactory& installed = factory()) {
        return installed();
    }
    return std::make_unique<MediaAudioPlayer>();
}

void setAudioPlayerFactory(AudioPlayerFactory installed) { factory() = std::move(installed); }

VoiceRecorderProbe& voiceRecorderProbe()
{
    static VoiceRecorderProbe idle;
    return gProbe ? *gProbe : idle;
}

void setVoiceRecorderProbe(VoiceRecorderProbe* probe) { gProbe = probe; }

} // namespace app
