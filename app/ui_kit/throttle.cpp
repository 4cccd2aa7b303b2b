#include "app/ui_kit/throttle.h"

#include "app/ui_kit/ui_timers.h"

#include <QHash>

namespace app {

namespace {

// Identity -> the timer that releases it. Everything runs on the UI thread, so no lock.
QHash<const void*, UiTimers::TimerId>& table()
{
    static QHash<const void*, UiTimers::TimerId> entries;
    return entries;
}

} // namespace

bool throttle(std::chrono::milliseconds interval, const void* key, const std::function<void()>& callback)
{
    if (table().contains(key)) {
        return false;
    }
    // Entered before the callback runs: a callback that removes its own button clears the entry with it,
    // so no stale identity is left for a later object at the same address.
    const auto id = uiTimers().start(static_cast<int>(interval.count()), [key] { table().remove(key); });
    table().insert(key, id);
    if (callback) {
        callback();
    }
    return true;
}

void clearThrottle(const void* key)
{
    const auto found = table().find(key);
    if (found == table().end()) {
        return;
    }
    uiTimers().cancel(found.value());
    table().erase(found);
}

bool isThrottled(const void* key) { return table().contains(key); }

} // namespace app
