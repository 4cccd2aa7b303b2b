#pragma once

#include "app/calls/video_room_state.h"
#include "app/core/lifecycle_timer.h"
#include "app/messaging/call_models.h"
#include "app/service/files/audio_player.h"
#include "app/service/http/api_response.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/ui_constants.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace app {

// The controller of the one voice call the user takes part in, shown as the room page or as the floating
// bubble: the call's state, the RTC engine's life (start, events, microphone, speaker, leave and release),
// the member list in step with the server, the speaking member, answering, declining, leaving and hanging
// up, invitations and the screen share, which travels as a second connection of the same engine.
//
// At most one is registered. Whoever starts the call registers it permanently (the conversation's call
// button with its own call-out flag, the main pages for a ringing invitation through forInvitation); the
// hang-up deletes it. It outlives the page: minimising closes the page and the call goes on. Every
// coroutine checks the controller's guard after each await; its timers die with it, and a controller
// deleted with the engine running leaves the channel and releases the engine on its way out.
class VideoRoomLogic final : public BaseController {
    Q_OBJECT
public:
    // The member-list re-fetch after statistics that disagree with the list, and the notice's life.
    static constexpr int kRefetchMs = 3000;
    static constexpr int kNoticeMs = 2000;
    // The engine's volume reports on the voice connection.
    static constexpr int kVolumeIntervalMs = 255;
    static constexpr int kVolumeSmooth = 10;
    // Voices at or below this volume do not count as speaking.
    static constexpr int kSpeakingVolume = 10;
    // A uid of this many digits that no member has is a share connection.
    static constexpr int kShareUidDigits = 8;
    static constexpr int kJoinAnswer = 1;
    static constexpr int kRefuseAnswer = 2;
    // The participants are reloaded from the server this often while the room is registered.
    static constexpr int kUserListPollMs = 5000;
    static constexpr int kRingTickMs = 1000;

    explicit VideoRoomLogic(QString chatChannel = {}, bool isCallOut = false);
    VideoRoomLogic(RepositoryImpl& repository, QString chatChannel, bool isCallOut);
    ~VideoRoomLogic() override;

    // The room of a ringing invitation: it waits for the answer instead of joining when it gets its
    // arguments.
    [[nodiscard]] static std::unique_ptr<VideoRoomLogic> forInvitation(QString chatChannel);

    VideoRoomState state;
    bool isLoadingUsers = false;
    std::unique_ptr<LifecycleTimer> userListTimer;

    // The user's id (preference "userId"): the RTC uid of the voice connection. Throws IdFormatException
    // when the stored id is not a number.
    [[nodiscard]] qint64 userId() const;
    [[nodiscard]] rtc::RtcConnection voiceConnection() const;
    [[nodiscard]] rtc::RtcConnection shareConnection() const;

    // --- Start-up ---
    // Reads the room's arguments into the state ("token", "shareToken", "userRandomId", "isGroup",
    // "groupId", "chatChannel", "engineChannel", "chatName", "friedModel"; "role" and "fromChannelName"
    // are checked and not used, "isOwner" is not read). A key that is missing or holds a value of another
    // kind keeps the state's value. Then the engine starts when the joined flag (autoJoin) is set, and the
    // outgoing ring when the user placed the call (isCallOut). Empty arguments, or a room whose engine
    // runs, change nothing.
    void initializeWithArguments(const QVariantMap& arguments);
    // The ring of an outgoing call: the looping tone and a 1 s count-down from 60 that stops at the first
    // tick after a remote member joined, or at 0 hides the bubble and hangs up.
    void startPlayCallOutRing();
    // The 5 s reload of the participants; an older poll stops first.
    void initUserListTimer();
    // The room's reactions to call signals; the subscription ends with the hang-up.
    void notifyListener();
    // A mobile platform keeps the call alive in the background here; the desktop needs nothing.
    QCoro::Task<> setupAndroidForegroundService();

    // --- The engine ---
    QCoro::Task<> initEngine();
    QCoro::Task<> _joinChannel();
    QCoro::Task<> engineSettings();
    void updateAINSMode();

    // --- Members ---
    QCoro::Task<> getUserList();
    void updateMuteState(qint64 uid, bool muted);
    void onUserOffline(const rtc::RtcConnection& connection, qint64 uid, rtc::UserOfflineReasonType reason);
    // Shows the notice for 2 s; a newer notice starts its own 2 s.
    void onUserExit(const QString& text);
    void onAudioVolumeIndication(const rtc::RtcConnection& connection, const QList<rtc::AudioVolumeInfo>& speakers,
                                 int speakerNumber, int totalVolume);

    // --- Microphone and speaker ---
    // The user's own button toggles (self); a member's "mute" (self false) only ever turns the microphone
    // off, and does nothing while it is off already.
    QCoro::Task<> onMicrophoneTap(bool self = true, QString nickname = {});
    QCoro::Task<> updateServiceMute();
    // Closes a member's microphone on the server; 0 is the user's own.
    QCoro::Task<> requestClosedMuteMicrophone(qint64 other);
    QCoro::Task<> requestEnableMuteMicrophone();
    QCoro::Task<> onSpeakerTap();

