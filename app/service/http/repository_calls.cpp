/*
 * Builds and sends the requests for voice rooms, microphones and screen sharing. Each method
 * starts from roomCall, which sets the path and channel name, then adds its own keys and awaits
 * call() once. getAgoraToken turns the reply into an AgoraToken; the others return the envelope
 * unchanged. Creating a room, inviting members and starting a screen share are marked as not
 * repeatable.
 */
#include "app/service/http/repository_impl.h"
#include "app/service/http/repository_records.h"

#include "app/service/user_data.h"

// Call operations under "agora/": the server side of voice rooms and screen sharing.

namespace app {

namespace {

// The one operate type for which joinVideoRoom adds the "active_user" block.
constexpr int kActiveUserJoin = 5;

// The path is read as Latin-1, so keep it plain ASCII. A new operation should start here so that
// its body names the channel.
RepositoryImpl::Call roomCall(const char* path, const QString& channelName) {
    RepositoryImpl::Call request{QString::fromLatin1(path)};
    request.body["channel_name"] = wireText(channelName);
    return request;
}

} // namespace

QCoro::Task<AgoraToken> RepositoryImpl::getAgoraToken(QString channelName, bool callOut) const {
    Call request = roomCall("agora/v2/agora/token", channelName);
    // A caller gets role 1 and anyone else role 2; createVideoRoom sends 1 as well.
    request.body["role"] = callOut ? 1 : 2;
    const ApiResponse reply = co_await call(std::move(request));
    co_return recordFrom<AgoraToken>(reply);
}

QCoro::Task<ApiResponse> RepositoryImpl::createVideoRoom(QString channelName, int chatType, QString groupId,
                                                         QString groupName) const {
    Call request = roomCall("agora/v1/channel/create/room", channelName);
    request.body["role"] = 1;
    // A malformed group id fails here, before the room request is sent.
    request.body["group_id"] = idValue(groupId);
    request.body["chat_type"] = chatType;
    request.body["group_name"] = wireText(groupName);
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::joinVideoRoom(QString channelName, int operateType) const {
    Call request = roomCall("agora/v1/channel/join/room", channelName);
    request.body["operate_type"] = operateType;
    if (operateType == kActiveUserJoin) {
        // The one lenient read of the own id: a stored id that is no number goes out as null.
        Json userId;
        // If the read throws, the assignment never happens and userId keeps its initial null, so
        // the join still goes out. Other exception types pass through to the caller. With operate
        // type 5 and own id 42, the block holds "user_id": 42; with type 3 there is no block.
        try {
            userId = ownUserId();
        } catch (const IdFormatException&) {
        }
        Json activeUser = Json::object();
        activeUser["user_id"] = userId;
        activeUser["user_random_uid"] = UserData::instance().randomUid();
        activeUser["is_stranger"] = 1;
        request.body["active_user"] = std::move(activeUser);
    }
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::refuseJoinVideoRoom(QString channelName, int operateType) const {
    Call request = roomCall("agora/v1/channel/cancel/join/room", channelName);
    // The type is passed on as given; even 5 adds no "active_user" here.
    request.body["operate_type"] = operateType;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::leaveVideoRoom(QString channelName) const {
    Call request = roomCall("agora/v1/channel/leave/room", channelName);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::inviteMemberJoinRoom(QString channelName, int chatType,
                                                              Json inviteUserList) const {
    Call request = roomCall("agora/v1/channel/invite/users", channelName);
    request.body["chat_type"] = chatType;
    // The list is sent just as the caller built it; its shape is not checked here.
    request.body["invite_user_list"] = std::move(inviteUserList);
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::getVideoRoomUserList(QString channelName) const {
    Call request = roomCall("agora/v1/channel/room/user/list", channelName);
    // Asks once for page 0 with a size of 100 and fetches no further page.
    request.body["pageSize"] = 100;
    request.body["pageNum"] = 0;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::applyShareScreen(QString channelName) const {
    Call request = roomCall("agora/v1/channel/create/share/screen", channelName);
    // Starting a share creates something on the server, so it is marked like room creation;
    // stopShareScreen leaves the default.
    request.idempotent = false;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::stopShareScreen(QString channelName) const {
    Call request = roomCall("agora/v1/channel/close/share/screen", channelName);
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::closeMicrophone(QString channelName, qint64 otherUserId) const {
    Call request = roomCall("agora/v1/channel/close/voice/status", channelName);
    // Closing names another member by id, while openMicrophoneStatus sends only the channel.
    request.body["other_user_id"] = otherUserId;
    co_return co_await call(std::move(request));
}

QCoro::Task<ApiResponse> RepositoryImpl::openMicrophoneStatus(QString channelName) const {
    Call request = roomCall("agora/v1/channel/open/voice/status", channelName);
    co_return co_await call(std::move(request));
}

} // namespace app
