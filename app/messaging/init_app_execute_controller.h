#pragma once

#include "framework/controller.h"
#include "framework/rx.h"

namespace app {

// The start-up and polling executor of a signed-in user, as far as the main pages reach it: the polling
// period of unread counts and latest messages.
class InitAppExecuteController final : public framework::Controller {
    Q_OBJECT
public:
    // Seconds between polls; 0 until a period is asked for.
    framework::Rx<int> pollingSeconds{0};

    // Fetches at once, then polls every seconds seconds.
    void getRealTimeMessage(int seconds) { pollingSeconds.setValue(seconds); }
};

} // namespace app
