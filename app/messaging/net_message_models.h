#pragma once

#include "app/service/records/chat_message.h"

#include <QString>

#include <optional>
#include <vector>

namespace app {

// One conversation's summary in the server's unread and latest-message answers.
struct NetBodyListModel {
    // The latest messages in the server's order (the last is the newest); set only for a non-empty list.
    std::optional<std::vector<ChatMessagePtr>> latestMessage;
    std::optional<qint64> unread;
    std::optional<QString> chatChannelName;
    std::optional<qint64> lastSendMsgTime;
    std::optional<bool> isAtMsgExist;

    // A message entry that cannot be decoded is skipped with a log line; the others are kept.
    [[nodiscard]] static NetBodyListModel fromJson(const MessageMap& json, const QString& ownUuid);
};

// The data of an unread or latest-message answer.
struct NetMessageListModel {
    std::optional<qint64> currentTime;
    std::optional<std::vector<NetBodyListModel>> list;
    // Control messages for the user's own channel, ascending by time token.
    std::optional<std::vector<ChatMessagePtr>> selfList;

    [[nodiscard]] static NetMessageListModel fromJson(const MessageMap& json, const QString& ownUuid);
};

// The data of a history or missed-message answer.
struct NetChatModel {
    std::optional<std::vector<ChatMessagePtr>> list;

    [[nodiscard]] static NetChatModel fromJson(const MessageMap& json, const QString& ownUuid);
};

} // namespace app
