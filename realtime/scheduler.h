#pragma once

#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace realtime {

// A timer that a Scheduler started; dropping the handle stops it.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

// Where every wait of the real-time code comes from: retry back-off, time limits, debounces, probes.
// The program uses the system clock; tests hand a virtual one so that a 20 s wait takes no real time.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Calls callback after delay (once, or every delay when repeating) on the event loop, until the
    // handle is stopped or dropped.
    [[nodiscard]] virtual std::unique_ptr<TimerHandle> start(std::chrono::milliseconds delay, bool repeating,
                                                             std::function<void()> callback) = 0;
    // Milliseconds since the Unix epoch.
    [[nodiscard]] virtual qint64 nowMs() const = 0;
    // Microseconds since the Unix epoch; local time tokens are this times 10.
    [[nodiscard]] virtual qint64 nowUs() const = 0;

    // Completes after delay.
    QCoro::Task<> sleep(std::chrono::milliseconds delay);
};

// The system clock and QTimer.
class SystemScheduler final : public Scheduler {
public:
    std::unique_ptr<TimerHandle> start(std::chrono::milliseconds delay, bool repeating,
                                       std::function<void()> callback) override;
    qint64 nowMs() const override;
    qint64 nowUs() const override;

    // The one the program uses when nobody hands another.
    static SystemScheduler& shared();
};

// A one-shot event a coroutine can wait for. fire() resumes the waiter on a later turn of the event loop,
// so the firing side never runs the waiter's code on its own stack.
class Latch {
public:
    void fire();
    [[nodiscard]] bool isFired() const { return m_fired; }

    struct Awaiter {
        std::shared_ptr<Latch> latch;
        bool await_ready() const noexcept { return latch->m_fired; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { latch->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };

private:
    bool m_fired = false;
    std::coroutine_handle<> m_waiter;
};

inline Latch::Awaiter wait(const std::shared_ptr<Latch>& latch) { return Latch::Awaiter{latch}; }

namespace detail {
template <typename T> struct RaceState {
    std::shared_ptr<Latch> latch = std::make_shared<Latch>();
    std::optional<T> value;
    std::exception_ptr error;
    bool timedOut = false;
};
struct Unit {};

template <typename T> QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<RaceState<T>> state)
{
    try {
        state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->latch->fire();
}
} // namespace detail

// Awaits task for at most limit. On time-out, onTimeout runs (it should abort the work, for example through
// a cancel token) and the result is empty; the task's later outcome is dropped. An exception of the task
// within the limit is rethrown.
template <typename T>
QCoro::Task<std::optional<T>> withTimeout(Scheduler& scheduler, std::chrono::milliseconds limit, QCoro::Task<T> task,
                                          std::function<void()> onTimeout = {})
{
    auto state = std::make_shared<detail::RaceState<T>>();
    auto timer = scheduler.start(limit, false, [state] {
        if (!state->latch->isFired()) {
            state->timedOut = true;
            state->latch->fire();
        }
    });
    (void)detail::runInto(std::move(task), state);
    auto settled = wait(state->latch);
    co_await settled;
    timer.reset();
    if (state->timedOut) {
        if (onTimeout) {
            onTimeout();
        }
        co_return std::nullopt;
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    co_return std::move(state->value);
}

// The same for a task without a value: true when it finished within the limit.
QCoro::Task<bool> withTimeout(Scheduler& scheduler, std::chrono::milliseconds limit, QCoro::Task<> task,
                              std::function<void()> onTimeout = {});

} // namespace realtime
