/*
 * Turns the media engine's callbacks and the chat's signals into changes of the voice room's
 * state. VideoRoomEventHandler passes callbacks to VideoRoomLogic, whose handle methods set state
 * values, show toasts or start tasks. The room can have two connections in one channel, voice and
 * screen share, and much of the code turns on which of them an event came from. Signals take a
 * second path: notifyListener subscribes to IMEventBus, and onSignalingEvent acts on those that
 * name this room. An engine error or the voice connection's leave ends the call through the
 * hang-up.
 */
#include "app/calls/call_room.h"
#include "app/core/console_log.h"
#include "app/core/user_notices.h"
#include "app/service/http/app_exception.h"
#include "framework/task.h"
#include "framework/translations.h"

namespace app {

namespace {

QString eventText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

QString flagWord(bool flag) { return flag ? QStringLiteral("true") : QStringLiteral("false"); }

// Forwards the engine's events to the room. User events count only on the voice connection: once the
// share connection exists the engine reports every remote user on it too, and a quit would be handled
// twice. Others' share connections are remote users of the voice connection as well, so nothing is lost.
class VideoRoomEventHandler final : public rtc::IRtcEventHandler {
public:
    explicit VideoRoomEventHandler(VideoRoomLogic& room)
        : m_room(&room)
    {
    }

    void onJoinChannelSuccess(const rtc::RtcConnection& connection, int /*elapsed*/) override
    {
        if (m_room) {
            m_room->handleJoinChannelSuccess(connection);
        }
    }
    void onRejoinChannelSuccess(const rtc::RtcConnection& /*connection*/, int /*elapsed*/) override
    {
        ConsoleLog::write(QStringLiteral("remote user joined"));
    }
    void onError(int err, const QString& msg) override
    {
        if (m_room) {
            m_room->handleError(err, msg);
        }
    }
    void onAudioVolumeIndication(const rtc::RtcConnection& connection, const QList<rtc::AudioVolumeInfo>& speakers,
                                 int speakerNumber, int totalVolume) override
    {
        if (m_room) {
            m_room->onAudioVolumeIndication(connection, speakers, speakerNumber, totalVolume);
        }
    }
    void onLeaveChannel(const rtc::RtcConnection& connection, const rtc::RtcStats& /*stats*/) override
    {
        if (m_room) {
            m_room->handleLeaveChannel(connection);
        }
    }
    void onRtcStats(const rtc::RtcConnection& connection, const rtc::RtcStats& stats) override
    {
        if (m_room) {
            m_room->handleRtcStats(connection, stats);
        }
    }
    void onFirstRemoteVideoDecoded(const rtc::RtcConnection& /*connection*/, qint64 remoteUid, int width, int height,
                                   int /*elapsed*/) override
    {
        ConsoleLog::write(QStringLiteral("远端用户:%1---宽:%2---高:%3").arg(remoteUid).arg(width).arg(height));
    }
    void onLocalVideoStateChanged(rtc::VideoSourceType source, rtc::LocalVideoStreamState state,
                                  rtc::LocalVideoStreamReason reason) override
    {
        if (m_room) {
            m_room->handleLocalVideoStateChanged(source, state, reason);
        }
    }
    void onUserJoined(const rtc::RtcConnection& connection, qint64 remoteUid, int /*elapsed*/) override
    {
        if (m_room) {
            m_room->handleUserJoined(connection, remoteUid);
        }
    }
    void onUserOffline(const rtc::RtcConnection& connection, qint64 remoteUid,
                       rtc::UserOfflineReasonType reason) override
    {
        // The filter sits here because the room's onUserOffline ignores its connection argument,
        // while handleUserJoined and handleUserMuteAudio test theirs themselves. m_room is tested
        // first since isVoice dereferences it.
        if (m_room && isVoice(connection)) {
            m_room->onUserOffline(connection, remoteUid, reason);
        }
    }
    void onUserMuteAudio(const rtc::RtcConnection& connection, qint64 remoteUid, bool muted) override
    {
        if (m_room) {
            m_room->handleUserMuteAudio(connection, remoteUid, muted);
        }
    }
    void onUserMuteVideo(const rtc::RtcConnection& /*connection*/, qint64 remoteUid, bool muted) override
    {
        ConsoleLog::write(QStringLiteral("用户%1视频禁言状态%2").arg(remoteUid).arg(flagWord(muted)));
    }
    void onRemoteVideoStats(const rtc::RtcConnection& /*connection*/, const rtc::RemoteVideoStats& stats) override
    {
        ConsoleLog::write(QStringLiteral("Resolution: %1x%2, FPS: %3,用户ID:%4")
                                  .arg(stats.width)
                                  .arg(stats.height)
                                  .arg(stats.receivedBitrate)
                                  .arg(stats.uid));
    }

private:
    // Needs m_room to be set. When the stored user id cannot be read, userId() throws and the
    // answer is false, so the offline event is dropped and no exception passes into the engine.
    bool isVoice(const rtc::RtcConnection& connection) const
    {
        try {
            return connection.localUid == m_room->userId();
        } catch (const IdFormatException&) {
            return false;
        }
    }

