#pragma once

#include "engine/plugin_registrar.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QWidget>

#include <functional>

namespace platform {

// The manager of one top-level window (the main window's, registered as a plug-in, or a secondary window's):
// size, position, title, visibility, its buttons and close interception, with the window's events reported to
// listeners by name ("close", "minimize", "restore", "focus", "blur", "move", and "closed" once it closed).
// Positions take effect on X11 only: a Wayland client cannot place its own windows.
class WindowManager : public QObject, public engine::Plugin {
    Q_OBJECT
public:
    // Manages the top-level window of the given widget (the engine's view, once it is in its window).
    explicit WindowManager(QWidget* anyWidgetOfTheWindow);
    ~WindowManager() override;

    QWidget* window() const;

    // Runs the callback once the window can be shown: the app has content and the window exists.
    void waitUntilReadyToShow(std::function<void()> callback);
    void setTitleBarStyle(const QString& style, bool windowButtonVisibility = true);
    void setMinimumSize(const QSize& size);
    void setSize(const QSize& size);
    // Fractional sizes are rounded to whole pixels.
    void setSize(const QSizeF& size);
    void setPosition(const QPoint& topLeft);
    QPoint position() const;
    QSize size() const;
    bool isResizable() const;
    void setClosable(bool closable);
    void setMinimizable(bool minimizable);
    bool isClosable() const;
    bool isMinimizable() const;
    // Closes the window, whatever the close interception says.
    void close();
    void center();
    void show();
    void hide();
    void setResizable(bool resizable);
    void setTitle(const QString& title);
    void minimize();
    void restore();
    // Maximises the window, and shows a maximised one normal again; each future finishes once the state
    // change is through (on the next turn of the event loop, also where the platform reports nothing).
    // Already in that state, or without a window, it finishes at once.
    QFuture<void> maximize();
    QFuture<void> unmaximize();
    void focus();
    void destroy();
    bool isMaximized() const;
    bool isMinimized() const;
    bool isVisible() const;
    // While set, the close button only reports "close" and the window stays.
    void setPreventClose(bool prevent);
    bool isPreventClose() const { return m_preventClose; }

signals:
    void windowEvent(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void attach();

    QPointer<QWidget> m_anchor;
    QPointer<QWidget> m_window;
    bool m_preventClose = false;
    QSize m_minimumSize{0, 0}; // the one set by setMinimumSize, kept again when the window turns resizable
};

void registerWindowManagerPlugin(engine::PluginRegistrar& registrar);

} // namespace platform
