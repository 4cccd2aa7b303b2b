#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <coroutine>
#include <deque>
#include <functional>
#include <memory>

namespace app {

struct MessageRouterOptions {
    // The current route's name; the navigator's when unset.
    std::function<QString()> currentRoute;
    // Starts fetching a voice message's file (an http or https address); the file manager's download,
    // without a loading indicator, when unset.
    std::function<void(const QString& url)> prefetchVoice;
};

// Arrivals are taken in turns of the event loop: a turn takes them while its share of time lasts, and the
// rest wait, in their order, for the turns after. A burst (a reconnect after a while in a busy group) then
// never holds the window for longer than a frame, and a lone arrival goes through at once.
class ArrivalTurns final {
public:
    // What one turn spends on arrivals before it lets the loop go on.
    static constexpr qint64 kShareNs = 2'000'000;

    ArrivalTurns();
    ArrivalTurns(const ArrivalTurns&) = delete;
    ArrivalTurns& operator=(const ArrivalTurns&) = delete;

    struct Admission {
        ArrivalTurns* turns;
        [[nodiscard]] bool await_ready() const { return turns->m_waiting.empty() && turns->hasTime(); }
        void await_suspend(std::coroutine_handle<> waiter) const { turns->wait(waiter); }
        void await_resume() const {}
    };
    // Awaited before an arrival is handled.
    [[nodiscard]] Admission admit() { return Admission{this}; }

private:
    bool hasTime();
    void wait(std::coroutine_handle<> waiter);
    void nextTurn();

    std::deque<std::coroutine_handle<>> m_waiting;
    QElapsedTimer m_clock;
    bool m_turnOpen = false;
    QTimer m_turnEnds;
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
    std::unique_ptr<ArrivalTurns> m_turns = std::make_unique<ArrivalTurns>();
};

} // namespace app
