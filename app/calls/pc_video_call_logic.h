#pragma once

#include "app/core/lifecycle_timer.h"
#include "app/messaging/call_models.h"
#include "framework/controller.h"
#include "framework/rx.h"
#include "rtc/rtc_engine.h"

#include <QCoroTask>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QVariant>

#include <memory>
#include <optional>

namespace platform {
class WindowManager;
}

namespace app {

// What the desktop call window shows: the small incoming-call strip, the ringing page, or the call.
enum class ChatStatus { minimized, waiting, inCall };

// The call of one desktop call window. The window reaches the server only through the main window's
// methods; the RTC engine is the window's own, on two connections to the channel: the voice one (the user's
// id) and the share one (the user's random id).
struct PcVideoCallState {
    static constexpr int kRingCount = 60;

    framework::Rx<ChatStatus> status{ChatStatus::minimized};
    QString uuid;
    QString userId; // decimal
    qint64 userRandomId = 0; // the uid of the own share connection
    framework::Rx<QString> avatar; // of the calling peer or group
    QString groupId;
    framework::Rx<QString> nickName; // of the calling peer
    qint64 windowId = 0;
    framework::Rx<bool> autoJoin{false};
    bool isCallOut = true;
    bool needRing = false;
    framework::Rx<bool> isGroup{false};
    framework::Rx<QString> chatName;
    QString channelName; // the RTC channel of the call
    QString chatChannel;
    framework::RxList<ChatUserModel> memberList;
    framework::RxList<ChatUserModel> otherList; // everyone but oneself, shown by the strip
    framework::RxList<qint64> shareUidList; // uids of the share connections sharing now
    framework::Rx<bool> isConnected{false}; // a remote participant joined the channel
    std::unique_ptr<rtc::IRtcEngine> engine;
    QString token;
    QString shareToken;
    framework::Rx<bool> reinviteMenuHover{false};
    framework::Rx<bool> muteMenuHover{false};
    std::unique_ptr<rtc::IRtcEventHandler> eventHandler;
    std::unique_ptr<LifecycleTimer> ringTimer;
    int ringCount = kRingCount;
    framework::Rx<bool> isMute{true};
    framework::Rx<bool> isSharing{false};
    framework::Rx<bool> isOtherSharing{false};
    qreal tileSize = 150;
    framework::Rx<qreal> screenWidth{0};
    framework::Rx<qreal> screenHeight{0};

    // The user's id as an integer RTC uid; 0 when it is not a decimal number.
    [[nodiscard]] qint64 ownUid() const { return userId.toLongLong(); }
    [[nodiscard]] rtc::RtcConnection mainConnection() const { return {channelName, ownUid()}; }
    [[nodiscard]] rtc::RtcConnection shareConnection() const { return {channelName, userRandomId}; }
};

// What the desktop invite picker is given.
struct PcFriendListArguments {
    QString uuid;
    QString userId;
    bool isGroup = false;
    QString groupId;
    qint64 windowId = 0;
    QString channelName;
    QString chatChannel;
    QList<ChatUserModel> roomMembers;
};

class ScreenSharingLogic;

// The dialogs the call window waits on, shown over its own page; tests give others.
class CallWindowDialogs {
public:
    virtual ~CallWindowDialogs() = default;
    // The desktop friend picker: the friends chosen in the order chosen, empty when it closed without any.
    virtual QCoro::Task<QList<ChatUserModel>> pickFriends(PcFriendListArguments arguments) = 0;
    // The capture-source chooser over the registered ScreenSharingLogic: none when closed without a choice.
    virtual QCoro::Task<std::optional<rtc::ScreenCaptureSourceInfo>> chooseScreenSource(ScreenSharingLogic& logic) = 0;
    // The stop-share question: true to stop.
    virtual QCoro::Task<bool> confirmStopShare() = 0;
};

// The controller of the desktop call window's page: the user's actions in the call, carried out on the
// window's engine and by naming operations to the main window (window 0).
class PcVideoCallLogic final : public framework::Controller {
    Q_OBJECT
public:
    // The window geometry of each state.
    static constexpr QPoint kCallPosition{444, 300};
    static constexpr QSize kAnsweredSize{618, 444};
    static constexpr QSize kAfterShareSize{618, 434};
    static constexpr QPoint kSharePosition{80, 80};
    static constexpr QSize kShareSize{1229, 807};
    static constexpr int kStripWidth = 300;
    static constexpr int kStripHeight = 80;
    static constexpr int kGroupStripHeight = 120;
    static constexpr QPoint kRingingPosition{580, 350};
    static constexpr QSizeF kRingingSize{412, 289.33};
    static constexpr int kQuitDelayMs = 1000;
    static constexpr int kRingIntervalMs = 3000;
    static constexpr int kReloadDelayMs = 3000;

    // window: the manager of this call's own window; without one, the manager of the window the facility
    // opened under the state's window id (none in tests without a window).
    // data: the window's call parameters (the route parameter "data"), read once when the controller starts;
    // none for a window opened without any.
    explicit PcVideoCallLogic(platform::WindowManager* window = nullptr,
                              std::optional<nlohmann::ordered_json> data = std::nullopt);
    ~PcVideoCallLogic() override;

    // The registry tag of the controller of a window: each call window has its own.
    static QString tagFor(qint64 windowId);

