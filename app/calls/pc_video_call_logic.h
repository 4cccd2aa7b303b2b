#pragma once

#include "app/calls/call_models.h"
#include "app/core/lifecycle_timer.h"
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
    static constexpr qreal kTileSide = 150;
    static constexpr int kRingSeconds = 60;

    framework::Rx<ChatStatus> status{ChatStatus::waiting};
    QString userIdText; // decimal
    QString uuid;
    qint64 randomId = 0;
    framework::Rx<bool> isGroup{false};
    QString groupId;
    qint64 windowId = 0;
    QString chatChannel;
    QString channelName; // the RTC channel of the call
    QString token;
    QString shareToken;
    // Who rings: shown by the strip and the title bar.
    QString callerName;
    QString callerAvatar;
    std::unique_ptr<rtc::IRtcEngine> engine;
    framework::RxList<ChatUserModel> userList;
    framework::RxList<qint64> shareList; // uids of the share connections sharing now
    framework::Rx<bool> connected{false}; // another member joined the channel
    framework::Rx<bool> isMuted{true};
    framework::Rx<bool> isSharing{false};
    framework::Rx<bool> isRemoteSharing{false};
    framework::Rx<bool> reinvitePressed{false};
    framework::Rx<bool> mutePressed{false};
    std::unique_ptr<LifecycleTimer> ringTimer;
    int countdown = kRingSeconds;

    // The user's id as an integer; 0 when it is not a decimal number.
    [[nodiscard]] qint64 userId() const { return userIdText.toLongLong(); }
    [[nodiscard]] rtc::RtcConnection mainConnection() const { return {channelName, userId()}; }
    [[nodiscard]] rtc::RtcConnection shareConnection() const { return {channelName, randomId}; }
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

    // window: the manager of this call's own window; without one, the manager of the window the facility
    // opened under the state's window id (none in tests without a window).
    explicit PcVideoCallLogic(platform::WindowManager* window = nullptr);
    ~PcVideoCallLogic() override;

    // The registry tag of the controller of a window: each call window has its own.
    static QString tagFor(qint64 windowId);

    PcVideoCallState state;
    // Where the dialogs show; without any, nobody is chosen and nothing is stopped.
    void setDialogs(CallWindowDialogs* dialogs) { m_dialogs = dialogs; }

    // Fills the state from the call data (the JSON text or map under the window arguments' "data").
    void readParameters(const nlohmann::ordered_json& data);
    // Creates and initialises the engine; joins the main connection when asked to.
    QCoro::Task<> initEngine(bool autoJoin);

    // Places the window for its status: the strip at the top right, the ringing page, or the call.
    void placeWindow();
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
    void onClose() override;

private:
    [[nodiscard]] QVariantMap channelArguments() const;
    [[nodiscard]] QVariantMap shareArguments() const;
    [[nodiscard]] int chatType() const { return state.isGroup.value() ? 2 : 1; }
    [[nodiscard]] static QVariantMap invitationEntry(const ChatUserModel& member);
    void sendInvite(const QList<ChatUserModel>& members);

    CallWindowDialogs& dialogs();
    platform::WindowManager* window() const;

    platform::WindowManager* m_window;
    CallWindowDialogs* m_dialogs = nullptr;
    std::unique_ptr<LifecycleTimer> m_quitTimer;
};

} // namespace app
