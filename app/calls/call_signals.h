#pragma once

#include "app/messaging/call_models.h"
#include "app/service/records/chat_message.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace app {

// What the client itself publishes of a call's signals; the server sends all the others.
enum class SignalType { accept, acceptOther, rejectOther };

// The name that goes into a signal's "messageType".
[[nodiscard]] QString signalTypeName(SignalType type);
// "SignalType." and the name: the text form the logs show.
[[nodiscard]] QString signalTypeText(SignalType type);

// The sending and receiving of call signals: "voiceCall" messages whose "extraInfo" holds the signal.
class ChatSignalManager final {
public:
    // Hands a message map to the messaging core's send path; installed at start, none in a bare test.
    using Publisher = std::function<QCoro::Task<>(QString channel, MessageMap frame)>;
    static void setPublisher(Publisher publisher);

    // The frame of a signal to channel, from the user's own avatar, uuid and name.
    [[nodiscard]] static MessageMap inviteFrame(SignalType type, const QString& channel);
    // Publishes the signal on channel; failures are the send path's.
    static QCoro::Task<> sendInvite(SignalType type, QString channel);

    // Turns a received signal into at most one SignalingEvent on the event bus, with its toast. A signal
    // counts only from the publisher entitled to it: "acceptOther" and "rejectOther" from the user's own
    // account, "accept" from the account named in its frame, the others from the server's call-signal
    // publisher (a deployment setting). Entries of the server's history carry no publisher and count.
    static void callMessage(const ChatMessagePtr& message);
};

} // namespace app
