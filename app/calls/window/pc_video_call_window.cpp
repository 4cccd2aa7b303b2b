// The call window's own half of its controller: start-up, window geometry, the engine and its events, the
// caller's ring, the participant reloads and the method calls of the main window, closing and tear-down.

#include "app/calls/pc_video_call_logic.h"
#include "app/calls/share/screen_sharing_logic.h"
#include "app/core/console_log.h"
#include "app/core/deployment_settings.h"
#include "app/core/json_variant.h"
#include "app/core/user_notices.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/multi_window.h"
#include "platform/window_manager.h"
#include "rtc/rtc_engine_factory.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <exception>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

// The key must be UTF-8 text, and the translation is looked up anew at every call, so a toast
// follows the language in force when it is shown.
QString callWindowText(const char* key) { return framework::translate(QString::fromUtf8(key)); }

// The parameters keep their defaults where a key is missing or holds another type.
void readText(const Json& data, const char* key, QString& into)
{
    const auto it = data.find(key);
    if (it != data.end() && it->is_string()) {
        into = QString::fromStdString(it->get<std::string>());
    }
}

// Only a whole JSON number is taken: 12 is stored, while 12.0 or "12" leaves the default in place.
// Ids therefore have to be sent as integers, not as text.
void readInteger(const Json& data, const char* key, qint64& into)
{
    const auto it = data.find(key);
    if (it != data.end() && it->is_number_integer()) {
        into = it->get<qint64>();
    }
}

void readFlag(const Json& data, const char* key, bool& into)
{
    const auto it = data.find(key);
    if (it != data.end() && it->is_boolean()) {
        into = it->get<bool>();
    }
}

// Wider than the integer reader: both 1920 and 1920.5 are taken, as is_number covers whole and
// fractional numbers.
void readReal(const Json& data, const char* key, qreal& into)
{
    const auto it = data.find(key);
    if (it != data.end() && it->is_number()) {
        into = it->get<double>();
    }
}

// An observable field read through the reader of its type: it keeps its value unless the key holds that type.
template <typename T>
void readObserved(const Json& data, const char* key, framework::Rx<T>& into,
                  void (*read)(const Json&, const char*, T&))
{
    // The readers need a plain reference, so the value is copied out, offered to the reader and
    // written back. When the key is missing or of another type, the old value is what gets written
    // back.
    T value = into.value();
    read(data, key, value);
    into.setValue(value);
}

// A missing key or a value that is no array gives an empty list, so callers cannot tell "no list"
// from "nobody in it" here; those who care test for the key first.
QList<ChatUserModel> readParticipants(const Json& data, const char* key)
{
    QList<ChatUserModel> members;
    const auto list = data.find(key);
    if (list == data.end() || !list->is_array()) {
        return members;
    }
    for (const Json& entry : *list) {
        // The try sits inside the loop so that one bad entry costs only itself: of three entries
        // with an unreadable second, the first and third are returned in their order.
        try {
            members.append(ChatUserModel::fromJson(entry));
        } catch (const std::exception& error) {
            ConsoleLog::write(QStringLiteral("call window: a participant entry is unreadable: ") +
                                  QString::fromUtf8(error.what()),
                              true);
        }
    }
    return members;
}

// Only the primary screen source counts as sharing; a camera or any other source gives false and
// so never touches the sharing flag.
bool isScreenSource(rtc::VideoSourceType source)
{
    return source == rtc::VideoSourceType::screenPrimary;
}

// Forwards the engine's events to the controller while it lives.
class PcVideoCallEventHandler final : public rtc::IRtcEventHandler {
public:
    // Holds the controller through a QPointer, since the engine may still deliver an event after
    // the controller is destroyed; each forwarding method tests it before use. The handler itself
    // is owned by the controller's state until _dispose takes it over.
    explicit PcVideoCallEventHandler(PcVideoCallLogic& logic)
        : m_logic(&logic)
    {
    }

