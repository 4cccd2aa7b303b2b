// The development server's voice calls: the room operations of the API and the call invitation that a
// seeded account sends.
#include "tools/dev_server/dev_speaker.h"
#include "tools/dev_server/dev_world.h"

#include <QRandomGenerator>

#include <algorithm>

namespace devserver {

namespace {

using fakes::ApiAnswer;
using fakes::ApiRequest;

std::string text(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

qint64 integerOf(const Json& record, const char* key) {
    const auto found = record.find(key);
    return found != record.end() && found->is_number_integer() ? found->get<qint64>() : 0;
}

// A call signal of the room on channel as the server sends it about sender: the sender's frame and the
// signal's payload ("extraInfo"). The rooms of a conversation use its channel as their engine channel.
Json roomSignal(const DevWorld& world, const DevWorld::Account& sender, const QString& origin,
                const char* type, const QString& channel, const std::string& toChannel) {
    const Json login = world.loginRecord(sender, origin);
    Json payload = Json::object();
    payload["messageType"] = type;
    payload["fromChannelName"] = text(login, "channelName");
    payload["toChannelName"] = toChannel;
    payload["chatChannel"] = channel.toStdString();
    payload["engineChannel"] = channel.toStdString();
    payload["isGroup"] = channel.startsWith(QLatin1String("chgp"));
    payload["groupId"] = nullptr;
    payload["groupName"] = nullptr;
    payload["isOwner"] = false;
    payload["platform"] = "Phone";
    payload["userList"] = nullptr;
    payload["ownerList"] = nullptr;
    payload["userId"] = sender.userId;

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

// Who is in a development group call before the callee: the first two members with an account other than
// the callee, the first of them the caller.
std::vector<const DevWorld::Account*> groupCallMembers(const DevWorld& world, const DevWorld::Group& group,
                                                       qint64 callee) {
    std::vector<const DevWorld::Account*> members;
    for (const qint64 userId : group.members) {
        const DevWorld::Account* member = world.account(userId);
        if (member && userId != callee && members.size() < 2) {
            members.push_back(member);
        }
    }
    return members;
}

QString channelOf(const ApiRequest& request) {
    return QString::fromStdString(text(request.json(), "channel_name"));
}

} // namespace

QString callEngineChannel(const QString& chatChannel) {
    return QStringLiteral("dev_call_") + chatChannel;
}

QString callSignalPublisher() {
    return QStringLiteral("dev-call-signals");
}

qint64 callRandomId(qint64 userId) {
    return 10'000'000 + userId;
}

QString DevCallRooms::freshToken(const char* kind) {
    return QStringLiteral("dev-%1-%2-%3")
        .arg(QLatin1String(kind))
        .arg(++issued)
        .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

void DevWorld::installCallRoutes(fakes::FakeApiServer& server, const QString& origin) const {
    const std::shared_ptr<DevCallRooms> calls = m_callRooms;
    // The room of a channel, made on first use. The room of a development invitation between the asking
    // account and a friend starts with the friend waiting in it, microphone open, and the asking account
    // invited.
    const auto roomOf = [this, origin, calls](const Account& asking, const QString& channel) -> DevCallRoom& {
        if (const auto found = calls->rooms.find(channel); found != calls->rooms.end()) {
            return found->second;
        }
        DevCallRoom& room = calls->rooms[channel];
        for (const Account* other : friendsOf(asking.userId)) {
            if (callEngineChannel(oneToOneChannel(asking.userId, other->userId)) == channel) {
                room.members[other->userId] = {true, false, {}};
                room.members[asking.userId] = {false, true, text(loginRecord(*other, origin), "channelName")};
            }
        }
        // The room of a development group call: its caller and the next member in it, the asking account
        // invited.
        for (const Group* group : groupsOf(asking.userId)) {
            if (callEngineChannel(QString::fromStdString(text(group->record, "groupChannelName"))) !=
                channel) {
                continue;
            }
            const std::vector<const Account*> inRoom = groupCallMembers(*this, *group, asking.userId);
            for (const Account* member : inRoom) {
                room.members[member->userId] = {true, false, {}};
            }
            if (!inRoom.empty()) {
                room.members[asking.userId] = {false, true,
                                               text(loginRecord(*inRoom.front(), origin), "channelName")};
            }
        }
        return room;
    };
    onSignedIn(server, QStringLiteral("agora/v1/channel/room/user/list"),
               [this, origin, roomOf, calls](const Account& caller, const ApiRequest& request) {
                   Json list = Json::array();
                   const QString channel = channelOf(request);
                   if (calls->closed.count(channel)) {
                       return ApiAnswer::success(Json{{"list", list}, {"pageNum", 0}, {"pageSize", 100}});
                   }
                   // Those in the room first. "status" 5 is a member in the room, "voice_status" 1 a muted
                   // one, "is_stranger" 2 one who is no group member.
                   const DevCallRoom& room = roomOf(caller, channel);
                   for (const bool joined : {true, false}) {
                       for (const auto& [userId, member] : room.members) {
                           const Account* listed = account(userId);
                           if (!listed || member.joined != joined) {
                               continue;
                           }
                           const Json login = loginRecord(*listed, origin);
                           list.push_back({{"user_id", userId},
                                           {"user_uuid", text(login, "userUUid")},
                                           {"user_nickname", text(login, "nickName")},
                                           {"user_avatar", text(login, "avatar")},
                                           {"user_random_uid", callRandomId(userId)},
                                           {"user_self_channel", text(login, "channelName")},
                                           {"invite_user_self_channel", member.inviterChannel},
                                           {"channel_name", channel.toStdString()},
                                           {"status", joined ? 5 : 1},
                                           {"voice_status", member.muted ? 1 : 2},
                                           {"is_stranger", 2}});
                       }
                   }
                   return ApiAnswer::success(Json{{"list", list}, {"pageNum", 0}, {"pageSize", 100}});
               });
    // A fresh token for every request, let into the media server's room of the channel and no other.
    onSignedIn(server, QStringLiteral("agora/v2/agora/token"),
               [calls](const Account& caller, const ApiRequest& request) {
                   const QString channel = channelOf(request);
                   const QString token = calls->freshToken("rtc");
                   const QString shareToken = calls->freshToken("share");
                   if (calls->allowTokens && !channel.isEmpty()) {
                       (void)calls->allowTokens(channel, {token, shareToken});
                   }
                   return ApiAnswer::success(Json{{"token", token.toStdString()},
                                                  {"share_token", shareToken.toStdString()},
                                                  {"user_id", caller.userId},
                                                  {"user_random_id", callRandomId(caller.userId)}});
               });
    // Creating a room and joining it both take the caller in.
    for (const char* path : {"agora/v1/channel/create/room", "agora/v1/channel/join/room"}) {
        onSignedIn(server, QString::fromLatin1(path),
                   [roomOf, calls](const Account& caller, const ApiRequest& request) {
                       const QString channel = channelOf(request);
                       calls->closed.erase(channel);
                       roomOf(caller, channel).members[caller.userId].joined = true;
                       if (calls->membersChanged) {
                           calls->membersChanged(channel, caller.userId, true);
                       }
                       return ApiAnswer::success();
                   });
    }
    onSignedIn(server, QStringLiteral("agora/v1/channel/invite/users"),
               [this, origin, roomOf, calls](const Account& caller, const ApiRequest& request) {
                   calls->closed.erase(channelOf(request));
                   DevCallRoom& room = roomOf(caller, channelOf(request));
                   const Json& invited = request.json().contains("invite_user_list")
                                             ? request.json().at("invite_user_list")
                                             : Json::array();
                   const QString channel = channelOf(request);
                   for (const Json& entry : invited.is_array() ? invited : Json::array()) {
                       const qint64 userId = integerOf(entry, "user_id");
                       const Account* invitee = account(userId);
                       if (!invitee || userId == caller.userId) {
                           continue;
                       }
                       const auto [slot, added] = room.members.try_emplace(userId);
                       if (added) {
                           slot->second.inviterChannel = text(loginRecord(caller, origin), "channelName");
                       } else if (slot->second.joined) {
                           continue;
                       }
                       // The invitee's own channel rings all of his clients.
                       const std::string own = text(loginRecord(*invitee, origin), "channelName");
                       if (calls->publish) {
                           calls->publish(QString::fromStdString(own),
                                          roomSignal(*this, caller, origin, "invite", channel, own),
                                          caller.nickName() + QStringLiteral(" invited ") +
                                              invitee->nickName());
                       }
                   }
                   return ApiAnswer::success();
               });
    // A refusal tells the inviter; a leave or a refusal takes the member out, no longer listed. A room nobody
    // is left in closes, and so does a one-to-one room once one of the two has gone: everyone still in it or
    // invited to it gets its "close", and its member list is empty from then on.
    for (const char* path : {"agora/v1/channel/cancel/join/room", "agora/v1/channel/leave/room"}) {
        const bool refusal = QLatin1String(path).contains(QLatin1String("cancel"));
        onSignedIn(server, QString::fromLatin1(path),
                   [this, origin, calls, refusal](const Account& caller, const ApiRequest& request) {
                       const QString channel = channelOf(request);
                       const auto room = calls->rooms.find(channel);
                       if (room == calls->rooms.end()) {
                           return ApiAnswer::success();
                       }
                       auto& members = room->second.members;
                       const auto leaving = members.find(caller.userId);
                       const std::string inviter =
                           leaving != members.end() ? leaving->second.inviterChannel : std::string();
                       if (refusal && calls->publish && !inviter.empty()) {
                           calls->publish(QString::fromStdString(inviter),
                                          roomSignal(*this, caller, origin, "reject", channel, inviter),
                                          caller.nickName() + QStringLiteral(" refused"));
                       }
                       members.erase(caller.userId);
                       if (room->second.sharer == caller.userId) {
                           room->second.sharer.reset();
                       }
                       // The development peer leaves a room where only it is left.
                       if (calls->membersChanged) {
                           calls->membersChanged(channel, caller.userId, false);
                       }
                       const bool anyoneJoined =
                           std::any_of(members.begin(), members.end(),
                                       [](const auto& entry) { return entry.second.joined; });
                       const auto groups = groupsOf(caller.userId);
                       const bool group = std::any_of(groups.begin(), groups.end(), [&](const Group* entry) {
                           return callEngineChannel(QString::fromStdString(
                                      text(entry->record, "groupChannelName"))) == channel;
                       });
                       if (anyoneJoined && group) {
                           return ApiAnswer::success();
                       }
                       for (const auto& [userId, member] : members) {
                           const Account* invited = account(userId);
                           if (invited && calls->publish) {
                               const std::string own = text(loginRecord(*invited, origin), "channelName");
                               calls->publish(QString::fromStdString(own),
                                              roomSignal(*this, caller, origin, "close", channel, own),
                                              QStringLiteral("the room closed"));
                           }
                       }
                       calls->rooms.erase(room);
                       calls->closed.insert(channel);
                       return ApiAnswer::success();
                   });
    }
    // One share a room: "bol" says whether it was granted or ended.
    onSignedIn(server, QStringLiteral("agora/v1/channel/create/share/screen"),
               [roomOf](const Account& caller, const ApiRequest& request) {
                   DevCallRoom& room = roomOf(caller, channelOf(request));
                   const bool granted = !room.sharer || *room.sharer == caller.userId;
                   if (granted) {
                       room.sharer = caller.userId;
                   }
                   return ApiAnswer::success(Json{{"bol", granted}, {"user_id", caller.userId}});
               });
    onSignedIn(server, QStringLiteral("agora/v1/channel/close/share/screen"),
               [roomOf](const Account& caller, const ApiRequest& request) {
                   DevCallRoom& room = roomOf(caller, channelOf(request));
                   const bool ended = room.sharer == caller.userId;
                   if (ended) {
                       room.sharer.reset();
                   }
                   return ApiAnswer::success(Json{{"bol", ended}, {"user_id", caller.userId}});
               });
    // The microphones: "other_user_id" 0 is the caller's own.
    onSignedIn(server, QStringLiteral("agora/v1/channel/close/voice/status"),
               [this, origin, roomOf, calls](const Account& caller, const ApiRequest& request) {
                   const qint64 other = integerOf(request.json(), "other_user_id");
                   const QString channel = channelOf(request);
                   DevCallRoom& room = roomOf(caller, channel);
                   const auto member = room.members.find(other == 0 ? caller.userId : other);
                   if (member != room.members.end()) {
                       member->second.muted = true;
                   }
                   // Another member's microphone: he is told, and his client turns it off.
                   const Account* muted = other != 0 && other != caller.userId ? account(other) : nullptr;
                   if (muted && calls->publish) {
                       const std::string own = text(loginRecord(*muted, origin), "channelName");
                       calls->publish(QString::fromStdString(own),
                                      roomSignal(*this, caller, origin, "mute", channel, own),
                                      caller.nickName() + QStringLiteral(" closed a microphone"));
                   }
                   return ApiAnswer::success();
               });
    onSignedIn(server, QStringLiteral("agora/v1/channel/open/voice/status"),
               [roomOf](const Account& caller, const ApiRequest& request) {
                   DevCallRoom& room = roomOf(caller, channelOf(request));
                   if (const auto member = room.members.find(caller.userId); member != room.members.end()) {
                       member->second.muted = false;
                   }
                   return ApiAnswer::success();
               });
}

Json DevSpeaker::callInvite(const DevWorld& world, const DevWorld::Account& caller,
                            const DevWorld::Account& callee, const QString& origin) {
    const QString chat = oneToOneChannel(caller.userId, callee.userId);
    Json message = roomSignal(world, caller, origin, "invite", callEngineChannel(chat),
                              text(world.loginRecord(callee, origin), "channelName"));
    Json payload = Json::parse(message["extraInfo"].get<std::string>());
    payload["chatChannel"] = chat.toStdString();
    message["extraInfo"] = payload.dump();
    return message;
}

const DevWorld::Account* DevSpeaker::groupCaller(const DevWorld& world, const DevWorld::Group& group,
                                                 const DevWorld::Account& callee) {
    const std::vector<const DevWorld::Account*> members = groupCallMembers(world, group, callee.userId);
    return members.empty() ? nullptr : members.front();
}

Json DevSpeaker::groupCallInvite(const DevWorld& world, const DevWorld::Group& group,
                                 const DevWorld::Account& caller, const DevWorld::Account& callee,
                                 const QString& origin) {
    const QString chat = QString::fromStdString(text(group.record, "groupChannelName"));
    Json message = roomSignal(world, caller, origin, "invite", callEngineChannel(chat),
                              text(world.loginRecord(callee, origin), "channelName"));
    Json payload = Json::parse(message["extraInfo"].get<std::string>());
    payload["chatChannel"] = chat.toStdString();
    payload["isGroup"] = true;
    payload["groupId"] = integerOf(group.record, "id");
    payload["groupName"] = text(group.record, "chatGroupName");
    message["extraInfo"] = payload.dump();
    return message;
}

} // namespace devserver
