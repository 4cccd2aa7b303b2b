/*
 * Moves a panel's offset between 1 and 0 with a single animation, played forwards to come in and
 * backwards to go out.
 */
#include "app/ui_kit/panel_slide.h"

#include <QEasingCurve>
#include <QVariantAnimation>

namespace app {

QVariantAnimation* PanelSlide::make(QObject* context, double* offset) {
    // It has no parent, and context only bounds the connection; offset must stay valid while both
    // live.
    auto* animation = new QVariantAnimation;
    animation->setDuration(kSlideMs);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, context,
                     [offset](const QVariant& value) { *offset = value.toDouble(); });
    return animation;
}

void PanelSlide::play(const QPointer<QVariantAnimation>& animation, double offset, bool in) {
    if (!animation) {
        return;
    }
    const auto direction = in ? QAbstractAnimation::Forward : QAbstractAnimation::Backward;
    if (animation->state() == QAbstractAnimation::Running) {
        // Turning keeps the current time, so the panel reverses without a jump.
        animation->setDirection(direction);
        return;
    }
    // The added 1 is needed because qFuzzyCompare does not work against 0. Sliding in at offset 0
    // compares 1 with 1 and returns; at offset 1 it compares 2 with 1 and starts.
    if (qFuzzyCompare(1.0 + offset, 1.0 + (in ? 0.0 : 1.0))) {
        return;
    }
    // Backwards the animation starts from its end.
    animation->setDirection(direction);
    animation->start();
}

} // namespace app
