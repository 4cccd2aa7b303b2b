#pragma once

#include "app/ui_kit/throttle.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace app {

// How a click on a ThrottleButton treats what lies behind it. Both count a click anywhere in the
// button's area, also on transparent parts of its child; with Translucent the enclosing view receives the
// release as well, with Opaque the click stops at the button.
enum class HitBehavior { Translucent, Opaque };

// The standard way to make a view clickable: the first click runs onTap at once, further clicks within
// the interval are dropped, so a double click never acts twice. Each button throttles on its own; a
// button that is destroyed forgets its interval at once. Shows the hand cursor over its whole area; a
// button without onTap ignores clicks. A duration of zero makes a plain button that acts on every click.
class ThrottleButton : public QWidget {
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    // Takes ownership of child (may be null) and fills the button with it.
    explicit ThrottleButton(Callback onTap, QWidget* child = nullptr, QWidget* parent = nullptr,
                            std::chrono::milliseconds duration = kThrottleInterval,
                            HitBehavior behavior = HitBehavior::Translucent, bool dimOnPress = false);
    ~ThrottleButton() override;

    void setOnTap(Callback onTap) { m_onTap = std::move(onTap); }
    [[nodiscard]] bool hasOnTap() const { return static_cast<bool>(m_onTap); }
    [[nodiscard]] QWidget* child() const { return m_child; }
    [[nodiscard]] HitBehavior behavior() const { return m_behavior; }
    [[nodiscard]] std::chrono::milliseconds duration() const { return m_duration; }
    [[nodiscard]] bool isPressed() const { return m_pressed; }
    // The opacity the child is drawn with: 0.4 while pressed with dimOnPress, else 1.
    [[nodiscard]] qreal childOpacity() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setPressed(bool pressed);
    void handleClick();

    Callback m_onTap;
    QPointer<QWidget> m_child;
    std::chrono::milliseconds m_duration;
    HitBehavior m_behavior;
    bool m_dimOnPress;
    bool m_pressed = false;
    bool m_down = false;
};

} // namespace app
