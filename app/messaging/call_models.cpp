#include "app/messaging/call_models.h"

#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/record_json.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

QString textIn(const Json& map, const char* key) { return records::textAt(map, key).value_or(QString()); }

// The text form of any value, as a participant's "userId" and a signal's "groupId" are kept.
std::optional<QString> textFormAt(const Json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->is_string() ? found->get<std::string>() : found->dump());
}

std::optional<bool> boolAt(const Json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return std::nullopt;
    }
    if (!found->is_boolean()) {
        throw records::RecordFormatError(std::string("\"") + key + "\" is not a boolean");
    }
    return found->get<bool>();
}

std::optional<QList<ChatUserModel>> participantsAt(const Json& map, const char* key)
{
    const Json* list = records::listAt(map, key);
    if (!list) {
        return std::nullopt;
    }
    QList<ChatUserModel> users;
    for (const Json& element : *list) {
        users.append(ChatUserModel::fromJson(element));
    }
    return users;
}

// A text field that was never filled is written as null.
Json textValue(const QString& text) { return text.isNull() ? Json() : Json(text.toStdString()); }

template <typename T> Json optionalValue(const std::optional<T>& value) { return value ? Json(*value) : Json(); }

Json participantList(const std::optional<QList<ChatUserModel>>& users)
{
    if (!users) {
        return nullptr;
    }
    Json list = Json::array();
    for (const ChatUserModel& user : *users) {
        list.push_back(user.toJson());
    }
    return list;
}

QString orNull(const QString& text) { return text.isEmpty() ? QStringLiteral("null") : text; }

// Read before the payload's fields are checked, for the log entry that precedes the decoding.
QString looseText(const Json& map, const char* key)
{
    const auto found = map.find(key);
    return found != map.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}

} // namespace

ChatUserModel ChatUserModel::fromJson(const Json& map)
{
    records::requireMap(map, "ChatUserModel");
    ChatUserModel user;
    user.nickName = textIn(map, "nickName");
    user.avatar = textIn(map, "avatar");
    user.userId = textFormAt(map, "userId").value_or(QString());
    user.randomUid = records::intAt(map, "random_uid");
    user.uuid = textIn(map, "uuid");
    user.fromChannelName = textIn(map, "fromChannelName");
    user.toChannelName = textIn(map, "toChannelName");
    user.chatChannel = textIn(map, "chatChannel");
    user.isMute = boolAt(map, "isMute").value_or(true);
    user.isJoin = boolAt(map, "isJoin").value_or(false);
    user.isOwner = boolAt(map, "isOwner").value_or(false);
    user.isGroupMember = boolAt(map, "isGroupMember").value_or(false);
    user.isVideoChat = boolAt(map, "isVideoChat");
    return user;
}

ChatUserModel ChatUserModel::fromServer(const Json& entry)
{
    records::requireMap(entry, "room member");
    ChatUserModel user;
    user.nickName = textIn(entry, "user_nickname");
    user.avatar = textIn(entry, "user_avatar");
    user.userId = textFormAt(entry, "user_id").value_or(QString());
    user.randomUid = records::intAt(entry, "user_random_uid");
    user.uuid = textIn(entry, "user_uuid");
    user.fromChannelName = textIn(entry, "invite_user_self_channel");
    user.toChannelName = textIn(entry, "user_self_channel");
    user.chatChannel = textIn(entry, "channel_name");
    user.isMute = records::flagAt(entry, "voice_status");
    user.isJoin = records::intAt(entry, "status") == 5;
    user.isOwner = false;
    user.isGroupMember = records::flagAt(entry, "is_stranger");
    user.isVideoChat = boolAt(entry, "isVideoChat");
    return user;
}

ChatUserModel ChatUserModel::fromFriendListItem(const FriendList& item, const QString& /*channel*/)
{
    ChatUserModel user;
    user.nickName = item.nickName.value_or(QString());
    user.avatar = item.avatar.value_or(QString());
    user.userId = item.userId ? QString::number(*item.userId) : QString();
    user.randomUid = item.randomUid;
    user.uuid = item.userUUid.value_or(QString());
    user.toChannelName = item.selfChannelName.value_or(QString());
    user.chatChannel = item.chatChannelName.value_or(QString());
    user.isGroupMember = item.isGroupMember;
    user.isMute = true;
    user.isJoin = false;
    user.isOwner = false;
    return user;
}

ChatUserModel ChatUserModel::fromMember(const Members& member, const QString& senderChannel,
                                       const QString& chatChannel)
{
    ChatUserModel user;
    user.nickName = member.nickName.value_or(QString());
    user.avatar = member.avatar.value_or(QString());
    user.userId = member.userId ? QString::number(*member.userId) : QString();
    user.randomUid = member.randomUid;
    user.uuid = member.userUUid.value_or(QString());
    user.fromChannelName = senderChannel;
    user.chatChannel = chatChannel;
    user.toChannelName = member.selfChannelName.value_or(QString());
    user.isMute = true;
    user.isJoin = false;
    user.isOwner = false;
    return user;
}

