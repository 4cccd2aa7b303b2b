#include "app/messaging/local_entries.h"

#include "app/ui_kit/time_labels.h"

namespace app {

namespace {

ChatMessagePtr unreadLine(qint64 timeToken) {
    auto map = std::make_shared<MessageMap>(MessageMap::object());
    (*map)["mType"] = "read";
    ChatMessage::Options options;
    options.isUnReadLine = true;
    options.isRead = true;
    return std::make_shared<ChatMessage>(timeToken, std::move(map), QString(), QString(),
                                         static_cast<int>(SendType::planSend), std::move(options));
}

} // namespace

ChatMessagePtr createDayMessage(qint64 timeToken) {
    const QDateTime midnight = timeTokenToLocal(timeToken).date().startOfDay();
    ChatMessage::Options options;
    options.isTimeMessage = true;
    return std::make_shared<ChatMessage>(
        localToTimeToken(midnight), std::make_shared<MessageMap>(MessageMap::object()), QString(), QString(),
        static_cast<int>(SendType::sendSuccess), std::move(options));
}

ChatMessagePtr createUnReadMessage(const ChatMessage& message) {
    return unreadLine(message.timetoken - 1);
}

ChatMessagePtr createNextUnReadMessage(qint64 timeToken) {
    return unreadLine(timeToken + 1);
}

} // namespace app
