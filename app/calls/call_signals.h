#pragma once

#include "app/calls/call_models.h"
#include "app/service/records/chat_message.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace app {

// What the client itself publishes of a call's signals; the server sends all the others.
enum class SignalType { accept, acceptOther, rejectOther };

[[nodiscard]] QString signalTypeName(SignalType type);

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

    // Decodes a received signal; its "messageType" is empty when the frame carries none that is usable.
    [[nodiscard]] static ChatMessageModel decode(const MessageMap& frame);
    // Turns a received signal into at most one SignalingEvent on the event bus, with its toast.
    static void callMessage(const ChatMessagePtr& message);
};

} // namespace app
