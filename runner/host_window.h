#pragma once

#include "engine/view_controller.h"
#include "runner/win32_window.h"

#include <memory>

namespace runner {

// The top-level window that owns the engine's view: creates the engine on the app code, registers the
// plug-ins and shows itself once the app content's first frame is rendered.
class HostWindow : public Win32Window {
public:
    explicit HostWindow(engine::Project project);
    // For tests: an engine made by the caller instead of one loaded from the project's app code.
    HostWindow(engine::Project project, std::function<std::unique_ptr<engine::Engine>()> engineFactory);
    ~HostWindow() override;

    engine::Engine* engine() const { return m_viewController ? m_viewController->engine() : nullptr; }
    // Why the window could not be created, for the message on stderr.
    const QString& error() const { return m_error; }

protected:
    bool HandleMessage(QEvent* event) override;
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    engine::Project m_project;
    std::function<std::unique_ptr<engine::Engine>()> m_engineFactory;
    std::unique_ptr<engine::ViewController> m_viewController;
    QString m_error;
};

} // namespace runner
