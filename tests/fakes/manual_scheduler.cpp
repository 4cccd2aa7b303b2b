/*
 * Keeps timers in a list against a clock that moves when advance() is called. start() adds a timer
 * and returns a handle sharing it; stopping the handle clears the active flag, and the next turn
 * of advance() removes the timer.
 */
#include "tests/fakes/manual_scheduler.h"

#include <QCoreApplication>
#include <QDateTime>

namespace fakes {

class ManualScheduler::Handle final : public realtime::TimerHandle {
public:
    explicit Handle(std::shared_ptr<Timer> timer)
        : m_timer(std::move(timer))
    {
    }
    // Destroying the handle stops the timer, so the caller must keep it for as long as the
    // callback is wanted.
    ~Handle() override { stop(); }
    void stop() override { m_timer->active = false; }
    bool isActive() const override { return m_timer->active; }

private:
    std::shared_ptr<Timer> m_timer;
};

ManualScheduler::ManualScheduler()
    : m_nowUs(QDateTime::currentMSecsSinceEpoch() * 1000)
{
}

std::unique_ptr<realtime::TimerHandle> ManualScheduler::start(std::chrono::milliseconds delay, bool repeating,
                                                              std::function<void()> callback)
{
    auto timer = std::make_shared<Timer>();
    timer->delayMs = delay.count();
    // At least 1 ms: with a period of zero a repeating timer would stay due and advance() would
    // not end.
    timer->periodUs = std::max<qint64>(1, delay.count()) * 1000;
    timer->dueUs = m_nowUs + delay.count() * 1000;
    timer->repeating = repeating;
    timer->callback = std::move(callback);
    m_timers.push_back(timer);
    return std::make_unique<Handle>(timer);
}

void ManualScheduler::advance(std::chrono::milliseconds step)
{
    const qint64 target = m_nowUs + step.count() * 1000;
    while (true) {
        // Repeated on each turn, because callbacks may stop or start timers.
        std::erase_if(m_timers, [](const auto& timer) { return !timer->active; });
        std::shared_ptr<Timer> next;
        for (const auto& timer : m_timers) {
            // On equal times the timer started first wins.
            if (timer->dueUs <= target && (!next || timer->dueUs < next->dueUs)) {
                next = timer;
            }
        }
        if (!next) {
            break;
        }
        m_nowUs = std::max(m_nowUs, next->dueUs);
        // Settled before the callback, so a stop() made inside it holds. With a 10 s period,
        // advancing 25 s fires at 10 and 20 and leaves 30 due.
        if (next->repeating) {
            next->dueUs += next->periodUs;
        } else {
            next->active = false;
        }
        auto callback = next->callback;
        callback();
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
    }
    m_nowUs = target;
}

QList<qint64> ManualScheduler::pendingDelays() const
{
    QList<qint64> delays;
    for (const auto& timer : m_timers) {
        if (timer->active) {
            delays.append(timer->delayMs);
        }
    }
    return delays;
}

bool ManualScheduler::hasPending(std::chrono::milliseconds delay) const
{
    return pendingDelays().contains(delay.count());
}

} // namespace fakes
