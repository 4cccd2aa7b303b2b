#include "app/service/files/image_utils.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace app {

namespace {

// The outlined camera drawn by hand: the project ships no icon font.
class VideoPlaceholder final : public QWidget {
public:
    VideoPlaceholder(int iconSize, int width, QWidget* parent)
        : QWidget(parent)
        , m_iconSize(iconSize)
    {
        setFixedSize(width, iconSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 5, 5);
        painter.setClipPath(box);
        QColor ink(Qt::black);
        ink.setAlphaF(0.12f);
        const qreal s = m_iconSize;
        QRectF icon(0, 0, s, s);
        icon.moveCenter(QRectF(rect()).center());
        painter.setPen(QPen(ink, std::max(1.0, s / 12)));
        painter.setBrush(Qt::NoBrush);
        // A body of 14 by 12 units on a 24-unit grid with the lens wedge to its right.
        const qreal u = s / 24;
        const QPointF o = icon.topLeft();
        painter.drawRoundedRect(QRectF(o + QPointF(2 * u, 6 * u), QSizeF(14 * u, 12 * u)), u, u);
        QPolygonF wedge;
        wedge << o + QPointF(16 * u, 10.5 * u) << o + QPointF(22 * u, 7 * u) << o + QPointF(22 * u, 17 * u)
              << o + QPointF(16 * u, 13.5 * u);
        painter.drawPolygon(wedge);
    }

private:
    int m_iconSize;
};

} // namespace

QWidget* ImageUtils::defaultVideoIcon(int size, int width, QWidget* parent)
{
    return new VideoPlaceholder(size, width, parent);
}

} // namespace app
