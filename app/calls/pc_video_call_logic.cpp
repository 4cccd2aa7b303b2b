#include "app/calls/pc_video_call_logic.h"

#include "app/calls/share/screen_sharing_logic.h"
#include "app/core/console_log.h"
#include "app/core/deployment_settings.h"
#include "app/core/user_notices.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/multi_window.h"
#include "platform/window_manager.h"
#include "rtc/rtc_engine_factory.h"

#include <exception>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

QString callText(const char* key) { return framework::translate(QString::fromUtf8(key)); }

// The capture of a shared screen or window: 1280 by 720 at 15 frames, the cursor shown.
rtc::ScreenCaptureParameters windowCaptureParameters(int bitrate)
{
    rtc::ScreenCaptureParameters parameters;
    parameters.dimensions = QSize(1280, 720);
    parameters.frameRate = 15;
    parameters.bitrate = bitrate;
    parameters.captureMouseCursor = true;
    return parameters;
}

constexpr rtc::Rectangle kCaptureRegion{0, 0, 1660, 1200};
constexpr QSize kCallWindowPreviewSize{1061, 663};
constexpr int kCallWindowVolumeMs = 255;
constexpr int kCallWindowVolumeSmoothing = 10;

// A window without a page: nobody chosen, no source, nothing stopped.
struct NoCallWindowDialogs final : CallWindowDialogs {
    QCoro::Task<QList<ChatUserModel>> pickFriends(PcFriendListArguments) override { co_return {}; }
    QCoro::Task<std::optional<rtc::ScreenCaptureSourceInfo>> chooseScreenSource(ScreenSharingLogic&) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<bool> confirmStopShare() override { co_return false; }
};
} // namespace

platform::WindowManager* PcVideoCallLogic::window() const
{
    return m_window ? m_window : platform::MultiWindow::instance().windowManager(state.windowId);
}

CallWindowDialogs& PcVideoCallLogic::dialogs()
{
    static NoCallWindowDialogs none;
    return m_dialogs ? *m_dialogs : none;
}

PcVideoCallLogic::PcVideoCallLogic(platform::WindowManager* window, std::optional<Json> data)
    : m_window(window)
    , m_data(std::move(data))
{
}

PcVideoCallLogic::~PcVideoCallLogic() = default;

QString PcVideoCallLogic::tagFor(qint64 windowId) { return QStringLiteral("voice_call:") + QString::number(windowId); }

// The main window's methods.

