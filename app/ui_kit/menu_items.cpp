/*
 * Builds two kinds of menu button on ThrottleButton: a tinted icon above a label, and a title row
 * with an optional widget at its right end. The helpers assemble the content widget that each
 * constructor hands to the base class. The row also keeps a hover flag, set by the enter and leave
 * events, from which the fill colour is worked out at paint time.
 */
#include "app/ui_kit/menu_items.h"

#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor kMenuText(0x19, 0x29, 0x36);
const QColor kMenuIcon(0x67, 0x15, 0xFF);

QWidget* menuItemContent(const QString& name, const QString& iconName)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 4, 8, 4);
    column->setSpacing(0);
    auto* icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setFixedSize(18, 18);
    icon->setPixmap(uiAssetPixmap(iconName, QSize(18, 18), kMenuIcon));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* label = makePlainLabel(name, uiFont(12), kMenuText, Qt::AlignCenter, content);
    label->setObjectName(QStringLiteral("name"));
    label->setWordWrap(false);
    column->addWidget(label, 0, Qt::AlignHCenter);
    return content;
}

QWidget* transmitContent(QWidget* trailingIcon, const QString& title)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(0);
    auto* label = makePlainLabel(title, uiFont(10, 700), kMenuText, Qt::AlignLeft | Qt::AlignVCenter, content);
    label->setObjectName(QStringLiteral("title"));
    row->addWidget(label);
    // The stretch takes the free width, which pushes the trailing widget to the right edge.
    row->addStretch(1);
    // Adding it to the row's layout makes it a child of content, so it is deleted with content;
    // null leaves the title alone.
    if (trailingIcon) {
        row->addWidget(trailingIcon);
    }
    return content;
}

} // namespace

PCMenuItem::PCMenuItem(const QString& name, const QString& iconName, Callback onTap, QWidget* parent)
    : ThrottleButton(std::move(onTap), menuItemContent(name, iconName), parent, kThrottleInterval, HitBehavior::Opaque)
    , m_name(name)
    , m_iconName(iconName)
{
}

PCTransmitMenuItem::PCTransmitMenuItem(QWidget* trailingIcon, const QString& title, Callback onTap, QWidget* parent)
    : ThrottleButton(std::move(onTap), transmitContent(trailingIcon, title), parent, kThrottleInterval,
                     HitBehavior::Opaque)
{
    setAttribute(Qt::WA_Hover);
}

QColor PCTransmitMenuItem::backgroundColor() const
{
    // Alpha 20 of 255 is about 8 % opacity, a light tint behind the title.
    return m_hovered ? QColor(0x67, 0x15, 0xFF, 20) : QColor(Qt::transparent);
}

void PCTransmitMenuItem::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    ThrottleButton::enterEvent(event);
}

void PCTransmitMenuItem::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    ThrottleButton::leaveEvent(event);
}

void PCTransmitMenuItem::paintEvent(QPaintEvent* /*event*/)
{
    // Only the background is drawn here; the title and trailing widget are child widgets and paint
    // themselves on top.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), 4, 4);
    painter.fillPath(path, backgroundColor());
}

} // namespace app
