#pragma once

#include "app/calls/call_models.h"
#include "app/core/lifecycle_timer.h"
#include "app/service/files/audio_player.h"
#include "app/ui_kit/ui_constants.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace app {

// The controller of a call room. The main pages register one (permanently) for a ringing call, compare its
// channel with new invitations and delete it when the ringing ends.
class VideoRoomLogic final : public framework::Controller {
    Q_OBJECT
public:
    explicit VideoRoomLogic(QString channel = {}, bool isCallOut = false)
        : chatChannel(std::move(channel))
        , callOut(isCallOut)
    {
    }
    QString chatChannel;
    // The user placed the call (true) or was invited.
    bool callOut = false;
    // The invitation was answered (true) or the call only opened.
    bool accepted = false;
};

// The floating call window, as far as the main pages reach it.
class FloatChatDialog final {
public:
    // Its next position: this far in from the window's right and bottom edges.
    static constexpr QPoint kRestInset{71, 162};

    static bool isShowing();
    static void setShowing(bool showing);
    // Hides it and puts its next position back at kRestInset.
    static void close();
    static QPoint nextInset();
};

// The player of the calls' sounds: the looping rings (incoming and outgoing) on one shared player, made at
// the first ring, and the one-shot hang-up sound on a player of its own that goes at its end. A missing
// asset or a machine without sound leaves it silent but still tracks what it was asked.
class SingleAudioPlayer final {
public:
    static SingleAudioPlayer& instance();

    void startAudioPlay(const QString& sound, bool isLoop = false);
    // Stops the shared player and releases it; the next ring plays on it again.
    void stopAudioPlay();
    // Whether the shared player rings.
    [[nodiscard]] bool isPlaying() const { return !m_sound.isEmpty(); }
    [[nodiscard]] QString sound() const { return m_sound; }
    // The one-shot sounds still playing.
    [[nodiscard]] int oneShotCount() const { return int(m_oneShots.size()); }

private:
    SingleAudioPlayer() = default;
    QString m_sound;
    std::unique_ptr<AudioPlayer> m_player;
    std::vector<std::unique_ptr<AudioPlayer>> m_oneShots;
};

// The ring of an incoming invitation: the looping sound and a periodic 1-second timer counting down
// from 60; when the count reaches 0 the ring is cancelled and onTimeout runs.
class CallRing final {
public:
    static constexpr int kRingSeconds = 60;

    int countdown = kRingSeconds;

    CallRing() = default;
    CallRing(const CallRing&) = delete;
    CallRing& operator=(const CallRing&) = delete;
    ~CallRing();

    // Stops whichever invitation is ringing: a call declined elsewhere ends the ring that announced it.
    static void cancelRinging();

    // The scheduler is the app's unless one is given.
    void start(std::function<void()> onTimeout, realtime::Scheduler* scheduler = nullptr);
    // Stops the sound, sets the countdown back to 60 and cancels the timer.
    void cancelTimer();
    [[nodiscard]] bool isRinging() const { return m_timer && m_timer->isActive(); }

private:
    std::unique_ptr<LifecycleTimer> m_timer;
};

// The incoming-call banner. One at a time: show() does nothing while one shows (a process-wide flag).
// The answer and decline buttons and a tap on the banner run their callbacks and then close it.
class VoiceCallNotificationScreen final {
public:
    struct Request {
        QString avatar;
        QString nickName;
        bool isGroup = false;
        std::function<void()> onAnswer;
        std::function<void()> onOpen;
        std::function<void()> onDecline;
        const framework::RxList<ChatUserModel>* roomUsers = nullptr;
    };

    static void show(Request request);
    static void handleClose();
    [[nodiscard]] static bool isShowing();
    // The banner on screen, null when none.
    [[nodiscard]] static QWidget* banner();
};

} // namespace app
