#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QWidget>

#include "app/ui_kit/ui_timers.h"

namespace app {

// A value running between 0 and 1 over a duration, in frames on the UI kit's timers, so tests move it
// with ManualUiTimers instead of waiting. forward() runs to 1, reverse() to 0, repeat() loops 0 to 1.
class UiAnimationController final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 16;

    explicit UiAnimationController(int durationMs, QObject* parent = nullptr);
    ~UiAnimationController() override;

    [[nodiscard]] qreal value() const { return m_value; }
    void setValue(qreal value);
    void forward();
    void reverse();
    void repeat();
    void stop();
    [[nodiscard]] bool isAnimating() const { return m_target >= 0; }

Q_SIGNALS:
    void valueChanged(qreal value);
    // A forward or reverse run reached its end.
    void completed(qreal value);

private:
    void run(qreal target);
    void tick();
    [[nodiscard]] int nextFrameMs() const;

    int m_duration;
    qreal m_value = 0;
    qreal m_target = -1; // -1 when still
    bool m_repeat = false;
    qint64 m_lastMs = 0;
    UiTimers::TimerId m_timer = 0;
};

// The right-arrow mark of list rows: the asset "zavezozor_right" at 20 by 20 (a drawn chevron without it).
class RightArrow final : public QWidget {
    Q_OBJECT
public:
    explicit RightArrow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_pixmap;
};

// An image turned by an endless animation, one turn per second: the "sending" mark of message rows.
class IMAniRotationTransition final : public QWidget {
    Q_OBJECT
public:
    explicit IMAniRotationTransition(QPixmap image, QWidget* parent = nullptr);
    // The current turn, 0 to 1.
    [[nodiscard]] qreal turns() const { return m_animation->value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_image;
    UiAnimationController* m_animation;
};

// The triangle decoration: a right-angled grey (0xFF9E9E9E) triangle with 5-long legs in the bottom-right
// corner of box, the right angle at the corner.
void paintTriangleDecoration(class QPainter& painter, const QRectF& box);

} // namespace app
