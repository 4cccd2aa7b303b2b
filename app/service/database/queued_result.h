#pragma once

#include <QString>

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace app {

// A QObject of the calling thread (made on first use, kept until the thread ends): where work done on
// another thread hands its results back to this one through the thread's event loop.
QObject* threadContext();

// App-log lines written on the database thread, handed to the sink on the thread that made the
// database (the sink is not ours to call from another thread). Lines keep their order.
class LogRelay final : public std::enable_shared_from_this<LogRelay> {
public:
    using Sink = std::function<void(const QString& text)>;

    explicit LogRelay(Sink sink);

    // Any thread; the relay must be held by a shared pointer.
    void write(QString text);
    // Hands the waiting lines to the sink when called on the home thread; nothing elsewhere.
    void deliver();

private:
    Sink sink_;
    QObject* home_;
    std::mutex mutex_;
    std::vector<QString> lines_;
    bool deliveryPosted_ = false;
};

// The end of one queued job: the database thread finishes it, the coroutine that awaits it resumes on
// its own thread (at once when the job has already finished).
class Completion {
public:
    // Whether the tool that queued the job still exists; once it is gone, a coroutine still waiting for
    // the job is never resumed (what it would go on with is gone with the tool's users).
    void setOwnerAlive(std::shared_ptr<const std::atomic<bool>> alive) { ownerAlive_ = std::move(alive); }
    // Database thread, after the outcome is stored.
    void finish() noexcept;
    [[nodiscard]] bool isFinished() const noexcept {
        return state_.load(std::memory_order_acquire) == kFinished;
    }
    // Awaiting thread: false when the job has finished already and the coroutine goes on at once.
    bool suspend(std::coroutine_handle<> waiter) noexcept;
    // Awaiting thread: waits here for a short while, for a job that started at once, doing meanwhile's
    // work (when there is any) as it waits; whether the job finished.
    bool finishesShortly(const std::function<void()>& meanwhile) const;

private:
    static constexpr int kRunning = 0;
    static constexpr int kWaiting = 1;
    static constexpr int kFinished = 2;

    std::atomic<int> state_{kRunning};
    std::coroutine_handle<> waiter_;
    QObject* context_ = nullptr;
    std::shared_ptr<const std::atomic<bool>> ownerAlive_;
};

template <typename T> struct Outcome final : Completion {
    std::optional<T> value;
    std::exception_ptr error;

    template <typename Work, typename... Args> void run(Work& work, Args&... args) noexcept {
        try {
            value.emplace(work(args...));
        } catch (...) {
            error = std::current_exception();
        }
    }
    T take() {
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*value);
    }
};

template <> struct Outcome<void> final : Completion {
    std::exception_ptr error;

    template <typename Work, typename... Args> void run(Work& work, Args&... args) noexcept {
        try {
            work(args...);
        } catch (...) {
            error = std::current_exception();
        }
    }
    void take() {
        if (error) {
            std::rethrow_exception(error);
        }
    }
};

// What a coroutine awaits for a queued job: the job's value, or its exception thrown again. The job's
// app-log lines have reached the sink when the awaiting coroutine is on the home thread.
//
// A job that the database thread took up at once is waited for on the awaiting thread for a short while
// (a fifth of a millisecond at most) before the coroutine suspends: most statements take less, and waking
// a thread that went to sleep in its event loop costs more than such a statement itself.
template <typename T> class Queued final {
public:
    Queued(std::shared_ptr<Outcome<T>> outcome, std::shared_ptr<LogRelay> logs, bool startedAtOnce)
        : outcome_(std::move(outcome))
        , logs_(std::move(logs))
        , startedAtOnce_(startedAtOnce) {}

    bool await_ready() const {
        return outcome_->isFinished() || (startedAtOnce_ && outcome_->finishesShortly(meanwhile_));
    }
    // Work for the awaiting thread while it waits here for the job.
    void meanwhile(std::function<void()> work) { meanwhile_ = std::move(work); }
    bool await_suspend(std::coroutine_handle<> waiter) noexcept { return outcome_->suspend(waiter); }
    T await_resume() {
        logs_->deliver();
        return outcome_->take();
    }

private:
    std::shared_ptr<Outcome<T>> outcome_;
    std::shared_ptr<LogRelay> logs_;
    bool startedAtOnce_;
    std::function<void()> meanwhile_;
};

} // namespace app
