#include "app/ui_kit/settings_rows.h"

#include "app/ui_kit/small_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_text.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace app {

namespace {

// The selected or unselected box icon, drawn by hand when the asset is missing.
class BoxIcon final : public QWidget {
public:
    BoxIcon(bool checked, int side, QWidget* parent)
        : QWidget(parent)
        , m_checked(checked)
    {
        setFixedSize(side, side);
    }
    void setChecked(bool checked)
    {
        m_checked = checked;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPixmap asset = uiAssetPixmap(m_checked ? QStringLiteral("ic_selected_box")
                                                      : QStringLiteral("ic_unselected_box"),
                                            size());
        if (!asset.isNull()) {
            painter.drawPixmap(rect(), asset);
            return;
        }
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (m_checked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xFF6715FF));
            painter.drawRoundedRect(box, 3, 3);
            painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const qreal s = width();
            painter.drawPolyline(QPolygonF({QPointF(s * 0.25, s * 0.5), QPointF(s * 0.45, s * 0.7),
                                            QPointF(s * 0.75, s * 0.3)}));
        } else {
            painter.setPen(QPen(QColor(0xFFB0B0B8), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 3, 3);
        }
    }

private:
    bool m_checked;
};

QWidget* tintedIconTile(const QString& icon, QSize tile, qreal radius, QColor color, QSize iconSize,
                        QColor tint, QWidget* parent)
{
    auto* box = new QLabel(parent);
    box->setFixedSize(tile);
    box->setAlignment(Qt::AlignCenter);
    box->setPixmap(uiAssetPixmap(icon, iconSize, tint));
    box->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                           .arg(color.name(QColor::HexArgb))
                           .arg(radius));
    return box;
}

} // namespace

UiSwitch::UiSwitch(bool value, QColor activeColor, std::function<void(bool)> onToggle, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_active(activeColor)
    , m_onToggle(std::move(onToggle))
{
    setFixedSize(40, 24);
    if (m_onToggle) {
        setCursor(Qt::PointingHandCursor);
    }
}

void UiSwitch::setValue(bool value)
{
    m_value = value;
    update();
}

void UiSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_value ? m_active : QColor(0xFFD1D1D6));
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    painter.setBrush(Qt::white);
    const qreal knob = height() - 4;
    painter.drawEllipse(QRectF(m_value ? width() - knob - 2 : 2, 2, knob, knob));
}

void UiSwitch::mousePressEvent(QMouseEvent* event) { event->accept(); }

void UiSwitch::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_onToggle || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        return;
    }
    runUiCallback([this] { m_onToggle(!m_value); });
}

// ---------------------------------------------------------------------------------------------------------

CommonSettingsItem::CommonSettingsItem(const QString& title, CommonSettingsItemOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setFixedHeight(m_options.height);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QBoxLayout(m_options.isEnd ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight, this);
    row->setContentsMargins(m_options.padding + QMargins(20, 0, 20, 0));
    row->setSpacing(0);

    if (!m_options.iconLeft.isEmpty() && m_options.isShowLeftIcon) {
        m_leftIcon = tintedIconTile(m_options.iconLeft, {29, 29}, 10, m_options.iconColor, {25, 25}, Qt::white, this);
        row->addWidget(m_leftIcon);
        row->addSpacing(15);
    }
    QFont titleFont = m_options.titleTextStyle.value_or(uiFont(12, 600));
    auto* titleLabel = makePlainLabel(title, titleFont, m_options.titleColor.value_or(Qt::black),
                                      m_options.isEnd ? Qt::AlignRight | Qt::AlignVCenter
                                                      : Qt::AlignLeft | Qt::AlignVCenter,
                                      this);
    m_title = titleLabel;
    row->addWidget(m_title, 1);

    if (m_options.isShowRightTip) {
        auto* tip = makePlainLabel(QString(), uiFont(13), QColor(0xFF8E8E93), Qt::AlignRight | Qt::AlignVCenter, this);
        // One line, cut with an ellipsis at the width it gets.
        tip->setText(tip->fontMetrics().elidedText(m_options.rightTipValue, Qt::ElideRight, 200));
        tip->setToolTip(m_options.rightTipValue);
        m_tip = tip;
        row->addWidget(m_tip);
    }
    if (m_options.isShowRightArrow) {
        m_arrow = new RightArrow(this);
        row->addWidget(m_arrow);
    }
    if (m_options.isShowRightCheckBox) {
        auto* icon = new BoxIcon(false, 18, nullptr);
        m_checkBox = new ThrottleButton(
            [this, icon] {
                m_checked = !m_checked;
                icon->setChecked(m_checked);
                update();
                if (m_options.onCheckBox) {
                    m_options.onCheckBox(m_checked);
                }
            },
            icon, this, kThrottleInterval, HitBehavior::Opaque);
        m_checkBox->setFixedSize(18, 18);
        row->addWidget(m_checkBox);
        row->addSpacing(12);
    }
    if (m_options.isShowRightSwitchButton) {
        m_switch = new UiSwitch(m_options.switchOn, QColor(0xFF6715FF),
                                [this](bool value) {
                                    m_options.switchOn = value;
                                    m_switch->setValue(value);
                                    if (m_options.onSwitch) {
                                        m_options.onSwitch(value);
                                    }
                                },
                                this);
        row->addWidget(m_switch);
    }
}

void CommonSettingsItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_hovered ? m_options.hoverColor : m_options.backGroundColor);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

void CommonSettingsItem::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void CommonSettingsItem::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

void CommonSettingsItem::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CommonSettingsItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_options.onItemTap) {
        runUiCallback(m_options.onItemTap);
    }
}

// ---------------------------------------------------------------------------------------------------------

PCSettingsItem::PCSettingsItem(const QString& label, PCSettingsItemOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setFixedHeight(55 + 9);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10 + 20, 9);
    row->setSpacing(0);
    QColor tile(0xFF000000);
    tile.setAlphaF(0.05f);
    row->addWidget(tintedIconTile(m_options.icon, {62, 56}, 13, tile, {27, 27}, QColor(0xFF6715FF), this));
    row->addSpacing(15);
    row->addWidget(makePlainLabel(label, uiFont(16, 600), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, this));
    row->addStretch(1);
    if (m_options.local) {
        row->addWidget(makePlainLabel(QString(), this));
    }
    if (m_options.showRight) {
        row->addSpacing(10);
        m_arrow = new RightArrow(this);
        row->addWidget(m_arrow);
    }
    if (m_options.isShowSwitch) {
        m_switch = new UiSwitch(m_options.switchValue, QColor(0xFF6715FF), m_options.onSwitch, this);
        row->addWidget(m_switch);
    }
}

void PCSettingsItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(10, 0, width() - 20, 55), 10, 10);
}

void PCSettingsItem::mousePressEvent(QMouseEvent* event) { event->accept(); }

void PCSettingsItem::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_options.onTap) {
        runUiCallback(m_options.onTap);
    }
}

// ---------------------------------------------------------------------------------------------------------

CommonSingleChooseItem::CommonSingleChooseItem(bool chosen, const QString& title, std::function<void()> onTap,
                                               QColor bgColor, int height, QWidget* parent)
    : QWidget(parent)
    , m_chosen(chosen)
    , m_titleText(title)
    , m_bg(bgColor)
{
    setFixedHeight(height);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(makePlainLabel(title, uiFont(16, 700), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, content), 1);
    row->addWidget(new BoxIcon(chosen, 20, content));
    auto* button = new ThrottleButton(std::move(onTap), content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
}

namespace {
// A rounded fill behind a row's content.
class RowBox final : public QWidget {
public:
    RowBox(QColor fill, qreal radius)
        : m_fill(std::move(fill))
        , m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.fillPath(path, m_fill);
    }

private:
    QColor m_fill;
    qreal m_radius;
};
} // namespace

CommonSingleChooseItem::CommonSingleChooseItem(bool chosen, const QString& title, std::function<void()> onTap,
                                               const CommonSingleChooseItemOptions& options, QWidget* parent)
    : QWidget(parent)
    , m_chosen(chosen)
    , m_titleText(title)
    , m_bg(options.bgColor)
{
    setFixedHeight(options.height + 8);
    auto* content = new RowBox(options.decorationColor.value_or(QColor(0xFFF7F7FC)), 10);
    content->setFixedHeight(options.height);
    auto* row = new QHBoxLayout(content);
    const int side = qRound(10.67);
    row->setContentsMargins(options.padding.value_or(QMargins(side, 0, side, 0)));
    row->setSpacing(0);
    auto* tile = new RowBox(options.iconColor, 10);
    tile->setFixedSize(44, 44);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(tile);
    icon->setObjectName(QStringLiteral("rowIcon"));
    const QPixmap picture = uiAssetPixmap(options.icon, QSize(25, 25), QColor(Qt::white));
    if (!picture.isNull()) {
        icon->setPixmap(picture);
    }
    tileLayout->addWidget(icon, 0, Qt::AlignCenter);
    row->addWidget(tile);
    row->addSpacing(15);
    row->addWidget(makePlainLabel(title, uiFont(16, 700), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, content), 1);
    row->addSpacing(qRound(6.67));
    row->addWidget(new BoxIcon(chosen, qRound(21.33), content));
    auto* button = new ThrottleButton(std::move(onTap), content, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(button);
}

void CommonSingleChooseItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_bg);
}

} // namespace app