    PcVideoCallState state;
    // Where the dialogs show; without any, nobody is chosen and nothing is stopped.
    void setDialogs(CallWindowDialogs* dialogs) { m_dialogs = dialogs; }

    // Fills the state from the call data; a missing key or one of another type keeps its default.
    void readParameters(const nlohmann::ordered_json& data);
    // Creates and initialises the engine with its event handler; joins the main connection with autoJoin.
    QCoro::Task<> initEngine();

    // The window's first geometry for its status, then the window events followed and the window shown.
    QCoro::Task<> setWindowPosition();
    // The caller's ring: a tick every 3 s until someone joins or the count runs out.
    void _initTimer();
    // Installs the handler of the method calls that reach this window.
    void windowListener();
    QCoro::Task<> _handleMethodCallback(QString method, QVariant arguments, qint64 fromWindowId);
    void onWindowMove();
    // The user closed the window: the invitation refused, or the call left.
    QCoro::Task<> onWindowClose();
    // Reloads the participants through the main window; only the newest reload's answer is applied.
    QCoro::Task<> getFriendListFromServer();
    void updateMuteState(qint64 uid, bool muted);

    // The engine's events.
    void handleJoinChannelSuccess(const rtc::RtcConnection& connection);
    void handleError(int err);
    void handleLeaveChannel(const rtc::RtcConnection& connection);
    void handleRtcStats(const rtc::RtcStats& stats);
    void onLocalVideoStateChanged(rtc::VideoSourceType source, rtc::LocalVideoStreamState localState,
                                  rtc::LocalVideoStreamReason reason);
    void onUserJoined(qint64 remoteUid);
    void onUserOffline(const rtc::RtcConnection& connection, qint64 remoteUid, rtc::UserOfflineReasonType reason);
    void onRemoteAudioStateChanged(qint64 remoteUid, rtc::RemoteAudioState audioState);

    // Whether a reload of the participants waits for its 3 s.
    [[nodiscard]] bool reloadPending() const { return m_reloadTimer != nullptr; }
    // From the strip to the ringing page in a normal window.
    void changeToVoicePage();
    QCoro::Task<> acceptInvite();
    QCoro::Task<> onRejectTap();
    QCoro::Task<> onHangUpTap(bool flag = true);
    void onHangUpVideoTap();

    QCoro::Task<> onMicrophoneTap(bool self = true, QString name = {});
    QCoro::Task<> updateServiceMute();

    [[nodiscard]] QString getNickName(const ChatUserModel& member) const;
    [[nodiscard]] bool isShowInvite(int index) const;
    [[nodiscard]] bool muteEnable(int index) const;
    [[nodiscard]] bool isOwn(const ChatUserModel& member) const { return member.uuid == state.uuid; }
    QCoro::Task<> muteUser(int index);
    void reInviteUser(int index);

    QCoro::Task<> onInviteTap();
    QCoro::Task<> _handleNewInvitations(QList<ChatUserModel> list);
    void updateTimer();

    QCoro::Task<> onScreenShareTap();
    QCoro::Task<> getScreenList();
    QCoro::Task<> selectScreenShare();
    QCoro::Task<> startScreenShare(rtc::ScreenCaptureSourceInfo source);
    QCoro::Task<> joinChannelEx(bool share = false);
    QCoro::Task<> engineSettings();
    void setWindowSize();
    QCoro::Task<> showStopScreenShareDialog();
    QCoro::Task<> requestCloseShareScreen();
    QCoro::Task<> stopScreenShare();

    // The join and leave requests to the main window.
    QCoro::Task<> requestJoinRoom();
    QCoro::Task<> requestLeaveRoom(bool quit = true);

    // The answer of a method call to the main window; none when the call failed.
    QCoro::Task<std::optional<QVariant>> callMain(QString method, QVariantMap arguments = {});
    // A bool answer; none for any other answer or a failed call.
    QCoro::Task<std::optional<bool>> callMainForBool(QString method, QVariantMap arguments = {});
    // A call whose answer nobody waits for.
    void sendMain(QString method, QVariantMap arguments = {});

protected:
    void onInit() override;
    void onClose() override;

private:
    [[nodiscard]] QVariantMap channelArguments() const;
    [[nodiscard]] QVariantMap shareArguments() const;
    [[nodiscard]] int chatType() const { return state.isGroup.value() ? 2 : 1; }
    [[nodiscard]] static QVariantMap invitationEntry(const ChatUserModel& member);
    void sendInvite(const QList<ChatUserModel>& members);

    CallWindowDialogs& dialogs();
    platform::WindowManager* window() const;

    void scheduleReload();
    void reload();
    // Leaves the main connection and releases the engine, its handler unregistered first so that the leave's
    // own event cannot end the call again.
    QCoro::Task<> _dispose();

    platform::WindowManager* m_window;
    std::optional<nlohmann::ordered_json> m_data;
    CallWindowDialogs* m_dialogs = nullptr;
    std::unique_ptr<LifecycleTimer> m_quitTimer;
    std::unique_ptr<LifecycleTimer> m_reloadTimer;
    quint64 m_reloadSerial = 0;
    QMetaObject::Connection m_windowEvents;
    bool m_placeRetried = false;
    bool m_ending = false;        // a hang-up is under way: every further end is ignored
    bool m_userClosing = false;   // the user's close of the window is being carried out
};

} // namespace app
