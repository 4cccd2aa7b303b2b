#include "app/messaging/burn_countdowns.h"

#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/send_message.h"
#include "app/ui_kit/ui_timers.h"

#include <memory>

namespace app::BurnCountdowns {

namespace {

constexpr int kTickMs = 1000;

std::map<qint64, BurnEntry>& registry() {
    return MessageManagementService::instance().burnTimers;
}

// One tick of the countdown whose entry holds this timer; a replaced or cancelled countdown stops here.
struct Countdown {
    ChatMessagePtr message;
    std::weak_ptr<MessageBody> openedIn;
    std::function<void()> atEnd;
};

void tick(const std::shared_ptr<Countdown>& countdown, UiTimers::TimerId self) {
    const ChatMessagePtr& message = countdown->message;
    const qint64 key = message->timetoken;
    auto found = registry().find(key);
    if (found == registry().end() || found->second.timer != self) {
        return;
    }
    message->burningSecond.setValue(message->burningSecond.value() - 1);
    if (message->burningSecond.value() > 0) {
        auto next = std::make_shared<UiTimers::TimerId>(0);
        *next = uiTimers().start(kTickMs, [countdown, next] { tick(countdown, *next); });
        found->second.timer = *next;
        return;
    }
    const QString channel = found->second.channel;
    registry().erase(found);
    if (countdown->atEnd) {
        countdown->atEnd();
    }
    MessageBodyPtr conversation = MessageManagementService::instance().conversationOf(channel);
    if (!conversation) {
        conversation = countdown->openedIn.lock();
    }
    if (conversation) {
        MessageModelExt::removeMessageByTimeToken(conversation, key);
        fireUpdateView(conversation);
    }
}

} // namespace

void start(const ChatMessagePtr& message, const QString& channel, const MessageBodyPtr& openedIn,
           std::function<void()> atEnd) {
    if (!message) {
        return;
    }
    cancel(message->timetoken);
    auto countdown = std::make_shared<Countdown>(Countdown{message, openedIn, std::move(atEnd)});
    auto id = std::make_shared<UiTimers::TimerId>(0);
    *id = uiTimers().start(kTickMs, [countdown, id] { tick(countdown, *id); });
    registry()[message->timetoken] = BurnEntry{*id, channel};
}

bool cancel(qint64 timeToken) {
    auto found = registry().find(timeToken);
    if (found == registry().end()) {
        return false;
    }
    uiTimers().cancel(found->second.timer);
    registry().erase(found);
    return true;
}

bool isRunning(qint64 timeToken) {
    return registry().count(timeToken) > 0;
}

} // namespace app::BurnCountdowns
