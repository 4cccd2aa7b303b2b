#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace app {

// Opens the lock screen when the app lock is due, and drives the auto-lock clock from the main window:
// the clock starts when the window is hidden or minimised and is read when it is shown again.
class ScreenLockOpener final : public QObject {
    Q_OBJECT
public:
    // Follows window (once per window; a later call with another window moves the watch there).
    static void watch(QWidget* window);
    // Opens "/screen_lock" unless it is already on the stack.
    static void open();
    // The window came back: opens the lock screen when the app was away longer than the delay.
    static void windowReturned();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ScreenLockOpener(QWidget* window);
    QPointer<QWidget> m_window;
    bool m_away = false;
};

} // namespace app
