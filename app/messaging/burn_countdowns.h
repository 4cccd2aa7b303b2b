#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"

#include <QString>

#include <functional>

namespace app {

// The burn-after-reading countdowns of received messages. They belong to the conversation store
// (MessageManagementService::burnTimers), not to a page: a countdown keeps running when its conversation is
// closed or another one is opened, and at its end finds the conversation by channel among the store's
// conversations. Ticks run on the UI kit's timers, once a second.
namespace BurnCountdowns {

// Starts the countdown of the message from its burningSecond, replacing one that runs for its time token.
// Every tick lowers burningSecond by one; when it reaches 0 the entry goes, atEnd runs, the message leaves
// the store's conversation of channel (the conversation it was opened in when the store lists none) and
// the conversation list redraws.
void start(const ChatMessagePtr& message, const QString& channel, const MessageBodyPtr& openedIn,
           std::function<void()> atEnd = {});
// Stops the countdown of a time token; false when none ran.
bool cancel(qint64 timeToken);
[[nodiscard]] bool isRunning(qint64 timeToken);

} // namespace BurnCountdowns

} // namespace app
