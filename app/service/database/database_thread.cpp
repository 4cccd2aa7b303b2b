/*
 * Runs posted jobs on one thread, first in, first out. post queues under the mutex and signals
 * only if the worker is asleep; run takes a job out, frees the mutex while it executes, then locks
 * again for the next. With an empty queue the worker polls hasJobs_ without the lock before it
 * sleeps. The stop flag counts only once the queue is empty, so shutdown drains it.
 */
#include "app/service/database/database_thread.h"

#include <chrono>

#include <QtGlobal>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace app {

namespace {

constexpr auto kBriefLook = std::chrono::microseconds(50);

} // namespace

DatabaseThread::DatabaseThread()
    : thread_([this] { run(); })
    , id_(thread_.get_id()) {}

DatabaseThread::~DatabaseThread() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

bool DatabaseThread::post(Job job) {
    bool wake = false;
    bool atOnce = false;
    {
        const std::lock_guard lock(mutex_);
        // Judged before the push; a job still executing has already left jobs_, hence the check of
        // running_.
        atOnce = jobs_.empty() && !running_;
        jobs_.push_back(std::move(job));
        hasJobs_.store(true, std::memory_order_release);
        wake = sleeping_;
    }
    if (wake) {
        wake_.notify_one();
    }
    return atOnce;
}

bool DatabaseThread::awaitNextBriefly() {
    const auto until = std::chrono::steady_clock::now() + kBriefLook;
    for (;;) {
        // A look costs next to nothing; the clock is read every few dozen of them.
        for (int look = 0; look < 64; ++look) {
            if (hasJobs_.load(std::memory_order_acquire)) {
                return true;
            }
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until) {
            return hasJobs_.load(std::memory_order_acquire);
        }
    }
}

void DatabaseThread::run() {
#if defined(__linux__)
    pthread_setname_np(pthread_self(), "murvel-database");
#endif
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty()) {
            if (stopping_) {
                return;
            }
            lock.unlock();
            const bool next = awaitNextBriefly();
            lock.lock();
            // Checked again under the lock, as a post may have come after the last look. sleeping_
            // changes only with mutex_ held, so a post is either seen here or finds the sleeper
            // and wakes it.
            if (!next && jobs_.empty() && !stopping_) {
                sleeping_ = true;
                wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
                sleeping_ = false;
            }
            continue;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        hasJobs_.store(!jobs_.empty(), std::memory_order_release);
        running_ = true;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // Jobs hand their failures to whoever asked; one that still throws must not end the thread.
            qWarning("a database job failed outside its caller's reach");
        }
        // Frees the job's captures before locking: a destructor that posts again would lock mutex_
        // twice.
        job = nullptr;
        lock.lock();
        running_ = false;
    }
}

} // namespace app
