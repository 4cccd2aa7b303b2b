/*
 * Wraps a scheduler's timer so that a callback can dispose of or delete the timer that is calling
 * it. The scheduler is settled in the constructor; from then on each tick passes a weak-reference
 * check and the m_fired flag before the callback runs.
 */
#include "app/core/lifecycle_timer.h"

namespace app {

namespace {
// The pointer is borrowed: whoever installs a scheduler keeps it alive while it is in use.
realtime::Scheduler*& installedScheduler()
{
    static realtime::Scheduler* scheduler = nullptr;
    return scheduler;
}
} // namespace

realtime::Scheduler& appScheduler()
{
    realtime::Scheduler* scheduler = installedScheduler();
    return scheduler ? *scheduler : realtime::SystemScheduler::shared();
}

void setAppScheduler(realtime::Scheduler* scheduler) { installedScheduler() = scheduler; }

LifecycleTimer::LifecycleTimer(std::chrono::milliseconds duration, Callback callback, bool periodic,
                               realtime::Scheduler* scheduler)
    : m_duration(duration)
    , m_callback(std::move(callback))
    , m_periodic(periodic)
{
    // Looked up once, so a later setAppScheduler() does not move a timer that is already running.
    realtime::Scheduler& clock = scheduler ? *scheduler : appScheduler();
    // The weak reference expires with the object, so a late call ends before it touches this.
    m_timer = clock.start(duration, periodic, [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.lock()) {
            tick();
        }
    });
}

LifecycleTimer::~LifecycleTimer()
{
    *m_alive = false;
    dispose();
}

std::unique_ptr<LifecycleTimer> LifecycleTimer::periodic(std::chrono::milliseconds duration, Callback callback,
                                                         realtime::Scheduler* scheduler)
{
    return std::make_unique<LifecycleTimer>(duration, std::move(callback), true, scheduler);
}

void LifecycleTimer::dispose()
{
    if (m_timer) {
        m_timer->stop();
    }
    // Doubles as the stopped mark, which makes tick() ignore a call already under way.
    m_fired = true;
}

bool LifecycleTimer::isActive() const { return !m_fired && m_timer && m_timer->isActive(); }

void LifecycleTimer::tick()
{
    if (m_fired) {
        return;
    }
    if (!m_periodic) {
        // Set before the callback, so isActive() is already false inside it.
        m_fired = true;
    }
    // Nothing of this object is touched after the callback: it may have deleted the timer.
    Callback callback = m_callback;
    callback(*this);
}

} // namespace app
