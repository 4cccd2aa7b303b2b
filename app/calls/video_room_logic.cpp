/*
 * Carries a voice call from its route arguments to the hang-up: it starts the engine, joins the
 * channel, keeps the member list current and handles microphone, speaker, invitations and the
 * bubble. initializeWithArguments fills the state and, with autoJoin set, starts initEngine, which
 * leads through _joinChannel to engineSettings; an invitation gets there from requestJoinRoom. The
 * ways out meet in onHangUpVideoTap, which runs once and removes the room. The coroutines share
 * the state with timers and events, so after a wait they check that the room is alive, and the
 * engine steps also that the engine is still theirs.
 */
#include "app/calls/call_operations.h"
#include "app/calls/call_pickers.h"
#include "app/calls/call_preferences.h"
#include "app/calls/call_room.h"
#include "app/calls/call_signals.h"
#include "app/core/console_log.h"
#include "app/core/deployment_settings.h"
#include "app/core/file_utils.h"
#include "app/core/json_variant.h"
#include "app/core/text_utils.h"
#include "app/core/user_notices.h"
#include "app/service/call_settings.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/ui_kit/open_arguments.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "rtc/rtc_engine_factory.h"

#include <algorithm>
#include <exception>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

QString roomText(const char* key) { return framework::translate(QString::fromLatin1(key)); }

void roomToast(const QString& text) { UserNotices::toastTextCenter(text); }

// The participants of the "friedModel" argument, as the openers write them.
QList<ChatUserModel> participantsArgument(const QVariantList& entries)
{
    QList<ChatUserModel> users;
    for (const QVariant& entry : entries) {
        const Json map = jsonOfVariant(entry);
        // One bad entry costs only itself: it is passed over, or logged when fromJson throws, and
        // the others still make it into the list.
        if (!map.is_object()) {
            continue;
        }
        try {
            users.append(ChatUserModel::fromJson(map));
        } catch (const std::exception& error) {
            ConsoleLog::write(QStringLiteral("friedModel entry skipped: ") + QString::fromUtf8(error.what()), true);
        }
    }
    return users;
}

// The route's arguments, each read only when it holds a value of its kind.
class RoomArguments {
public:
    // Keeps a reference, so the map has to outlive the reader. That holds for its use as a local
    // in initializeWithArguments.
    explicit RoomArguments(const QVariantMap& arguments)
        : m_arguments(arguments)
    {
    }

    [[nodiscard]] std::optional<QString> text(const char* key) const
    {
        const QVariant value = m_arguments.value(QString::fromLatin1(key));
        // The stored type must match exactly. A number under a text key is not converted but reads
        // as absent, and the caller's value_or then keeps the value it had.
        return value.typeId() == QMetaType::QString ? std::optional<QString>(value.toString()) : std::nullopt;
    }
    [[nodiscard]] std::optional<bool> flag(const char* key) const
    {
        const QVariant value = m_arguments.value(QString::fromLatin1(key));
        return value.typeId() == QMetaType::Bool ? std::optional<bool>(value.toBool()) : std::nullopt;
    }
    [[nodiscard]] std::optional<qint64> integer(const char* key) const
    {
        const QVariant value = m_arguments.value(QString::fromLatin1(key));
        // Any of the four integer types is taken, since the map's writer decides which one it
        // stores; a double or a numeric text counts as absent.
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return value.toLongLong();
        default:
            return std::nullopt;
        }
    }
    [[nodiscard]] std::optional<QVariantList> list(const char* key) const
    {
        const QVariant value = m_arguments.value(QString::fromLatin1(key));
        return value.typeId() == QMetaType::QVariantList ? std::optional<QVariantList>(value.toList()) : std::nullopt;
    }

private:
    const QVariantMap& m_arguments;
};

// Any text other than the two named modes, an empty one included, gives the aggressive mode.
rtc::AudioAinsMode ainsModeOf(const QString& setting)
{
    if (setting == QLatin1String("ainsModeBalanced")) {
        return rtc::AudioAinsMode::balanced;
    }
    if (setting == QLatin1String("ainsModeUltralowlatency")) {
        return rtc::AudioAinsMode::ultraLowLatency;
    }
    return rtc::AudioAinsMode::aggressive;
}

// One participant of the invite operation.
Json inviteeEntry(const ChatUserModel& member)
{
    Json entry = Json::object();
    // idValue throws IdFormatException for an id it cannot read. Both callers build their list
    // inside a try for that reason and send nothing when it happens.
    entry["user_id"] = RepositoryImpl::idValue(member.userId);
    // A missing random uid is sent as an explicit null, so the key is there for each invitee.
    entry["user_random_uid"] = member.randomUid ? Json(*member.randomUid) : Json();
    entry["is_stranger"] = member.isGroupMember ? 1 : 2;
    return entry;
}

QCoro::Task<> awaitEngineCall(QCoro::Task<int> call, QString what)
{
    // call and what are taken by value, so the coroutine's frame owns them after startEngineCall
    // has returned.
    const int result = co_await std::move(call);
    if (result < 0) {
        ConsoleLog::write(what + QStringLiteral(" failed: ") + QString::number(result), true);
    }
}

// A room deleted while its engine runs: the engine leaves and is released on its own.
QCoro::Task<> retireEngine(std::unique_ptr<rtc::IRtcEngine> engine)
{
    (void)co_await engine->leaveChannel();
    (void)co_await engine->release(true);
}

} // namespace

