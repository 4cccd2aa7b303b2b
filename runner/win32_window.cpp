#include "runner/win32_window.h"

#include "platform/system_theme.h"

#include <QApplication>
#include <QVBoxLayout>

#ifdef _WIN32
#include <dwmapi.h>
#include <windows.h>
#endif

namespace runner {

namespace {
int g_liveWindows = 0;
} // namespace

class Win32Window::Frame : public QWidget {
public:
    explicit Frame(Win32Window* owner)
        : m_owner(owner)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    void detach() { m_owner = nullptr; }

protected:
    bool event(QEvent* event) override
    {
        if (m_owner && m_owner->HandleMessage(event)) {
            return true;
        }
        return QWidget::event(event);
    }

private:
    Win32Window* m_owner;
};

Win32Window::Win32Window() { ++g_liveWindows; }

Win32Window::~Win32Window()
{
    --g_liveWindows;
    Destroy();
}

int Win32Window::liveWindowCount() { return g_liveWindows; }

bool Win32Window::Create(const QString& title, const Point& origin, const Size& size)
{
    Destroy();
    auto* frame = new Frame(this);
    frame->setWindowTitle(title);
    // Logical pixels: Qt applies the monitor's scale factor itself.
    frame->setGeometry(origin.x, origin.y, size.width, size.height);
    m_window = frame;

    m_themeWatcher = std::make_unique<platform::SystemThemeWatcher>();
    QObject::connect(m_themeWatcher.get(), &platform::SystemThemeWatcher::changed, frame,
                     [this] { applyFrameTheme(); });
    applyFrameTheme();
    return OnWindowCreated();
}

bool Win32Window::Show()
{
    if (!m_window) {
        return false;
    }
    const bool wasVisible = m_window->isVisible();
    m_window->showNormal();
    return wasVisible;
}

void Win32Window::Destroy()
{
    OnWindowDestroyed();
    if (m_window) {
        auto* frame = static_cast<Frame*>(m_window.data());
        frame->detach();
        m_window = nullptr;
        frame->deleteLater();
    }
    m_themeWatcher.reset();
}

void Win32Window::AttachChild(QWidget* content)
{
    m_childContent = content;
    if (!m_window || !content) {
        return;
    }
    content->setParent(m_window);
    m_window->layout()->addWidget(content);
    content->setFocus();
}

QRect Win32Window::ClientRect() const { return m_window ? m_window->rect() : QRect(); }

bool Win32Window::HandleMessage(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close:
        // Closing the window destroys it, as on the desktop the frame's close button does.
        event->accept();
        windowGone();
        return true;
    case QEvent::WindowActivate:
        if (m_childContent) {
            m_childContent->setFocus();
        }
        return false;
    default:
        return false;
    }
}

void Win32Window::windowGone()
{
    Destroy();
    if (m_quitWhenDestroyed) {
        QCoreApplication::quit();
    }
}

void Win32Window::applyFrameTheme()
{
    const auto dark = platform::systemPrefersDark();
    if (!dark || !m_window) {
        return;
    }
#ifdef _WIN32
    const BOOL useDark = *dark ? TRUE : FALSE;
    ::DwmSetWindowAttribute(reinterpret_cast<HWND>(m_window->winId()), 20, &useDark, sizeof(useDark));
#endif
    // The window manager draws the frame on Linux; the choice stays visible to the app and to tests.
    m_window->setProperty("darkFrame", *dark);
}

} // namespace runner
