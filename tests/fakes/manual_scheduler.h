#pragma once

#include "realtime/scheduler.h"

#include <QList>

#include <memory>
#include <vector>

namespace fakes {

// A virtual clock for time-driven code: nothing fires until advance() moves the time past it, so a test
// walks through 10 s and 20 s waits at once and in a known order.
class ManualScheduler final : public realtime::Scheduler {
public:
    ManualScheduler();

    std::unique_ptr<realtime::TimerHandle> start(std::chrono::milliseconds delay, bool repeating,
                                                 std::function<void()> callback) override;
    qint64 nowMs() const override { return m_nowUs / 1000; }
    qint64 nowUs() const override { return m_nowUs; }

    // Moves the clock forward, firing every timer that falls due on the way, in time order, and letting
    // the event loop run after each so that the code it wakes goes on.
    void advance(std::chrono::milliseconds step);
    // The delays of the timers that are waiting now, as they were started.
    [[nodiscard]] QList<qint64> pendingDelays() const;
    [[nodiscard]] bool hasPending(std::chrono::milliseconds delay) const;

private:
    struct Timer {
        qint64 dueUs = 0;
        qint64 periodUs = 0;
        qint64 delayMs = 0;
        bool repeating = false;
        bool active = true;
        std::function<void()> callback;
    };
    class Handle;

    qint64 m_nowUs = 0;
    std::vector<std::shared_ptr<Timer>> m_timers;
};

} // namespace fakes
