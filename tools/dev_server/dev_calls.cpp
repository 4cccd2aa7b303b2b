// The development server's voice calls: the room operations of the API and the call invitation that a
// seeded account sends.
#include "tools/dev_server/dev_speaker.h"
#include "tools/dev_server/dev_world.h"

namespace devserver {

namespace {

using fakes::ApiAnswer;
using fakes::ApiRequest;

std::string text(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

qint64 randomIdOf(qint64 userId) {
    return 1000 + userId;
}

} // namespace

QString callEngineChannel(const QString& chatChannel) {
    return QStringLiteral("dev_call_") + chatChannel;
}

QString callSignalPublisher() {
    return QStringLiteral("dev-call-signals");
}

void DevWorld::installCallRoutes(fakes::FakeApiServer& server, const QString& origin) const {
    onSignedIn(
        server, QStringLiteral("agora/v1/channel/room/user/list"),
        [this, origin](const Account& caller, const ApiRequest& request) {
            const QString channel = QString::fromStdString(text(request.json(), "channel_name"));
            Json list = Json::array();
            for (const Account* other : friendsOf(caller.userId)) {
                if (callEngineChannel(oneToOneChannel(caller.userId, other->userId)) != channel) {
                    continue;
                }
                // The caller waits in the room with the microphone open; the one the caller invited has not
                // joined yet. "status" 5 is a member in the room, "voice_status" 1 a muted one, "is_stranger"
                // 2 one who is no group member.
                const std::string callerChannel = text(loginRecord(*other, origin), "channelName");
                for (const auto& [account, joined] : {std::pair{other, true}, std::pair{&caller, false}}) {
                    const Json login = loginRecord(*account, origin);
                    list.push_back({{"user_id", account->userId},
                                    {"user_uuid", text(login, "userUUid")},
                                    {"user_nickname", text(login, "nickName")},
                                    {"user_avatar", text(login, "avatar")},
                                    {"user_random_uid", randomIdOf(account->userId)},
                                    {"user_self_channel", text(login, "channelName")},
                                    {"invite_user_self_channel", joined ? std::string() : callerChannel},
                                    {"channel_name", channel.toStdString()},
                                    {"status", joined ? 5 : 1},
                                    {"voice_status", joined ? 2 : 1},
                                    {"is_stranger", 2}});
                }
            }
            return ApiAnswer::success(Json{{"list", list}, {"pageNum", 0}, {"pageSize", 100}});
        });
    onSignedIn(server, QStringLiteral("agora/v2/agora/token"), [](const Account& caller, const ApiRequest&) {
        return ApiAnswer::success(Json{{"token", "dev-rtc-token"},
                                       {"share_token", "dev-share-token"},
                                       {"user_id", caller.userId},
                                       {"user_random_id", randomIdOf(caller.userId)}});
    });
    for (const char* path :
         {"agora/v1/channel/join/room", "agora/v1/channel/cancel/join/room", "agora/v1/channel/create/room",
          "agora/v1/channel/invite/users", "agora/v1/channel/leave/room"}) {
        onSignedIn(server, QString::fromLatin1(path),
                   [](const Account&, const ApiRequest&) { return ApiAnswer::success(); });
    }
}

Json DevSpeaker::callInvite(const DevWorld& world, const DevWorld::Account& caller,
                            const DevWorld::Account& callee, const QString& origin) {
    const Json login = world.loginRecord(caller, origin);
    const QString chat = oneToOneChannel(caller.userId, callee.userId);
    Json payload = Json::object();
    payload["messageType"] = "invite";
    payload["fromChannelName"] = text(login, "channelName");
    payload["toChannelName"] = text(world.loginRecord(callee, origin), "channelName");
    payload["chatChannel"] = chat.toStdString();
    payload["engineChannel"] = callEngineChannel(chat).toStdString();
    payload["isGroup"] = false;
    payload["groupId"] = nullptr;
    payload["groupName"] = nullptr;
    payload["isOwner"] = false;
    payload["platform"] = "Phone";
    payload["userList"] = nullptr;
    payload["ownerList"] = nullptr;
    payload["userId"] = caller.userId;

    Json message = Json::object();
    message["mType"] = "voiceCall";
    message["text"] = nullptr;
    message["avatar"] = text(login, "avatar");
    message["uuid"] = text(login, "userUUid");
    message["nickName"] = text(login, "nickName");
    message["userId"] = nullptr;
    message["extraInfo"] = payload.dump();
    return message;
}

} // namespace devserver