    void onJoinChannelSuccess(const rtc::RtcConnection& connection, int) override
    {
        if (m_logic) {
            m_logic->handleJoinChannelSuccess(connection);
        }
    }
    void onRejoinChannelSuccess(const rtc::RtcConnection&, int) override
    {
        ConsoleLog::write(QStringLiteral("call window: joined the channel again"));
    }
    void onError(int err, const QString&) override
    {
        if (m_logic) {
            m_logic->handleError(err);
        }
    }
    void onLeaveChannel(const rtc::RtcConnection& connection, const rtc::RtcStats&) override
    {
        if (m_logic) {
            m_logic->handleLeaveChannel(connection);
        }
    }
    void onRtcStats(const rtc::RtcConnection& connection, const rtc::RtcStats& stats) override
    {
        // The share connection counts the same users again.
        if (m_logic && connection.localUid == m_logic->state.ownUid()) {
            m_logic->handleRtcStats(stats);
        }
    }
    void onLocalVideoStateChanged(rtc::VideoSourceType source, rtc::LocalVideoStreamState state,
                                  rtc::LocalVideoStreamReason reason) override
    {
        if (m_logic) {
            m_logic->onLocalVideoStateChanged(source, state, reason);
        }
    }
    // The users count on the main connection only: the share connection reports each of them again.
    void onUserJoined(const rtc::RtcConnection& connection, qint64 remoteUid, int) override
    {
        if (m_logic && !isShareConnection(connection)) {
            m_logic->onUserJoined(remoteUid);
        }
    }
    void onUserOffline(const rtc::RtcConnection& connection, qint64 remoteUid,
                       rtc::UserOfflineReasonType reason) override
    {
        if (m_logic && !isShareConnection(connection)) {
            m_logic->onUserOffline(connection, remoteUid, reason);
        }
    }
    // Both the log line and the flag change stay inside the test, so a mute reported on both
    // connections is handled once.
    void onUserMuteAudio(const rtc::RtcConnection& connection, qint64 remoteUid, bool muted) override
    {
        if (m_logic && !isShareConnection(connection)) {
            ConsoleLog::write(QStringLiteral("用户 ") + QString::number(remoteUid) +
                              (muted ? QStringLiteral(" 静音") : QStringLiteral(" 取消静音")));
            m_logic->updateMuteState(remoteUid, muted);
        }
    }
    // Logged only: the participants' records keep no trace of a remote video mute here.
    void onUserMuteVideo(const rtc::RtcConnection&, qint64 remoteUid, bool muted) override
    {
        ConsoleLog::write(QStringLiteral("call window: video of ") + QString::number(remoteUid) +
                          (muted ? QStringLiteral(" muted") : QStringLiteral(" unmuted")));
    }
    void onRemoteAudioStateChanged(const rtc::RtcConnection& connection, qint64 remoteUid,
                                   rtc::RemoteAudioState state, rtc::RemoteAudioStateReason, int) override
    {
        if (m_logic && !isShareConnection(connection)) {
            m_logic->onRemoteAudioStateChanged(remoteUid, state);
        }
    }
    void onConnectionLost(const rtc::RtcConnection&) override
    {
        ConsoleLog::write(QStringLiteral("call window: the connection is lost"));
    }
    void onConnectionStateChanged(const rtc::RtcConnection&, rtc::ConnectionStateType state,
                                  rtc::ConnectionChangedReasonType reason) override
    {
        ConsoleLog::write(QStringLiteral("call window: connection state %1, reason %2")
                              .arg(static_cast<int>(state))
                              .arg(static_cast<int>(reason)));
    }

private:
    // Dereferences the controller without a test, so callers check m_logic first. A userRandomId
    // of 0 means no share connection is known, and every connection then counts as the main one;
    // the same holds if the share id equals the own id, so the main connection's events are never
    // filtered out.
    [[nodiscard]] bool isShareConnection(const rtc::RtcConnection& connection) const
    {
        return m_logic->state.userRandomId != 0 && connection.localUid == m_logic->state.userRandomId &&
               connection.localUid != m_logic->state.ownUid();
    }

    QPointer<PcVideoCallLogic> m_logic;
};

// Where the strip stays: at the top right, inside the primary display.
QPoint stripPosition()
{
    // Without a screen the width falls back to the strip's own, which gives x = 0. The max does
    // the same for a display narrower than the strip, so the strip's left edge never lies at a
    // negative x.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int width = screen ? screen->geometry().width() : PcVideoCallLogic::kStripWidth;
    return {std::max(0, width - PcVideoCallLogic::kStripWidth), 0};
}
} // namespace

