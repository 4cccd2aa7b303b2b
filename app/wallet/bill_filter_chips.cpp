#include "app/wallet/bill_filter_chips.h"

#include "app/ui_kit/ui_text.h"

#include <QPainter>

namespace app {

namespace {

constexpr QRgb kChipText = 0xFF181E23;
// The smallest size a chip's label takes to fit.
constexpr int kSmallestLabelSize = 9;

// A chip border: the colour at 10 % opacity.
QColor chipBorderOf(QRgb colour)
{
    QColor border = QColor::fromRgba(colour);
    border.setAlpha(qRound(255 * 0.1));
    return border;
}

} // namespace

FilterChip::FilterChip(bool selected, std::function<void()> onTap, const QString& label, const FilterChipLook& look,
                       QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_selected(selected)
    , m_label(label)
    , m_look(look)
{
    setObjectName(QStringLiteral("filterChip"));
    setFixedHeight(m_look.height);
    setMinimumWidth(40);
    // The row shares its width out equally.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void FilterChip::setSelected(bool selected)
{
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
}

QColor FilterChip::fillColour() const
{
    return m_selected ? QColor::fromRgba(kAccent) : QColor(Qt::transparent);
}

QColor FilterChip::labelColour() const
{
    return m_selected ? QColor(Qt::white) : QColor::fromRgba(kChipText);
}

QFont FilterChip::labelFont() const
{
    QFont font = uiFont(m_look.fontSize, m_selected ? 700 : m_look.weight);
    if (m_selected && m_look.boldFaceWhenSelected) {
        font.setFamilies({QStringLiteral("PINGFANGBOLD"), QStringLiteral("MANROPE"), font.family()});
    }
    return font;
}

void FilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(m_look.border, 1));
    painter.setBrush(fillColour());
    painter.drawRoundedRect(box, m_look.radius, m_look.radius);
    painter.setPen(labelColour());
    const LabelFit fit = labelFit();
    painter.setFont(fit.font);
    painter.drawText(labelBox(), Qt::AlignCenter | (fit.wraps ? Qt::TextWordWrap : 0), fit.text);
}

QRect FilterChip::labelBox() const {
    return rect().adjusted(4, 2, -4, -2);
}

FilterChip::LabelFit FilterChip::labelFit() const {
    // A label that is too long for one line breaks onto a second where the chip has room for it, then
    // takes a smaller size; only what still does not fit is elided.
    const QRect inner = labelBox();
    QFont font = labelFont();
    for (int size = m_look.fontSize; size >= kSmallestLabelSize; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(m_label) <= inner.width()) {
            return {font, false, m_label};
        }
        const QRect wrapped = metrics.boundingRect(inner, Qt::AlignCenter | Qt::TextWordWrap, m_label);
        if (wrapped.height() <= inner.height() && wrapped.width() <= inner.width()) {
            return {font, true, m_label};
        }
    }
    return {font, false, QFontMetrics(font).elidedText(m_label, Qt::ElideRight, inner.width())};
}

BillFilterButton::BillFilterButton(bool selected, std::function<void()> onTap, const QString& label, QWidget* parent)
    : FilterChip(selected, std::move(onTap), label, chipLook(), parent)
{
}

FilterChipLook BillFilterButton::chipLook()
{
    return {.height = 36, .radius = 10, .border = chipBorderOf(FilterChip::kAccent), .fontSize = 10, .weight = 400,
            .boldFaceWhenSelected = true};
}

BillFilterItem::BillFilterItem(bool selected, std::function<void()> onTap, const QString& label, QWidget* parent)
    : FilterChip(selected, std::move(onTap), label, chipLook(), parent)
{
}

FilterChipLook BillFilterItem::chipLook()
{
    return {.height = 48, .radius = 15, .border = chipBorderOf(0xFF000000), .fontSize = 12, .weight = 700,
            .boldFaceWhenSelected = false};
}

FilterButton::FilterButton(bool selected, std::function<void()> onTap, const QString& label, QWidget* parent)
    : FilterChip(selected, std::move(onTap), label, chipLook(), parent)
{
}

FilterChipLook FilterButton::chipLook()
{
    return {.height = 36, .radius = 10, .border = chipBorderOf(FilterChip::kAccent), .fontSize = 12, .weight = 400,
            .boldFaceWhenSelected = true};
}

} // namespace app
