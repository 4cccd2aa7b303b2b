/*
 * Draws the parts that the wallet panes share: the balance card's background and three line icons,
 * all painted with QPainter. The card only reads its labels and its button map, which a derived
 * layout has to fill. The icons fix their square size when built and take their stroke from one
 * common pen. Icons and labels ignore the mouse, so a press on them reaches the widget they lie
 * on.
 */
#include "app/wallet/wallet_pane_parts.h"

#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {
QPen iconPen(const QColor& colour, qreal width)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void prepareIconWidget(QWidget* widget, int side)
{
    widget->setFixedSize(side, side);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}
} // namespace

QLabel* walletLabel(const QString& text, qreal size, int weight, QColor colour, QWidget* parent,
                    Qt::Alignment alignment)
{
    QLabel* label = makePlainLabel(text, uiFont(size, weight), colour, alignment, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

WalletBalanceCard::WalletBalanceCard(QColor fillFrom, QColor fillTo, QWidget* parent)
    : QWidget(parent)
    , m_fillFrom(fillFrom)
    , m_fillTo(fillTo)
{
}

// These three read labels that start out null, so a derived card must create all of them before
// anyone asks for a text.
QString WalletBalanceCard::availableText() const { return m_available->text(); }
QString WalletBalanceCard::frozenText() const { return m_frozen->text(); }
QString WalletBalanceCard::totalText() const { return m_total->text(); }

QWidget* WalletBalanceCard::button(const QString& key) const
{
    // A lookup with find leaves the map as it was for an unknown key, where operator[] would add a
    // null button.
    const auto found = m_buttons.find(key);
    return found == m_buttons.end() ? nullptr : found->second;
}

void WalletBalanceCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    // The clip rounds the picture's corners too; without it the pixmap would fill the whole
    // rectangle.
    painter.setClipPath(shape);
    const QPixmap picture = uiAssetPixmap(QStringLiteral("wallet_background"), size());
    if (!picture.isNull()) {
        painter.drawPixmap(rect(), picture);
        return;
    }
    // Without the picture: its colours.
    QLinearGradient fill(0, 0, width(), height());
    fill.setColorAt(0, m_fillFrom);
    fill.setColorAt(1, m_fillTo);
    painter.fillPath(shape, fill);
}

WalletCheckMark::WalletCheckMark(int side, QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
{
    prepareIconWidget(this, side);
}

void WalletCheckMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = width();
    // The stroke is a tenth of the side but at least 1.5: a side of 20 gives 2, a side of 12 gives
    // 1.5 instead of 1.2.
    painter.setPen(iconPen(m_colour, qMax(1.5, s / 10)));
    QPainterPath tick;
    tick.moveTo(s * 0.18, s * 0.52);
    tick.lineTo(s * 0.42, s * 0.75);
    tick.lineTo(s * 0.84, s * 0.28);
    painter.drawPath(tick);
}

WalletBell::WalletBell(int side, QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
{
    prepareIconWidget(this, side);
}

void WalletBell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = width();
    painter.setPen(iconPen(m_colour, qMax(1.5, s / 12)));
    // One closed outline: along the base from left to right, up the right flank to the top at
    // (0.5, 0.14), then down the mirrored left flank to the start. A change to one flank needs its
    // mirror, x to 1 - x, in the other.
    QPainterPath bell;
    bell.moveTo(s * 0.2, s * 0.72);
    bell.lineTo(s * 0.8, s * 0.72);
    bell.cubicTo(s * 0.7, s * 0.6, s * 0.74, s * 0.5, s * 0.74, s * 0.42);
    bell.cubicTo(s * 0.74, s * 0.22, s * 0.6, s * 0.14, s * 0.5, s * 0.14);
    bell.cubicTo(s * 0.4, s * 0.14, s * 0.26, s * 0.22, s * 0.26, s * 0.42);
    bell.cubicTo(s * 0.26, s * 0.5, s * 0.3, s * 0.6, s * 0.2, s * 0.72);
    painter.drawPath(bell);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 180 degrees and sweeping 180 more draws the lower half of the ellipse, the clapper under
    // the base.
    painter.drawArc(QRectF(s * 0.4, s * 0.72, s * 0.2, s * 0.16), 180 * 16, 180 * 16);
}

WalletChevron::WalletChevron(Direction direction, QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_direction(direction)
    , m_colour(colour)
{
    prepareIconWidget(this, 16);
}

void WalletChevron::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(iconPen(m_colour, 1.8));
    QPainterPath arrow;
    // These points are plain pixels, not shares of the width, and fit only the side of 16 set in
    // the constructor.
    if (m_direction == Direction::right) {
        arrow.moveTo(6, 3);
        arrow.lineTo(11, 8);
        arrow.lineTo(6, 13);
    } else {
        arrow.moveTo(3, 6);
        arrow.lineTo(8, 11);
        arrow.lineTo(13, 6);
    }
    painter.drawPath(arrow);
}

} // namespace app
