/*
 * Turns pairs of left-button press and release into calls of the stored action, with optional
 * dimming of the child. A press arms the button; the release disarms it, schedules the end of the
 * dimming and, if it lands inside, goes through handleClick to the shared throttle under the
 * button's own address. The action may destroy the button, so the release handler checks that it
 * still exists before reading members again.
 */
#include "app/ui_kit/throttle_button.h"

#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_timers.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kPressFeedbackDelayMs = 50;
constexpr qreal kPressedOpacity = 0.4;

} // namespace

ThrottleButton::ThrottleButton(Callback onTap, QWidget* child, QWidget* parent, std::chrono::milliseconds duration,
                               HitBehavior behavior, bool dimOnPress)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_child(child)
    , m_duration(duration)
    , m_behavior(behavior)
    , m_dimOnPress(dimOnPress)
{
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) {
        // The whole area is the button's: the child's own parts never take the click.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(child);
    }
}

// A pending entry must go with the button, or a new one created at the same address would have its
// first click dropped.
ThrottleButton::~ThrottleButton() { clearThrottle(this); }

qreal ThrottleButton::childOpacity() const { return m_pressed && m_dimOnPress ? kPressedOpacity : 1.0; }

void ThrottleButton::setPressed(bool pressed)
{
    m_pressed = pressed;
    if (!m_child) {
        return;
    }
    // An installed effect belongs to the child, which deletes it when another or null is set.
    if (childOpacity() < 1.0) {
        auto* effect = new QGraphicsOpacityEffect(m_child);
        effect->setOpacity(childOpacity());
        m_child->setGraphicsEffect(effect);
    } else if (m_child->graphicsEffect()) {
        m_child->setGraphicsEffect(nullptr);
    }
}

void ThrottleButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_down = true;
    if (m_dimOnPress) {
        setPressed(true);
    }
    event->accept();
}

void ThrottleButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_down) {
        event->ignore();
        return;
    }
    m_down = false;
    // Qt sends the release to the widget that took the press even when the pointer has left it, so
    // the position tells a click from a cancelled press.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside) {
        if (m_dimOnPress) {
            uiTimers().start(kPressFeedbackDelayMs, [this] { setPressed(false); }, this);
        }
    } else {
        // Cancelled press: the feedback is cleared whatever dimOnPress says.
        uiTimers().start(kPressFeedbackDelayMs, [this] { setPressed(false); }, this);
    }
    QPointer<ThrottleButton> alive(this);
    if (inside) {
        handleClick();
    }
    if (!alive) {
        return;
    }
    if (m_behavior == HitBehavior::Translucent) {
        event->ignore();
    } else {
        event->accept();
    }
}

void ThrottleButton::handleClick()
{
    // Returning before the throttle means that a click without an action starts no interval.
    if (!m_onTap) {
        return;
    }
    if (m_duration.count() <= 0) {
        runUiCallback(m_onTap);
        return;
    }
    // The current onTap is read when the click acts, so a button whose action was replaced runs the new one.
    throttle(m_duration, this, [this] { runUiCallback(m_onTap); });
}

} // namespace app
