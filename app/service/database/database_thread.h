#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace app {

// One thread that runs jobs one at a time, in the order they were posted. The per-user database lives
// on it: every statement runs there, none on the UI thread and none on two threads.
class DatabaseThread final {
public:
    using Job = std::function<void()>;

    DatabaseThread();
    // Runs the jobs still queued, then ends the thread.
    ~DatabaseThread();
    DatabaseThread(const DatabaseThread&) = delete;
    DatabaseThread& operator=(const DatabaseThread&) = delete;

    // True when the job runs at once: nothing else was queued or running.
    bool post(Job job);
    [[nodiscard]] bool isCurrent() const { return std::this_thread::get_id() == id_; }

private:
    void run();
    // After the queue ran dry: a short look for the next job before sleeping, since statements tend
    // to come in bursts and waking a sleeping thread costs more than the look.
    bool awaitNextBriefly();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::atomic<bool> hasJobs_{false};
    bool sleeping_ = false;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
    std::thread::id id_;
};

} // namespace app
