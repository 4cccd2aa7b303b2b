#pragma once

#include "app/messaging/messaging_parts.h"
#include "app/service/records/chat_message.h"

#include <QString>

namespace app {

// What the send path and the resend path share about a message that did not go out.

// The translation key of the toast that says so.
inline const QString kSendFailedKey = QStringLiteral("send_fail_net_error");

// The failed-messages part notifies the user of the message, when it is installed.
inline void notifySendFailure(const QString& channel, const ChatMessagePtr& message) {
    if (FailedMessagesLink* failures = messagingParts().failures) {
        failures->sendErrorNotification(message->pushBody, channel, message, message->pushTitle);
    }
}

} // namespace app
