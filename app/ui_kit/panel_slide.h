#pragma once

#include <QPointer>

class QObject;
class QVariantAnimation;

namespace app {

// The slide of a desktop side panel, owned by the panel's controller: an offset in panel widths from 1 (out at
// the right) to 0 (in place) over 300 ms with an ease-out curve; forward slides in.
namespace PanelSlide {

inline constexpr int kSlideMs = 300;

// The animation, writing each value into offset while context lives; the caller owns it.
[[nodiscard]] QVariantAnimation* make(QObject* context, double* offset);
// Slides in or out from where the panel stands; a running slide turns around.
void play(const QPointer<QVariantAnimation>& animation, double offset, bool in);

} // namespace PanelSlide

} // namespace app
