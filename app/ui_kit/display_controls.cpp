/*
 * Builds and paints small display widgets: a count badge, coloured boxes, empty states, a
 * scrolling list, wrapped text and two check boxes. Constructors take the look and content, fix
 * sizes or fill a layout, and the paint handlers later read the stored fields. Measuring and
 * painting go through the same helpers, so a size and the picture drawn in it agree: the badge
 * shares textFor and textFont, the text widget shares linesFor. Pictures are requested at the size
 * they are drawn, and a missing one in a paint handler leaves its place empty.
 */
#include "app/ui_kit/display_controls.h"

#include "app/core/config.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QFontMetrics>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Rounded to 13 whole pixels where library::CustomCheckBox fixes its size.
constexpr qreal kCheckBoxSize = 13.33;

// Both check box classes take their icon name from here, so a renamed asset needs changing in one
// place.
QString checkAsset(bool checked)
{
    return checked ? QStringLiteral("ic_selected_box") : QStringLiteral("ic_unselected_box");
}

// The natural size of an asset's picture, 22 square when it cannot be read.
QSize naturalSize(const QString& asset)
{
    // The picture is loaded only to learn its size; paintAsset fetches the pixmap that is drawn.
    const QPixmap picture(uiAssetFile(asset));
    return picture.isNull() ? QSize(22, 22) : picture.size();
}

// The pixmap is requested at the widget's current size and drawn from its top left corner, so the
// caller must have sized the widget first.
void paintAsset(QWidget* widget, const QString& asset)
{
    QPainter painter(widget);
    const QPixmap picture = uiAssetPixmap(asset, widget->size());
    if (!picture.isNull()) {
        painter.drawPixmap(0, 0, picture);
    }
}

} // namespace

UnreadCountView::UnreadCountView(QColor badgeColor, int count, bool autoWidth, QWidget* parent)
    : QWidget(parent)
    , m_color(std::move(badgeColor))
    , m_autoWidth(autoWidth)
{
    // Clicks on the pill go to the widget beneath it, so the badge does not block part of a tab.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Going through setCount also fixes the size and visibility, which storing the number alone
    // would leave unset.
    setCount(count);
}

// The single place that decides what a count looks like: -3 and 0 give an empty string, 99 gives
// "99", 100 gives "...". An empty result is also what makes setCount hide the pill and sizeHint
// report no size.
QString UnreadCountView::textFor(int count)
{
    if (count <= 0) {
        return {};
    }
    return count >= 100 ? QStringLiteral("...") : QString::number(count);
}

// 10 / 1.5 is 6.67, which rounds to 7. setCount measures with this same font, so the width it
// picks fits what paintEvent draws.
QFont UnreadCountView::textFont() const { return uiFont(std::round(10 / 1.5), 700); }

void UnreadCountView::setCount(int count)
{
    // The raw number is kept even when it is negative or above 99; only the text is shortened.
    m_count = count;
    const QString shown = text();
    if (shown.isEmpty()) {
        hide();
        return;
    }
    int width = kHeight;
    if (m_autoWidth) {
        // The 4 is the 2 pixels that paintEvent leaves free on each side. A text 20 wide gives a
        // pill of 24, while one 5 wide gives 9 and is raised to 18.
        width = std::max(kHeight, QFontMetrics(textFont()).horizontalAdvance(shown) + 4);
    }
    setFixedSize(width, kHeight);
    show();
    // Going from 12 to 13 may leave the size unchanged, and then no resize would trigger a
    // repaint.
    update();
}

QSize UnreadCountView::sizeHint() const { return text().isEmpty() ? QSize(0, 0) : size(); }

