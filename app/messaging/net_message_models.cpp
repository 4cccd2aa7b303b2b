#include "app/messaging/net_message_models.h"

#include "app/service/records/message_values.h"

#include <algorithm>

namespace app {

namespace {

std::optional<std::vector<ChatMessagePtr>> messagesAt(const MessageMap& json, const char* key,
                                                      const QString& ownUuid) {
    const MessageMap value = message_values::valueAt(json, key);
    if (!value.is_array()) {
        return std::nullopt;
    }
    return ChatMessage::fromNetList(value, ownUuid);
}

} // namespace

NetBodyListModel NetBodyListModel::fromJson(const MessageMap& json, const QString& ownUuid) {
    using namespace message_values;
    NetBodyListModel model;
    if (!json.is_object()) {
        return model;
    }
    const MessageMap latest = valueAt(json, "latest_message");
    if (latest.is_array() && !latest.empty()) {
        model.latestMessage = ChatMessage::fromNetList(latest, ownUuid);
    }
    model.unread = integerOf(valueAt(json, "unread"));
    model.chatChannelName = textAt(json, "chat_channel_name");
    model.lastSendMsgTime = integerOf(valueAt(json, "last_send_msg_time"));
    if (const MessageMap flag = valueAt(json, "is_at_msg_exist"); flag.is_boolean()) {
        model.isAtMsgExist = flag.get<bool>();
    }
    return model;
}

NetMessageListModel NetMessageListModel::fromJson(const MessageMap& json, const QString& ownUuid) {
    using namespace message_values;
    NetMessageListModel model;
    if (!json.is_object()) {
        return model;
    }
    model.currentTime = integerOf(valueAt(json, "current_time"));
    if (const MessageMap list = valueAt(json, "list"); list.is_array()) {
        model.list.emplace();
        for (const MessageMap& entry : list) {
            model.list->push_back(NetBodyListModel::fromJson(entry, ownUuid));
        }
    }
    model.selfList = messagesAt(json, "self_list", ownUuid);
    if (model.selfList && model.selfList->size() > 1) {
        // By the decimal text of the time tokens, as the server writes them.
        std::stable_sort(model.selfList->begin(), model.selfList->end(),
                         [](const ChatMessagePtr& a, const ChatMessagePtr& b) {
                             return QString::number(a->timetoken) < QString::number(b->timetoken);
                         });
    }
    return model;
}

NetChatModel NetChatModel::fromJson(const MessageMap& json, const QString& ownUuid) {
    NetChatModel model;
    if (json.is_object()) {
        model.list = messagesAt(json, "list", ownUuid);
    }
    return model;
}

} // namespace app
