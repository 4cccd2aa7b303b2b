#include "app/service/database/queued_result.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <chrono>
#include <thread>

namespace app {

QObject* threadContext() {
    // Never deleted: a job that finishes while the program ends (static objects going, the thread's own
    // objects gone already) may still post to it.
    thread_local QObject* const context = new QObject;
    return context;
}

// ---- LogRelay ----

LogRelay::LogRelay(Sink sink)
    : sink_(std::move(sink))
    , home_(threadContext()) {}

void LogRelay::write(QString text) {
    bool post = false;
    {
        const std::lock_guard lock(mutex_);
        lines_.push_back(std::move(text));
        post = !deliveryPosted_;
        deliveryPosted_ = true;
    }
    if (post) {
        // Keeps the relay alive until the delivery has run, whoever else lets it go.
        QMetaObject::invokeMethod(
            home_, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
    }
}

void LogRelay::deliver() {
    if (home_->thread() != QThread::currentThread()) {
        return;
    }
    std::vector<QString> lines;
    {
        const std::lock_guard lock(mutex_);
        lines.swap(lines_);
        deliveryPosted_ = false;
    }
    for (const QString& line : lines) {
        sink_(line);
    }
}

// ---- Completion ----

void Completion::finish() noexcept {
    if (state_.exchange(kFinished, std::memory_order_acq_rel) == kWaiting) {
        const std::coroutine_handle<> waiter = waiter_;
        QMetaObject::invokeMethod(
            context_,
            [waiter, alive = ownerAlive_] {
                if (!alive || alive->load(std::memory_order_acquire)) {
                    waiter.resume();
                }
            },
            Qt::QueuedConnection);
    }
}

bool Completion::finishesShortly(const std::function<void()>& meanwhile) const {
    constexpr auto kShortWhile = std::chrono::microseconds(200);
    bool helping = static_cast<bool>(meanwhile);
    const auto until = std::chrono::steady_clock::now() + kShortWhile;
    for (;;) {
        // The clock is read every few dozen looks only.
        for (int look = 0; look < 32; ++look) {
            if (isFinished()) {
                return true;
            }
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (helping) {
            try {
                meanwhile();
            } catch (...) {
                // Not thrown from here, while the job still runs: what is left is done (and fails again)
                // once the job has finished.
                helping = false;
            }
        }
        if (std::chrono::steady_clock::now() >= until) {
            return isFinished();
        }
    }
}

bool Completion::suspend(std::coroutine_handle<> waiter) noexcept {
    waiter_ = waiter;
    context_ = threadContext();
    int expected = kRunning;
    return state_.compare_exchange_strong(expected, kWaiting, std::memory_order_acq_rel);
}

} // namespace app
