/*
 * Drives one top-level window and turns its Qt events into named windowEvent signals. The window
 * is found through an anchor widget: attach() looks up the anchor's current top-level window and
 * moves the event filter there, and many commands call it first. Queries and the remaining
 * commands use the window found last and do nothing, or answer an empty value, without one.
 * Closing runs through eventFilter, where m_preventClose decides whether the window goes or only a
 * signal is sent.
 */
#include "platform/window_manager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPromise>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <memory>

namespace platform {

WindowManager::WindowManager(QWidget* anyWidgetOfTheWindow)
    : m_anchor(anyWidgetOfTheWindow)
{
    attach();
}

WindowManager::~WindowManager()
{
    if (m_window) {
        m_window->removeEventFilter(this);
    }
}

void WindowManager::attach()
{
    // A widget without a parent is its own top level, so the answer changes once the anchor is
    // placed in a window. If the anchor is gone, the result is null and the manager lets go of its
    // window.
    QWidget* top = m_anchor ? m_anchor->window() : nullptr;
    if (top == m_window) {
        return;
    }
    // The filter must leave the old window first, or it would stay installed on a window no longer
    // managed.
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window = top;
    if (m_window) {
        m_window->installEventFilter(this);
    }
}

QWidget* WindowManager::window() const { return m_window; }

void WindowManager::waitUntilReadyToShow(std::function<void()> callback)
{
    // The host window exists by the time the app runs; the next turn lets it finish its own set-up.
    QTimer::singleShot(0, this, [this, callback = std::move(callback)] {
        attach();
        callback();
    });
}

void WindowManager::setTitleBarStyle(const QString& style, bool windowButtonVisibility)
{
    // Qt hides a visible window when its flags change, so this belongs before show(). Any style
    // other than "hidden" gives the frame back.
    attach();
    if (!m_window) {
        return;
    }
    const bool hidden = style == QLatin1String("hidden");
    m_window->setWindowFlag(Qt::FramelessWindowHint, hidden);
    m_window->setWindowFlag(Qt::WindowMinMaxButtonsHint, windowButtonVisibility);
    m_window->setWindowFlag(Qt::WindowCloseButtonHint, windowButtonVisibility);
}

void WindowManager::setMinimumSize(const QSize& size)
{
    attach();
    // Remembered even without a window, so that setResizable(true) can apply it later.
    m_minimumSize = size;
    if (m_window) {
        m_window->setMinimumSize(size);
    }
}

void WindowManager::setSize(const QSize& size)
{
    attach();
    if (!m_window) {
        return;
    }
    // resize() is held within the minimum and maximum: a window fixed at 400x300 would ignore a
    // resize to 500x350. setFixedSize moves both limits along and keeps the window fixed.
    if (!isResizable()) {
        // A window the user may not resize still takes the sizes its program gives it.
        m_window->setFixedSize(size);
        return;
    }
    m_window->resize(size);
}

void WindowManager::setSize(const QSizeF& size) { setSize(QSize(qRound(size.width()), qRound(size.height()))); }

void WindowManager::setPosition(const QPoint& topLeft)
{
    attach();
    if (m_window) {
        m_window->move(topLeft);
    }
}

QPoint WindowManager::position() const { return m_window ? m_window->pos() : QPoint(); }

QSize WindowManager::size() const { return m_window ? m_window->size() : QSize(); }

bool WindowManager::isResizable() const
{
    // setFixedSize makes the two limits equal, so no separate flag is kept that could disagree
    // with the window.
    return m_window && m_window->minimumSize() != m_window->maximumSize();
}

namespace {
void setButtonHint(QWidget* window, Qt::WindowType hint, bool on)
{
    if (!window) {
        return;
    }
    // Must be read before the first flag change, which already hides the window.
    const bool visible = window->isVisible();
    // Changing a flag hides the window; it shows again where it was.
    window->setWindowFlag(Qt::CustomizeWindowHint, true);
    // Once the hints are customised, the title bar has to be asked for explicitly.
    window->setWindowFlag(Qt::WindowTitleHint, true);
    window->setWindowFlag(hint, on);
    if (visible) {
        window->show();
    }
}
} // namespace

void WindowManager::setClosable(bool closable)
{
    attach();
    setButtonHint(m_window, Qt::WindowCloseButtonHint, closable);
}

void WindowManager::setMinimizable(bool minimizable)
{
    attach();
    setButtonHint(m_window, Qt::WindowMinimizeButtonHint, minimizable);
}

bool WindowManager::isClosable() const
{
    return m_window && m_window->windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

bool WindowManager::isMinimizable() const
{
    return m_window && m_window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
}

void WindowManager::close() { destroy(); }

void WindowManager::center()
{
    attach();
    if (!m_window) {
        return;
    }
    QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    // The frame includes the title bar and borders, and move() places the frame's corner. With an
    // available area of 1920x1040 at the origin and an 800x600 frame, the corner lands at (560,
    // 220). The available area leaves out panels and taskbars.
    QRect frame = m_window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_window->move(frame.topLeft());
}

void WindowManager::show()
{
    attach();
    if (m_window) {
        m_window->show();
    }
}

void WindowManager::hide()
{
    if (m_window) {
        m_window->hide();
    }
}

void WindowManager::setResizable(bool resizable)
{
    attach();
    if (!m_window) {
        return;
    }
    if (resizable) {
        // setFixedSize had overwritten the minimum with the locked size, so the remembered one is
        // put back; otherwise the window could grow but not shrink.
        m_window->setMinimumSize(m_minimumSize);
        m_window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        m_window->setFixedSize(m_window->size());
    }
}

void WindowManager::setTitle(const QString& title)
{
    attach();
    if (m_window) {
        m_window->setWindowTitle(title);
    }
}

void WindowManager::minimize()
{
    if (m_window) {
        m_window->showMinimized();
    }
}

void WindowManager::restore()
{
    if (m_window) {
        m_window->showNormal();
    }
}

void WindowManager::focus()
{
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
    }
}

void WindowManager::destroy()
{
    if (m_window) {
        // close() delivers its event before it returns, so eventFilter sees interception switched
        // off and lets the window go. The caller's setting is put back afterwards, for a window
        // that is shown again.
        const bool prevent = std::exchange(m_preventClose, false);
        m_window->close();
        m_preventClose = prevent;
    }
}

namespace {

// Finishes on the next turn of the event loop, after the window system has handled the state change.
QFuture<void> nextTurn(QObject* context)
{
    // Shared because a QPromise cannot be copied and must outlive this function. If the context is
    // destroyed before the timer fires, the promise goes with the callback and the future ends as
    // cancelled.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QTimer::singleShot(0, context, [promise] { promise->finish(); });
    return future;
}

QFuture<void> finished()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

QFuture<void> WindowManager::maximize()
{
    if (!m_window || m_window->isMaximized()) {
        return finished();
    }
    m_window->showMaximized();
    return nextTurn(this);
}

QFuture<void> WindowManager::unmaximize()
{
    if (!m_window || !m_window->isMaximized()) {
        return finished();
    }
    m_window->showNormal();
    return nextTurn(this);
}

bool WindowManager::isMaximized() const { return m_window && m_window->isMaximized(); }

bool WindowManager::isMinimized() const { return m_window && m_window->isMinimized(); }

bool WindowManager::isVisible() const { return m_window && m_window->isVisible(); }

void WindowManager::setPreventClose(bool prevent) { m_preventClose = prevent; }

bool WindowManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Close:
        if (m_preventClose) {
            // Both steps are needed: ignore() tells Qt to keep the window open, and returning true
            // keeps the event from the window's own handler, which could accept it again.
            event->ignore();
            emit windowEvent(QStringLiteral("close"));
            return true;
        }
        // The filter runs ahead of the window's own handling, so listeners still find the window
        // in place.
        emit windowEvent(QStringLiteral("closed"));
        break;
    case QEvent::Move:
        emit windowEvent(QStringLiteral("move"));
        break;
    case QEvent::WindowStateChange: {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // The event arrives after the change, so isMinimized() gives the new state and oldState()
        // the former. Going from normal to maximised, neither is minimised and nothing is
        // reported.
        const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
        if (m_window->isMinimized() && !wasMinimized) {
            emit windowEvent(QStringLiteral("minimize"));
        } else if (!m_window->isMinimized() && wasMinimized) {
            emit windowEvent(QStringLiteral("restore"));
        }
        break;
    }
    case QEvent::WindowActivate:
        emit windowEvent(QStringLiteral("focus"));
        break;
    case QEvent::WindowDeactivate:
        emit windowEvent(QStringLiteral("blur"));
        break;
    default:
        break;
    }
    return false;
}

void registerWindowManagerPlugin(engine::PluginRegistrar& registrar)
{
    // The view serves as the anchor, so it may be put into its window after this; a later attach()
    // then finds that window.
    auto plugin = std::make_unique<WindowManager>(registrar.view());
    registrar.addPlugin(std::move(plugin));
}

} // namespace platform
