/*
 * Takes a conversation from the wish to call to an open voice room. selectActivelyJoin reads who
 * is in the room and decide picks creating or joining; createRoom, getCallToken, joinRoom and
 * inviteMemberJoinRoom then follow in that order, each after the success of the one before, with
 * joining entering at getCallToken. At the end the members are read again and handOff registers
 * VideoRoomLogic and opens the page. The callOut flag travels along the whole chain. As the
 * controller may be destroyed during an await, the request steps test a LifeGuard before they
 * touch it again.
 */
#include "app/calls/chat_action_controller.h"

#include "app/calls/call_operations.h"
#include "app/calls/call_preferences.h"
#include "app/calls/call_room.h"
#include "app/calls/call_signals.h"
#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_body.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QPointer>

#include <optional>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// Text that is not a whole number becomes JSON null and not 0: "42" gives 42, while the text
// "null" that oneToOneCall may store gives null.
Json idValue(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? Json(value) : Json();
}

Json inviteEntry(const QString& userId, std::optional<qint64> randomId)
{
    Json entry = Json::object();
    entry["user_id"] = idValue(userId);
    entry["user_random_uid"] = randomId ? Json(*randomId) : Json();
    entry["is_stranger"] = 1;
    return entry;
}

void toast(const QString& text) { UserNotices::toastTextCenter(text); }

} // namespace

ChatActionController::ChatActionController(CallConversation of)
    : conversation(std::move(of))
{
}

ChatActionController::ChatActionController(RepositoryImpl& repository, CallConversation of)
    : BaseController(repository)
    , conversation(std::move(of))
{
}

ChatActionController::~ChatActionController() = default;

// The callback can tell an empty room from a failed request: a successful reply without a list
// array calls it with no members, an unsuccessful one does not call it.
QCoro::Task<> ChatActionController::getVoiceUserList(MembersCallback callback)
{
    const framework::LifeGuard alive = guard();
    auto request = repository().getVideoRoomUserList(conversation.channel);
    const ApiResponse reply = co_await std::move(request);
    // The guard was taken before the await, so it shows whether the controller was destroyed
    // meanwhile; voiceUserList may be touched only after this test.
    if (!alive) {
        co_return;
    }
    // Cleared ahead of the success test, so an unsuccessful reply leaves an empty list and not the
    // previous members.
    voiceUserList.assign({});
    if (!reply.isSuccess()) {
        co_return;
    }
    QList<ChatUserModel> members;
    if (const auto list = reply.data.find("list"); list != reply.data.end() && list->is_array()) {
        for (const Json& entry : *list) {
            members.append(ChatUserModel::fromServer(entry));
        }
    }
    voiceUserList.assign(members);
    if (callback) {
        callback(members);
    }
}

void ChatActionController::refreshVoiceUsers()
{
    framework::startTask(getVoiceUserList(), QStringLiteral("getVoiceUserList"));
}

void ChatActionController::startVoiceUserPolling(realtime::Scheduler* scheduler)
{
    refreshVoiceUsers();
    m_voiceUserTimer = LifecycleTimer::periodic(
        std::chrono::milliseconds(kPollMs), [this](LifecycleTimer&) { refreshVoiceUsers(); }, scheduler);
}

// Ends the timer only; a list request already under way is not cancelled and may still update
// voiceUserList.
void ChatActionController::stopVoiceUserPolling()
{
    if (m_voiceUserTimer) {
        m_voiceUserTimer->dispose();
    }
}

QCoro::Task<> ChatActionController::selectActivelyJoin(bool callOut, QList<ChatUserModel> members)
{
    if (framework::Registry::instance().isRegistered<VideoRoomLogic>()) {
        // A call runs already: only the alert.
        if (CommonDialog::instance().hasStrategy()) {
            CommonDialog::instance().showAlertDialog([] { UserNotices::backFromDialog(); },
                                                     framework::translate(QStringLiteral("sure")),
                                                     framework::translate(QStringLiteral("busy")));
        }
        co_return;
    }
    showCallLoading();
    // The callback can run after this method has returned, so it keeps its own copies of members
    // and callOut and reaches the controller through a QPointer, which turns null when the
    // controller is deleted.
    QPointer<ChatActionController> self(this);
    framework::startTask(getVoiceUserList([self, members, callOut](const QList<ChatUserModel>& room) {
                             if (self) {
                                 self->decide(room, members, callOut);
                             }
                         }),
                         QStringLiteral("selectActivelyJoin"));
    dismissCallLoading();
}

