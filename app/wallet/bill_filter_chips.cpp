#include "app/wallet/bill_filter_chips.h"

#include "app/ui_kit/ui_text.h"

#include <QPainter>

namespace app {

namespace {
constexpr QRgb kChipPurple = 0xFF6715FF;
constexpr QRgb kChipBorder = 0x33181E23;
constexpr QRgb kChipText = 0xFF181E23;
} // namespace

BillFilterChip::BillFilterChip(bool selected, const QString& label, std::function<void()> onTap, int height,
                               QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_selected(selected)
    , m_label(label)
{
    setFixedHeight(height);
    setMinimumWidth(40);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void BillFilterChip::setSelected(bool selected)
{
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
}

void BillFilterChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(kChipPurple));
    } else {
        painter.setPen(QPen(QColor::fromRgba(kChipBorder), 1));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawRoundedRect(box, 8, 8);
    painter.setFont(uiFont(13, m_selected ? 700 : 400));
    painter.setPen(m_selected ? QColor(Qt::white) : QColor::fromRgba(kChipText));
    const QString shown = painter.fontMetrics().elidedText(m_label, Qt::ElideRight, width() - 8);
    painter.drawText(rect(), Qt::AlignCenter, shown);
}

} // namespace app
