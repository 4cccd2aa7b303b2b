/*
 * Paints the newer pages' buttons, mostly straight onto the widget with QPainter rather than
 * through child labels. ButtonWithTextAliment and its subclass only draw, while the other buttons
 * hand their click callback to a base class that deals with the mouse. MyButton and ActionButton
 * ask for theme colours while painting, so a repaint picks up a changed theme; CommonButton keeps
 * the primary colour it was built with.
 */
#include "app/ui_kit/newer_buttons.h"

#include "app/core/app_theme.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QPainter>
#include <QPainterPath>

namespace app::newer {

namespace {

const QColor kEnabled(0xFF6715FF);
// QColor built from a QRgb ignores the alpha byte, so this is opaque; the 30 % is applied in
// backgroundColor().
const QColor kDisabled(0xFFDCDCDC);
constexpr int kIcon = 20;
constexpr int kIconGap = 8;

// Any width from kFillWidth up is a request to fill, not a measure: the layout then decides the
// width and only the height is fixed. Otherwise both sides are fixed, rounded to whole pixels.
void sizeTo(QWidget* widget, qreal width, qreal height)
{
    if (width >= kFillWidth) {
        widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        widget->setFixedHeight(qRound(height));
    } else {
        widget->setFixedSize(qRound(width), qRound(height));
    }
}

} // namespace

ButtonWithTextAliment::ButtonWithTextAliment(QString label, QColor color, qreal radius, QFont textStyle,
                                             qreal height, qreal width, QMargins padding, QWidget* parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_color(std::move(color))
    , m_radius(radius)
    , m_textStyle(std::move(textStyle))
    , m_size(qRound(width), qRound(height))
    , m_padding(padding)
{
    // A drawing only: clicks go to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    sizeTo(this, width, height);
}

QSize ButtonWithTextAliment::sizeHint() const { return m_size; }

void ButtonWithTextAliment::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The fill covers the whole widget; the padding narrows only the area in which the label is
    // centred.
    path.addRoundedRect(rect(), m_radius, m_radius);
    painter.fillPath(path, m_color);
    painter.setFont(m_textStyle);
    painter.setPen(Qt::white);
    painter.drawText(rect().marginsRemoved(m_padding), Qt::AlignCenter, m_label);
}

// Width comes before height here but after it in the base class. Both are qreal, so a mix-up would
// compile without complaint.
CommonButton::CommonButton(QString label, qreal width, qreal height, QFont textStyle, QMargins padding,
                           QWidget* parent)
    : ButtonWithTextAliment(std::move(label), app::CommonButton::primaryColor(), 4, std::move(textStyle), height,
                            width, padding, parent)
{
}

MyButton::MyButton(std::function<void()> onTap, QString text, MyButtonOptions options, QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_text(std::move(text))
    , m_options(std::move(options))
{
    sizeTo(this, m_options.width, m_options.height);
    // The label is painted: the accessibility bus reads it here.
    setAccessibleName(m_text);
}

QColor MyButton::backgroundColor() const
{
    // A given background wins in both states, so a disabled button with its own colour shows that
    // colour undimmed.
    if (m_options.backgroundColor) {
        return *m_options.backgroundColor;
    }
    if (m_options.enabled) {
        return kEnabled;
    }
    QColor disabled = kDisabled;
    disabled.setAlphaF(0.3f);
    return disabled;
}

QColor MyButton::labelColor() const
{
    return m_options.enabled ? QColor(Qt::white) : preferredTheme().dividerColor;
}

QFont MyButton::labelFont() const
{
    // A given textStyle replaces the font completely; textSize counts only without one.
    return m_options.textStyle.value_or(uiFont(m_options.textSize.value_or(13), 700));
}

QSize MyButton::sizeHint() const
{
    // A filling button has no width of its own to report, so it hints the label plus 20 on each
    // side: a label 100 wide gives 140.
    if (m_options.width >= kFillWidth) {
        return {QFontMetrics(labelFont()).horizontalAdvance(m_text) + 2 * kIcon, qRound(m_options.height)};
    }
    return {qRound(m_options.width), qRound(m_options.height)};
}

void MyButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-wide border, which is centred on the path, inside the
    // widget instead of being cut at its edges.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, backgroundColor());
    if (m_options.borderColor) {
        painter.setPen(QPen(*m_options.borderColor, 1));
        painter.drawPath(path);
    }
    const QFont font = labelFont();
    const QPixmap icon = m_options.iconAsset.isEmpty()
                             ? QPixmap()
                             : uiAssetPixmap(m_options.iconAsset, QSize(kIcon, kIcon), QColor(Qt::white));
    const int textWidth = QFontMetrics(font).horizontalAdvance(m_text);
    const int iconPart = icon.isNull() ? 0 : kIcon + kIconGap;
    // Icon, gap and label are centred as one group. In a 116-wide button with a 40-wide label and
    // an icon, the group is 28 + 40 = 68, so the icon starts at 24 and the label at 52.
    int x = (width() - iconPart - textWidth) / 2;
    if (!icon.isNull()) {
        painter.drawPixmap(x, (height() - kIcon) / 2, icon);
        x += iconPart;
    }
    painter.setFont(font);
    painter.setPen(labelColor());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

// Keeps the translation key rather than the text, so that painting and measuring look up the
// current language each time.
ActionButton::ActionButton(QString textKey, std::function<void()> onTap, QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_key(std::move(textKey))
    , m_font(uiFont(9, 600))
    , m_margin(10)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // It paints its label: the accessibility bus gets it as the name.
    setAccessibleName(framework::translate(m_key));
    // The name must be set again because it is a stored copy. The new text may also differ in
    // width, hence updateGeometry() besides the repaint. Passing this as context ends the
    // connection with the button.
    connect(&framework::Translations::instance(), &framework::Translations::localeChanged, this,
            [this] {
                setAccessibleName(framework::translate(m_key));
                updateGeometry();
                update();
            });
}

QSize ActionButton::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    // The horizontal policy is Fixed, so a layout uses this as the exact width: the text plus 10
    // on each side.
    return {metrics.horizontalAdvance(framework::translate(m_key)) + 2 * m_margin, metrics.height()};
}

void ActionButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(preferredTheme().focusColor);
    painter.drawText(rect().adjusted(m_margin, 0, -m_margin, 0), Qt::AlignCenter, framework::translate(m_key));
}

CommonDeleteWidget::CommonDeleteWidget(std::function<void()> onTap, QWidget* parent)
    : ThrottleButton(std::move(onTap), new AssetPicture(QStringLiteral("ic_close"), QSizeF(kSide, kSide)), parent)
{
    setFixedSize(kSide, kSide);
}

} // namespace app::newer