// room holds who is in the call now, members whom the user picked. Calling out needs an empty room
// and joining an occupied one: with 2 people inside, callOut true ends in a toast and callOut
// false goes straight to getCallToken.
void ChatActionController::decide(const QList<ChatUserModel>& room, const QList<ChatUserModel>& members,
                                  bool callOut)
{
    if (callOut && room.isEmpty()) {
        framework::startTask(createRoom(members, true), QStringLiteral("createRoom"));
    } else if (callOut) {
        toast(framework::translate(QStringLiteral("The other person is on the phone, please try again later")));
    } else if (!room.isEmpty()) {
        framework::startTask(getCallToken(members, false), QStringLiteral("getCallToken"));
    } else {
        toast(framework::translate(QStringLiteral("The room does not exist, please initiate a voice call")));
    }
}

// An unsuccessful reply ends the attempt without a notice, whereas an AppException, including one
// that getCallToken lets through, leads to the toast, the log line and a fresh member list.
QCoro::Task<> ChatActionController::createRoom(QList<ChatUserModel> members, bool callOut)
{
    const framework::LifeGuard alive = guard();
    std::optional<QString> failure;
    try {
        auto request = repository().createVideoRoom(conversation.channel, conversation.isGroup ? 2 : 1,
                                                    conversation.isGroup ? conversation.groupId : QStringLiteral("0"),
                                                    conversation.title);
        const ApiResponse reply = co_await std::move(request);
        if (!alive || !reply.isSuccess()) {
            co_return;
        }
        // A failed token request while calling out counts as a failed creation.
        co_await getCallToken(members, callOut);
    } catch (const AppException& error) {
        // Only a local is written here, because the controller may be gone when the exception
        // arrives; what needs it waits for the alive test below.
        failure = error.message();
    }
    if (!failure || !alive) {
        co_return;
    }
    dismissCallLoading();
    toast(QStringLiteral("他人正在通话中,请稍后再试"));
    FileUtils::writeToLogFile(QStringLiteral("创建房间失败原因:") + *failure);
    refreshVoiceUsers();
}

// Both ways meet here: createRoom awaits it when calling out, decide starts it directly when
// joining. It catches nothing itself, so while calling out its exceptions reach createRoom's
// handler.
QCoro::Task<> ChatActionController::getCallToken(QList<ChatUserModel> members, bool callOut)
{
    const framework::LifeGuard alive = guard();
    auto request = repository().getAgoraToken(conversation.channel, callOut);
    const AgoraToken token = co_await std::move(request);
    if (!alive) {
        co_return;
    }
    if (!token.token) {
        dismissCallLoading();
        toast(framework::translate(QStringLiteral("call_failed")));
        co_return;
    }
    co_await joinRoom(token, members, callOut);
}

// Three outcomes are kept apart: success goes on to the invitations, an AppException gives a toast
// and a refreshed list, and an unsuccessful reply just ends the step.
QCoro::Task<> ChatActionController::joinRoom(AgoraToken token, QList<ChatUserModel> members, bool callOut)
{
    const framework::LifeGuard alive = guard();
    bool joined = false;
    bool failed = false;
    try {
        auto request = repository().joinVideoRoom(conversation.channel, kActiveJoin);
        const ApiResponse reply = co_await std::move(request);
        joined = reply.isSuccess();
    } catch (const AppException&) {
        failed = true;
    }
    if (!alive) {
        co_return;
    }
    if (failed) {
        dismissCallLoading();
        toast(QStringLiteral("房间已关闭"));
        refreshVoiceUsers();
        co_return;
    }
    if (joined) {
        co_await inviteMemberJoinRoom(token, inviteList(members, callOut), callOut);
    }
}

// A joiner invites nobody, yet his empty array still goes to inviteMemberJoinRoom, since that step
// leads on to the room. In a group the user himself is left out, so he and two others give two
// entries. A one-to-one call ignores members and takes the partner from the conversation.
Json ChatActionController::inviteList(const QList<ChatUserModel>& members, bool callOut) const
{
    Json list = Json::array();
    if (!callOut) {
        return list;
    }
    if (conversation.isGroup) {
        const QString own = userPreferenceText(prefs::kUuid);
        for (const ChatUserModel& member : members) {
            if (member.uuid != own) {
                list.push_back(inviteEntry(member.userId, member.randomUid));
            }
        }
    } else {
        list.push_back(inviteEntry(conversation.partnerId, conversation.partnerRandomId));
    }
    return list;
}