    // Turns null when the room is deleted, so a callback arriving after that is dropped.
    QPointer<VideoRoomLogic> m_room;
};

} // namespace

// The room keeps the result in its state and gives the engine a bare pointer to it, so the handler
// has to live until it is unregistered or the engine is gone.
std::unique_ptr<rtc::IRtcEventHandler> makeVideoRoomEventHandler(VideoRoomLogic& room)
{
    return std::make_unique<VideoRoomEventHandler>(room);
}

// Both connections carry the same channel, so the local uid decides: the account's id for voice,
// state.userRandomId for the share. With an unreadable account id the answer is false for either.
bool VideoRoomLogic::isVoiceConnection(const rtc::RtcConnection& connection) const
{
    try {
        return connection.localUid == userId();
    } catch (const IdFormatException&) {
        return false;
    }
}

// A member's own id may be as long as a share id, so the member list is asked first. The sign test
// matters for the length test too: the text of -12345 has six characters, one more than its
// digits.
bool VideoRoomLogic::isShareUid(qint64 uid) const
{
    return memberIndexOfUid(uid) < 0 && uid > 0 && QString::number(uid).size() >= kShareUidDigits;
}

// Called once from onInit. The subscription lives in state.subscriptions, which the hang-up and
// onClose clear; the guarded pointer covers an event delivered after the room is gone.
void VideoRoomLogic::notifyListener()
{
    QPointer<VideoRoomLogic> self(this);
    state.subscriptions.push_back(IMEventBus::instance().on<SignalingEvent>(
        [self](const SignalingEvent& event) {
            if (self) {
                self->onSignalingEvent(event);
            }
        },
        this));
}

// The engine channel decides alone when the signal carries one: a signal for channel A is refused
// in a room on B even if both have the same chat channel. The chat channel counts only without it,
// and a signal with neither matches no room.
bool VideoRoomLogic::isAboutThisRoom(const ChatMessageModel& signal) const
{
    if (!signal.engineChannel.isEmpty()) {
        return signal.engineChannel == state.engineChannel;
    }
    return !signal.chatChannel.isEmpty() && signal.chatChannel == state.chatChannel;
}

void VideoRoomLogic::onSignalingEvent(const SignalingEvent& event)
{
    // Sorted by type before the room is compared, so the "another room" line is logged just for
    // signals this room would have acted on.
    switch (event.type) {
    case SignalingEventType::mute:
    case SignalingEventType::rejectCall:
    case SignalingEventType::busy:
    case SignalingEventType::addMember:
    case SignalingEventType::removeMember:
    case SignalingEventType::callTimeOut:
        break;
    default:
        // Ringing, answers elsewhere, leaving and closing are the main pages' and the engine's business.
        return;
    }
    // A signal about an earlier or another call must not mute or reload this one.
    if (!isAboutThisRoom(event.model)) {
        ConsoleLog::write(signalingEventTypeName(event.type) + QStringLiteral(" of another room ignored"));
        return;
    }
    switch (event.type) {
    case SignalingEventType::mute:
        // onMicrophoneTap toggles, so a mute signal is passed on only while the microphone is on.
        if (!state.isMicMuted.value()) {
            framework::startTask(onMicrophoneTap(false, event.model.nickName), QStringLiteral("muted by a member"));
        }
        break;
    case SignalingEventType::rejectCall:
        onUserExit(event.model.nickName + QLatin1Char(' ') + eventText("rejected_friend"));
        reloadUsers();
        break;
    default:
        // Busy, added, removed and timed-out members need no notice: the fetched list shows the
        // change.
        reloadUsers();
        break;
    }
}

void VideoRoomLogic::handleJoinChannelSuccess(const rtc::RtcConnection& connection)
{
    // Runs for either connection. The own entry is found by uuid; if the list does not hold it
    // yet, nothing is marked.
    const QString own = ownUuid();
    state.userList.update([&](QList<ChatUserModel>& list) {
        for (ChatUserModel& member : list) {
            if (member.uuid == own) {
                member.isJoin = true;
            }
        }
    });
    // A join that is not the voice connection's is the share connection's, so the user's own
    // screen share has begun.
    if (!isVoiceConnection(connection)) {
        state.isSharingScreen.setValue(true);
    }
}

// Reached from the engine's error event and from engineFailed, which covers failed starts and
// joins. Either way the call ends: the server is told first, then requestLeaveRoom goes on to the
// hang-up.
void VideoRoomLogic::handleError(int code, const QString& /*message*/)
{
    state.isInCall.setValue(false);
    UserNotices::toastTextCenter(eventText("Call Failed"));
    ConsoleLog::write(QStringLiteral("the error is: ") + QString::number(code));
    // During a hang-up the engine is already being left, and another leave request would be sent
    // for the same call.
    if (!m_hangingUp) {
        framework::startTask(requestLeaveRoom(), QStringLiteral("voice room leave"));
    }
}

void VideoRoomLogic::handleLeaveChannel(const rtc::RtcConnection& connection)
{
    // The hang-up unregisters the handler before it leaves, so a voice leave seen here was not
    // caused by it and the rest of the call still has to be taken down.
    if (isVoiceConnection(connection)) {
        FloatChatDialog::hide();
        framework::startTask(onHangUpVideoTap(), QStringLiteral("voice room hang-up"));
        return;
    }
    UserNotices::toastTextCenter(eventText("you") + QLatin1Char(' ') + eventText("Exited screen casting"));
    state.screenShares.update([&](QList<ScreenShareModel>& shares) {
        // For the share connection localUid is the uid under which the user's share is listed.
        shares.removeIf([&](const ScreenShareModel& entry) { return entry.uid == connection.localUid; });
    });
    state.isSharingScreen.setValue(false);
}

void VideoRoomLogic::handleRtcStats(const rtc::RtcConnection& connection, const rtc::RtcStats& stats)
{
    // Both connections report the same channel: the voice connection's report is the one read.
    if (!isVoiceConnection(connection)) {
        return;
    }
    ConsoleLog::write(QStringLiteral("当前房间人数") + QString::number(stats.userCount), true);
    // With 3 listed members and a report of 4, one fetch is set for kRefetchMs later. Reports that
    // come while that timer is active do not restart it, so frequent reports cannot keep pushing
    // the fetch away.
    if (state.userList.size() != stats.userCount && !(m_refetchTimer && m_refetchTimer->isActive())) {
        m_refetchTimer = std::make_unique<LifecycleTimer>(
            std::chrono::milliseconds(kRefetchMs),
            [this](LifecycleTimer&) { framework::startTask(getUserList(), QStringLiteral("voice room members")); },
            false, &appScheduler());
    }
    // Alone in the channel with nobody listed, the call is over. A count of 1 with invited members
    // still listed is a caller waiting for an answer and goes on.
    if (stats.userCount == 1 && state.userList.isEmpty()) {
        FloatChatDialog::hide();
        framework::startTask(onHangUpVideoTap(), QStringLiteral("voice room hang-up"));
    }
}

void VideoRoomLogic::handleUserJoined(const rtc::RtcConnection& connection, qint64 uid)
{
    if (!isVoiceConnection(connection)) {
        return;
    }
    // Any remote user, a share connection included, means the call is connected; the next ringTick
    // sees this and stops the ringing.
    state.isInCall.setValue(true);
    // Decided before the list is fetched again: a member not listed yet whose id has the digits of a share
    // connection counts as one.
    if (!isShareUid(uid)) {
        framework::startTask(userJoined(uid), QStringLiteral("voice room member joined"));
        return;
    }
    // The user's own share also appears as a remote user on the voice connection, and must not
    // count as someone else's.
    if (uid != state.userRandomId) {
        state.isRemoteSharing.setValue(true);
    }
    // One share is shown at a time: a further one is neither announced nor listed.
    if (!state.screenShares.isEmpty()) {
        return;
    }
    const ScreenShareModel share = getShareUserInfo(uid);
    const QString sharer = uid == state.userRandomId ? eventText("you") : share.nickName;
    if (!sharer.isEmpty()) {
        UserNotices::toastTextCenter(sharer + QLatin1Char(' ') + eventText("Started screen casting"));
    }
    state.screenShares.append(share);
}

QCoro::Task<> VideoRoomLogic::userJoined(qint64 /*uid*/)
{
    const framework::LifeGuard alive = guard();
    // Awaited so that the nicknames are worked out after the member list was asked for, not
    // before.
    co_await getUserList();
    if (alive) {
        updateScreenShareUserNicknames();
    }
}

void VideoRoomLogic::onShareQuit(qint64 uid)
{
    const QList<ScreenShareModel>& shares = state.screenShares.value();
    const auto entry =
        std::find_if(shares.begin(), shares.end(), [uid](const ScreenShareModel& share) { return share.uid == uid; });
    if (entry == shares.end()) {
        return;
    }
    // Read before the update below, because removing from the list leaves entry pointing at
    // nothing valid.
    const QString sharer = entry->uid == state.userRandomId ? eventText("you") : entry->nickName;
    UserNotices::toastTextCenter(sharer + QLatin1Char(' ') + eventText("Exited screen casting"));
    state.screenShares.update([uid](QList<ScreenShareModel>& list) {
        list.removeIf([uid](const ScreenShareModel& share) { return share.uid == uid; });
    });
    // The sharing flags describe the page as a whole, so they fall with the last share and not
    // with each one.
    if (state.screenShares.isEmpty()) {
        state.isFullScreen.setValue(false);
        state.isRemoteSharing.setValue(false);
        state.isSharingScreen.setValue(false);
    }
}

void VideoRoomLogic::handleUserMuteAudio(const rtc::RtcConnection& connection, qint64 uid, bool muted)
{
    if (!isVoiceConnection(connection)) {
        return;
    }
    ConsoleLog::write(QStringLiteral("用户%1音频禁言状态%2").arg(uid).arg(flagWord(muted)));
    updateMuteState(uid, muted);
}

void VideoRoomLogic::handleLocalVideoStateChanged(rtc::VideoSourceType source, rtc::LocalVideoStreamState videoState,
                                                  rtc::LocalVideoStreamReason reason)
{
    ConsoleLog::write(QStringLiteral("[onLocalVideoStateChanged] source: %1, state: %2, error: %3")
                              .arg(int(source))
                              .arg(int(videoState))
                              .arg(int(reason)),
                      true);
    // Only the screen capture drives the sharing state; other video sources are just logged.
    if (source != rtc::VideoSourceType::screenPrimary) {
        return;
    }
    switch (videoState) {
    case rtc::LocalVideoStreamState::capturing:
    case rtc::LocalVideoStreamState::encoding:
        state.isSharingScreen.setValue(true);
        break;
    case rtc::LocalVideoStreamState::failed:
        // A capture that fails after the server granted the share must give the share back.
        framework::startTask(freeShareSlot(), QStringLiteral("screen share release"));
        [[fallthrough]];
    case rtc::LocalVideoStreamState::stopped:
        state.isSharingScreen.setValue(false);
        // The hang-up may already have taken the engine. Otherwise the share connection leaves by
        // itself, the voice connection stays, and the resulting leave event removes the share from
        // the list in handleLeaveChannel.
        if (state.engine) {
            startEngineCall(state.engine->leaveChannelEx(shareConnection()), QStringLiteral("leaveChannelEx"));
        }
        break;
    }
}

} // namespace app
