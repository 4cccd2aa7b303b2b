#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class RepositoryImpl;

// What the lock screen shows: locked or not, entry blocked by the back-off, and the full length of the
// back-off step that blocks it (not the time left).
struct LockScreenStatus {
    bool isLock = false;
    bool isLockedInput = false;
    std::optional<std::chrono::seconds> lockDuration;

    bool operator==(const LockScreenStatus&) const = default;
};

// A broadcast of lock statuses without replay: each value goes to the listeners present when it is sent,
// on a later turn of the event loop; a value sent while nobody listens is lost.
class LockStatusChannel final : public QObject {
    Q_OBJECT
public:
    using Listener = std::function<void(const LockScreenStatus&)>;

    // Until context is destroyed or the channel is closed.
    void listen(const QObject* context, Listener listener);
    void send(const LockScreenStatus& status);
    [[nodiscard]] int listenerCount() const;

private:
    struct Entry {
        QPointer<const QObject> context;
        Listener listener;
        std::uint64_t id;
    };
    std::vector<Entry> m_listeners;
    std::uint64_t m_nextId = 1;
};

// The one keeper of the app lock of the signed-in user: the locked flag, the wrong codes in a row and the
// back-off block, each kept per user under the user id read at every operation; the check of a code
// against the local copy or, without one, the server; the auto-lock clock of a hidden window. Times and
// the release timer run on the UI kit's timers, so tests move the clock by hand.
class ScreenLockManager final : public QObject {
    Q_OBJECT
public:
    // The instance, made at first use (which re-arms the release timer of a block still running).
    static ScreenLockManager& instance();
    // Drops the instance, as a program restart would (tests); the next instance() makes a new one.
    static void resetInstance();
    // The repository used for the server check; null looks it up in the registry under "Repository".
    static void setRepository(RepositoryImpl* repository);

    // The wall clock in milliseconds since the epoch (null: the UI kit's timers' clock).
    static void setClock(std::function<qint64()> now);

    // The back-off table, indexed by error count − 1.
    static const std::vector<std::chrono::seconds>& backOffTable();

    [[nodiscard]] LockStatusChannel& notifications() { return *m_channel; }

    LockScreenStatus getCurrentLockScreenStatus();
    bool getScreenIsLock();
    void lockScreen();
    void cancelLockScreen();

    // The code is right. Only with screenTnlock are wrong codes counted (and the back-off run).
    QCoro::Task<bool> validate(QString code, bool screenTnlock = false);
    [[nodiscard]] bool validateLocally(const QString& code) const;
    QCoro::Task<bool> validateRemotely(QString code);

    // The window was hidden: keeps the first hide instant until the clock is read.
    void startAutoLockScreenTimeKeeping();
    // The window is back (or the main page ready): reads and drops the hide instant; true when the app was
    // away for more whole seconds than the auto-lock delay.
    bool endTimeKeepingAndCheckAutoLock();

    // Closes the status channel (its listeners hear nothing more) and puts a fresh one in its place; the
    // stored state and a running release timer are kept.
    void dispose();

    [[nodiscard]] int errorCount() const { return m_errorCount; }
    [[nodiscard]] bool lockTimerRunning() const { return m_lockTimer != 0; }

    // Compares two codes in time that does not depend on where they differ.
    [[nodiscard]] static bool sameCode(const QString& left, const QString& right);

private:
    ScreenLockManager();
    ~ScreenLockManager() override;

    [[nodiscard]] static QString userId();
    [[nodiscard]] static qint64 nowMs();
    void increaseErrorCount();
    void resetErrorCount();
    void setLockUntilNextAttempt();
    void startLockTimer();
    void resetLockState();
    void notify(const LockScreenStatus& status);
    [[nodiscard]] bool isLockedInput();
    QCoro::Task<bool> sendToBackend(QString code);

    std::unique_ptr<LockStatusChannel> m_channel;
    bool m_screenIsLock = false;
    int m_errorCount = 0;
    std::optional<qint64> m_lockUntilMs;
    std::uint64_t m_lockTimer = 0;
};

} // namespace app
