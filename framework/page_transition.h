#pragma once

#include "framework/navigator.h"

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace framework {

// Plays a route's transition over the navigator's view: the page the user leaves is drawn as a still
// picture, the page that comes (or goes, when reversing) moves or fades above it. The stack itself has
// already changed; this only draws, and takes no input while it runs.
class PageTransition : public QWidget {
    Q_OBJECT
public:
    // forward: the new top page comes in over `under`; reverse: the popped page `moving` leaves over `under`.
    static void play(QWidget* view, const QPixmap& under, const QPixmap& moving, Transition kind, int durationMs,
                     bool reverse);

    // The slide's curves: in, cubic (0.24, -0.01) (0.11, 1.0); out, the flipped cubic (0.04, 0.66) (0.11, 1.0).
    static QEasingCurve forwardCurve();
    static QEasingCurve reverseCurve();

    static void setEnabled(bool enabled);
    static bool isEnabled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PageTransition(QWidget* view, QPixmap under, QPixmap moving, Transition kind);

    QPixmap m_under;
    QPixmap m_moving;
    Transition m_kind;
    qreal m_progress = 0; // 0 = the moving page off its place, 1 = in place
};

} // namespace framework
