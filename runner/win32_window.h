#pragma once

#include <QEvent>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

namespace platform {
class SystemThemeWatcher;
}

namespace runner {

// The runner's top-level window: created hidden at a logical origin and size (Qt scales them for the
// monitor), routes the window's events to a virtual handler, keeps one child view filling its client area
// and follows the desktop's light or dark setting for its frame.
class Win32Window {
public:
    struct Point {
        int x = 0;
        int y = 0;
    };
    struct Size {
        int width = 0;
        int height = 0;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    bool Create(const QString& title, const Point& origin, const Size& size);
    // Shows the window; answers whether it was visible before.
    bool Show();
    void Destroy();
    void AttachChild(QWidget* content);
    QWidget* Handle() const { return m_window; }
    QRect ClientRect() const;
    void SetQuitWhenDestroyed(bool quitWhenDestroyed) { m_quitWhenDestroyed = quitWhenDestroyed; }

    // Number of window objects alive in the process.
    static int liveWindowCount();

protected:
    // Every event of the window passes here first; answering true ends its handling.
    virtual bool HandleMessage(QEvent* event);
    virtual bool OnWindowCreated() { return true; }
    virtual void OnWindowDestroyed() {}

private:
    class Frame;
    friend class Frame;

    void applyFrameTheme();
    void windowGone();

    bool m_quitWhenDestroyed = false;
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_childContent;
    std::unique_ptr<platform::SystemThemeWatcher> m_themeWatcher;
};

} // namespace runner
