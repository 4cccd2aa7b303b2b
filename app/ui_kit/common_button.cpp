#include "app/ui_kit/common_button.h"

#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace app {

namespace {

constexpr qreal kCommonHeight = 48;
constexpr qreal kCommonRadius = 4;
const QColor kCommonDisabled(0xDD, 0xDD, 0xDF);
const QColor kCommonHover(0xF1, 0xED, 0xFD);
const QColor kCommonHoverWithText(0xF0, 0xED, 0xF5);
constexpr qreal kContentTextSize = 14;

const QColor kMyEnabled(0x67, 0x15, 0xFF);
const QColor kMyDisabled(0xAA, 0xAA, 0xAA);
constexpr qreal kMyRadius = 10;
constexpr int kMyIcon = 20;
constexpr int kMyIconGap = 8;

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Runs a click's action once the release lands inside; the action may destroy the button.
template <typename Widget>
bool releaseInside(Widget* widget, QMouseEvent* event, bool& down)
{
    if (event->button() != Qt::LeftButton || !down) {
        return false;
    }
    down = false;
    event->accept();
    return widget->rect().contains(event->position().toPoint());
}

} // namespace

CommonButton::CommonButton(std::function<void()> onPressed, QString text, qreal width, CommonButtonOptions options,
                           QWidget* parent)
    : QWidget(parent)
    , m_onPressed(std::move(onPressed))
    , m_text(std::move(text))
    , m_width(width)
    , m_options(std::move(options))
{
    setAttribute(Qt::WA_Hover);
    // The text is painted: the accessibility bus reads it here.
    setAccessibleName(m_text);
    const int height = qRound(m_options.height.value_or(kCommonHeight));
    if (m_width >= kFillWidth) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(height);
    } else {
        setFixedSize(qRound(m_width), height);
    }
    if (isButtonEnabled()) {
        setCursor(Qt::PointingHandCursor);
    }
}

QColor CommonButton::primaryColor() { return QColor(0x67, 0x15, 0xFF); }

QColor CommonButton::backgroundColor() const
{
    if (!isButtonEnabled()) {
        return m_options.disabledColor.value_or(kCommonDisabled);
    }
    return m_options.color.value_or(primaryColor());
}

std::optional<QColor> CommonButton::highlightColor() const
{
    if (!m_hovered || !isButtonEnabled()) {
        return std::nullopt;
    }
    if (m_options.hoverColor) {
        return m_options.hoverColor;
    }
    return m_options.hoverTextColor ? kCommonHoverWithText : kCommonHover;
}

QColor CommonButton::labelColor() const
{
    const QColor text = m_options.textColor.value_or(Qt::white);
    if (!isButtonEnabled()) {
        return withOpacity(text, 0.6);
    }
    if (m_hovered && m_options.hoverTextColor) {
        return *m_options.hoverTextColor;
    }
    return text;
}

QSize CommonButton::sizeHint() const
{
    const int height = qRound(m_options.height.value_or(kCommonHeight));
    if (m_width >= kFillWidth) {
        const QMargins padding = m_options.padding.value_or(QMargins(10, 0, 10, 0));
        const QFontMetrics metrics(m_options.textStyle.value_or(uiFont(kContentTextSize)));
        return {metrics.horizontalAdvance(m_text) + padding.left() + padding.right(), height};
    }
    return {qRound(m_width), height};
}

void CommonButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_options.radius.value_or(kCommonRadius);
    fillRoundedRect(painter, rect(), radius, backgroundColor());
    if (const auto highlight = highlightColor()) {
        fillRoundedRect(painter, rect(), radius, *highlight);
    }
    const QMargins padding = m_options.padding.value_or(QMargins(10, 0, 10, 0));
    painter.setFont(m_options.textStyle.value_or(uiFont(kContentTextSize)));
    painter.setPen(labelColor());
    painter.drawText(rect().marginsRemoved(padding), static_cast<int>(m_options.textAlignment.value_or(Qt::AlignCenter)),
                     m_text);
}

void CommonButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void CommonButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void CommonButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !isButtonEnabled()) {
        event->ignore();
        return;
    }
    m_down = true;
    event->accept();
}

void CommonButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!isButtonEnabled()) {
        event->ignore();
        return;
    }
    if (releaseInside(this, event, m_down)) {
        runUiCallback(m_onPressed);
    }
}

MyButton::MyButton(std::function<void()> onTap, QString text, MyButtonOptions options, QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_text(std::move(text))
    , m_options(std::move(options))
{
    // The text is painted: the accessibility bus reads it here.
    setAccessibleName(m_text);
    if (m_options.width >= kFillWidth) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(qRound(m_options.height));
    } else {
        setFixedSize(qRound(m_options.width), qRound(m_options.height));
    }
}

void MyButton::setEnabledLook(bool enabled)
{
    m_options.enabled = enabled;
    update();
}

QColor MyButton::backgroundColor() const
{
    if (m_options.backgroundColor) {
        return *m_options.backgroundColor;
    }
    return m_options.enabled ? kMyEnabled : kMyDisabled;
}

QSize MyButton::sizeHint() const
{
    if (m_options.width >= kFillWidth) {
        const QFontMetrics metrics(m_options.textStyle.value_or(uiFont(16)));
        return {metrics.horizontalAdvance(m_text) + 2 * kMyIcon, qRound(m_options.height)};
    }
    return {qRound(m_options.width), qRound(m_options.height)};
}

void MyButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kMyRadius, kMyRadius);
    painter.fillPath(path, backgroundColor());
    if (m_options.borderColor) {
        painter.setPen(QPen(*m_options.borderColor, 1));
        painter.drawPath(path);
    }
    const QFont font = m_options.textStyle.value_or(uiFont(16));
    const QFontMetrics metrics(font);
    const QPixmap icon = m_options.iconAsset.isEmpty()
                             ? QPixmap()
                             : uiAssetPixmap(m_options.iconAsset, QSize(kMyIcon, kMyIcon),
                                             m_options.iconColor.value_or(Qt::white));
    const int textWidth = metrics.horizontalAdvance(m_text);
    const int iconPart = icon.isNull() ? 0 : kMyIcon + kMyIconGap;
    int x = (width() - iconPart - textWidth) / 2;
    if (!icon.isNull()) {
        painter.drawPixmap(x, (height() - kMyIcon) / 2, icon);
        x += iconPart;
    }
    painter.setFont(font);
    painter.setPen(m_options.textColor.value_or(Qt::white));
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

} // namespace app
