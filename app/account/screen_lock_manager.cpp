/*
 * Decides whether a user's app is locked and how long code entry stays blocked after wrong codes.
 * The locked flag, the count of wrong codes and the end of a block are stored in the preferences
 * under the user's id, so a block outlasts a restart; the members hold the values last read or
 * written. When a check is counted, a right code clears the count and a wrong one raises it; from
 * the third on, this sets a deadline, starts the release timer and sends a status. Statuses reach
 * listeners on a later event loop turn.
 */
#include "app/account/screen_lock_manager.h"

#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace app {

namespace {

using std::chrono::seconds;

ScreenLockManager*& instanceSlot()
{
    // One pointer shared by instance() and resetInstance(). Being a plain pointer, it is not
    // deleted at program exit, so the manager's destructor runs only through resetInstance().
    static ScreenLockManager* manager = nullptr;
    return manager;
}

RepositoryImpl*& repositoryOverride()
{
    static RepositoryImpl* repository = nullptr;
    return repository;
}

// A repository set by hand wins over the registry. The result can be null, which sendToBackend()
// answers with false.
RepositoryImpl* repository()
{
    if (repositoryOverride()) {
        return repositoryOverride();
    }
    return framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
}

std::function<qint64()>& clockOverride()
{
    static std::function<qint64()> now;
    return now;
}

PreferencesStore& store() { return PreferencesStore::instance(); }

// The step of an error count from 1 on; counts above the table use its last entry.
seconds stepFor(int errorCount)
{
    const auto& table = ScreenLockManager::backOffTable();
    // Count 3 gives index 2, the 10 s step; count 14 is clamped to 10 and gives index 9, the last
    // entry. A count of 0 falls on the first entry, 0 s.
    const int index = std::clamp(errorCount, 1, static_cast<int>(table.size())) - 1;
    return table[static_cast<std::size_t>(index)];
}

} // namespace

void LockStatusChannel::listen(const QObject* context, Listener listener)
{
    // The rising id lets send() tell the listeners present at the time of sending from those added
    // before the delivery runs.
    m_listeners.push_back({QPointer<const QObject>(context), std::move(listener), m_nextId++});
}

int LockStatusChannel::listenerCount() const
{
    // Entries of destroyed contexts stay in the list until the next send(), so they are left out
    // of the count here.
    return static_cast<int>(std::count_if(m_listeners.begin(), m_listeners.end(),
                                          [](const Entry& entry) { return !entry.context.isNull(); }));
}

void LockStatusChannel::send(const LockScreenStatus& status)
{
    std::erase_if(m_listeners, [](const Entry& entry) { return entry.context.isNull(); });
    if (m_listeners.empty()) {
        return; // nobody listens: the value is lost
    }
    // Delivered on a later turn to the listeners present now, as long as this channel stays open.
    std::vector<std::uint64_t> ids;
    // Ids are remembered, not entries: the delivery reads the list as it is by then, and a
    // listener added in between is missing from ids and does not get this older value.
    for (const Entry& entry : m_listeners) {
        ids.push_back(entry.id);
    }
    QPointer<LockStatusChannel> self(this);
    // With the channel as the timer's context, destroying the channel drops deliveries that have
    // not run yet.
    QTimer::singleShot(0, this, [self, ids, status] {
        if (!self) {
            return;
        }
        // Iterates over a copy because a listener may call listen(), which can reallocate
        // m_listeners in the middle of the loop.
        const std::vector<Entry> listeners = self->m_listeners;
        for (const Entry& entry : listeners) {
            if (entry.context && std::find(ids.begin(), ids.end(), entry.id) != ids.end()) {
                entry.listener(status);
            }
            // A listener may also destroy the channel, for example through dispose(); the
            // remaining listeners then hear nothing.
            if (!self) {
                return;
            }
        }
    });
}

ScreenLockManager& ScreenLockManager::instance()
{
    if (!instanceSlot()) {
        // The slot is filled before the state is loaded, so a nested call to instance() during the
        // load finds this object and does not make a second one.
        instanceSlot() = new ScreenLockManager;
        // Loads the stored state and re-arms the release timer of a block that is still running.
        instanceSlot()->getCurrentLockScreenStatus();
    }
    return *instanceSlot();
}

void ScreenLockManager::resetInstance()
{
    delete instanceSlot();
    instanceSlot() = nullptr;
}

void ScreenLockManager::setRepository(RepositoryImpl* repository) { repositoryOverride() = repository; }