// Tolerant reading: a value that is not an object gives an untouched model, and a field that is
// missing or of another kind is left as the model starts.
AgoraShareScreenModel AgoraShareScreenModel::fromJson(const Json& data)
{
    AgoraShareScreenModel model;
    if (!data.is_object()) {
        return model;
    }
    if (const auto bol = data.find("bol"); bol != data.end() && bol->is_boolean()) {
        model.bol = bol->get<bool>();
    }
    if (const auto user = data.find("user_id"); user != data.end() && user->is_number_integer()) {
        model.userId = user->get<qint64>();
    }
    return model;
}

// Both keys are written in every case, null standing for a field that is not set.
Json AgoraShareScreenModel::toJson() const
{
    Json map = Json::object();
    map["bol"] = bol ? Json(*bol) : Json();
    map["user_id"] = userId ? Json(*userId) : Json();
    return map;
}

VideoRoomLogic::VideoRoomLogic(QString chatChannel, bool isCallOut)
{
    state.chatChannel = std::move(chatChannel);
    state.isCallOut = isCallOut;
}

VideoRoomLogic::VideoRoomLogic(RepositoryImpl& repository, QString chatChannel, bool isCallOut)
    : BaseController(repository)
{
    state.chatChannel = std::move(chatChannel);
    state.isCallOut = isCallOut;
}

VideoRoomLogic::~VideoRoomLogic()
{
    // The engine goes before the handler it reports to.
    state.engine.reset();
}

// With autoJoin off, initializeWithArguments fills the state but starts no engine, so a ringing
// invitation does not enter the channel. requestJoinRoom starts it once the server has taken the
// answer.
std::unique_ptr<VideoRoomLogic> VideoRoomLogic::forInvitation(QString chatChannel)
{
    auto room = std::make_unique<VideoRoomLogic>(std::move(chatChannel), false);
    room->state.autoJoin.setValue(false);
    return room;
}

// Read from the preferences on each call. It throws IdFormatException when the stored text is no
// usable id, and so does voiceConnection, which is why their callers catch it.
qint64 VideoRoomLogic::userId() const { return RepositoryImpl::idValue(userPreferenceText(prefs::kUserId)); }

rtc::RtcConnection VideoRoomLogic::voiceConnection() const { return {state.engineChannel, userId()}; }

// Same channel as the voice connection but under the random uid, which lets the two be left
// separately.
rtc::RtcConnection VideoRoomLogic::shareConnection() const { return {state.engineChannel, state.userRandomId}; }

QString VideoRoomLogic::ownUuid() const { return userPreferenceText(prefs::kUuid); }

// Timers and subscriptions go first, since their callbacks work on this object. After a regular
// hang-up state.engine is already empty and the engine part is skipped.
void VideoRoomLogic::onClose()
{
    m_refetchTimer.reset();
    m_noticeTimer.reset();
    userListTimer.reset();
    state.ringTimer.reset();
    state.subscriptions.clear();
    _stopListening();
    if (state.engine) {
        // Deleted without the hang-up (a refusal from the bubble, the sign-out): nothing may report here
        // any more, and the engine must not stay in the channel.
        state.engine->unregisterEventHandler(state.rtcEngineEventHandler.get());
        // The engine is moved into the task, so it can finish leaving after this room has been
        // deleted.
        framework::startTask(retireEngine(std::move(state.engine)), QStringLiteral("voice room engine release"));
    }
    BaseController::onClose();
}

void VideoRoomLogic::onInit()
{
    BaseController::onInit();
    notifyListener();
    initUserListTimer();
    framework::startTask(setupAndroidForegroundService(), QStringLiteral("voice room foreground service"));
}

QCoro::Task<> VideoRoomLogic::setupAndroidForegroundService() { co_return; }

void VideoRoomLogic::initializeWithArguments(const QVariantMap& arguments)
{
    // Once an engine exists the arguments are ignored, so opening the page again cannot replace
    // the tokens or the channel of a running call.
    if (arguments.isEmpty() || state.engine) {
        return;
    }
    // The arguments hold the RTC tokens: the line names their keys only.
    ConsoleLog::write(QStringLiteral("voice room arguments: ") + QStringList(arguments.keys()).join(QLatin1Char(',')));
    const RoomArguments read(arguments);
    (void)read.flag("role");
    (void)read.text("fromChannelName");
    // From here on each value falls back to the one already in the state, so arguments that name
    // only some keys change only those.
    state.token = read.text("token").value_or(state.token);
    state.shareToken = read.text("shareToken").value_or(state.shareToken);
    state.userRandomId = read.integer("userRandomId").value_or(state.userRandomId);
    state.isGroup.setValue(read.flag("isGroup").value_or(state.isGroup.value()));
    state.groupId = read.text("groupId").value_or(state.groupId);
    state.chatChannel = read.text("chatChannel").value_or(state.chatChannel);
    state.engineChannel = read.text("engineChannel").value_or(state.engineChannel);
    state.chatName.setValue(read.text("chatName").value_or(state.chatName.value()));
    if (const std::optional<QVariantList> entries = read.list("friedModel")) {
        const QList<ChatUserModel> participants = participantsArgument(*entries);
        if (!participants.isEmpty()) {
            // Appended to what the list already holds. The first successful getUserList then
            // replaces the whole list with the server's.
            state.userList.update([&](QList<ChatUserModel>& list) { list.append(participants); });
        }
    }
    if (state.autoJoin.value()) {
        framework::startTask(initEngine(), QStringLiteral("voice room engine"));
    }
    if (state.isCallOut) {
        startPlayCallOutRing();
    }
}

