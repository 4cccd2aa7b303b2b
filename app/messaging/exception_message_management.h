#pragma once

#include "app/messaging/message_body.h"
#include "app/messaging/messaging_parts.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <map>

namespace app {

// The two actions of a desktop notification.
enum class NotificationAction { resend, toChat };

struct ExceptionMessageManagementOptions {
    // The current route's name; the navigator's when unset.
    std::function<QString()> currentRoute;
    // The stored login token; the preference's when unset.
    std::function<QString()> storedToken;
    // The store's conversation of a channel, none when it holds none.
    std::function<MessageBodyPtr(const QString& channel)> conversationOf;
    // The channel's conversation is the one on screen.
    std::function<bool(const QString& channel)> isInTheRoom;
    // Opens the conversation on "/chat-new", removing every route above the first one.
    std::function<void(const MessageBodyPtr& conversation)> openChat;
    // Sends the conversation's message with this time token again.
    std::function<QCoro::Task<>(MessageBodyPtr conversation, QString timeToken)> resendByTimeToken;
    // Asks the notification centre for the message-not-sent notification with its resend action.
    std::function<void(const QString& pushTitle, const QString& pushBody, const QString& channel,
                       const QString& timeToken)>
        showSendErrorNotification;
};

// The desktop notification of a message that could not be sent, and its two actions: send it again, or
// open its conversation.
class ExceptionMessageManagement final : public FailedMessagesLink {
public:
    using Options = ExceptionMessageManagementOptions;

    explicit ExceptionMessageManagement(Options options);
    ~ExceptionMessageManagement() override;
    ExceptionMessageManagement(const ExceptionMessageManagement&) = delete;
    ExceptionMessageManagement& operator=(const ExceptionMessageManagement&) = delete;

    void sendErrorNotification(const QString& pushBody, const QString& channel, const ChatMessagePtr& message,
                               const QString& pushTitle) override;

    // One action of a notification with its arguments ("sendChannel", "timeToken", ...).
    void onNotification(NotificationAction action, const std::map<QString, QString>& arguments);
    void handleResentMessage(const QString& channel, const QString& timeToken);
    void handleToChatMessage(const QString& channel);

private:
    [[nodiscard]] bool locked() const;
    [[nodiscard]] bool signedIn() const;

    Options m_options;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace app
