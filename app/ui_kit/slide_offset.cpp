#include "app/ui_kit/slide_offset.h"

#include <QPointF>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace app {

SlideOffset::SlideOffset(qreal panelWidth, QObject* parent)
    : QObject(parent)
    , m_panelWidth(std::max<qreal>(1, panelWidth)) {}

SlideOffset::~SlideOffset() {
    stop();
}

QEasingCurve SlideOffset::ease() {
    // The common "ease" curve: cubic Bézier (0.25, 0.1) (0.25, 1).
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

qreal SlideOffset::settleTarget(qreal offset, qreal lastDelta, qreal panelWidth) {
    if (lastDelta != 0 && std::abs(lastDelta) > kFlingDelta) {
        return lastDelta > 0 ? panelWidth : 0;
    }
    return offset > panelWidth * kOpenShare ? panelWidth : 0;
}

void SlideOffset::setOffset(qreal offset) {
    if (offset == m_offset) {
        return;
    }
    m_lastDelta = offset - m_offset;
    m_offset = offset;
    emit offsetChanged(m_offset);
}

void SlideOffset::stop() {
    if (m_timer != 0) {
        uiTimers().cancel(m_timer);
        m_timer = 0;
    }
    m_moving = false;
    m_done = nullptr;
}

void SlideOffset::jumpTo(qreal offset) {
    stop();
    setOffset(offset);
}

void SlideOffset::close() {
    if (m_offset == 0 && !isAnimating()) {
        return;
    }
    animateTo(0, kMoveMs, ease(), [this] { emit scrollEnded(); });
}

void SlideOffset::animateTo(qreal target, int durationMs, const QEasingCurve& curve,
                            std::function<void()> done) {
    stop();
    m_from = m_offset;
    m_to = target;
    m_durationMs = std::max(0, durationMs);
    m_curve = curve;
    m_done = std::move(done);
    m_startMs = uiTimers().nowMs();
    m_moving = true;
    ++m_move;
    m_timer = uiTimers().start(
        std::min(kFrameMs, m_durationMs), [this] { frame(); }, this);
}

void SlideOffset::frame() {
    m_timer = 0;
    const quint64 move = m_move;
    const qint64 elapsed = uiTimers().nowMs() - m_startMs;
    const qreal progress = m_durationMs == 0 ? 1.0 : std::min<qreal>(1.0, qreal(elapsed) / m_durationMs);
    setOffset(progress >= 1.0 ? m_to : m_from + (m_to - m_from) * m_curve.valueForProgress(progress));
    if (move != m_move || !m_moving) {
        // Those who heard of the change started another move or stopped this one.
        return;
    }
    if (progress < 1.0) {
        const int left = m_durationMs - int(elapsed);
        m_timer = uiTimers().start(
            std::min(kFrameMs, left), [this] { frame(); }, this);
        return;
    }
    m_moving = false;
    if (std::function<void()> done = std::move(m_done)) {
        m_done = nullptr;
        done();
    }
}

void SlideOffset::dragStart() {
    if (m_bouncing) {
        return;
    }
    stop();
    m_dragging = true;
}

void SlideOffset::dragBy(qreal delta) {
    if (!m_dragging || m_bouncing) {
        return;
    }
    const qreal wanted = m_offset + delta;
    const qreal clamped = std::clamp(wanted, qreal(0), m_panelWidth);
    setOffset(clamped);
    // Pushed past an end: the offset stays there and the bounce plays.
    if (m_bounces && wanted != clamped && (m_offset <= 0 || m_offset >= m_panelWidth)) {
        bounce();
    }
}

void SlideOffset::dragEnd() {
    if (!m_dragging) {
        return;
    }
    m_dragging = false;
    // During a bounce the row settles once the bounce is over.
    if (!m_bouncing) {
        emit scrollEnded();
    }
}

void SlideOffset::bounce() {
    m_bouncing = true;
    const qreal start = m_offset;
    const qreal out = start < 0 ? 0 : kBounceOut;
    const qreal back = start < 0 ? 0 : kBounceBack;
    QPointer<SlideOffset> self(this);
    // Each step starts where the last one ended.
    animateTo(start, kBounceSteps[0], QEasingCurve::OutCubic, [self, start, out, back] {
        self->animateTo(start + out, kBounceSteps[1], QEasingCurve::OutCubic, [self, start, back] {
            self->animateTo(start - back, kBounceSteps[2], QEasingCurve::OutQuad, [self, start] {
                self->animateTo(start, kBounceSteps[3], QEasingCurve::Linear, [self] {
                    self->m_bouncing = false;
                    emit self->scrollEnded();
                });
            });
        });
    });
}

} // namespace app
