#pragma once

#include "app/ui_kit/ui_timers.h"
#include "framework/rx.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace app {

// Runs an action once an observable has settled: the delay after its last change to a different value, once,
// with the value current then. Each such change restarts the wait; a write of an equal value does not count.
// Unlike DebouncedRxInt (base_controller.h), which applies the first value of a burst, this acts on the last.
// Times run on the UI timers; nothing runs after it is destroyed.
template <typename T> class SettledValueAction {
public:
    SettledValueAction(const framework::Rx<T>& source, std::chrono::milliseconds delay,
                       std::function<void(const T&)> action)
        : m_source(source)
        , m_delay(delay)
        , m_action(std::move(action))
        , m_seen(source.value()) {
        source.listen(m_context.get(), [this](const T& value) { changed(value); });
    }
    ~SettledValueAction() { stop(); }
    SettledValueAction(const SettledValueAction&) = delete;
    SettledValueAction& operator=(const SettledValueAction&) = delete;

    [[nodiscard]] bool isPending() const { return m_timer != 0; }
    // Drops the pending run, if any.
    void stop() {
        if (m_timer != 0) {
            uiTimers().cancel(m_timer);
            m_timer = 0;
        }
    }

private:
    void changed(const T& value) {
        if (value == m_seen) {
            return;
        }
        m_seen = value;
        stop();
        m_timer = uiTimers().start(
            int(m_delay.count()),
            [this] {
                m_timer = 0;
                m_action(m_source.value());
            },
            m_context.get());
    }

    const framework::Rx<T>& m_source;
    std::chrono::milliseconds m_delay;
    std::function<void(const T&)> m_action;
    T m_seen;
    UiTimers::TimerId m_timer = 0;
    std::unique_ptr<QObject> m_context = std::make_unique<QObject>();
};

} // namespace app