// Start-up.

void PcVideoCallLogic::onInit()
{
    if (!m_data) {
        ConsoleLog::write(QStringLiteral("初始化视频通话参数：null"));
    } else {
        // The parameters hold the RTC tokens: the line says only that they came.
        ConsoleLog::write(QStringLiteral("初始化视频通话参数：given"));
        // The parameters come first because the later steps read them: windowListener registers
        // under state.windowId, and initEngine looks at state.autoJoin to decide whether to join.
        readParameters(*m_data);
        windowListener();
        framework::startTask(initEngine(), QStringLiteral("call window engine"));
        // needRing puts the window into the inCall state; the ring timer runs only on the side
        // that placed the call. With needRing false, isCallOut alone starts nothing.
        if (state.needRing) {
            state.status.setValue(ChatStatus::inCall);
            if (state.isCallOut) {
                _initTimer();
            }
        }
    }
    // Runs with or without parameters, so a window opened without them is still placed and shown.
    // It comes after the status was set, because the geometry depends on it.
    framework::startTask(setWindowPosition(), QStringLiteral("call window geometry"));
}

// Copies the start parameters into the state field by field. A missing or mistyped key is no
// error: that field keeps the value it had. The key strings are the contract with the sender and
// must match it letter for letter.
void PcVideoCallLogic::readParameters(const Json& data)
{
    readText(data, "userId", state.userId);
    readText(data, "uuid", state.uuid);
    readText(data, "groupId", state.groupId);
    readObserved(data, "avatar", state.avatar, readText);
    readObserved(data, "nickName", state.nickName, readText);
    readInteger(data, "windowId", state.windowId);
    readText(data, "token", state.token);
    readInteger(data, "userRandomId", state.userRandomId);
    readText(data, "shareToken", state.shareToken);
    readObserved(data, "isGroup", state.isGroup, readFlag);
    QString fromChannelName; // tested for its type; the window has no use for it
    readText(data, "fromChannelName", fromChannelName);
    readText(data, "chatChannel", state.chatChannel);
    readText(data, "engineChannel", state.channelName);
    readObserved(data, "chatName", state.chatName, readText);
    readObserved(data, "autoJoin", state.autoJoin, readFlag);
    readFlag(data, "needRing", state.needRing);
    readObserved(data, "screenWidth", state.screenWidth, readReal);
    readObserved(data, "screenHeight", state.screenHeight, readReal);
    readFlag(data, "isCallOut", state.isCallOut);
    // Appended rather than assigned, so entries already in the list stay and no duplicates are
    // filtered out. The next successful getFriendListFromServer replaces both lists as a whole.
    if (data.contains("friedModel")) {
        state.memberList.update([&](QList<ChatUserModel>& list) { list.append(readParticipants(data, "friedModel")); });
    }
    if (data.contains("inviteList")) {
        state.otherList.update([&](QList<ChatUserModel>& list) { list.append(readParticipants(data, "inviteList")); });
    }
}

// Geometry.

QCoro::Task<> PcVideoCallLogic::setWindowPosition()
{
    platform::WindowManager* manager = window();
    if (!manager) {
        // The page is built while its window is being made: the window facility knows it a turn later.
        if (!m_placeRetried) {
            m_placeRetried = true;
            QTimer::singleShot(0, this, [this] {
                framework::startTask(setWindowPosition(), QStringLiteral("call window geometry"));
            });
        }
        co_return;
    }
    // The minimized strip is pinned: fixed size, no close or minimize button, and onWindowMove
    // pushes it back to the same stripPosition. Its height depends on whether this is a group
    // call.
    if (state.status.value() == ChatStatus::minimized) {
        manager->setSize(QSize(kStripWidth, state.isGroup.value() ? kGroupStripHeight : kStripHeight));
        manager->setPosition(stripPosition());
        manager->setResizable(false);
        manager->setClosable(false);
        manager->setMinimizable(false);
    } else {
        manager->setPosition(kCallPosition);
        manager->setSize(kAfterShareSize);
        manager->setResizable(true);
        manager->setClosable(true);
        manager->setMinimizable(true);
    }
    // The stored connection doubles as the "already hooked up" mark. Without this test each
    // further call would add a connection, and one close by the user would start onWindowClose
    // several times.
    if (!m_windowEvents) {
        // The user's close is the controller's to carry out: the invitation is refused or the call left first.
        manager->setPreventClose(true);
        m_windowEvents = connect(manager, &platform::WindowManager::windowEvent, this, [this](const QString& name) {
            if (name == QLatin1String("move")) {
                onWindowMove();
            } else if (name == QLatin1String("close")) {
                framework::startTask(onWindowClose(), QStringLiteral("call window close"));
            }
        });
    }
    manager->show();
    co_return;
}

