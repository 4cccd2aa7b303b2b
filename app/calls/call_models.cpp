#include "app/calls/call_models.h"

namespace app {

namespace {

using Json = nlohmann::ordered_json;

QString textOf(const Json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return {};
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>());
    }
    return QString::fromStdString(found->dump());
}

std::optional<bool> boolOf(const Json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || !found->is_boolean()) {
        return std::nullopt;
    }
    return found->get<bool>();
}

} // namespace

ChatUserModel ChatUserModel::fromJson(const Json& map)
{
    ChatUserModel user;
    if (!map.is_object()) {
        return user;
    }
    user.nickName = textOf(map, "nickName");
    user.avatar = textOf(map, "avatar");
    user.userId = textOf(map, "userId");
    if (user.userId.isEmpty()) {
        user.userId = textOf(map, "user_id");
    }
    user.uuid = textOf(map, "uuid");
    if (user.uuid.isEmpty()) {
        user.uuid = textOf(map, "user_uuid");
    }
    if (const auto random = map.find("random_uid"); random != map.end() && random->is_number_integer()) {
        user.randomUid = random->get<qint64>();
    } else if (const auto server = map.find("user_random_uid"); server != map.end() && server->is_number_integer()) {
        user.randomUid = server->get<qint64>();
    }
    user.isJoin = boolOf(map, "isJoin").value_or(false);
    return user;
}

nlohmann::ordered_json ChatUserModel::toJson() const
{
    Json map = Json::object();
    map["nickName"] = nickName.toStdString();
    map["avatar"] = avatar.toStdString();
    map["userId"] = userId.toStdString();
    map["random_uid"] = randomUid ? Json(*randomUid) : Json();
    map["uuid"] = uuid.toStdString();
    map["isJoin"] = isJoin;
    return map;
}

ChatMessageModel ChatMessageModel::fromJson(const Json& map)
{
    ChatMessageModel model;
    if (!map.is_object()) {
        return model;
    }
    model.messageType = textOf(map, "messageType");
    model.nickName = textOf(map, "nickName");
    model.avatar = textOf(map, "avatar");
    model.uuid = textOf(map, "uuid");
    model.fromChannelName = textOf(map, "fromChannelName");
    model.toChannelName = textOf(map, "toChannelName");
    model.chatChannel = textOf(map, "chatChannel");
    model.engineChannel = textOf(map, "engineChannel");
    model.isGroup = boolOf(map, "isGroup");
    const auto group = map.find("groupId");
    model.groupId = group == map.end() ? QStringLiteral("null") : QString::fromStdString(
        group->is_string() ? group->get<std::string>() : group->dump());
    model.groupName = textOf(map, "groupName");
    model.isOwner = boolOf(map, "isOwner");
    if (const auto users = map.find("userList"); users != map.end() && users->is_array()) {
        for (const auto& user : *users) {
            model.userList.append(ChatUserModel::fromJson(user));
        }
    }
    model.platform = textOf(map, "platform");
    return model;
}

} // namespace app
