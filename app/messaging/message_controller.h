#pragma once

#include "app/calls/call_room.h"
#include "app/messaging/message_sync.h"
#include "app/ui_kit/base_controller.h"
#include "framework/registry.h"
#include "framework/rx.h"

#include <QString>

namespace app {

// The conversation list's controller, as far as the main pages reach it: the requests to scroll to the next
// unread conversation and to show the open conversation again, and the ring countdown of an invitation.
class MessageController final : public BaseController {
    Q_OBJECT
public:
    // Raised by one for each request to scroll to the next conversation with unread messages.
    framework::Rx<int> nextUnreadRequests{0};
    // The channel last asked to be shown again.
    framework::Rx<QString> reopenedChannel;
    // The ring of an incoming invitation (its sound, 1-second timer and countdown) and the call's other
    // participants shown on the banner.
    CallRing ring;
    framework::RxList<ChatUserModel> roomUsers;
    // The list views rebuild when it changes; each +1 is a refresh request, and a burst of requests within
    // the delay reaches them once.
    DebouncedRxInt refreshCount{std::chrono::milliseconds(167)};

    void toNextUnreadItem() { nextUnreadRequests.setValue(nextUnreadRequests.value() + 1); }
    void reGoChat(const QString& channel) { reopenedChannel.setValue(channel); reopenedChannel.refresh(); }
    void cancelTimer() { ring.cancelTimer(); }

protected:
    // The start-up sync lives as long as the conversation list does.
    void onInit() override {
        BaseController::onInit();
        framework::Registry& registry = framework::Registry::instance();
        if (!registry.isRegistered<MessageSync>()) {
            registry.put<MessageSync>(std::make_unique<MessageSync>());
        }
    }
};

} // namespace app
