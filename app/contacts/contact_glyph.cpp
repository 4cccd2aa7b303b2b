/*
 * Paints one of four line glyphs with a round-capped pen whose width and coordinates are fractions
 * of the widget's side, so a glyph keeps its proportions at any size. The kind picks both the
 * strokes and the colour, and changing it schedules a repaint.
 */
#include "app/contacts/contact_glyph.h"

#include "app/contacts/contact_colors.h"

#include <QPainter>
#include <QPen>

namespace app {

ContactGlyph::ContactGlyph(Kind kind, int side, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind) {
    // The widget is a fixed square, which lets paintEvent take its width as the side for both
    // axes.
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ContactGlyph::setKind(Kind kind) {
    m_kind = kind;
    update();
}

void ContactGlyph::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = width();
    // The stroke is a ninth of the side: 2 pixels for a side of 18.
    QPen pen(QColor::fromRgba(m_kind == Kind::plus ? kContactDarkText : kContactGreyText), side / 9.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    switch (m_kind) {
    case Kind::search:
        painter.drawEllipse(QRectF(side * 0.12, side * 0.12, side * 0.58, side * 0.58));
        // The handle starts on the ring: its centre is at 0.41 and its radius is 0.29, so its
        // lower right point lies near 0.62.
        painter.drawLine(QPointF(side * 0.62, side * 0.62), QPointF(side * 0.9, side * 0.9));
        break;
    case Kind::plus:
        painter.drawLine(QPointF(side * 0.5, side * 0.2), QPointF(side * 0.5, side * 0.8));
        painter.drawLine(QPointF(side * 0.2, side * 0.5), QPointF(side * 0.8, side * 0.5));
        break;
    case Kind::arrowRight:
        painter.drawLine(QPointF(side * 0.38, side * 0.25), QPointF(side * 0.62, side * 0.5));
        painter.drawLine(QPointF(side * 0.62, side * 0.5), QPointF(side * 0.38, side * 0.75));
        break;
    case Kind::arrowDown:
        painter.drawLine(QPointF(side * 0.25, side * 0.38), QPointF(side * 0.5, side * 0.62));
        painter.drawLine(QPointF(side * 0.5, side * 0.62), QPointF(side * 0.75, side * 0.38));
        break;
    }
}

} // namespace app