// Any earlier ring timer is dropped before the new one is made, so ringCountdown is never lowered
// by two timers at once.
void VideoRoomLogic::startPlayCallOutRing()
{
    SingleAudioPlayer::instance().startAudioPlay(SoundsUtil::sendAudioTip, true);
    state.ringTimer.reset();
    state.ringTimer = LifecycleTimer::periodic(
        std::chrono::milliseconds(kRingTickMs), [this](LifecycleTimer&) { ringTick(); }, &appScheduler());
}

void VideoRoomLogic::ringTick()
{
    state.ringCountdown -= 1;
    // Asked before the countdown: if the call connects just as the count goes from 1 to 0, this
    // tick stops the ringing and does not hang up.
    if (state.isInCall.value()) {
        framework::startTask(updateTimer(), QStringLiteral("voice room ring stop"));
        return;
    }
    if (state.ringCountdown <= 0) {
        // Nobody answered in time. The hang-up resets the ring as well; doing it twice is
        // harmless, as updateTimer only puts things back to their starting values.
        framework::startTask(updateTimer(), QStringLiteral("voice room ring stop"));
        FloatChatDialog::hide();
        framework::startTask(onHangUpVideoTap(), QStringLiteral("voice room unanswered"));
    }
}

// The regular poll catches member changes that no signal or engine event announced. A tick during
// a running fetch adds nothing, because getUserList lets one through at a time.
void VideoRoomLogic::initUserListTimer()
{
    userListTimer.reset();
    userListTimer = LifecycleTimer::periodic(
        std::chrono::milliseconds(kUserListPollMs), [this](LifecycleTimer&) { reloadUsers(); }, &appScheduler());
}

void VideoRoomLogic::reloadUsers()
{
    // A ringing invitation's room has no RTC channel before its page opens: there is nothing to ask.
    if (!state.engineChannel.isEmpty()) {
        framework::startTask(getUserList(), QStringLiteral("voice room members"));
    }
}

// ---- The engine ----

