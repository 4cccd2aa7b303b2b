#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace app {

struct MessageRouterOptions {
    // The current route's name; the navigator's when unset.
    std::function<QString()> currentRoute;
    // Starts fetching a voice message's file (an http or https address); the file manager's download,
    // without a loading indicator, when unset.
    std::function<void(const QString& url)> prefetchVoice;
};

// Where every arriving message goes: control messages to their handlers, chat messages into their
// conversation with the sound, the sender's look, the unread and mention state and the list event. Two
// entries: the live one for the real-time subscription and the catch-up one for messages fetched from the
// server at start. Live messages carry their publisher, and a message counts as the user's own only when
// the publisher is the user too.
class MessageRouter final {
public:
    using Options = MessageRouterOptions;

    // The platform code of this client in the messages it sends.
    static constexpr int kDevice = 3;

    explicit MessageRouter(Options options = {});

    // One live message with the channel it arrived on.
    QCoro::Task<> addMessageForChannel(ChatMessagePtr message, QString channel);
    // One message fetched from the server: no list events, sounds unless the conversation is muted, the
    // friend reloaded when the message shows another look, and the insertion as from the service.
    QCoro::Task<> handleNewMessage(ChatMessagePtr message, QString channel);

    // The message's "userList" names the user or everybody (-1). The raw text is searched, as every
    // client writes it: "userId":"<id>" without blanks.
    [[nodiscard]] static bool isAtSelfMessage(const ChatMessage& message);
    // The channel's conversation is the one on screen.
    [[nodiscard]] bool isInTheRoom(const QString& channel) const;

private:
    enum class Road { live, catchUp };
    QCoro::Task<> route(ChatMessagePtr message, QString channel, Road road);
    QCoro::Task<> chatMessage(ChatMessagePtr message, QString channel, Road road);
    [[nodiscard]] QString currentRoute() const;
    void prefetchVoice(const ChatMessage& message) const;

    Options m_options;
};

} // namespace app