Json ChatUserModel::toJson() const
{
    Json map = Json::object();
    map["nickName"] = textValue(nickName);
    map["avatar"] = textValue(avatar);
    map["userId"] = textValue(userId);
    map["random_uid"] = optionalValue(randomUid);
    map["uuid"] = textValue(uuid);
    map["fromChannelName"] = textValue(fromChannelName);
    map["toChannelName"] = textValue(toChannelName);
    map["chatChannel"] = textValue(chatChannel);
    map["isMute"] = isMute;
    map["isJoin"] = isJoin;
    map["inviteTimestamp"] = nullptr;
    map["isOwner"] = isOwner;
    map["isGroupMember"] = isGroupMember;
    map["isVideoChat"] = optionalValue(isVideoChat);
    return map;
}

ChatMessageModel ChatMessageModel::fromJson(const Json& frame)
{
    ChatMessageModel model;
    model.nickName = textIn(frame, "nickName");
    model.avatar = textIn(frame, "avatar");
    model.uuid = textIn(frame, "uuid");

    Json payload;
    if (const auto extra = frame.find("extraInfo"); extra != frame.end()) {
        if (extra->is_string() && !extra->get<std::string>().empty()) {
            std::optional<std::size_t> failedAt;
            try {
                payload = Json::parse(extra->get<std::string>());
            } catch (const Json::parse_error& error) {
                failedAt = error.byte;
            }
            ChatMessageModel named;
            named.messageType = looseText(payload, "messageType");
            named.engineChannel = looseText(payload, "engineChannel");
            named.uuid = model.uuid;
            FileUtils::writeToLogFile(QStringLiteral("邀请消息扩展字段:") + named.logSummary());
            if (failedAt) {
                // The position only: the parser's own message quotes the text, and with it the channels.
                FileUtils::writeToLogFile(QStringLiteral("Failed to decode extraInfo string: syntax error at byte ") +
                                          QString::number(*failedAt));
            }
        } else if (extra->is_object()) {
            payload = *extra;
        }
    }
    if (!payload.is_object()) {
        ConsoleLog::write(QStringLiteral("extraInfo is null or invalid"));
        return model;
    }
    model.messageType = textIn(payload, "messageType");
    model.userId = records::intAt(payload, "userId");
    model.fromChannelName = textIn(payload, "fromChannelName");
    model.toChannelName = textIn(payload, "toChannelName");
    model.chatChannel = textIn(payload, "chatChannel");
    model.engineChannel = textIn(payload, "engineChannel");
    model.isGroup = boolAt(payload, "isGroup");
    model.groupId = textFormAt(payload, "groupId").value_or(QStringLiteral("null"));
    model.groupName = textIn(payload, "groupName");
    model.isOwner = boolAt(payload, "isOwner");
    model.userList = participantsAt(payload, "userList");
    model.ownerList = participantsAt(payload, "ownerList");
    model.platform = textIn(payload, "platform");
    return model;
}

Json ChatMessageModel::toJson() const
{
    Json map = Json::object();
    map["mType"] = nullptr;
    map["messageType"] = textValue(messageType);
    map["nickName"] = textValue(nickName);
    map["avatar"] = textValue(avatar);
    map["uuid"] = textValue(uuid);
    map["userId"] = optionalValue(userId);
    map["fromChannelName"] = textValue(fromChannelName);
    map["toChannelName"] = textValue(toChannelName);
    map["chatChannel"] = textValue(chatChannel);
    map["engineChannel"] = textValue(engineChannel);
    map["isGroup"] = optionalValue(isGroup);
    map["groupId"] = groupId.toStdString();
    map["groupName"] = textValue(groupName);
    map["isOwner"] = optionalValue(isOwner);
    map["userList"] = participantList(userList);
    map["ownerList"] = participantList(ownerList);
    map["platform"] = textValue(platform);
    return map;
}

QString ChatMessageModel::logSummary() const
{
    return orNull(messageType) + QStringLiteral(" engineChannel ") + orNull(engineChannel) + QStringLiteral(" uuid ") +
           orNull(uuid);
}

QString signalingEventTypeName(SignalingEventType type)
{
    const char* name = "";
    switch (type) {
    case SignalingEventType::incomingCall:
        name = "incomingCall";
        break;
    case SignalingEventType::closeAllDialog:
        name = "closeAllDialog";
        break;
    case SignalingEventType::acceptCall:
        name = "acceptCall";
        break;
    case SignalingEventType::addMember:
        name = "addMember";
        break;
    case SignalingEventType::removeMember:
        name = "removeMember";
        break;
    case SignalingEventType::mute:
        name = "mute";
        break;
    case SignalingEventType::leaveChannel:
        name = "leaveChannel";
        break;
    case SignalingEventType::rejectCall:
        name = "rejectCall";
        break;
    case SignalingEventType::busy:
        name = "busy";
        break;
    case SignalingEventType::callTimeOut:
        name = "callTimeOut";
        break;
    case SignalingEventType::close:
        name = "close";
        break;
    }
    return QStringLiteral("SignalingEventType.") + QString::fromLatin1(name);
}

} // namespace app