QCoro::Task<> VideoRoomLogic::initEngine()
{
    // state.engine is set below before the first wait, so a second call made while the first is
    // still starting ends here.
    if (state.engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    state.engine = rtc::createRtcEngine();
    // Kept for comparing after each wait. A hang-up moves the engine out of the state and releases
    // it, so this pointer may be used again only while state.engine still holds the same object.
    rtc::IRtcEngine* engine = state.engine.get();
    if (!engine) {
        // The media engine's library is missing from this installation (said on the console).
        engineFailed(rtc::code(rtc::ErrorCode::notSupported));
        co_return;
    }
    engine->setAudioScenario(rtc::AudioScenarioType::chatRoom);
    rtc::RtcEngineContext context;
    context.appId = DeploymentSettings::current().rtcAppId;
    const int initialized = co_await engine->initialize(context);
    // alive comes first because state belongs to the room: once the room is gone, even reading
    // state.engine would touch freed memory.
    if (!alive || state.engine.get() != engine) {
        co_return;
    }
    if (initialized < 0) {
        engineFailed(initialized);
        co_return;
    }
    // Made once and kept in the state, since the engine gets a bare pointer to it. Registration
    // comes after initialize has succeeded and before the join, so the join's own event is not
    // missed.
    if (!state.rtcEngineEventHandler) {
        state.rtcEngineEventHandler = makeVideoRoomEventHandler(*this);
    }
    engine->registerEventHandler(state.rtcEngineEventHandler.get());
    (void)co_await engine->enableAudio();
    if (!alive || state.engine.get() != engine) {
        co_return;
    }
    (void)co_await engine->setClientRole(rtc::ClientRoleType::broadcaster);
    if (!alive || state.engine.get() != engine) {
        co_return;
    }
    // Set before joining, so the chosen noise suppression is asked for ahead of the first audio
    // sent.
    updateAINSMode();
    framework::startTask(_joinChannel(), QStringLiteral("voice room join"));
}

// Reads the stored setting anew on each call, so calling it during a call applies a changed
// setting; without an engine it does nothing.
void VideoRoomLogic::updateAINSMode()
{
    if (!state.engine) {
        return;
    }
    state.engine->setAINSMode(true, ainsModeOf(storedAinsMode()));
}

QCoro::Task<> VideoRoomLogic::_joinChannel()
{
    if (!state.engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    rtc::IRtcEngine* engine = state.engine.get();
    rtc::RtcConnection connection;
    // The account id is needed to build the connection. If it cannot be read, no join is tried and
    // the call ends like any failed start.
    try {
        connection = voiceConnection();
    } catch (const IdFormatException& error) {
        FileUtils::writeToLogFile(QStringLiteral("加入房间失败原因:") + error.message());
        engineFailed(rtc::code(rtc::ErrorCode::invalidArgument));
        co_return;
    }
    rtc::ChannelMediaOptions options;
    // The user sends sound but no camera picture. The microphone track is published from the start
    // and engineSettings then mutes it, so unmuting later needs no new join.
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = true;
    options.autoSubscribeAudio = true;
    options.autoSubscribeVideo = true;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    options.channelProfile = rtc::ChannelProfileType::liveBroadcasting;
    const int joined = co_await engine->joinChannelEx(state.token, connection, options);
    if (!alive || state.engine.get() != engine) {
        co_return;
    }
    // A negative result means the join was refused at once. Success is reported later by the join
    // event, which handleJoinChannelSuccess turns into the member's joined mark.
    if (joined < 0) {
        engineFailed(joined);
        co_return;
    }
    co_await engineSettings();
}

QCoro::Task<> VideoRoomLogic::engineSettings()
{
    if (!state.engine) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    rtc::IRtcEngine* engine = state.engine.get();
    // Both settings below are made for the voice connection, leaving a share connection as it is.
    // The volume reports are what onAudioVolumeIndication picks the speaking member from.
    const rtc::RtcConnection connection = voiceConnection();
    // The user joins with the microphone off, as isMicMuted starts.
    (void)co_await engine->muteLocalAudioStreamEx(true, connection);
    if (!alive || state.engine.get() != engine) {
        co_return;
    }
    (void)co_await engine->enableAudioVolumeIndicationEx(kVolumeIntervalMs, kVolumeSmooth, true, connection);
}

// For calls whose result nobody waits for: the caller goes on at once, and a negative result is
// only logged under the given name.
void VideoRoomLogic::startEngineCall(QCoro::Task<int> call, const QString& what)
{
    framework::startTask(awaitEngineCall(std::move(call), what), what);
}

// Takes the same way as an error event from the engine: toast, isInCall off, then leaving the room
// on the server and hanging up.
void VideoRoomLogic::engineFailed(int code)
{
    ConsoleLog::write(QStringLiteral("the engine could not start: ") + QString::number(code), true);
    handleError(code, QString());
}

// ---- Members ----

QCoro::Task<> VideoRoomLogic::getUserList()
{
    // The poll, signals and engine events may all ask at once. While one fetch runs the others
    // return immediately, without waiting for its result.
    if (isLoadingUsers) {
        co_return;
    }
    isLoadingUsers = true;
    const framework::LifeGuard alive = guard();
    std::optional<QList<ChatUserModel>> members;
    // The exception is carried out of the try so that the alive check comes before anything of the
    // room is touched, the loading flag included.
    std::exception_ptr failure;
    try {
        auto request = repository().getVideoRoomUserList(state.engineChannel);
        const ApiResponse reply = co_await std::move(request);
        QList<ChatUserModel> listed;
        // A reply without a "list" array counts as an empty room, not as a failure, and empties
        // the member list below.
        if (const auto list = reply.data.find("list"); list != reply.data.end() && list->is_array()) {
            for (const Json& entry : *list) {
                listed.append(ChatUserModel::fromServer(entry));
            }
        }
        members = std::move(listed);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;
    }
    isLoadingUsers = false;
    if (failure) {
        ConsoleLog::write(exceptionText(failure), true);
        // Thrown again just to sort it by type: an AppException also goes to the log file,
        // anything else stays on the console. The old list is kept in both cases.
        try {
            std::rethrow_exception(failure);
        } catch (const AppException& error) {
            FileUtils::writeToLogFile(QStringLiteral("获取获取好友列表失败:") + error.message());
        } catch (...) {
        }
        co_return;
    }
    // Replaces the list as a whole, so marks set locally since the last fetch, such as isMute or
    // isJoin, give way to what the server's entries say.
    state.userList.assign(std::move(*members));
}

// Ids are compared as text, because the members hold them as text: uid 42 matches "42" but not
// "042". Gives -1 for a uid not listed, which is the usual answer for a share connection.
int VideoRoomLogic::memberIndexOfUid(qint64 uid) const
{
    const QString text = QString::number(uid);
    const QList<ChatUserModel>& members = state.userList.value();
    for (int index = 0; index < members.size(); ++index) {
        if (members.at(index).userId == text) {
            return index;
        }
    }
    return -1;
}

void VideoRoomLogic::updateMuteState(qint64 uid, bool muted)
{
    // A uid that is not listed is ignored; the next fetched list brings that member's state along.
    const int index = memberIndexOfUid(uid);
    if (index < 0) {
        return;
    }
    state.userList.update([&](QList<ChatUserModel>& list) { list[index].isMute = muted; });
}

void VideoRoomLogic::onAudioVolumeIndication(const rtc::RtcConnection& /*connection*/,
                                             const QList<rtc::AudioVolumeInfo>& speakers, int /*speakerNumber*/,
                                             int /*totalVolume*/)
{
    // With one member or none there is no one to tell apart.
    if (speakers.isEmpty() || state.userList.size() <= 1) {
        return;
    }
    std::optional<rtc::AudioVolumeInfo> loudest;
    for (const rtc::AudioVolumeInfo& speaker : speakers) {
        if (speaker.volume <= kSpeakingVolume) {
            continue;
        }
        // A later speaker of the same volume wins.
        if (!loudest || speaker.volume >= loudest->volume) {
            loudest = speaker;
        }
    }
    // Silence changes nothing: the last speaking member stays shown until another one is louder
    // than the threshold.
    if (!loudest) {
        return;
    }
    const int index = memberIndexOfUid(loudest->uid);
    if (index >= 0) {
        state.speakingUser.setValue(state.userList.at(index));
    }
}

void VideoRoomLogic::onUserOffline(const rtc::RtcConnection& /*connection*/, qint64 uid,
                                   rtc::UserOfflineReasonType reason)
{
    switch (reason) {
    case rtc::UserOfflineReasonType::dropped: {
        framework::startTask(getUserList(), QStringLiteral("voice room members"));
        // Looked up after the fetch was started, so the index belongs to the list as it stands
        // now. The member stays listed and is only marked as not joined, which makes isShowInvite
        // offer the invitation again.
        const int index = memberIndexOfUid(uid);
        if (index >= 0) {
            state.userList.update([&](QList<ChatUserModel>& list) { list[index].isJoin = false; });
        }
        break;
    }
    case rtc::UserOfflineReasonType::quit: {
        SingleAudioPlayer::instance().startAudioPlay(SoundsUtil::handUp);
        const QList<ScreenShareModel>& shares = state.screenShares.value();
        // A quit may be that of a share connection. Then the share is closed and the person is
        // still in the call, so no exit notice may appear; otherwise a listed member is announced
        // as gone.
        const bool share =
            std::any_of(shares.begin(), shares.end(), [uid](const ScreenShareModel& entry) { return entry.uid == uid; });
        if (share) {
            onShareQuit(uid);
        } else if (const int index = memberIndexOfUid(uid); index >= 0) {
            onUserExit(state.userList.at(index).nickName + QLatin1Char(' ') + roomText("Exit Room"));
        }
        framework::startTask(getUserList(), QStringLiteral("voice room members"));
        break;
    }
    case rtc::UserOfflineReasonType::becomeAudience:
        break;
    }
}

// getSubTitle shows this text in place of the member count until the timer empties it.
void VideoRoomLogic::onUserExit(const QString& text)
{
    state.noticeText.setValue(text);
    // Each notice lasts its own 2 s: the timer of an older one must not cut a newer one short.
    m_noticeTimer = std::make_unique<LifecycleTimer>(
        std::chrono::milliseconds(kNoticeMs), [this](LifecycleTimer&) { state.noticeText.setValue(QString()); },
        false, &appScheduler());
}

// ---- Microphone and speaker ----

QCoro::Task<> VideoRoomLogic::onMicrophoneTap(bool self, QString nickname)
{
    const framework::LifeGuard alive = guard();
    // onSignalingEvent tests this too, but the task may run after the state has changed.
    if (!self && state.isMicMuted.value()) {
        // Someone else's mute never turns the microphone on.
        co_return;
    }
    showCallLoading();
    // From here on it is a plain toggle. Muted at the start, the user's first tap gives false, so
    // the engine unmutes and isMicMuted follows.
    const bool mute = !state.isMicMuted.value();
    if (state.engine) {
        try {
            // Not awaited: the button changes at once, and a refusal by the engine is only logged.
            startEngineCall(state.engine->muteLocalAudioStreamEx(mute, voiceConnection()),
                            QStringLiteral("muteLocalAudioStreamEx"));
        } catch (const IdFormatException& error) {
            ConsoleLog::write(error.message(), true);
        }
    }
    dismissCallLoading();
    state.isMicMuted.setValue(mute);
    // Only the user's own tap is reported to the server. A mute by someone else arrived as a
    // signal, so the user is just told who did it.
    if (self) {
        co_await updateServiceMute();
        if (!alive) {
            co_return;
        }
    } else {
        roomToast(nickname + roomText("muted"));
    }
    const QString own = ownUuid();
    // The own entry follows isMicMuted, so the user's tile agrees with the button before the next
    // fetch.
    state.userList.update([&](QList<ChatUserModel>& list) {
        for (ChatUserModel& member : list) {
            if (member.uuid == own) {
                member.isMute = state.isMicMuted.value();
            }
        }
    });
}

QCoro::Task<> VideoRoomLogic::updateServiceMute()
{
    // Must run after isMicMuted was changed, as it reports the new value. The 0 stands for the
    // user's own microphone; muteUser passes another member's id instead. Both requests run as
    // separate tasks, so the tap does not wait for the server.
    if (state.isMicMuted.value()) {
        framework::startTask(requestClosedMuteMicrophone(0), QStringLiteral("closeMicrophone"));
    } else {
        framework::startTask(requestEnableMuteMicrophone(), QStringLiteral("openMicrophoneStatus"));
    }
    co_return;
}

QCoro::Task<> VideoRoomLogic::requestClosedMuteMicrophone(qint64 other)
{
    auto request = repository().closeMicrophone(state.engineChannel, other);
    co_await microphoneRequest(std::move(request), QStringLiteral("关闭它人麦克风失败原因:"), "Microphone is off");
}

QCoro::Task<> VideoRoomLogic::requestEnableMuteMicrophone()
{
    auto request = repository().openMicrophoneStatus(state.engineChannel);
    co_await microphoneRequest(std::move(request), QStringLiteral("打开麦克风失败原因:"), "Microphone is on");
}

// The microphone's server calls: the notice on success; the failure logged and shown. The engine keeps
// what it was told either way.
QCoro::Task<> VideoRoomLogic::microphoneRequest(QCoro::Task<ApiResponse> request, QString failureEntry,
                                                const char* doneKey)
{
    const framework::LifeGuard alive = guard();
    std::optional<QString> failure;
    try {
        (void)co_await std::move(request);
    } catch (const AppException& error) {
        // Only the message is kept, so that the room is checked first and the log line and toast
        // come after.
        failure = error.message();
    }
    if (!alive) {
        co_return;
    }
    if (failure) {
        FileUtils::writeToLogFile(failureEntry + *failure);
        roomToast(*failure);
        co_return;
    }
    roomToast(roomText(doneKey));
}

QCoro::Task<> VideoRoomLogic::onSpeakerTap()
{
    const framework::LifeGuard alive = guard();
    const bool speakerOn = !state.isSpeakerOn.value();
    if (state.engine) {
        (void)co_await state.engine->setEnableSpeakerphone(speakerOn);
        if (!alive) {
            co_return;
        }
    }
    // Set after the engine was told, and also without an engine, so a choice made before the call
    // connects still shows.
    state.isSpeakerOn.setValue(speakerOn);
    if (speakerOn) {
        roomToast(roomText("Sound switched to Speaker"));
        // The proximity sensor matters only when the phone is held to the ear, so it is listened
        // to while the speaker is off and dropped when it comes on.
        _stopListening();
    } else {
        roomToast(roomText("The audio has been switched"));
        _initializeProximitySensor();
    }
}

// The sensor's value 1 means near. The new subscription takes the place of any earlier one in the
// state, and _stopListening or the hang-up ends it.
void VideoRoomLogic::_initializeProximitySensor()
{
    QPointer<VideoRoomLogic> self(this);
    state.proximitySubscription = platform::proximitySource().listen([self](int value) {
        if (self) {
            self->state.isNear.setValue(value == 1);
        }
    });
}

void VideoRoomLogic::_stopListening() { state.proximitySubscription.reset(); }

// ---- Answering, declining, leaving, ending ----

QCoro::Task<> VideoRoomLogic::requestJoinRoom()
{
    const framework::LifeGuard alive = guard();
    // C++ allows no co_await inside a catch block, and a failed answer ends in the awaited
    // hang-up, so the exception is carried past the try.
    std::exception_ptr failure;
    try {
        // The server's agreement comes first: without it neither the engine is started nor the
        // caller told. A failure of the signal at the end is caught here too and ends the call
        // just the same.
        auto request = repository().joinVideoRoom(state.engineChannel, kJoinAnswer);
        (void)co_await std::move(request);
        if (!alive) {
            co_return;
        }
        framework::startTask(initEngine(), QStringLiteral("voice room engine"));
        SingleAudioPlayer::instance().stopAudioPlay();
        co_await ChatSignalManager::sendInvite(SignalType::acceptOther, userPreferenceText(prefs::kChannel));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive) {
        co_return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        FileUtils::writeToLogFile(QStringLiteral("加入房间失败原因:") + error.message());
    } catch (...) {
        ConsoleLog::write(QStringLiteral("加入房间失败原因:") + exceptionText(failure), true);
    }
    co_await onHangUpVideoTap();
}

QCoro::Task<> VideoRoomLogic::onRejectRequest()
{
    const framework::LifeGuard alive = guard();
    std::optional<QString> failure;
    bool refused = false;
    try {
        auto request = repository().refuseJoinVideoRoom(state.engineChannel, kRefuseAnswer);
        (void)co_await std::move(request);
        refused = true;
    } catch (const AppException& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        ConsoleLog::write(QStringLiteral("拒接失败原因:") + QString::fromUtf8(error.what()), true);
    }
    if (!alive) {
        co_return;
    }
    if (refused) {
        // The caller is signalled only when the server has taken the refusal. Started as a task,
        // so a slow signal does not hold up closing the room.
        framework::startTask(ChatSignalManager::sendInvite(SignalType::rejectOther, userPreferenceText(prefs::kChannel)),
                             QStringLiteral("rejectOther"));
    }
    if (failure) {
        FileUtils::writeToLogFile(QStringLiteral("拒接失败原因:") + *failure);
    }
    // Declined locally whatever the server answered.
    co_await onHangUpVideoTap();
}

QCoro::Task<> VideoRoomLogic::requestLeaveRoom(bool quit)
{
    const framework::LifeGuard alive = guard();
    showCallLoading();
    // The share is closed while the user is still in the room on the server; the leave request
    // follows.
    if (state.isSharingScreen.value()) {
        co_await requestCloseShareScreen();
        if (!alive) {
            co_return;
        }
    }
    std::exception_ptr failure;
    try {
        auto request = repository().leaveVideoRoom(state.engineChannel);
        (void)co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return;
    }
    // A failed leave request is logged and no more. The hang-up below runs regardless, so the user
    // is never kept in a call because the server did not answer.
    if (failure) {
        dismissCallLoading();
        try {
            std::rethrow_exception(failure);
        } catch (const AppException& error) {
            FileUtils::writeToLogFile(roomText("Reasons for voice failure") + QLatin1Char(':') + error.message());
        } catch (...) {
            ConsoleLog::write(exceptionText(failure), true);
        }
    }
    // quit adds the toast and closes the bubble before the same hang-up.
    if (quit) {
        co_await onHangUpTap();
    } else {
        co_await onHangUpVideoTap();
    }
}

QCoro::Task<> VideoRoomLogic::onHangUpTap()
{
    roomToast(roomText("chat_quit"));
    FloatChatDialog::close();
    // Started, not awaited, so this returns before the engine has left and the room is removed.
    framework::startTask(onHangUpVideoTap(), QStringLiteral("voice room hang-up"));
    co_return;
}

QCoro::Task<> VideoRoomLogic::updateTimer()
{
    // Ends the ringing as a whole: countdown back to its full length, sound stopped, timer gone.
    // It never waits, and calling it without a ring is harmless.
    state.ringCountdown = VideoRoomState::kRingSeconds;
    SingleAudioPlayer::instance().stopAudioPlay();
    state.ringTimer.reset();
    co_return;
}

QCoro::Task<> VideoRoomLogic::onHangUpVideoTap()
{
    if (m_hangingUp) {
        // One call ends once: a second way out (a statistics report, an error) during the hang-up adds nothing.
        co_return;
    }
    // Set before the first wait, so two ways out cannot both get past the check above. It is not
    // cleared here, since the room is removed at the end.
    m_hangingUp = true;
    const framework::LifeGuard alive = guard();
    co_await updateTimer();
    if (!alive) {
        co_return;
    }
    SingleAudioPlayer::instance().startAudioPlay(SoundsUtil::handUp);
    _stopListening();
    if (state.engine) {
        // Unregistered before the leave, so that the leave's own event does not come back here.
        try {
            const int result = state.engine->unregisterEventHandler(state.rtcEngineEventHandler.get());
            if (result < 0) {
                FileUtils::writeToLogFile(QStringLiteral("onHangUpVideoTap unregisterEventHandler error: ") +
                                          QString::number(result));
            }
        } catch (const std::exception& error) {
            FileUtils::writeToLogFile(QStringLiteral("onHangUpVideoTap unregisterEventHandler error: ") +
                                      QString::fromUtf8(error.what()));
        }
        // No more signals from here on: one that came during the leave would fetch members or mute
        // for a call that is ending.
        state.subscriptions.clear();
        // The coroutine holds the engine while it leaves, whatever becomes of the room meanwhile.
        std::unique_ptr<rtc::IRtcEngine> engine = std::move(state.engine);
        (void)co_await engine->leaveChannel();
        (void)co_await engine->release(true);
        engine.reset();
        // The engine is left and released by now in any case; only what follows needs the room.
        if (!alive) {
            co_return;
        }
        state.isInCall.setValue(false);
    }
    dismissCallLoading();
    framework::Registry& registry = framework::Registry::instance();
    // Skipped when the room was already removed, or was never registered, as may be the case
    // elsewhere than on the page.
    if (registry.isRegistered<VideoRoomLogic>()) {
        // Only the call's own page is closed. With the call minimized another page is on top, and
        // going back would close that one instead.
        if (framework::Navigator* navigator = framework::Navigator::instance();
            navigator && navigator->currentName() == QLatin1String("/video_room")) {
            navigator->back();
        }
        // Has to stay the last step, because the room may not exist after it.
        registry.remove<VideoRoomLogic>({}, true);
    }
}

// ---- Invitations and the member menu ----

QCoro::Task<> VideoRoomLogic::onInviteTap()
{
    const framework::LifeGuard alive = guard();
    QVariantMap arguments;
    arguments.insert(QStringLiteral("engineChannel"), state.engineChannel);
    arguments.insert(QStringLiteral("isGroup"), state.isGroup.value());
    arguments.insert(QStringLiteral("groupId"), state.groupId);
    // The picker gets the present members along, as the server last listed them or as local marks
    // have changed them since.
    arguments.insert(QStringLiteral("userList"), participantArgument(state.userList.value()));
    auto picking = callPickers().pickInvitees(arguments);
    const std::optional<QList<ChatUserModel>> chosen = co_await std::move(picking);
    if (!alive || !chosen || chosen->isEmpty()) {
        co_return;
    }
    // If the outgoing ring is still running, the newly invited get the full time to answer, not
    // what was left of it.
    state.ringCountdown = VideoRoomState::kRingSeconds;
    co_await _handleNewInvitations(*chosen);
}

QCoro::Task<> VideoRoomLogic::_handleNewInvitations(QList<ChatUserModel> chosen)
{
    Json list = Json::array();
    // All or nothing: a single unreadable id stops the whole invitation, so no half-built list is
    // sent.
    try {
        for (const ChatUserModel& member : chosen) {
            list.push_back(inviteeEntry(member));
        }
    } catch (const IdFormatException& error) {
        FileUtils::writeToLogFile(QStringLiteral("邀请好友加入房间失败原因:") + error.message());
        co_return;
    }
    framework::startTask(inviteMemberJoinRoom(std::move(list)), QStringLiteral("inviteMemberJoinRoom"));
}

QCoro::Task<> VideoRoomLogic::inviteMemberJoinRoom(Json inviteUserList)
{
    const framework::LifeGuard alive = guard();
    std::optional<QString> failure;
    try {
        // The call kind is sent as 1 for a group and 2 otherwise. Success needs no step here,
        // because the addMember signal or the next poll brings the new members into the list.
        auto request = repository().inviteMemberJoinRoom(state.engineChannel, state.isGroup.value() ? 1 : 2,
                                                         std::move(inviteUserList));
        (void)co_await std::move(request);
    } catch (const AppException& error) {
        failure = error.message();
    }
    if (alive && failure) {
        FileUtils::writeToLogFile(QStringLiteral("邀请好友加入房间失败原因:") + *failure);
    }
}

void VideoRoomLogic::reInviteUser(int index)
{
    // The list may have been replaced by a fetch since the menu was opened, so the index is
    // checked against its present size.
    if (index < 0 || index >= state.userList.size()) {
        return;
    }
    Json list = Json::array();
    try {
        list.push_back(inviteeEntry(state.userList.at(index)));
    } catch (const IdFormatException& error) {
        FileUtils::writeToLogFile(QStringLiteral("邀请好友加入房间失败原因:") + error.message());
        return;
    }
    framework::startTask(inviteMemberJoinRoom(std::move(list)), QStringLiteral("inviteMemberJoinRoom"));
}

// True only for a member who has joined and is not muted yet. An index outside the list gives
// false, and muteUser relies on that for its own access.
bool VideoRoomLogic::muteEnable(int index) const
{
    if (index < 0 || index >= state.userList.size()) {
        return false;
    }
    const ChatUserModel& member = state.userList.at(index);
    return !member.isMute && member.isJoin;
}

void VideoRoomLogic::muteUser(int index)
{
    if (!muteEnable(index)) {
        return;
    }
    // The server reads 0 as the user's own microphone: a member without a usable id is never sent.
    const ChatUserModel& member = state.userList.at(index);
    qint64 other = 0;
    try {
        other = RepositoryImpl::idValue(member.userId);
    } catch (const IdFormatException& error) {
        FileUtils::writeToLogFile(QStringLiteral("关闭它人麦克风失败原因:") + error.message());
        return;
    }
    // The list is not changed here. The member's mute mark comes with the engine's mute event,
    // through handleUserMuteAudio, or with the next fetch.
    framework::startTask(requestClosedMuteMicrophone(other), QStringLiteral("closeMicrophone"));
}

// ---- What the page asks ----

bool VideoRoomLogic::isShowInvite(int index) const
{
    if (index < 0 || index >= state.userList.size()) {
        return false;
    }
    const ChatUserModel& member = state.userList.at(index);
    // An invitation is offered for a listed member who is not in the channel, never for the user's
    // own entry, which may also be unjoined while the engine starts.
    return !member.isJoin && member.uuid != ownUuid();
}

QString VideoRoomLogic::getNickName(const ChatUserModel& member) const
{
    return member.uuid == ownUuid() ? roomText("you") : member.nickName;
}

QString VideoRoomLogic::getSubTitle() const
{
    // A running notice goes before the count. The order below matters as well: an empty list has
    // nobody joined and so reads as a single chat.
    if (!state.noticeText.value().isEmpty()) {
        return state.noticeText.value();
    }
    const QList<ChatUserModel>& members = state.userList.value();
    const bool anyJoined =
        std::any_of(members.begin(), members.end(), [](const ChatUserModel& member) { return member.isJoin; });
    if (members.size() == 1 || !anyJoined) {
        return roomText("single_chat");
    }
    // Counts the listed members, not the joined ones: with three listed and one joined it says 3.
    return QString::number(members.size()) + roomText("number_of_members");
}

QString VideoRoomLogic::imagePath() const
{
    return state.isFullScreen.value() ? QStringLiteral("assets/images/chat/share_screen_lessen.png")
                                      : QStringLiteral("assets/images/chat/share_screen_magnify.png");
}

qreal VideoRoomLogic::screenHeight(QSizeF screenSize) const
{
    // A preview turned by 90 or 270 degrees swaps the sides, so a screen of 390 by 844 gives 844
    // upright and 390 turned.
    return state.previewRotation == 0 || state.previewRotation == 180 ? screenSize.height() : screenSize.width();
}

void VideoRoomLogic::minimize()
{
    framework::Registry& registry = framework::Registry::instance();
    // A room that was already removed, or one minimized before, does nothing, so the page is not
    // closed twice and isMinimized does not flip back.
    if (!registry.isRegistered<VideoRoomLogic>() || state.isMinimized.value()) {
        return;
    }
    const QList<ChatUserModel>& members = state.userList.value();
    // Until someone speaks, the second listed member stands in as the speaker; with fewer than two
    // there is none.
    state.speakingUser.setValue(members.size() >= 2 ? std::optional<ChatUserModel>(members.at(1)) : std::nullopt);
    QPointer<VideoRoomLogic> self(this);
    // The callback belongs to the bubble and may outlive the room. The bubble is therefore hidden
    // first in any case, and the flag and the page are touched only if the room still exists.
    FloatChatDialog::show([self] {
        FloatChatDialog::hide();
        if (!self) {
            return;
        }
        self->state.isMinimized.setValue(!self->state.isMinimized.value());
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            // Opened without arguments, so the call goes on with the tokens, channel and members
            // it already has.
            navigator->open(QStringLiteral("/video_room"));
        }
    });
    state.isMinimized.setValue(!state.isMinimized.value());
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->back();
    }
}

// ---- The route ----

namespace {

// A development run opens the room with its arguments as a JSON object ("--open-argument").
const bool kVideoRoomOpenArgument = registerOpenArgument(QStringLiteral("/video_room"), [](const QString& json) {
    // The constant around this exists for its initializer, which registers the reader during
    // static initialization; its value is not needed.
    OpenArguments opened;
    opened.arguments = variantOfJsonText(json);
    return opened;
});

} // namespace

} // namespace app
