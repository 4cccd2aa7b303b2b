#pragma once

#include "app/shell/base_controller.h"
#include "framework/rx.h"

#include <QString>

namespace app {

// The conversation list's controller, as far as the main pages reach it: the requests to scroll to the next
// unread conversation and to show the open conversation again, and the ring countdown of an invitation.
class MessageController final : public BaseController {
    Q_OBJECT
public:
    static constexpr int kRingSeconds = 60;

    // Raised by one for each request to scroll to the next conversation with unread messages.
    framework::Rx<int> nextUnreadRequests{0};
    // The channel last asked to be shown again.
    framework::Rx<QString> reopenedChannel;
    int ringCountdown = kRingSeconds;

    void toNextUnreadItem() { nextUnreadRequests.setValue(nextUnreadRequests.value() + 1); }
    void reGoChat(const QString& channel) { reopenedChannel.setValue(channel); reopenedChannel.refresh(); }
    void cancelTimer() { ringCountdown = kRingSeconds; }
};

} // namespace app
