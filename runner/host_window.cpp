#include "runner/host_window.h"

#include "runner/plugin_registrant.h"

namespace runner {

HostWindow::HostWindow(engine::Project project)
    : m_project(std::move(project))
{
}

HostWindow::HostWindow(engine::Project project, std::function<std::unique_ptr<engine::Engine>()> engineFactory)
    : m_project(std::move(project))
    , m_engineFactory(std::move(engineFactory))
{
}

HostWindow::~HostWindow() { m_viewController.reset(); }

bool HostWindow::OnWindowCreated()
{
    if (!Win32Window::OnWindowCreated()) {
        return false;
    }
    const QRect frame = ClientRect();
    m_viewController.reset();
    if (m_engineFactory) {
        m_viewController = std::make_unique<engine::ViewController>(m_engineFactory());
    } else {
        m_viewController = std::make_unique<engine::ViewController>(frame.width(), frame.height(), m_project);
    }
    if (!m_viewController->engine() || !m_viewController->view()) {
        m_error = m_viewController->error().isEmpty() ? QStringLiteral("the engine could not be created")
                                                      : m_viewController->error();
        return false;
    }
    auto* engine = m_viewController->engine();
    RegisterPlugins(*engine);
    AttachChild(m_viewController->view());
    // Hidden until the app content's first frame exists, so the user never sees an empty window.
    engine->runAfterNextFrame([this] { Show(); });
    engine->run();
    engine->scheduleFrame();
    return true;
}

void HostWindow::OnWindowDestroyed()
{
    m_viewController.reset();
    Win32Window::OnWindowDestroyed();
}

bool HostWindow::HandleMessage(QEvent* event)
{
    if (event->type() == QEvent::ApplicationFontChange && engine()) {
        engine()->reloadSystemFonts();
    }
    return Win32Window::HandleMessage(event);
}

} // namespace runner