    // --- Answering, declining, leaving, ending ---
    QCoro::Task<> requestJoinRoom();
    QCoro::Task<> onRejectRequest();
    QCoro::Task<> requestLeaveRoom(bool quit = true);
    QCoro::Task<> onHangUpTap();
    QCoro::Task<> onHangUpVideoTap();
    QCoro::Task<> updateTimer();

    // --- Invitations and the member menu ---
    QCoro::Task<> onInviteTap();
    QCoro::Task<> _handleNewInvitations(QList<ChatUserModel> chosen);
    QCoro::Task<> inviteMemberJoinRoom(nlohmann::ordered_json inviteUserList);
    void reInviteUser(int index);
    [[nodiscard]] bool muteEnable(int index) const;
    void muteUser(int index);

    // --- Screen sharing ---
    void getIsCapturedOnPC();
    QCoro::Task<> requestShareScreen();
    void startShareScreen();
    QCoro::Task<> getScreenList();
    QCoro::Task<> selectScreenShare();
    QCoro::Task<> startScreenShare(rtc::ScreenCaptureSourceInfo source);
    QCoro::Task<> joinChannelEx();
    QCoro::Task<> requestCloseShareScreen();
    QCoro::Task<> stopShareScreen();
    [[nodiscard]] ScreenShareModel getShareUserInfo(qint64 uid) const;
    void updateScreenShareUserNicknames();

    // --- What the page asks ---
    [[nodiscard]] bool isShowInvite(int index) const;
    [[nodiscard]] QString getNickName(const ChatUserModel& member) const;
    [[nodiscard]] QString getSubTitle() const;
    [[nodiscard]] QString imagePath() const;
    [[nodiscard]] qreal screenHeight(QSizeF screenSize) const;
    // Shows the bubble and closes the page; the call goes on.
    void minimize();

    // The RTC events the room reacts to (the engine's handler forwards them here).
    void handleJoinChannelSuccess(const rtc::RtcConnection& connection);
    void handleError(int code, const QString& message);
    void handleLeaveChannel(const rtc::RtcConnection& connection);
    void handleRtcStats(const rtc::RtcConnection& connection, const rtc::RtcStats& stats);
    void handleUserJoined(const rtc::RtcConnection& connection, qint64 uid);
    void handleUserMuteAudio(const rtc::RtcConnection& connection, qint64 uid, bool muted);
    void handleLocalVideoStateChanged(rtc::VideoSourceType source, rtc::LocalVideoStreamState videoState,
                                      rtc::LocalVideoStreamReason reason);

protected:
    void onInit() override;
    void onClose() override;

private:
    void ringTick();
    void onSignalingEvent(const SignalingEvent& event);
    // Whether a signal is about this room: its RTC channel is the room's, or, when it names none, its
    // conversation is.
    [[nodiscard]] bool isAboutThisRoom(const ChatMessageModel& signal) const;
    // The participants are reloaded once the room knows its RTC channel.
    void reloadUsers();
    [[nodiscard]] bool isVoiceConnection(const rtc::RtcConnection& connection) const;
    [[nodiscard]] bool isShareUid(qint64 uid) const;
    [[nodiscard]] int memberIndexOfUid(qint64 uid) const;
    [[nodiscard]] QString ownUuid() const;
    // The share connection's quit, as every member's room sees it.
    void onShareQuit(qint64 uid);
    QCoro::Task<> userJoined(qint64 uid);
    // An engine operation that nobody waits for; a refusal is logged.
    void startEngineCall(QCoro::Task<int> call, const QString& what);
    // The engine could not start or join: the same end as an RTC error.
    void engineFailed(int code);
    QCoro::Task<> microphoneRequest(QCoro::Task<ApiResponse> request, QString failureEntry, const char* doneKey);
    // After a failed share request: any capture stopped, the failure told.
    QCoro::Task<> shareRequestFailed(std::exception_ptr failure);
    // Frees the share the server granted when capturing or joining it failed.
    QCoro::Task<> freeShareSlot();
    void _initializeProximitySensor();
    void _stopListening();

    std::unique_ptr<LifecycleTimer> m_refetchTimer;
    std::unique_ptr<LifecycleTimer> m_noticeTimer;
    bool m_hangingUp = false;
    // The server counts a share of the user's that has not been ended yet.
    bool m_shareGranted = false;
};

// The handler of the room's engine events: it forwards what the room reacts to and writes the console
// lines of the others.
[[nodiscard]] std::unique_ptr<rtc::IRtcEventHandler> makeVideoRoomEventHandler(VideoRoomLogic& room);

class MoveView;

// The floating bubble of a minimised call (the card is MoveView), with the process-wide place it is shown
// at: the window's size less room_layout::kCardRestInset until a drag puts it elsewhere, and again after
// close.
class FloatChatDialog final {
public:
    static bool isShowing();
    // Shows the card in the window's top overlay, once: a second call while it shows does nothing. Without a
    // window there is nothing to show it on: a console line says so. A tap on the card runs onTap (restoring
    // the room's page).
    static void show(std::function<void()> onTap);
    // Removes the card where it is; the next show puts it at the same place.
    static void hide();
    // What a tap on the card does; nothing while it is hidden.
    static void tap();
    // Hides the card and puts its place back at the default corner.
    static void close();
    // Where the card shows next in a window of this size.
    [[nodiscard]] static QPointF lastPosition(QSizeF window);
    // The card on screen, null while hidden.
    [[nodiscard]] static MoveView* card();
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