QCoro::Task<std::optional<QVariant>> PcVideoCallLogic::callMain(QString method, QVariantMap arguments)
{
    try {
        auto call = platform::MultiWindow::instance().invokeMethod(state.windowId, platform::MultiWindow::kMainWindowId,
                                                                   method, QVariant(arguments));
        QVariant answer = co_await std::move(call);
        co_return answer;
    } catch (const std::exception& error) {
        ConsoleLog::write(QStringLiteral("call window: \"") + method + QStringLiteral("\" failed: ") +
                              QString::fromUtf8(error.what()),
                          true);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<bool>> PcVideoCallLogic::callMainForBool(QString method, QVariantMap arguments)
{
    auto call = callMain(method, std::move(arguments));
    const std::optional<QVariant> answer = co_await std::move(call);
    if (!answer || answer->typeId() != QMetaType::Bool) {
        if (answer) {
            ConsoleLog::write(QStringLiteral("call window: \"") + method + QStringLiteral("\" answered no bool"),
                              true);
        }
        co_return std::nullopt;
    }
    co_return answer->toBool();
}

void PcVideoCallLogic::sendMain(QString method, QVariantMap arguments)
{
    auto send = [](PcVideoCallLogic* logic, QString name, QVariantMap values) -> QCoro::Task<> {
        auto call = logic->callMain(std::move(name), std::move(values));
        (void)co_await std::move(call);
    };
    framework::startTask(send(this, method, std::move(arguments)), QStringLiteral("call window ") + method);
}

QVariantMap PcVideoCallLogic::channelArguments() const { return {{QStringLiteral("channelName"), state.channelName}}; }

QVariantMap PcVideoCallLogic::shareArguments() const
{
    return {{QStringLiteral("channelName"), state.channelName}, {QStringLiteral("userId"), state.ownUid()}};
}

// Answering and ending.

QCoro::Task<> PcVideoCallLogic::acceptInvite()
{
    state.status.setValue(ChatStatus::inCall);
    if (platform::WindowManager* manager = window()) {
        manager->setPosition(kCallPosition);
        manager->setSize(kAnsweredSize);
        manager->setResizable(true);
        manager->setMinimizable(true);
        manager->setClosable(true);
    }
    sendMain(QStringLiteral("cancelTime"));
    sendMain(QStringLiteral("pc_accept"));
    co_await requestJoinRoom();
}

QCoro::Task<> PcVideoCallLogic::requestJoinRoom()
{
    const framework::LifeGuard alive = guard();
    auto asking = callMainForBool(QStringLiteral("accept"), channelArguments());
    const std::optional<bool> accepted = co_await std::move(asking);
    if (!alive || !accepted) {
        co_return;
    }
    if (*accepted) {
        co_await joinChannelEx();
    } else {
        onHangUpVideoTap();
    }
}

QCoro::Task<> PcVideoCallLogic::onRejectTap()
{
    const framework::LifeGuard alive = guard();
    const ChatStatus status = state.status.value();
    if (status == ChatStatus::minimized || status == ChatStatus::waiting) {
        auto cancelling = callMain(QStringLiteral("cancelTime"));
        (void)co_await std::move(cancelling);
        if (!alive) {
            co_return;
        }
        QVariantMap arguments = channelArguments();
        arguments.insert(QStringLiteral("operateType"), 2);
        auto rejecting = callMain(QStringLiteral("reject"), arguments);
        (void)co_await std::move(rejecting);
        if (!alive) {
            co_return;
        }
    }
    co_await onHangUpTap();
}

QCoro::Task<> PcVideoCallLogic::requestLeaveRoom(bool quit)
{
    const framework::LifeGuard alive = guard();
    if (state.isSharing.value()) {
        co_await requestCloseShareScreen();
        if (!alive) {
            co_return;
        }
    }
    auto leaving = callMain(QStringLiteral("pc_leave"), channelArguments());
    (void)co_await std::move(leaving);
    if (!alive) {
        co_return;
    }
    if (quit) {
        onHangUpVideoTap();
    } else {
        co_await onHangUpTap();
    }
}

void PcVideoCallLogic::onHangUpVideoTap()
{
    UserNotices::toastTextCenter(callText("chat_quit"));
    const framework::LifeGuard alive = guard();
    m_quitTimer = std::make_unique<LifecycleTimer>(std::chrono::milliseconds(kQuitDelayMs),
                                                   [this, alive](LifecycleTimer&) {
                                                       if (alive) {
                                                           framework::startTask(onHangUpTap(),
                                                                                QStringLiteral("call window hang-up"));
                                                       }
                                                   });
}

QCoro::Task<> PcVideoCallLogic::onHangUpTap(bool flag)
{
    if (m_ending) {
        co_return;
    }
    m_ending = true;
    framework::startTask(stopScreenShare(), QStringLiteral("call window share stop"));
    state.memberList.clear();
    state.shareUidList.clear();
    if (state.ringTimer) {
        state.ringTimer->dispose();
        state.ringTimer.reset();
    }
    if (flag) {
        sendMain(QStringLiteral("closeWindow"));
    }
    if (platform::WindowManager* manager = window()) {
        manager->close();
    }
    // Closing removes the controller (and its chooser's); its close hook leaves the channel and releases the
    // engine.
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<ScreenSharingLogic>(tagFor(state.windowId), true);
    registry.remove<PcVideoCallLogic>(tagFor(state.windowId), true);
    co_return;
}

// The user's microphone.

QCoro::Task<> PcVideoCallLogic::onMicrophoneTap(bool self, QString name)
{
    const framework::LifeGuard alive = guard();
    if (!self && state.isMute.value()) {
        // Muted by another member while the microphone is off already: it stays off.
        co_return;
    }
    const bool mute = !state.isMute.value();
    if (state.engine) {
        framework::startTask(
            [](rtc::IRtcEngine* engine, bool muted, rtc::RtcConnection connection) -> QCoro::Task<> {
                (void)co_await engine->muteLocalAudioStreamEx(muted, connection);
            }(state.engine.get(), mute, state.mainConnection()),
            QStringLiteral("call window microphone"));
    }
    state.isMute.setValue(mute);
    if (self) {
        co_await updateServiceMute();
        if (!alive) {
            co_return;
        }
    } else {
        UserNotices::toastTextCenter(name + callText("Mute you"));
    }
    state.memberList.update([this](QList<ChatUserModel>& members) {
        for (ChatUserModel& member : members) {
            if (isOwn(member)) {
                member.isMute = state.isMute.value();
            }
        }
    });
}

QCoro::Task<> PcVideoCallLogic::updateServiceMute()
{
    const framework::LifeGuard alive = guard();
    if (state.isMute.value()) {
        QVariantMap arguments = channelArguments();
        arguments.insert(QStringLiteral("userId"), 0);
        auto closing = callMainForBool(QStringLiteral("closeMute"), arguments);
        const std::optional<bool> closed = co_await std::move(closing);
        if (alive && closed == true) {
            UserNotices::toastTextCenter(QStringLiteral("麦克风已关闭"));
        }
        co_return;
    }
    auto opening = callMainForBool(QStringLiteral("openMute"), channelArguments());
    const std::optional<bool> opened = co_await std::move(opening);
    if (alive && opened == true) {
        UserNotices::toastTextCenter(callText("Microphone is on"));
    }
}

// The members.

QString PcVideoCallLogic::getNickName(const ChatUserModel& member) const
{
    return isOwn(member) ? callText("you") : member.nickName;
}

bool PcVideoCallLogic::isShowInvite(int index) const
{
    if (index < 0 || index >= state.memberList.size()) {
        return false;
    }
    const ChatUserModel& member = state.memberList.at(index);
    return !member.isJoin && !isOwn(member);
}

bool PcVideoCallLogic::muteEnable(int index) const
{
    if (index < 0 || index >= state.memberList.size()) {
        return false;
    }
    const ChatUserModel& member = state.memberList.at(index);
    return !member.isMute && member.isJoin;
}

QCoro::Task<> PcVideoCallLogic::muteUser(int index)
{
    if (index < 0 || index >= state.memberList.size()) {
        co_return;
    }
    const ChatUserModel member = state.memberList.at(index);
    ConsoleLog::write(QStringLiteral("当前用户id:") + member.userId);
    if (!muteEnable(index)) {
        co_return;
    }
    bool number = false;
    const qint64 id = member.userId.toLongLong(&number);
    if (!number) {
        // Absent, empty or not a decimal number: the main window could not name the member.
        UserNotices::toastTextCenter(QStringLiteral("userId 不能为空"));
        co_return;
    }
    const framework::LifeGuard alive = guard();
    QVariantMap arguments = channelArguments();
    arguments.insert(QStringLiteral("userId"), id);
    auto muting = callMainForBool(QStringLiteral("closeMute"), arguments);
    const std::optional<bool> muted = co_await std::move(muting);
    if (alive && muted == true) {
        UserNotices::toastTextCenter(QStringLiteral("操作成功"));
    }
}

QVariantMap PcVideoCallLogic::invitationEntry(const ChatUserModel& member)
{
    return {{QStringLiteral("user_id"), member.userId.toLongLong()},
            {QStringLiteral("user_random_uid"), member.randomUid ? QVariant(*member.randomUid) : QVariant()},
            {QStringLiteral("is_stranger"), member.isGroupMember ? 1 : 2}};
}

void PcVideoCallLogic::sendInvite(const QList<ChatUserModel>& members)
{
    QVariantList entries;
    for (const ChatUserModel& member : members) {
        entries.append(invitationEntry(member));
    }
    QVariantMap arguments = channelArguments();
    arguments.insert(QStringLiteral("chatType"), chatType());
    arguments.insert(QStringLiteral("inviteUserList"), entries);
    sendMain(QStringLiteral("invite"), arguments);
}

void PcVideoCallLogic::reInviteUser(int index)
{
    if (index >= 0 && index < state.memberList.size()) {
        sendInvite({state.memberList.at(index)});
    }
}

QCoro::Task<> PcVideoCallLogic::onInviteTap()
{
    const framework::LifeGuard alive = guard();
    PcFriendListArguments arguments;
    arguments.uuid = state.uuid;
    arguments.userId = state.userId;
    arguments.isGroup = state.isGroup.value();
    arguments.groupId = state.groupId;
    arguments.windowId = state.windowId;
    arguments.channelName = state.channelName;
    arguments.chatChannel = state.chatChannel;
    arguments.roomMembers = state.memberList.value();
    auto picking = dialogs().pickFriends(arguments);
    const QList<ChatUserModel> chosen = co_await std::move(picking);
    if (!alive || chosen.isEmpty()) {
        co_return;
    }
    updateTimer();
    co_await _handleNewInvitations(chosen);
}

QCoro::Task<> PcVideoCallLogic::_handleNewInvitations(QList<ChatUserModel> list)
{
    sendInvite(list);
    co_return;
}

void PcVideoCallLogic::updateTimer()
{
    state.ringCount = PcVideoCallState::kRingCount;
    sendMain(QStringLiteral("stopAudio"));
    if (state.ringTimer) {
        state.ringTimer->dispose();
        state.ringTimer.reset();
    }
}

// The main connection.

QCoro::Task<> PcVideoCallLogic::joinChannelEx(bool share)
{
    if (!state.engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    rtc::IRtcEngine* engine = state.engine.get();
    rtc::ChannelMediaOptions options;
    if (share) {
        options.publishScreenTrack = true;
        options.autoSubscribeAudio = false;
        options.autoSubscribeVideo = false;
        options.clientRoleType = rtc::ClientRoleType::broadcaster;
        const rtc::RtcConnection connection = state.shareConnection();
        const int joined = co_await engine->joinChannelEx(state.shareToken, connection, options);
        if (alive && joined < 0) {
            ConsoleLog::write(QStringLiteral("call window share join failed: ") + QString::number(joined), true);
        }
        co_return;
    }
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = true;
    options.autoSubscribeAudio = true;
    options.autoSubscribeVideo = true;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    options.channelProfile = rtc::ChannelProfileType::liveBroadcasting;
    const rtc::RtcConnection connection = state.mainConnection();
    const int joined = co_await engine->joinChannelEx(state.token, connection, options);
    if (!alive || state.engine.get() != engine) {
        co_return;
    }
    if (joined < 0) {
        ConsoleLog::write(QStringLiteral("call window join failed: ") + QString::number(joined), true);
        co_return;
    }
    co_await engineSettings();
}

QCoro::Task<> PcVideoCallLogic::engineSettings()
{
    if (!state.engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    rtc::IRtcEngine* engine = state.engine.get();
    const rtc::RtcConnection connection = state.mainConnection();
    (void)co_await engine->muteLocalAudioStreamEx(true, connection);
    if (!alive || state.engine.get() != engine) {
        co_return;
    }
    (void)co_await engine->enableAudioVolumeIndicationEx(kCallWindowVolumeMs, kCallWindowVolumeSmoothing, true, connection);
}

// Sharing.

QCoro::Task<> PcVideoCallLogic::onScreenShareTap()
{
    if (!state.isConnected.value()) {
        UserNotices::toastTextCenter(callText("不在通话中，请稍后再试"));
        co_return;
    }
    if (state.isSharing.value()) {
        co_await showStopScreenShareDialog();
        co_return;
    }
    co_await getScreenList();
}

QCoro::Task<> PcVideoCallLogic::getScreenList()
{
    if (!state.shareUidList.isEmpty()) {
        UserNotices::toastTextCenter(callText("屏幕共享数量已达上限"));
        co_return;
    }
    const framework::LifeGuard alive = guard();
    auto asking = callMainForBool(QStringLiteral("startShareScreen"), shareArguments());
    const std::optional<bool> granted = co_await std::move(asking);
    if (!alive || !granted) {
        co_return;
    }
    if (!*granted) {
        // The main window refused: another share holds the call's one place.
        UserNotices::toastTextCenter(callText("屏幕共享数量已达上限"));
        co_return;
    }
    QList<rtc::ScreenCaptureSourceInfo> sources;
    if (state.engine) {
        auto listing = state.engine->getScreenCaptureSources(kCallWindowPreviewSize, kCallWindowPreviewSize, true);
        sources = co_await std::move(listing);
        if (!alive) {
            co_return;
        }
    }
    if (sources.isEmpty()) {
        UserNotices::toastTextCenter(callText("no_screen_share"));
        co_return;
    }
    // Under the window's own tag: the main window's room may hold a chooser of its own.
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<ScreenSharingLogic>(tagFor(state.windowId), true);
    ScreenSharingLogic& logic = registry.put(std::make_unique<ScreenSharingLogic>(), tagFor(state.windowId));
    logic.sources.assign(sources);
    logic.selectedScreenCaptureSourceInfo.setValue(sources.first());
    co_await selectScreenShare();
}

QCoro::Task<> PcVideoCallLogic::selectScreenShare()
{
    const framework::LifeGuard alive = guard();
    framework::Registry& registry = framework::Registry::instance();
    ScreenSharingLogic* logic = registry.tryFind<ScreenSharingLogic>(tagFor(state.windowId));
    if (!logic) {
        co_return;
    }
    auto choosing = dialogs().chooseScreenSource(*logic);
    const std::optional<rtc::ScreenCaptureSourceInfo> source = co_await std::move(choosing);
    if (!alive) {
        co_return;
    }
    if (!source) {
        // The main window granted the share: it hears that none runs.
        sendMain(QStringLiteral("stopShareScreen"), shareArguments());
        co_return;
    }
    state.isSharing.setValue(!state.isSharing.value());
    setWindowSize();
    co_await startScreenShare(*source);
}

void PcVideoCallLogic::setWindowSize()
{
    if (platform::WindowManager* manager = window()) {
        manager->setSize(kShareSize);
        manager->setPosition(kSharePosition);
    }
}

QCoro::Task<> PcVideoCallLogic::startScreenShare(rtc::ScreenCaptureSourceInfo source)
{
    if (!state.engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    rtc::IRtcEngine* engine = state.engine.get();
    int captured = 0;
    if (source.type == rtc::ScreenCaptureSourceType::screen) {
        const rtc::ScreenCaptureParameters parameters = windowCaptureParameters(1000);
        captured = co_await engine->startScreenCaptureByDisplayId(source.sourceId, kCaptureRegion, parameters);
    } else if (source.type == rtc::ScreenCaptureSourceType::window) {
        const rtc::ScreenCaptureParameters parameters = windowCaptureParameters(0);
        captured = co_await engine->startScreenCaptureByWindowId(source.sourceId, kCaptureRegion, parameters);
    }
    if (!alive || state.engine.get() != engine) {
        co_return;
    }
    if (captured < 0) {
        ConsoleLog::write(QStringLiteral("call window capture failed: ") + QString::number(captured), true);
    }
    co_await joinChannelEx(true);
}

QCoro::Task<> PcVideoCallLogic::showStopScreenShareDialog()
{
    const framework::LifeGuard alive = guard();
    auto asking = dialogs().confirmStopShare();
    const bool stop = co_await std::move(asking);
    if (alive && stop) {
        framework::startTask(requestCloseShareScreen(), QStringLiteral("call window share end"));
    }
}

QCoro::Task<> PcVideoCallLogic::requestCloseShareScreen()
{
    const framework::LifeGuard alive = guard();
    auto telling = callMain(QStringLiteral("stopShareScreen"), shareArguments());
    (void)co_await std::move(telling);
    if (!alive) {
        co_return;
    }
    if (platform::WindowManager* manager = window()) {
        manager->setPosition(kCallPosition);
        manager->setSize(kAfterShareSize);
    }
    co_await stopScreenShare();
}

QCoro::Task<> PcVideoCallLogic::stopScreenShare()
{
    if (!state.isSharing.value()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    if (state.engine) {
        rtc::IRtcEngine* engine = state.engine.get();
        const rtc::RtcConnection connection = state.shareConnection();
        (void)co_await engine->leaveChannelEx(connection);
        if (!alive) {
            co_return;
        }
        if (state.engine.get() == engine) {
            (void)co_await engine->stopScreenCapture();
            if (!alive) {
                co_return;
            }
        }
    }
    state.shareUidList.update([this](QList<qint64>& shares) { shares.removeAll(state.userRandomId); });
    state.isSharing.setValue(false);
}

} // namespace app