const std::vector<seconds>& ScreenLockManager::backOffTable()
{
    // Entry 0 belongs to the first wrong code. The last entry is what the status reports from the
    // tenth on; the real end of that block is a midnight, set in setLockUntilNextAttempt().
    static const std::vector<seconds> table{seconds(0),   seconds(0),   seconds(10),  seconds(15),  seconds(30),
                                            seconds(60),  seconds(120), seconds(300), seconds(600), seconds(86400)};
    return table;
}

ScreenLockManager::ScreenLockManager()
    : m_channel(std::make_unique<LockStatusChannel>())
{
}

ScreenLockManager::~ScreenLockManager()
{
    // The timer's callback captures this, so it must not fire after the manager is gone.
    if (m_lockTimer != 0) {
        uiTimers().cancel(m_lockTimer);
    }
}

QString ScreenLockManager::userId() { return UserData::instance().userId(); }

qint64 ScreenLockManager::nowMs() { return clockOverride() ? clockOverride()() : uiTimers().nowMs(); }

void ScreenLockManager::setClock(std::function<qint64()> now) { clockOverride() = std::move(now); }

bool ScreenLockManager::sameCode(const QString& left, const QString& right)
{
    const QByteArray a = left.toUtf8();
    const QByteArray b = right.toUtf8();
    if (a.size() != b.size()) {
        return false;
    }
    // Every byte pair is combined before the result is read, so the loop does not stop at the
    // first difference. Codes of different length were already turned down above.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

LockScreenStatus ScreenLockManager::getCurrentLockScreenStatus()
{
    m_errorCount = static_cast<int>(store().getInt(prefs::errorCountKey(userId()), 0));
    // isLockedInput() also loads the deadline into m_lockUntilMs, which startLockTimer() needs, so
    // it has to run first. The reported duration is the whole step: at count 4 it is 15 s even if
    // 3 s are left.
    if (isLockedInput()) {
        startLockTimer();
        return {true, true, stepFor(m_errorCount)};
    }
    return {getScreenIsLock(), false, std::nullopt};
}

bool ScreenLockManager::getScreenIsLock()
{
    m_screenIsLock = store().getBool(prefs::lockScreenKey(userId()), false);
    return m_screenIsLock;
}

void ScreenLockManager::lockScreen()
{
    store().setBool(prefs::lockScreenKey(userId()), true);
    m_screenIsLock = true;
}

void ScreenLockManager::cancelLockScreen()
{
    store().setBool(prefs::lockScreenKey(userId()), false);
    m_screenIsLock = false;
    resetErrorCount();
}

QCoro::Task<bool> ScreenLockManager::validate(QString code, bool screenTnlock)
{
    bool result = validateLocally(code);
    // The server is asked only while no local code is stored; a code that differs from a stored
    // one is wrong without a request.
    if (!result && UserData::instance().screenLockCode().isEmpty()) {
        result = co_await validateRemotely(code);
    }
    if (screenTnlock) {
        if (result) {
            resetErrorCount();
        } else {
            increaseErrorCount();
        }
    }
    co_return result;
}

bool ScreenLockManager::validateLocally(const QString& code) const
{
    const QString stored = UserData::instance().screenLockCode();
    // Without the empty check, an empty entry would match a user who has no stored code.
    return !stored.isEmpty() && sameCode(stored, code);
}

QCoro::Task<bool> ScreenLockManager::validateRemotely(QString code)
{
    // A code the server confirms is kept, so the next check can be answered by validateLocally().
    const bool right = co_await sendToBackend(code);
    if (right) {
        UserData::instance().setScreenLockCode(code); // the store seals it
    }
    co_return right;
}

QCoro::Task<bool> ScreenLockManager::sendToBackend(QString code)
{
    RepositoryImpl* repo = repository();
    if (!repo) {
        co_return false;
    }
    try {
        const ApiResponse reply = co_await repo->screenLockVerify(code);
        if (!reply.isSuccess() || !reply.data.is_object()) {
            co_return false;
        }
        // Anything but a boolean true, such as a missing field, a number or a string, counts as a
        // refusal.
        const auto verdict = reply.data.find("sn_bool");
        co_return verdict != reply.data.end() && verdict->is_boolean() && verdict->get<bool>();
    } catch (const AppException& failure) {
        showToastTextCenter(failure.message());
    } catch (...) {
    }
    co_return false;
}

void ScreenLockManager::increaseErrorCount()
{
    m_errorCount += 1;
    store().setInt(prefs::errorCountKey(userId()), m_errorCount);
    if (m_errorCount < 3) {
        return; // the first two wrong codes in a row block nothing
    }
    // The deadline is worked out from m_errorCount, so the count must be raised before this call.
    // The third wrong code blocks for 10 s, the fourth for 15 s.
    setLockUntilNextAttempt();
    notify({true, true, stepFor(m_errorCount)});
}

void ScreenLockManager::resetErrorCount()
{
    m_errorCount = 0;
    store().setInt(prefs::errorCountKey(userId()), 0);
}

void ScreenLockManager::setLockUntilNextAttempt()
{
    const qint64 now = nowMs();
    // From the tenth wrong code on the block ends at midnight: at 15:00 on a Tuesday, 24 hours
    // ahead is Wednesday, whose start leaves a block of 9 hours.
    if (m_errorCount >= 10) {
        // The next local midnight, taken from a day ahead.
        const QDate day = QDateTime::fromMSecsSinceEpoch(now + 24LL * 3600 * 1000).date();
        m_lockUntilMs = day.startOfDay().toMSecsSinceEpoch();
    } else {
        m_lockUntilMs = now + std::chrono::duration_cast<std::chrono::milliseconds>(stepFor(m_errorCount)).count();
    }
    // Stored as an instant, not as a duration, so after a restart the time left can be computed
    // again.
    store().setInt(prefs::lockUntilKey(userId()), *m_lockUntilMs);
    startLockTimer();
}

void ScreenLockManager::startLockTimer()
{
    if (!m_lockUntilMs) {
        return;
    }
    // A restart replaces the running timer, so one release at most is pending.
    if (m_lockTimer != 0) {
        uiTimers().cancel(m_lockTimer);
    }
    // A deadline already past gives 0 and a release without further delay. The upper bound keeps
    // the conversion to int from overflowing.
    const qint64 left = std::max<qint64>(0, *m_lockUntilMs - nowMs());
    m_lockTimer = uiTimers().start(static_cast<int>(std::min<qint64>(left, std::numeric_limits<int>::max())),
                                   [this] {
                                       // The id is spent once the timer fires, so it is cleared
                                       // first. The status is only queued by notify(), so
                                       // listeners hear it after resetLockState() has removed the
                                       // deadline.
                                       m_lockTimer = 0;
                                       notify({true, false, std::nullopt});
                                       resetLockState();
                                   },
                                   this);
}

void ScreenLockManager::resetLockState()
{
    // The error count is kept: after the 10 s block of count 3, the next wrong code is number 4
    // and blocks for 15 s.
    m_lockUntilMs.reset();
    store().setInt(prefs::lockUntilKey(userId()), 0);
}

void ScreenLockManager::notify(const LockScreenStatus& status) { m_channel->send(status); }

bool ScreenLockManager::isLockedInput()
{
    const qint64 until = store().getInt(prefs::lockUntilKey(userId()), 0);
    // Refreshes the member as a side effect; 0 means no block is stored. At the exact deadline the
    // entry is already free.
    m_lockUntilMs = until;
    return nowMs() < until;
}

void ScreenLockManager::startAutoLockScreenTimeKeeping()
{
    const QString id = userId();
    const QString key = prefs::autoLockKey(id);
    if (store().getInt(key, 0) != 0) {
        return; // an earlier hide instant is kept
    }
    store().setInt(key, nowMs());
    // The list names the users for whom a hide instant was stored, each id once.
    QStringList ids = UserData::instance().screenLockSaveUserIds();
    if (!ids.contains(id)) {
        ids.append(id);
        UserData::instance().setScreenLockSaveUserIds(ids);
    }
}

bool ScreenLockManager::endTimeKeepingAndCheckAutoLock()
{
    const QString key = prefs::autoLockKey(userId());
    const qint64 delay = UserData::instance().screenLockTime();
    // The delay is in seconds, and a value below 1 turns auto-lock off. The instant is removed on
    // this path too, so it cannot count for a later return.
    if (delay < 1) {
        store().remove(key);
        return false;
    }
    const qint64 hiddenAt = store().getInt(key, 0);
    store().remove(key);
    if (hiddenAt == 0) {
        return false;
    }
    // Whole seconds, rounded down: with a delay of 60, an absence of 60999 ms gives 60 and does
    // not lock, while 61000 ms gives 61 and does.
    const qint64 awaySeconds = (nowMs() - hiddenAt) / 1000;
    return awaySeconds > delay;
}

// The old channel is destroyed with its listeners and queued deliveries, so a reference obtained
// earlier from notifications() must not be used afterwards.
void ScreenLockManager::dispose() { m_channel = std::make_unique<LockStatusChannel>(); }

} // namespace app
