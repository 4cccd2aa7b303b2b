/*
 * Follows one window through an event filter and turns its hiding and return into the start and
 * reading of the auto-lock clock. The m_away flag pairs the two, so several events for one
 * departure or return count once. When the clock says the lock is due, the lock route is opened
 * through the navigator.
 */
#include "app/shell/screen_lock_opener.h"

#include "app/account/screen_lock_manager.h"
#include "framework/navigator.h"

#include <QEvent>
#include <QWindowStateChangeEvent>

namespace app {

namespace {
QPointer<ScreenLockOpener>& watchingOpener()
{
    // The opener is the window's child and is deleted with it; the QPointer then turns null by
    // itself.
    static QPointer<ScreenLockOpener> opener;
    return opener;
}
const QString kLockPageRoute = QStringLiteral("/screen_lock");
} // namespace

ScreenLockOpener::ScreenLockOpener(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    window->installEventFilter(this);
}

void ScreenLockOpener::watch(QWidget* window)
{
    if (!window) {
        return;
    }
    // A child widget stands for its top-level window, the one that can be minimised.
    window = window->window();
    if (watchingOpener() && watchingOpener()->m_window == window) {
        return;
    }
    // Deleting the old opener also removes its event filter; a null pointer is fine here.
    delete watchingOpener().data();
    watchingOpener() = new ScreenLockOpener(window);
}

void ScreenLockOpener::open()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    for (const QString& name : navigator->stackNames()) {
        // The query is cut off before comparing, so "/screen_lock?a=1" also counts as open.
        if (name.section(QLatin1Char('?'), 0, 0) == kLockPageRoute) {
            return; // already open
        }
    }
    navigator->tryOpen(kLockPageRoute);
}

void ScreenLockOpener::windowReturned()
{
    if (ScreenLockManager::instance().endTimeKeepingAndCheckAutoLock()) {
        open();
    }
}

bool ScreenLockOpener::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window) {
        return false;
    }
    const auto goneAway = [this] {
        if (!m_away) {
            m_away = true;
            ScreenLockManager::instance().startAutoLockScreenTimeKeeping();
        }
    };
    const auto cameBack = [this] {
        // A window can be activated or change state while still hidden or minimised, so both are
        // checked before the clock is read.
        if (m_away && m_window && m_window->isVisible() && !m_window->isMinimized()) {
            m_away = false;
            windowReturned();
        }
    };
    switch (event->type()) {
    case QEvent::Hide:
        goneAway();
        break;
    case QEvent::WindowStateChange:
        if (m_window->isMinimized()) {
            goneAway();
        } else {
            cameBack();
        }
        break;
    case QEvent::Show:
    case QEvent::WindowActivate:
        cameBack();
        break;
    default:
        break;
    }
    // Returning false lets the window handle the event as usual.
    return false;
}

} // namespace app
