#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <memory>
#include <string>

namespace chat_page_test {

using Json = app::MessageMap;

// A day in the middle of the test's history: 2024-03-05 12:00 local time, as a time token.
inline qint64 baseToken() {
    return QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toMSecsSinceEpoch() * 10000;
}

// A message of the given map; own ones carry the send state.
inline app::ChatMessagePtr makeMessage(qint64 token, Json map, bool own = false,
                                       app::SendType state = app::SendType::sendSuccess) {
    app::ChatMessage::Options options;
    options.position = own;
    auto message =
        std::make_shared<app::ChatMessage>(token, std::make_shared<Json>(std::move(map)), QStringLiteral(""),
                                           QStringLiteral("Ada"), static_cast<int>(state), options);
    message->sendType.setValue(state);
    return message;
}

inline app::ChatMessagePtr textMessage(qint64 token, const std::string& text, bool own = false) {
    return makeMessage(
        token, Json{{"mType", "text"}, {"text", text}, {"uuid", own ? "own-uuid" : "peer-uuid"}}, own);
}

// Lists a message in a conversation without storing it.
inline void list(const app::MessageBodyPtr& conversation, const app::ChatMessagePtr& message) {
    conversation->messages.add(message->timetoken, message, app::Order::desc);
}

} // namespace chat_page_test
