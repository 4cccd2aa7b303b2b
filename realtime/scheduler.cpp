#include "realtime/scheduler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace realtime {

namespace {
class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(std::chrono::milliseconds delay, bool repeating, std::function<void()> callback)
    {
        m_timer.setSingleShot(!repeating);
        m_timer.setInterval(delay);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(callback));
        m_timer.start();
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
} // namespace

QCoro::Task<> Scheduler::sleep(std::chrono::milliseconds delay)
{
    auto latch = std::make_shared<Latch>();
    auto timer = start(delay, false, [latch] { latch->fire(); });
    auto fired = wait(latch);
    co_await fired;
}

std::unique_ptr<TimerHandle> SystemScheduler::start(std::chrono::milliseconds delay, bool repeating,
                                                    std::function<void()> callback)
{
    return std::make_unique<QtTimerHandle>(delay, repeating, std::move(callback));
}

qint64 SystemScheduler::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

qint64 SystemScheduler::nowUs() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

SystemScheduler& SystemScheduler::shared()
{
    static SystemScheduler instance;
    return instance;
}

void Latch::fire()
{
    if (m_fired) {
        return;
    }
    m_fired = true;
    if (auto waiter = std::exchange(m_waiter, {})) {
        QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
    }
}

namespace {
QCoro::Task<detail::Unit> asUnit(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return detail::Unit{};
}
} // namespace

QCoro::Task<bool> withTimeout(Scheduler& scheduler, std::chrono::milliseconds limit, QCoro::Task<> task,
                              std::function<void()> onTimeout)
{
    auto raced = withTimeout<detail::Unit>(scheduler, limit, asUnit(std::move(task)), std::move(onTimeout));
    const std::optional<detail::Unit> finished = co_await raced;
    co_return finished.has_value();
}

} // namespace realtime