void UnreadCountView::paintEvent(QPaintEvent* /*event*/)
{
    const QString shown = text();
    if (shown.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A radius of half the height makes the ends semicircles, and a pill of the minimum width a
    // full circle.
    path.addRoundedRect(QRectF(rect()), kHeight / 2.0, kHeight / 2.0);
    painter.fillPath(path, m_color);
    painter.setPen(Qt::white);
    painter.setFont(textFont());
    painter.drawText(rect().adjusted(2, 1, -2, -1), Qt::AlignCenter, shown);
}

// A null child is allowed and leaves a plain coloured box. Adding the child to the layout makes
// this widget its parent, and the QPointer turns null if the child is deleted earlier.
MContainer::MContainer(QWidget* child, Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_child(child)
{
    auto* layout = new QVBoxLayout(this);
    // Margin and padding both push the child inwards, but paintEvent takes only the margin off the
    // fill. With margin 8 and padding 4 the colour starts 8 pixels in and the child 12.
    layout->setContentsMargins(m_options.margin + m_options.padding);
    layout->setSpacing(0);
    if (child) {
        layout->addWidget(child);
    }
    // The given width is that of the coloured box, padding included, so the margins are added on
    // top: width 100 with margins of 8 makes the widget 116 wide. The height works the same way.
    if (m_options.width) {
        setFixedWidth(*m_options.width + m_options.margin.left() + m_options.margin.right());
    }
    if (m_options.height) {
        setFixedHeight(*m_options.height + m_options.margin.top() + m_options.margin.bottom());
    }
}

QColor MContainer::fillColor() const { return m_options.color.value_or(QColor::fromRgba(kDefaultColor)); }

void MContainer::changeEvent(QEvent* event)
{
    // A theme change reaches the widgets as a new palette.
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
    QWidget::changeEvent(event);
}

void MContainer::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).marginsRemoved(QMarginsF(m_options.margin));
    if (m_options.radius == 0) {
        painter.fillRect(box, fillColor());
        return;
    }
    QPainterPath path;
    path.addRoundedRect(box, m_options.radius, m_options.radius);
    painter.fillPath(path, fillColor());
}

NoDataView::NoDataView(bool emphasis, QWidget* parent)
    : QWidget(parent)
{
    using SizeFit::px;
    // In design units, 235 less the 167 logo and the 32 gap leaves 36 for the label. Each value is
    // rounded separately, so the pixel sums can differ slightly.
    setFixedSize(static_cast<int>(std::round(px(167))), static_cast<int>(std::round(px(235))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(static_cast<int>(std::round(px(32))));
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("noDataLogo"));
    const int side = static_cast<int>(std::round(px(167)));
    logo->setFixedSize(side, side);
    logo->setPixmap(uiAssetPixmap(QStringLiteral("dark_logo"), QSize(side, side)));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    m_label = makePlainLabel(framework::translate(QStringLiteral("no_data")),
                             uiFont(std::round(px(24)), emphasis ? 500 : 400), QColor(0xFF918F99), Qt::AlignCenter,
                             this);
    column->addWidget(m_label);
    // Takes up the spare height so that logo and label stay together at the top.
    column->addStretch(1);
}

PcRightDefaultView::PcRightDefaultView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pcRightDefaultView"));
}

QRectF PcRightDefaultView::logoRect() const
{
    // The smallest of the three keeps the square inside the pane. With a scale of 2 and a pane of
    // 300 by 80, the side is 80 and the square starts at (110, 0).
    const qreal side = std::min({200 / Config::scale, qreal(width()), qreal(height())});
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

void PcRightDefaultView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(kColor));
    const QRectF box = logoRect();
    // Rounding down keeps the pixmap within the box; a pane with no area gives 0 and stops after
    // the background.
    const int side = static_cast<int>(std::floor(box.width()));
    if (side <= 0) {
        return;
    }
    const QPixmap logo = uiAssetPixmap(QStringLiteral("dark_logo"), QSize(side, side));
    if (!logo.isNull()) {
        painter.drawPixmap(box.topLeft(), logo);
    }
}

// The children become part of the scrolled body, which the scroll area owns. m_children holds
// plain pointers in display order, so items() is usable only while those widgets live.
CommonListView::CommonListView(QList<QWidget*> children, QWidget* parent)
    : QScrollArea(parent)
    , m_children(std::move(children))
{
    setFrameShape(QFrame::NoFrame);
    // Lets the body follow the viewport's width; without it the rows would keep the width of their
    // size hint.
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (QWidget* child : m_children) {
        column->addWidget(child);
    }
    // Keeps a list shorter than the viewport at the top instead of spreading its rows.
    column->addStretch(1);
    setWidget(body);
}