QCoro::Task<> ChatActionController::inviteMemberJoinRoom(AgoraToken token, Json invites, bool callOut)
{
    const framework::LifeGuard alive = guard();
    std::optional<QString> failure;
    bool invited = false;
    try {
        auto request = repository().inviteMemberJoinRoom(conversation.channel, conversation.isGroup ? 2 : 1,
                                                         std::move(invites));
        const ApiResponse reply = co_await std::move(request);
        invited = reply.isSuccess();
    } catch (const AppException& error) {
        failure = error.message();
    }
    if (!alive) {
        co_return;
    }
    if (failure) {
        dismissCallLoading();
        FileUtils::writeToLogFile(QStringLiteral("邀请好友加入房间失败原因:") + *failure);
        co_return;
    }
    if (!invited) {
        co_return;
    }
    // The list that decide saw predates the join, so the members are read again for the room page.
    // The hand-off depends on this request too, as getVoiceUserList calls back only after a
    // successful reply.
    QPointer<ChatActionController> self(this);
    auto refreshing = getVoiceUserList([self, token, callOut](const QList<ChatUserModel>& room) {
        dismissCallLoading();
        if (self) {
            self->toVideoRoomWithDeviceType(token, room, callOut);
        }
    });
    co_await refreshing;
}

// The callback that calls this is no coroutine and cannot await, so the hand-off runs as a task of
// its own.
void ChatActionController::toVideoRoomWithDeviceType(const AgoraToken& token, const QList<ChatUserModel>& members,
                                                     bool callOut)
{
    framework::startTask(handOff(token, members, callOut), QStringLiteral("voice room hand-off"));
}

// In a one-to-one call role and isOwner are true on either side; in a group they follow callOut,
// so a joiner gets false for both. A missing token becomes empty text and a missing userRandomId
// an invalid QVariant, with their keys still present.
QVariantMap ChatActionController::roomArguments(const AgoraToken& token, const QList<ChatUserModel>& members,
                                                bool callOut) const
{
    const bool group = conversation.isGroup;
    QVariantMap arguments;
    arguments.insert(QStringLiteral("role"), group ? callOut : true);
    arguments.insert(QStringLiteral("isOwner"), group ? callOut : true);
    arguments.insert(QStringLiteral("token"), token.token.value_or(QString()));
    arguments.insert(QStringLiteral("shareToken"), token.shareToken.value_or(QString()));
    arguments.insert(QStringLiteral("userRandomId"), token.userRandomId ? QVariant(*token.userRandomId) : QVariant());
    arguments.insert(QStringLiteral("isGroup"), group);
    if (group) {
        arguments.insert(QStringLiteral("groupId"), conversation.groupId);
    } else {
        arguments.insert(QStringLiteral("fromChannelName"), userPreferenceText(prefs::kChannel));
    }
    arguments.insert(QStringLiteral("chatName"), conversation.title);
    arguments.insert(QStringLiteral("engineChannel"), conversation.channel);
    arguments.insert(QStringLiteral("chatChannel"), conversation.channel);
    arguments.insert(QStringLiteral("friedModel"), participantArgument(members));
    return arguments;
}

// The one-to-one and the group variants differ only in their arguments.
QCoro::Task<> ChatActionController::handOff(AgoraToken token, QList<ChatUserModel> members, bool callOut)
{
    // Built before the await below, after which nothing here touches the controller, so the
    // coroutine can do without a LifeGuard.
    const QVariantMap arguments = roomArguments(token, members, callOut);
    // Once this is registered, selectActivelyJoin answers a new attempt with its alert and
    // callMessage turns "close" into the close event.
    framework::Registry::instance().put<VideoRoomLogic>(
        std::make_unique<VideoRoomLogic>(conversation.channel, callOut), {}, true);
    // Sent on the user's own channel: his other devices, on receiving acceptOther, fire
    // closeAllDialog in callMessage.
    if (!callOut) {
        co_await ChatSignalManager::sendInvite(SignalType::acceptOther, userPreferenceText(prefs::kChannel));
    }
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->open(QStringLiteral("/video_room"), arguments);
    }
}

// Both ids come from the same source: a friend without a userId is passed over even if he has a
// randomUid, and the conversation then supplies the two. The same happens when contacts is null or
// knows no friend for the channel.
CallConversation oneToOneCall(const MessageBody& conversation, QString title, const ContactStoreLink* contacts)
{
    CallConversation call;
    call.channel = conversation.sendChannel;
    call.title = std::move(title);
    const std::optional<FriendList> partner =
        contacts ? contacts->findFriendByChannel(conversation.sendChannel) : std::nullopt;
    if (partner && partner->userId) {
        call.partnerId = QString::number(*partner->userId);
        call.partnerRandomId = partner->randomUid;
    } else {
        call.partnerId = conversation.userId.isEmpty() ? QStringLiteral("null") : conversation.userId;
        call.partnerRandomId = conversation.randomUid;
    }
    return call;
}

} // namespace app
