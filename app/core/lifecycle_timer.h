#pragma once

#include "realtime/scheduler.h"

#include <chrono>
#include <functional>
#include <memory>

namespace app {

// The clock and timers of the app code. The program uses the system clock; tests install a virtual one
// so that 5 s, 20 s and 120 s waits take no real time.
realtime::Scheduler& appScheduler();
// nullptr goes back to the system clock.
void setAppScheduler(realtime::Scheduler* scheduler);

// The app's one-shot or repeating timer. It starts when made, keeps running while the window is hidden
// or minimised, and stops for good on dispose() or destruction. A callback may dispose of the timer it
// is handed. The first tick of a repeating timer comes one period after the start.
class LifecycleTimer final {
public:
    using Callback = std::function<void(LifecycleTimer&)>;

    LifecycleTimer(std::chrono::milliseconds duration, Callback callback, bool periodic = false,
                   realtime::Scheduler* scheduler = nullptr);
    ~LifecycleTimer();
    LifecycleTimer(const LifecycleTimer&) = delete;
    LifecycleTimer& operator=(const LifecycleTimer&) = delete;

    static std::unique_ptr<LifecycleTimer> periodic(std::chrono::milliseconds duration, Callback callback,
                                                    realtime::Scheduler* scheduler = nullptr);

    // Stops it; a pending one-shot never fires. Harmless when called again.
    void dispose();
    // Pending (one-shot) or running (repeating); false after a one-shot fired and after dispose().
    [[nodiscard]] bool isActive() const;
    std::chrono::milliseconds duration() const { return m_duration; }

private:
    void tick();

    std::chrono::milliseconds m_duration;
    Callback m_callback;
    bool m_periodic;
    bool m_fired = false;
    std::unique_ptr<realtime::TimerHandle> m_timer;
    // Tells a tick that arrives while the object is being destroyed inside its own callback to stop.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace app
