/*
 * Draws a route change as two still pictures on a temporary widget laid over the view. play()
 * makes the overlay and an animation that feeds m_progress, each step asks for a repaint, and
 * paintEvent() places the moving picture from that progress alone. Reversing only swaps the start
 * and end values, so painting needs no direction. When the animation finishes, the overlay closes
 * and is deleted.
 */
#include "framework/page_transition.h"

#include <QLinearGradient>
#include <QPainter>

namespace framework {

namespace {
bool g_enabled = true;

// y(t) of a cubic Bézier through (0,0), p1, p2, (1,1), solved for t by bisection on x.
qreal cubic(qreal x, QPointF p1, QPointF p2)
{
    // One coordinate of the curve at t; the end points 0 and 1 are built in. With forward's
    // points, t = 0.5 gives x = 0.256 and y = 0.496, so about half the way is done after a quarter
    // of the time.
    auto at = [](qreal t, qreal a, qreal b) {
        const qreal u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    qreal low = 0;
    qreal high = 1;
    qreal t = x;
    // Forty halvings narrow t to about 1e-12. This needs x to grow with t, which holds while both
    // control points have x between 0 and 1.
    for (int i = 0; i < 40; ++i) {
        t = (low + high) / 2;
        if (at(t, p1.x(), p2.x()) < x) {
            low = t;
        } else {
            high = t;
        }
    }
    return at(t, p1.y(), p2.y());
}

qreal forward(qreal x) { return cubic(x, {0.24, -0.01}, {0.11, 1.0}); }
// Turning the curve about its centre keeps the ends: 0 still gives 0 and 1 still gives 1.
qreal reverse(qreal x) { return 1 - cubic(1 - x, {0.04, 0.66}, {0.11, 1.0}); }
} // namespace

QEasingCurve PageTransition::forwardCurve()
{
    QEasingCurve curve;
    curve.setCustomType(forward);
    return curve;
}

QEasingCurve PageTransition::reverseCurve()
{
    QEasingCurve curve;
    curve.setCustomType(reverse);
    return curve;
}

void PageTransition::setEnabled(bool enabled) { g_enabled = enabled; }

bool PageTransition::isEnabled() { return g_enabled; }

PageTransition::PageTransition(QWidget* view, QPixmap under, QPixmap moving, Transition kind)
    : QWidget(view)
    , m_under(std::move(under))
    , m_moving(std::move(moving))
    , m_kind(kind)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(view->rect());
}

void PageTransition::play(QWidget* view, const QPixmap& under, const QPixmap& moving, Transition kind,
                          int durationMs, bool reverse)
{
    // Returning early loses only the effect, since the stack has already changed. A null moving
    // picture stops it, but a null under is allowed and is skipped when painting.
    if (!g_enabled || !view || kind == Transition::None || durationMs <= 0 || !view->isVisible() ||
        moving.isNull()) {
        return;
    }
    auto* overlay = new PageTransition(view, under, moving, kind);
    overlay->show();
    overlay->raise();
    auto* animation = new QVariantAnimation(overlay);
    animation->setDuration(durationMs);
    animation->setStartValue(reverse ? 1.0 : 0.0);
    animation->setEndValue(reverse ? 0.0 : 1.0);
    if (kind == Transition::Slide || kind == Transition::Cupertino) {
        animation->setEasingCurve(reverse ? reverseCurve() : forwardCurve());
    } else {
        animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    // The overlay is the connection's context and the animation's parent: the slot never outlives it.
    connect(animation, &QVariantAnimation::valueChanged, overlay, [overlay](const QVariant& value) {
        overlay->m_progress = value.toReal();
        overlay->update();
    });
    connect(animation, &QVariantAnimation::finished, overlay, &QWidget::close);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PageTransition::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_under.isNull()) {
        painter.drawPixmap(0, 0, m_under);
    }
    const qreal p = m_progress;
    switch (m_kind) {
    case Transition::Slide:
    case Transition::Cupertino: {
        // At width 400 and p = 0.25 the page stands 300 px off its place, to the left in
        // right-to-left layouts.
        const qreal dx = (1 - p) * width();
        const int x = layoutDirection() == Qt::RightToLeft ? -qRound(dx) : qRound(dx);
        // The moving page's shadow: black at 10 %, 15 px soft edge, offset 2 px.
        QLinearGradient shadow(x - 15, 0, x + 2, 0);
        shadow.setColorAt(0, QColor(0, 0, 0, 0));
        shadow.setColorAt(1, QColor(0, 0, 0, 26));
        // Painted before the page, which then covers the last 2 of the strip's 17 px.
        painter.fillRect(QRect(x - 15, 0, 17, height()), shadow);
        painter.drawPixmap(x, 0, m_moving);
        break;
    }
    case Transition::FullscreenDialog:
        painter.drawPixmap(0, qRound((1 - p) * height()), m_moving);
        break;
    case Transition::Default:
    case Transition::None:
        // Set after the under picture is drawn, so only the moving page fades. None never gets
        // here through play(), which returns before making an overlay.
        painter.setOpacity(p);
        painter.drawPixmap(0, 0, m_moving);
        break;
    }
}

} // namespace framework
