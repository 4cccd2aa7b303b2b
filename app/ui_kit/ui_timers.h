#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace app {

// One-shot timers and the wall clock of the UI kit's time-driven parts (click throttle, toast display
// times, press feedback). Production uses Qt's timers; tests install a ManualUiTimers and move time on
// by hand, so nothing sleeps through a 300 ms interval or a toast's seconds.
class UiTimers {
public:
    // Unique across every instance, so cancelling an id that another instance handed out does nothing.
    using TimerId = std::uint64_t;

    virtual ~UiTimers() = default;

    // Runs callback once after delayMs on the UI event loop, unless cancelled first. When context is given
    // and destroyed before then, the callback is dropped.
    virtual TimerId start(int delayMs, std::function<void()> callback, const QObject* context = nullptr) = 0;
    virtual void cancel(TimerId id) = 0;
    // Milliseconds since the Unix epoch.
    [[nodiscard]] virtual qint64 nowMs() const = 0;
};

// The installed timers; Qt's own until a test installs others.
UiTimers& uiTimers();
// Installs timers (null restores Qt's). The caller keeps ownership.
void setUiTimers(UiTimers* timers);

// Qt's single-shot timers and the system clock.
class QtUiTimers final : public UiTimers {
public:
    QtUiTimers();
    ~QtUiTimers() override;
    TimerId start(int delayMs, std::function<void()> callback, const QObject* context = nullptr) override;
    void cancel(TimerId id) override;
    qint64 nowMs() const override;

private:
    std::unique_ptr<QObject> m_owner;
    std::map<TimerId, QPointer<QTimer>> m_timers;
};

// Time that moves only when told: advance() fires every due timer in due order, each at its own moment
// (now() reads that moment inside the callback), including timers started by the callbacks themselves.
class ManualUiTimers final : public UiTimers {
public:
    explicit ManualUiTimers(qint64 startMs = 1'700'000'000'000);
    TimerId start(int delayMs, std::function<void()> callback, const QObject* context = nullptr) override;
    void cancel(TimerId id) override;
    qint64 nowMs() const override { return m_now; }

    void advance(int ms);
    [[nodiscard]] qsizetype pendingCount() const { return static_cast<qsizetype>(m_pending.size()); }

private:
    struct Entry {
        qint64 due;
        std::function<void()> callback;
        QPointer<const QObject> context;
        bool hasContext;
    };
    std::map<TimerId, Entry> m_pending;
    qint64 m_now;
};

// Installs timers for one scope (a test) and restores the previous ones after.
class ScopedUiTimers {
public:
    explicit ScopedUiTimers(UiTimers* timers);
    ~ScopedUiTimers();
    ScopedUiTimers(const ScopedUiTimers&) = delete;
    ScopedUiTimers& operator=(const ScopedUiTimers&) = delete;

private:
    UiTimers* m_previous;
};

} // namespace app
