#include "engine/app_lifecycle.h"

namespace engine {

const char* lifecycleStateName(AppLifecycleState state) {
    switch (state) {
    case AppLifecycleState::detached:
        return "detached";
    case AppLifecycleState::resumed:
        return "resumed";
    case AppLifecycleState::inactive:
        return "inactive";
    case AppLifecycleState::hidden:
        return "hidden";
    case AppLifecycleState::paused:
        return "paused";
    }
    return "resumed";
}

AppLifecycle& AppLifecycle::instance() {
    static AppLifecycle lifecycle;
    return lifecycle;
}

int AppLifecycle::addObserver(Observer observer) {
    const int id = ++m_nextId;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void AppLifecycle::removeObserver(int id) {
    m_observers.erase(id);
}

void AppLifecycle::applicationStateChanged(Qt::ApplicationState state) {
    switch (state) {
    case Qt::ApplicationActive:
        walkTo(AppLifecycleState::resumed);
        break;
    case Qt::ApplicationInactive:
        // Another window has the focus: the program is still on screen.
        if (m_state == AppLifecycleState::resumed) {
            walkTo(AppLifecycleState::inactive);
        }
        break;
    case Qt::ApplicationHidden:
        walkTo(AppLifecycleState::hidden);
        break;
    case Qt::ApplicationSuspended:
        walkTo(AppLifecycleState::paused);
        break;
    }
}

void AppLifecycle::windowMinimised() {
    walkTo(AppLifecycleState::paused);
}

void AppLifecycle::windowHidden() {
    walkTo(AppLifecycleState::paused);
}

void AppLifecycle::windowRestored() {
    walkTo(AppLifecycleState::resumed);
}

void AppLifecycle::detach() {
    walkTo(AppLifecycleState::paused);
    enter(AppLifecycleState::detached);
}

void AppLifecycle::walkTo(AppLifecycleState target) {
    if (m_state == AppLifecycleState::detached || target == m_state) {
        return;
    }
    // resumed < inactive < hidden < paused: away from the user and back, one step at a time.
    const int from = static_cast<int>(m_state);
    const int to = static_cast<int>(target);
    const int step = to > from ? 1 : -1;
    for (int state = from + step; state != to + step; state += step) {
        enter(static_cast<AppLifecycleState>(state));
    }
}

void AppLifecycle::enter(AppLifecycleState state) {
    m_state = state;
    // A copy: an observer may remove itself.
    const std::map<int, Observer> observers = m_observers;
    for (const auto& [id, observer] : observers) {
        observer(state);
    }
}

} // namespace engine
