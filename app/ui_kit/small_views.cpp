#include "app/ui_kit/small_views.h"

#include "app/ui_kit/ui_assets.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace app {

UiAnimationController::UiAnimationController(int durationMs, QObject* parent)
    : QObject(parent)
    , m_duration(std::max(1, durationMs))
{
}

UiAnimationController::~UiAnimationController() { stop(); }

void UiAnimationController::setValue(qreal value)
{
    value = std::clamp<qreal>(value, 0, 1);
    if (value == m_value) {
        return;
    }
    m_value = value;
    emit valueChanged(m_value);
}

void UiAnimationController::forward()
{
    m_repeat = false;
    run(1);
}

void UiAnimationController::reverse()
{
    m_repeat = false;
    run(0);
}

void UiAnimationController::repeat()
{
    m_repeat = true;
    run(1);
}

void UiAnimationController::stop()
{
    if (m_timer) {
        uiTimers().cancel(m_timer);
        m_timer = 0;
    }
    m_target = -1;
}

void UiAnimationController::run(qreal target)
{
    stop();
    if (m_value == target && !m_repeat) {
        emit completed(m_value);
        return;
    }
    m_target = target;
    m_lastMs = uiTimers().nowMs();
    m_timer = uiTimers().start(nextFrameMs(), [this] { tick(); }, this);
}

void UiAnimationController::tick()
{
    m_timer = 0;
    const qint64 now = uiTimers().nowMs();
    const qreal step = static_cast<qreal>(now - m_lastMs) / m_duration;
    m_lastMs = now;
    qreal next = m_target > m_value ? std::min(m_target, m_value + step) : std::max(m_target, m_value - step);
    if (m_repeat && next >= 1) {
        next = 0; // restarts at once
    }
    setValue(next);
    if (!m_repeat && m_value == m_target) {
        m_target = -1;
        emit completed(m_value);
        return;
    }
    m_timer = uiTimers().start(nextFrameMs(), [this] { tick(); }, this);
}

int UiAnimationController::nextFrameMs() const
{
    // The last frame lands exactly at the end, so a run lasts its duration and not up to a frame more.
    const qreal end = m_repeat ? 1 : m_target;
    const int remaining = static_cast<int>(std::ceil(std::abs(end - m_value) * m_duration - 1e-6));
    return std::clamp(remaining, 1, kFrameMs);
}

// ---------------------------------------------------------------------------------------------------------

RightArrow::RightArrow(QWidget* parent)
    : QWidget(parent)
    , m_pixmap(uiAssetPixmap(QStringLiteral("zavezozor_right"), QSize(20, 20)))
{
    setFixedSize(20, 20);
}

void RightArrow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_pixmap.isNull()) {
        painter.drawPixmap(rect(), m_pixmap);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xFF9E9E9E), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF({QPointF(8, 5), QPointF(13, 10), QPointF(8, 15)}));
}

IMAniRotationTransition::IMAniRotationTransition(QPixmap image, QWidget* parent)
    : QWidget(parent)
    , m_image(std::move(image))
    , m_animation(new UiAnimationController(1000, this))
{
    setFixedSize(m_image.deviceIndependentSize().toSize());
    connect(m_animation, &UiAnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    m_animation->repeat();
}

void IMAniRotationTransition::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(360.0 * m_animation->value());
    painter.translate(-width() / 2.0, -height() / 2.0);
    painter.drawPixmap(0, 0, m_image);
}

void paintTriangleDecoration(QPainter& painter, const QRectF& box)
{
    QPainterPath triangle;
    triangle.moveTo(box.right(), box.bottom() - 5);
    triangle.lineTo(box.right() - 5, box.bottom());
    triangle.lineTo(box.right(), box.bottom());
    triangle.closeSubpath();
    painter.fillPath(triangle, QColor(0xFF9E9E9E));
}

} // namespace app
