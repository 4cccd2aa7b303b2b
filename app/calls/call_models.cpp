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
    user.isJoin = boolOf(map, "isJoin").value_or(false);
    return user;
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
    model.chatChannel = textOf(map, "chatChannel");
    model.engineChannel = textOf(map, "engineChannel");
    model.isGroup = boolOf(map, "isGroup");
    model.platform = textOf(map, "platform");
    return model;
}

} // namespace app
