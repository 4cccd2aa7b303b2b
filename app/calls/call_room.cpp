#include "app/calls/call_room.h"

#include "app/core/console_log.h"
#include "app/service/files/image_utils.h"

#include <QFileInfo>

namespace app {

SingleAudioPlayer& SingleAudioPlayer::instance()
{
    static SingleAudioPlayer player;
    return player;
}

void SingleAudioPlayer::startAudioPlay(const QString& sound, bool isLoop)
{
    const QString file = ImageUtils::assetFile(sound);
    const bool playable = !file.isEmpty() && QFileInfo::exists(file);
    if (!isLoop) {
        // The one-shot sound leaves the shared ring alone and frees its player at its end.
        if (!playable) {
            return;
        }
        auto player = makeAudioPlayer();
        AudioPlayer* playing = player.get();
        m_oneShots.push_back(std::move(player));
        playing->play(file, false, [this, playing] {
            std::erase_if(m_oneShots, [playing](const std::unique_ptr<AudioPlayer>& one) { return one.get() == playing; });
        });
        return;
    }
    m_sound = sound;
    if (!playable) {
        ConsoleLog::write(QStringLiteral("Audio play error: ") + sound + QStringLiteral(" is missing"));
        return;
    }
    if (!m_player) {
        m_player = makeAudioPlayer();
    }
    m_player->play(file, true, {});
}

void SingleAudioPlayer::stopAudioPlay()
{
    if (m_player) {
        m_player->stop();
        m_player->release();
    }
    m_sound.clear();
}

namespace {
CallRing* ringing = nullptr;
} // namespace

CallRing::~CallRing()
{
    if (ringing == this) {
        ringing = nullptr;
    }
}

void CallRing::cancelRinging()
{
    if (ringing) {
        ringing->cancelTimer();
    }
}

void CallRing::start(std::function<void()> onTimeout, realtime::Scheduler* scheduler)
{
    ringing = this;
    m_timer = LifecycleTimer::periodic(
        std::chrono::seconds(1),
        [this, onTimeout = std::move(onTimeout)](LifecycleTimer&) {
            countdown -= 1;
            if (countdown <= 0) {
                // cancelTimer() destroys the timer that runs this callback: keep what is needed first.
                const auto timeout = onTimeout;
                cancelTimer();
                if (timeout) {
                    timeout();
                }
            }
        },
        scheduler);
}

void CallRing::cancelTimer()
{
    if (ringing == this) {
        ringing = nullptr;
    }
    SingleAudioPlayer::instance().stopAudioPlay();
    countdown = kRingSeconds;
    if (m_timer) {
        // Only disposed: this may run inside the timer's own tick; the next start() replaces it.
        m_timer->dispose();
    }
}

} // namespace app