AssetText::AssetText(QString text, QColor color, int weight, Qt::Alignment alignment, int maxLines, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_color(std::move(color))
    , m_alignment(alignment)
    , m_maxLines(std::max(1, maxLines))
{
    m_font = QFont(QStringLiteral("PingFang SC"));
    m_font.setPixelSize(15);
    m_font.setWeight(static_cast<QFont::Weight>(weight));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Breaks the text at the given width and stops at the line limit. With a limit of 2, the first
// line is taken as laid out and the second receives all remaining text, elided if too wide.
// Painting and both size methods use it, so they count the same lines.
QStringList AssetText::linesFor(int width) const
{
    QStringList lines;
    if (width <= 0 || m_text.isEmpty()) {
        return lines;
    }
    const QFontMetrics metrics(m_font);
    QTextLayout layout(m_text, m_font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (lines.size() == m_maxLines - 1) {
            // The last allowed line takes the rest, cut with an ellipsis.
            const QString rest = m_text.mid(line.textStart());
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << m_text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

QStringList AssetText::shownLines() const { return linesFor(width()); }

// The extra pixel keeps text that just fits from wrapping. An empty text still asks for the height
// of one line.
QSize AssetText::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    const int lines = static_cast<int>(std::max<qsizetype>(1, linesFor(metrics.horizontalAdvance(m_text) + 1).size()));
    return {metrics.horizontalAdvance(m_text) + 1, lines * metrics.lineSpacing()};
}

int AssetText::heightForWidth(int width) const
{
    return static_cast<int>(std::max<qsizetype>(1, linesFor(width).size())) * QFontMetrics(m_font).lineSpacing();
}

void AssetText::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    const int spacing = QFontMetrics(m_font).lineSpacing();
    int top = 0;
    for (const QString& line : shownLines()) {
        painter.drawText(QRect(0, top, width(), spacing), static_cast<int>(m_alignment | Qt::AlignVCenter), line);
        top += spacing;
    }
}

namespace library {

CustomCheckBox::CustomCheckBox(std::function<void()> onTap, bool checked, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
    , m_checked(checked)
{
    const int side = static_cast<int>(std::round(kCheckBoxSize));
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

QString CustomCheckBox::asset() const { return checkAsset(m_checked); }

QSize CustomCheckBox::sizeHint() const { return size(); }

// A tap counts when the left button is released inside the box, so dragging off before letting go
// cancels it.
void CustomCheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
    }
}

void CustomCheckBox::paintEvent(QPaintEvent* /*event*/) { paintAsset(this, asset()); }

} // namespace library

namespace desktop {

CustomCheckBox::CustomCheckBox(bool checked, QWidget* parent)
    : QWidget(parent)
    , m_checked(checked)
{
    // No taps of its own: the row around it handles them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // asset() reads m_checked, which the initialiser list has already set.
    setFixedSize(naturalSize(asset()));
}

QString CustomCheckBox::asset() const { return checkAsset(m_checked); }

QSize CustomCheckBox::sizeHint() const { return size(); }

void CustomCheckBox::paintEvent(QPaintEvent* /*event*/) { paintAsset(this, asset()); }

} // namespace desktop

ItemsContainer::ItemsContainer(QList<QWidget*> children, QColor color, QWidget* parent)
    : QWidget(parent)
    , m_color(std::move(color))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 0, 15, 0);
    column->setSpacing(0);
    column->addStretch(1);
    for (QWidget* child : children) {
        column->addWidget(child);
    }
    // Equal stretches above and below the rows centre them when there is spare height.
    column->addStretch(1);
}

void ItemsContainer::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The 15 matches the layout's side margins, so the fill ends exactly where the rows do.
    path.addRoundedRect(QRectF(rect()).adjusted(15, 0, -15, 0), 10, 10);
    painter.fillPath(path, m_color);
}

} // namespace app
