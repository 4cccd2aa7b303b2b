#pragma once

#include "app/account/account_upkeep_parts.h"
#include "framework/rx.h"

#include <QString>

namespace app {

// The send button of an e-mail code, shared by the registration and the forgotten password: after a code
// was sent it counts 59 seconds down on the UI kit's timers ("59 (S)" …), then offers to send again. At
// rest the count is kIdleCount.
class EmailCodeCountDown final {
public:
    static constexpr int kIdleCount = 60;

    EmailCodeCountDown();

    framework::Rx<int> count{kIdleCount};
    framework::Rx<QString> sendLabel;

    [[nodiscard]] bool isCounting() const { return count.value() != 0 && count.value() != kIdleCount; }
    // A code was sent: the count starts again from the top.
    void start();
    void stop() { m_ticker.stop(); }

private:
    void tick();

    SecondTicker m_ticker;
};

} // namespace app
