/*
 * Shows a named asset as a small fixed-size widget and draws a vector glyph instead when the asset
 * yields no pixmap. The pixmap is looked up once, in the constructor; painting then either draws
 * it or goes to the glyph switch. The glyph shapes are fractions of the widget's shorter side, so
 * one set of numbers serves the different icon sizes.
 */
#include "app/message_views/zavezozor_chat_icons.h"

#include "app/ui_kit/ui_assets.h"

#include <QPainter>
#include <QPainterPath>

namespace app {

// Two glyphs, allMembers and replyFile, ask for their asset without a colour; the others pass the
// given colour along. The colour is kept in either case, because the drawn fallback may need it.
ZavezozorAssetIcon::ZavezozorAssetIcon(const QString& asset, Glyph glyph, QSize size, QColor color,
                                       QWidget* parent)
    : QWidget(parent)
    , m_asset(asset)
    , m_glyph(glyph)
    , m_color(color)
    , m_pixmap(uiAssetPixmap(asset, size,
                             glyph == Glyph::allMembers || glyph == Glyph::replyFile
                                 ? std::nullopt
                                 : std::optional<QColor>(color))) {
    setObjectName(asset);
    setFixedSize(size);
    // Clicks go through to the widget beneath, so an icon placed on a button does not swallow its
    // presses.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ZavezozorAssetIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!m_pixmap.isNull()) {
        painter.drawPixmap(rect(), m_pixmap);
        return;
    }
    // The box is inset by one pixel per side to leave room for the stroke. A 24x24 icon gives s =
    // 22 and a pen of 22 / 12, about 1.83; a 16x16 icon gives 14 / 12, about 1.17, which the
    // minimum lifts to 1.5.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QPointF c = box.center();
    const double s = std::min(box.width(), box.height());
    QPen pen(m_color, std::max(1.5, s / 12));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    switch (m_glyph) {
    case Glyph::more:
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        // Three dots around the centre: with s = 22 they are 6.875 apart and have a radius of 2.
        for (int i = -1; i <= 1; ++i) {
            painter.drawEllipse(QPointF(c.x() + i * s / 3.2, c.y()), s / 11, s / 11);
        }
        break;
    case Glyph::remove: {
        // A bin: lid, body and two grooves.
        const double w = s * 0.6;
        // The lid reaches w / 1.6 to each side, 0.75 of s in total, so it overhangs the body,
        // which is 0.6 of s wide.
        painter.drawLine(QPointF(c.x() - w / 1.6, box.top() + s * 0.22),
                         QPointF(c.x() + w / 1.6, box.top() + s * 0.22));
        painter.drawLine(QPointF(c.x() - s * 0.1, box.top() + s * 0.1),
                         QPointF(c.x() + s * 0.1, box.top() + s * 0.1));
        painter.drawRoundedRect(QRectF(c.x() - w / 2, box.top() + s * 0.3, w, s * 0.6), 2, 2);
        painter.drawLine(QPointF(c.x() - w / 6, box.top() + s * 0.42),
                         QPointF(c.x() - w / 6, box.top() + s * 0.78));
        painter.drawLine(QPointF(c.x() + w / 6, box.top() + s * 0.42),
                         QPointF(c.x() + w / 6, box.top() + s * 0.78));
        break;
    }
    case Glyph::forward: {
        QPainterPath arrow;
        arrow.moveTo(box.left() + s * 0.15, box.bottom() - s * 0.2);
        // The control point is level with the end point, so the curve arrives horizontally and the
        // two head strokes below meet at its tip. No brush is set, which keeps the open path from
        // being filled.
        arrow.quadTo(box.left() + s * 0.25, c.y() - s * 0.1, box.right() - s * 0.2, c.y() - s * 0.1);
        painter.drawPath(arrow);
        painter.drawLine(QPointF(box.right() - s * 0.2, c.y() - s * 0.1),
                         QPointF(box.right() - s * 0.42, c.y() - s * 0.3));
        painter.drawLine(QPointF(box.right() - s * 0.2, c.y() - s * 0.1),
                         QPointF(box.right() - s * 0.42, c.y() + s * 0.1));
        break;
    }
    case Glyph::pin: {
        painter.setBrush(m_color);
        QPainterPath head;
        head.addRoundedRect(QRectF(c.x() - s * 0.2, box.top() + s * 0.1, s * 0.4, s * 0.4), 3, 3);
        painter.drawPath(head);
        painter.drawLine(QPointF(c.x() - s * 0.32, box.top() + s * 0.55),
                         QPointF(c.x() + s * 0.32, box.top() + s * 0.55));
        painter.drawLine(QPointF(c.x(), box.top() + s * 0.55), QPointF(c.x(), box.bottom() - s * 0.05));
        break;
    }
    case Glyph::allMembers:
        painter.setPen(Qt::NoPen);
        // This badge has fixed colours and ignores m_color.
        painter.setBrush(QColor(0xFF9D6FFF));
        painter.drawEllipse(box);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(c.x() - s * 0.12, c.y() - s * 0.08), s * 0.12, s * 0.12);
        painter.drawEllipse(QPointF(c.x() + s * 0.16, c.y() - s * 0.05), s * 0.1, s * 0.1);
        // Chord angles are in sixteenths of a degree, so 180 * 16 is the upper half of the
        // ellipse: the shoulders under each head.
        painter.drawChord(QRectF(c.x() - s * 0.34, c.y() + s * 0.06, s * 0.44, s * 0.36), 0, 180 * 16);
        painter.drawChord(QRectF(c.x() + s * 0.0, c.y() + s * 0.08, s * 0.34, s * 0.3), 0, 180 * 16);
        break;
    case Glyph::document:
    case Glyph::replyFile:
        // Replaces the scaled pen by a thin one of fixed width, so the page outline and its two
        // text lines stay apart at small sizes.
        painter.setPen(QPen(m_color, 1.5));
        painter.drawRoundedRect(QRectF(c.x() - s * 0.25, c.y() - s * 0.32, s * 0.5, s * 0.64), 2, 2);
        painter.drawLine(QPointF(c.x() - s * 0.12, c.y() - s * 0.08),
                         QPointF(c.x() + s * 0.12, c.y() - s * 0.08));
        painter.drawLine(QPointF(c.x() - s * 0.12, c.y() + s * 0.08),
                         QPointF(c.x() + s * 0.12, c.y() + s * 0.08));
        break;
    case Glyph::voice:
        for (int i = -2; i <= 2; ++i) {
            // Half the height of a bar, tallest in the middle: 0.42 of s for i = 0, 0.30 for i = 1
            // or -1, and 0.18 for i = 2 or -2.
            const double h = s * (0.18 + 0.12 * (2 - std::abs(i)));
            painter.drawLine(QPointF(c.x() + i * s * 0.14, c.y() - h),
                             QPointF(c.x() + i * s * 0.14, c.y() + h));
        }
        break;
    case Glyph::video:
        painter.drawRoundedRect(QRectF(c.x() - s * 0.32, c.y() - s * 0.2, s * 0.44, s * 0.4), 2, 2);
        painter.drawLine(QPointF(c.x() + s * 0.14, c.y()), QPointF(c.x() + s * 0.32, c.y() - s * 0.14));
        painter.drawLine(QPointF(c.x() + s * 0.14, c.y()), QPointF(c.x() + s * 0.32, c.y() + s * 0.14));
        break;
    case Glyph::play: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        QPainterPath triangle;
        triangle.moveTo(c.x() - s * 0.15, c.y() - s * 0.22);
        triangle.lineTo(c.x() + s * 0.22, c.y());
        triangle.lineTo(c.x() - s * 0.15, c.y() + s * 0.22);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        break;
    }
    }
}

} // namespace app
