#pragma once

#include "app/service/records/chat_message.h"
#include "realtime/types.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace app {

// The connectivity states as the app's network check reports them (folds into its own type once that lands).
enum class LinkStatus { connecting, connected, notConnect };

// What the real-time client wrapper needs of the rest of the app: the conversation store that takes
// arriving messages and holds the planned ones, the connectivity check, the push-token upload and the QR
// login page. The app hands its services; tests hand their own.
class PubServiceHost {
public:
    virtual ~PubServiceHost() = default;

    // Every normal message of a subscribed channel, with the envelope's channel.
    virtual void addMessageForChannel(const ChatMessagePtr& message, const QString& channel) = 0;
    // Envelopes of the QR-login subscription.
    virtual void receiverScanLoginMessage(const realtime::Envelope& envelope) { (void)envelope; }

    virtual LinkStatus networkStatus() const { return LinkStatus::connected; }
    virtual void reCheckNetWorkStatus() {}

    virtual void uploadPushToken(const QString& pushToken, const std::optional<QString>& voipToken)
    {
        (void)pushToken;
        (void)voipToken;
    }

    // The resend walk: conversations in list order with their messages in insertion order.
    virtual int conversationCount() const { return 0; }
    virtual QList<std::pair<QString, QList<ChatMessagePtr>>> conversationMessages() const { return {}; }
    virtual void sendUnsendMessage(const QString& channel, const ChatMessagePtr& message)
    {
        (void)channel;
        (void)message;
    }
};

} // namespace app
