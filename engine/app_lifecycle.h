#pragma once

#include <Qt>

#include <functional>
#include <map>

namespace engine {

// The application lifecycle states, in their order.
enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };

[[nodiscard]] const char* lifecycleStateName(AppLifecycleState state);

// One mapping from the application state and the main window's minimise, hide and restore to the lifecycle
// states. A change walks through the states between, in order (going away: inactive, hidden, paused; coming
// back: hidden, inactive, resumed), and each observer hears every step. Resumed at start.
class AppLifecycle final {
public:
    using Observer = std::function<void(AppLifecycleState state)>;

    static AppLifecycle& instance();

    [[nodiscard]] AppLifecycleState state() const { return m_state; }
    // Returns an id for removeObserver.
    int addObserver(Observer observer);
    void removeObserver(int id);

    // ---- What the toolkit and the main window report ----
    void applicationStateChanged(Qt::ApplicationState state);
    void windowMinimised();
    void windowHidden();
    void windowRestored();
    void detach();

    // Back to resumed without telling anyone, observers kept (tests).
    void resetState() { m_state = AppLifecycleState::resumed; }

private:
    void walkTo(AppLifecycleState target);
    void enter(AppLifecycleState state);

    AppLifecycleState m_state = AppLifecycleState::resumed;
    std::map<int, Observer> m_observers;
    int m_nextId = 0;
};

} // namespace engine
