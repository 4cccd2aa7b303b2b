/*
 * Gives the UI kit delayed callbacks and the current time, either from Qt or from a clock moved by
 * hand. Callers reach the installed source through uiTimers(). Both kinds draw ids from one
 * counter, and each instance keeps a map of its waiting timers, which an entry leaves when it
 * fires or is cancelled. Nothing here is locked, so the state belongs to one thread.
 */
#include "app/ui_kit/ui_timers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>

namespace app {

namespace {

// Borrowed, so it has to be reset before the installed object is destroyed.
UiTimers* g_installed = nullptr;
UiTimers::TimerId g_nextId = 1;

} // namespace

UiTimers& uiTimers()
{
    if (g_installed) {
        return *g_installed;
    }
    static QtUiTimers qtTimers;
    return qtTimers;
}

void setUiTimers(UiTimers* timers) { g_installed = timers; }

QtUiTimers::QtUiTimers()
    : m_owner(std::make_unique<QObject>())
{
}

QtUiTimers::~QtUiTimers() = default;

UiTimers::TimerId QtUiTimers::start(int delayMs, std::function<void()> callback, const QObject* context)
{
    const TimerId id = g_nextId++;
    // Parented to the application while there is one, so no timer outlives the event loop it runs on.
    QObject* owner = QCoreApplication::instance() ? static_cast<QObject*>(QCoreApplication::instance()) : m_owner.get();
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<const QObject> guard(context);
    // A null guard alone cannot tell "no context was given" from "the context is gone", and only
    // the second drops the callback.
    const bool hasContext = context != nullptr;
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, guard, hasContext, callback] {
        // The entry goes before the callback runs, so cancelling its own id in there does nothing.
        // The timer is still emitting, hence deleteLater.
        m_timers.erase(id);
        timer->deleteLater();
        if (hasContext && !guard) {
            return;
        }
        callback();
    });
    m_timers.emplace(id, timer);
    timer->start(std::max(0, delayMs));
    return id;
}

void QtUiTimers::cancel(TimerId id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        return;
    }
    // Null when the application has already deleted the timer as its child; then only the entry is
    // left to remove.
    if (found->second) {
        found->second->stop();
        found->second->deleteLater();
    }
    m_timers.erase(found);
}

qint64 QtUiTimers::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

ManualUiTimers::ManualUiTimers(qint64 startMs)
    : m_now(startMs)
{
}

UiTimers::TimerId ManualUiTimers::start(int delayMs, std::function<void()> callback, const QObject* context)
{
    const TimerId id = g_nextId++;
    m_pending.emplace(id, Entry{m_now + std::max(0, delayMs), std::move(callback), context, context != nullptr});
    return id;
}

void ManualUiTimers::cancel(TimerId id) { m_pending.erase(id); }

void ManualUiTimers::advance(int ms)
{
    const qint64 target = m_now + std::max(0, ms);
    // Searches afresh after each callback, as it may start or cancel timers. With advance(500), a
    // timer due at 300 that starts another of 100 runs at 300, the new one at 400, and the clock
    // ends at 500.
    for (;;) {
        // The earliest due timer; ties go to the one started first (lower id).
        auto next = m_pending.end();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->second.due <= target && (next == m_pending.end() || it->second.due < next->second.due)) {
                next = it;
            }
        }
        if (next == m_pending.end()) {
            break;
        }
        // Taken out of the map first, because the callback may change the map.
        Entry entry = std::move(next->second);
        m_pending.erase(next);
        m_now = std::max(m_now, entry.due);
        if (entry.hasContext && !entry.context) {
            continue;
        }
        entry.callback();
    }
    m_now = target;
}

ScopedUiTimers::ScopedUiTimers(UiTimers* timers)
    : m_previous(g_installed)
{
    setUiTimers(timers);
}

// Nested scopes have to end in reverse order, each putting back the timers it found.
ScopedUiTimers::~ScopedUiTimers() { setUiTimers(m_previous); }

} // namespace app