// Returns the window to the ringing layout. The status is set before the move, because
// onWindowMove holds the window at the strip's place as long as it reads minimized. A close from
// this state takes the refusing branch of onWindowClose. Without a window only the status changes.
void PcVideoCallLogic::changeToVoicePage()
{
    state.status.setValue(ChatStatus::waiting);
    if (platform::WindowManager* manager = window()) {
        manager->setPosition(kRingingPosition);
        manager->setSize(kRingingSize);
        manager->setResizable(true);
        manager->setClosable(true);
        manager->setMinimizable(true);
    }
}

void PcVideoCallLogic::onWindowMove()
{
    if (state.status.value() != ChatStatus::minimized) {
        return;
    }
    platform::WindowManager* manager = window();
    const QPoint held = stripPosition();
    // The comparison stops a loop: moving the window back can itself raise a move event, and that
    // second event finds the window in place and does nothing.
    if (manager && manager->position() != held) {
        manager->setPosition(held);
    }
    ConsoleLog::write(QStringLiteral("窗口移动被禁止"));
}

// The engine.

QCoro::Task<> PcVideoCallLogic::initEngine()
{
    if (state.engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    state.engine = rtc::createRtcEngine();
    if (!state.engine) {
        co_return;
    }
    rtc::IRtcEngine* engine = state.engine.get();
    // Every wait may outlast the call. onClose moves the engine out of the state, so the raw
    // pointer is used after a wait only if the controller lives and still owns this very engine.
    // The guard is tested first, because reading state on a destroyed controller would be invalid.
    const auto engineGone = [&] { return !alive || state.engine.get() != engine; };
    rtc::RtcEngineContext context;
    context.appId = DeploymentSettings::current().rtcAppId;
    const int initialized = co_await engine->initialize(context);
    if (engineGone()) {
        co_return;
    }
    if (initialized < 0) {
        ConsoleLog::write(QStringLiteral("call window engine failed: ") + QString::number(initialized), true);
    }
    // The engine gets a bare pointer, so the state keeps the handler alive until _dispose
    // unregisters it. Registering before the join ensures that the join's own success event is not
    // missed.
    state.eventHandler = std::make_unique<PcVideoCallEventHandler>(*this);
    engine->registerEventHandler(state.eventHandler.get());
    (void)co_await engine->enableAudio();
    if (engineGone()) {
        co_return;
    }
    (void)co_await engine->setClientRole(rtc::ClientRoleType::broadcaster);
    if (engineGone()) {
        co_return;
    }
    engine->setAudioProfile(rtc::AudioProfileType::speechStandard, rtc::AudioScenarioType::defaultScenario);
    engine->setAINSMode(true, rtc::AudioAinsMode::aggressive);
    // Without autoJoin the engine is left prepared but outside the channel.
    if (state.autoJoin.value()) {
        co_await joinChannelEx();
    }
}

void PcVideoCallLogic::handleJoinChannelSuccess(const rtc::RtcConnection& connection)
{
    // Marks the own record, found by uuid, as joined. This happens for the share connection too,
    // where it merely repeats what the main join did.
    state.memberList.update([this](QList<ChatUserModel>& members) {
        for (ChatUserModel& member : members) {
            if (member.uuid == state.uuid) {
                member.isJoin = true;
            }
        }
    });
    // A success under an id other than the own one belongs to the share connection, so the screen
    // is now being cast.
    if (connection.localUid != state.ownUid()) {
        state.isSharing.setValue(true);
    }
}

// Any engine error ends the call: the connected flag is cleared and the user told before the
// hang-up starts, as the hang-up runs as a task of its own.
void PcVideoCallLogic::handleError(int err)
{
    ConsoleLog::write(QStringLiteral("call window engine error: ") + QString::number(err), true);
    state.isConnected.setValue(false);
    UserNotices::toastTextCenter(callWindowText("call_failed"));
    framework::startTask(onHangUpTap(), QStringLiteral("call window hang-up"));
}

void PcVideoCallLogic::handleLeaveChannel(const rtc::RtcConnection& connection)
{
    // Leaving the main connection ends the whole call, while leaving the share connection ends
    // only the casting. The main id is tested first, so if both ids were equal the call would end.
    if (connection.localUid == state.ownUid()) {
        framework::startTask(onHangUpTap(), QStringLiteral("call window hang-up"));
        return;
    }
    if (connection.localUid == state.userRandomId) {
        UserNotices::toastTextCenter(callWindowText("you") + QStringLiteral(" ") +
                                     callWindowText("Exited screen casting"));
        // The own share id is taken out of the list as well, since onUserJoined adds it there when
        // the main connection sees it arrive.
        state.shareUidList.update([this](QList<qint64>& uids) { uids.removeAll(state.userRandomId); });
        state.isSharing.setValue(false);
    }
}

void PcVideoCallLogic::handleRtcStats(const rtc::RtcStats& stats)
{
    LogUtil::e(QStringLiteral("当前房间人数") + QString::number(stats.userCount));
    // The engine's count is used as a hint that the list is stale: 3 users in the channel against
    // 2 listed schedules a reload. Statistics come repeatedly, hence the delayed, merged reload
    // rather than a direct one.
    if (stats.userCount != state.memberList.size()) {
        scheduleReload();
    }
    // A count of 1 is this user alone. With an empty member list nobody is expected either, so the
    // call is ended; with one member still listed it goes on.
    if (stats.userCount == 1 && state.memberList.isEmpty()) {
        framework::startTask(onHangUpTap(), QStringLiteral("call window hang-up"));
    }
}

void PcVideoCallLogic::onLocalVideoStateChanged(rtc::VideoSourceType source, rtc::LocalVideoStreamState localState,
                                                rtc::LocalVideoStreamReason reason)
{
    LogUtil::e(QStringLiteral("[onLocalVideoStateChanged] source: %1, state: %2, error: %3")
                   .arg(static_cast<int>(source))
                   .arg(static_cast<int>(localState))
                   .arg(static_cast<int>(reason)));
    if (!isScreenSource(source)) {
        return;
    }
    // The flag follows the capture itself, so it also drops when the capture ends without a tap in
    // this window.
    state.isSharing.setValue(rtc::isCapturingOrEncoding(localState));
}

// Tells a participant from a screen share by the id alone. An unlisted id of more than 7 digits is
// a share: 12345678 goes to shareUidList, while 1234567 is treated as a participant whose record
// has yet to be loaded. A listed id is a participant whatever its length.
void PcVideoCallLogic::onUserJoined(qint64 remoteUid)
{
    const QString text = QString::number(remoteUid);
    const bool participant = std::any_of(state.memberList.value().cbegin(), state.memberList.value().cend(),
                                         [&](const ChatUserModel& member) { return member.userId == text; });
    if (!participant && text.size() > 7) {
        state.shareUidList.update([remoteUid](QList<qint64>& uids) {
            // The test keeps an id that is reported twice from being listed twice.
            if (!uids.contains(remoteUid)) {
                uids.append(remoteUid);
            }
        });
        // The own share is seen here like anyone's, but it must not make the window believe that
        // somebody else is casting.
        if (remoteUid != state.userRandomId) {
            state.isOtherSharing.setValue(true);
        }
        return;
    }
    reload();
    // Set only for participants. This is what the ring timer looks at to learn that the call was
    // answered; a share never counts as an answer.
    state.isConnected.setValue(true);
}

// Acts on the reason: a change to audience is ignored, a dropped user stays listed because he may
// return, and a real quit leads to the share or participant clean-up below.
void PcVideoCallLogic::onUserOffline(const rtc::RtcConnection&, qint64 remoteUid, rtc::UserOfflineReasonType reason)
{
    switch (reason) {
    case rtc::UserOfflineReasonType::becomeAudience:
        return;
    case rtc::UserOfflineReasonType::dropped: {
        reload();
        const QString text = QString::number(remoteUid);
        // The record is kept and only marked as not joined, so the change shows without waiting.
        // When the reload's answer arrives, it replaces this list, marks included.
        state.memberList.update([&text](QList<ChatUserModel>& members) {
            for (ChatUserModel& member : members) {
                if (member.userId == text) {
                    member.isJoin = false;
                }
            }
        });
        return;
    }
    case rtc::UserOfflineReasonType::quit:
        break;
    }
    sendMain(QStringLiteral("pcHangUp"));
    const bool share = state.shareUidList.value().contains(remoteUid);
    if (share) {
        state.shareUidList.update([remoteUid](QList<qint64>& uids) { uids.removeAll(remoteUid); });
        const QList<qint64> left = state.shareUidList.value();
        // With the own share and one other listed, the other's quit leaves only the own id:
        // isOtherSharing falls and isSharing stays. An empty list clears both, and with another
        // person's share still left neither flag changes.
        if (left.isEmpty()) {
            state.isOtherSharing.setValue(false);
            state.isSharing.setValue(false);
        } else if (left.size() == 1 && left.first() == state.userRandomId) {
            state.isOtherSharing.setValue(false);
        }
        return;
    }
    reload();
}

// Writes log lines only; the isMute flag of a record comes from updateMuteState, fed by the mute
// event.
void PcVideoCallLogic::onRemoteAudioStateChanged(qint64 remoteUid, rtc::RemoteAudioState audioState)
{
    if (audioState == rtc::RemoteAudioState::decoding) {
        ConsoleLog::write(QStringLiteral("用户 ") + QString::number(remoteUid) + QStringLiteral(" 麦克风已打开"));
    } else if (audioState == rtc::RemoteAudioState::stopped) {
        ConsoleLog::write(QStringLiteral("用户 ") + QString::number(remoteUid) + QStringLiteral(" 麦克风已关闭"));
    }
}

void PcVideoCallLogic::updateMuteState(qint64 uid, bool muted)
{
    const QString text = QString::number(uid);
    const QList<ChatUserModel>& members = state.memberList.value();
    const auto found = std::find_if(members.cbegin(), members.cend(),
                                    [&text](const ChatUserModel& member) { return member.userId == text; });
    if (found == members.cend()) {
        return;
    }
    // The position is carried over instead of the iterator: the iterator belongs to the list as
    // read, and a shared Qt list may copy its data when it is changed. Nothing alters the list in
    // between, so the index stays valid.
    const auto index = std::distance(members.cbegin(), found);
    state.memberList.update([index, muted](QList<ChatUserModel>& list) { list[index].isMute = muted; });
}

// The participants.

void PcVideoCallLogic::reload() { framework::startTask(getFriendListFromServer(), QStringLiteral("call window reload")); }

void PcVideoCallLogic::scheduleReload()
{
    // A pending timer absorbs further calls, and the delay counts from the first of them. A steady
    // stream of statistics thus leads to one reload per delay and cannot postpone it for ever.
    if (m_reloadTimer) {
        return;
    }
    m_reloadTimer = std::make_unique<LifecycleTimer>(std::chrono::milliseconds(kReloadDelayMs),
                                                     [this](LifecycleTimer&) {
                                                         m_reloadTimer.reset();
                                                         reload();
                                                     });
}

// Asks the main window for the participants and replaces both lists from its answer. An unusable
// answer leaves the lists as they are, whereas a valid one with an empty friendList clears them.
QCoro::Task<> PcVideoCallLogic::getFriendListFromServer()
{
    const framework::LifeGuard alive = guard();
    // Numbers the requests so that a late answer cannot overwrite a newer one: if request 5 is
    // still waiting when request 6 starts, the answer to 5 finds the serial at 6 and is dropped,
    // whichever arrives first.
    const quint64 serial = ++m_reloadSerial;
    QVariantMap arguments{{QStringLiteral("channelName"), state.channelName}, {QStringLiteral("uuid"), state.uuid}};
    auto asking = callMain(QStringLiteral("getUserList"), arguments);
    const std::optional<QVariant> answer = co_await std::move(asking);
    if (!alive || serial != m_reloadSerial || !answer || answer->typeId() != QMetaType::QString) {
        co_return;
    }
    // Parsing with exceptions off gives a discarded value for malformed text, which the next test
    // catches; nothing is thrown into the task.
    const Json map = Json::parse(answer->toString().toStdString(), nullptr, false);
    if (map.is_discarded() || !map.is_object() || !map.contains("friendList")) {
        co_return;
    }
    const QList<ChatUserModel> members = readParticipants(map, "friendList");
    QList<ChatUserModel> others = members;
    // otherList is the same answer without the own record, matched by userId. Both are built
    // before either is assigned, so they always stem from one answer.
    others.removeIf([this](const ChatUserModel& member) { return member.userId == state.userId; });
    state.memberList.assign(members);
    state.otherList.assign(others);
}

// The ring.

void PcVideoCallLogic::_initTimer()
{
    // Each tick counts down, asks the main window to play the ring and then looks for a reason to
    // end. Starting from a ringCount of 3, the ticks leave 2, 1 and 0, and the third hangs up if
    // nobody has joined.
    state.ringTimer = LifecycleTimer::periodic(std::chrono::milliseconds(kRingIntervalMs), [this](LifecycleTimer&) {
        --state.ringCount;
        sendMain(QStringLiteral("playAudio"));
        // Tested before the count, so an answer that comes just before the last tick is not hung
        // up as unanswered.
        if (state.isConnected.value()) {
            updateTimer();
        } else if (state.ringCount <= 0) {
            updateTimer();
            framework::startTask(onHangUpTap(), QStringLiteral("call window ring out"));
        }
    });
}

// The main window's calls.

void PcVideoCallLogic::windowListener()
{
    // The handler is stored in the process-wide MultiWindow and could be called when the
    // controller is gone, so it holds a QPointer rather than this. A call then gets an empty
    // reply, the same one a handled call gets.
    const QPointer<PcVideoCallLogic> self(this);
    platform::MultiWindow::instance().setMethodHandler(
        state.windowId, [self](QString method, QVariant arguments, qint64 fromWindowId) -> QCoro::Task<QVariant> {
            if (self) {
                co_await self->_handleMethodCallback(std::move(method), std::move(arguments), fromWindowId);
            }
            co_return QVariant();
        });
}

QCoro::Task<> PcVideoCallLogic::_handleMethodCallback(QString method, QVariant arguments, qint64 fromWindowId)
{
    // Only the main window steers the call: another window of the program could mute or end it otherwise.
    if (fromWindowId != platform::MultiWindow::kMainWindowId) {
        ConsoleLog::write(QStringLiteral("call window: \"%1\" from window %2 ignored").arg(method).arg(fromWindowId));
        co_return;
    }
    // Every method needs a map, even those that use none of its content: a "close" sent without
    // one is ignored.
    if (arguments.typeId() != QMetaType::QVariantMap) {
        co_return;
    }
    ChatMessageModel payload;
    try {
        // The signal's fields are offered twice, at the top level and again under "extraInfo", for
        // the model to read. The frame is a separate copy, so the map is not nested into itself.
        Json map = jsonOfVariant(arguments);
        Json frame = map;
        frame["extraInfo"] = map;
        payload = ChatMessageModel::fromJson(frame);
    } catch (const std::exception& error) {
        ConsoleLog::write(QStringLiteral("call window: \"") + method + QStringLiteral("\" carries no signal: ") +
                              QString::fromUtf8(error.what()),
                          true);
        co_return;
    }
    if (method == QLatin1String("mute")) {
        // The request can only mute: if the microphone is off already, nothing happens, so a
        // repeated "mute" does not switch it back on.
        if (!state.isMute.value()) {
            co_await onMicrophoneTap(false, payload.nickName);
        }
    } else if (method == QLatin1String("close")) {
        updateTimer();
        co_await onHangUpTap();
    } else if (method == QLatin1String("busy") || method == QLatin1String("addMember") ||
               method == QLatin1String("callTimeOut") || method == QLatin1String("rejectCall")) {
        co_await getFriendListFromServer();
    } else if (method == QLatin1String("removeMember")) {
        // The named members go at once, matched by uuid, so they disappear even if the following
        // reload brings no usable answer. A payload without a user list removes nobody.
        for (const ChatUserModel& gone : payload.userList.value_or(QList<ChatUserModel>())) {
            state.memberList.update(
                [&gone](QList<ChatUserModel>& members) {
                    members.removeIf([&gone](const ChatUserModel& member) { return member.uuid == gone.uuid; });
                });
        }
        co_await getFriendListFromServer();
    } else if (method == QLatin1String("closeWindow")) {
        co_await onHangUpTap(false);
    }
}

// Closing.

QCoro::Task<> PcVideoCallLogic::onWindowClose()
{
    // The steps below wait for the main window, and the user may click close again meanwhile. The
    // flag makes such a second close do nothing.
    if (m_ending || m_userClosing) {
        co_return;
    }
    m_userClosing = true;
    const framework::LifeGuard alive = guard();
    platform::WindowManager* manager = window();
    // The window can vanish during the waits, so it is watched from here on; the status is
    // likewise read once, before anything below can change it.
    const QPointer<platform::WindowManager> held(manager);
    const ChatStatus status = state.status.value();
    if (status == ChatStatus::minimized || status == ChatStatus::waiting) {
        // The calls go out one after the other, each awaited before the next. After each wait the
        // guard is asked, because the following step uses the controller's state.
        auto cancelling = callMain(QStringLiteral("cancelTime"));
        (void)co_await std::move(cancelling);
        if (!alive) {
            co_return;
        }
        QVariantMap arguments{{QStringLiteral("channelName"), state.channelName}, {QStringLiteral("operateType"), 2}};
        auto rejecting = callMain(QStringLiteral("reject"), arguments);
        (void)co_await std::move(rejecting);
        if (!alive) {
            co_return;
        }
        co_await onHangUpTap();
    } else {
        co_await requestLeaveRoom();
    }
    // Only the local pointer is used here, so this is valid even when the hang-up or the leaving
    // has destroyed the controller.
    if (held) {
        held->close();
    }
}

// Tears the controller down: timers first, so that none fires into a half-closed call, then the
// engine, then the window events and the method handler.
void PcVideoCallLogic::onClose()
{
    if (m_quitTimer) {
        m_quitTimer->dispose();
    }
    if (m_reloadTimer) {
        m_reloadTimer->dispose();
    }
    if (state.ringTimer) {
        state.ringTimer->dispose();
    }
    // A QCoro task runs at once up to its first wait, so by the time this line returns _dispose
    // has already taken the engine and its handler out of the state.
    framework::startTask(_dispose(), QStringLiteral("call window engine release"));
    disconnect(m_windowEvents);
    // The main window's handler belongs to others, so it is left alone if state.windowId names
    // that window.
    if (state.windowId != platform::MultiWindow::kMainWindowId) {
        platform::MultiWindow& family = platform::MultiWindow::instance();
        if (family.hasMethodHandler(state.windowId)) {
            family.setMethodHandler(state.windowId, {});
        }
    }
}

QCoro::Task<> PcVideoCallLogic::_dispose()
{
    // Everything is taken over before the first wait: the controller may be gone once it resumes.
    std::unique_ptr<rtc::IRtcEngine> engine = std::move(state.engine);
    // Declared after the engine and thus destroyed before it, which is fine only because it is
    // unregistered below. The connection is copied for the same reason as the rest: the state may
    // not be there after the first wait.
    std::unique_ptr<rtc::IRtcEventHandler> handler = std::move(state.eventHandler);
    const rtc::RtcConnection connection = state.mainConnection();
    if (!engine) {
        co_return;
    }
    // Unregistered before leaving, so the leave event of this very tear-down does not come back as
    // another hang-up.
    if (handler) {
        engine->unregisterEventHandler(handler.get());
    }
    (void)co_await engine->leaveChannelEx(connection);
    (void)co_await engine->release(true);
}

} // namespace app
