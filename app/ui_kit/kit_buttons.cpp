/*
 * Builds the kit's clickable widgets and the pictures on them. The plain buttons derive from
 * TapArea, which turns a left press and a release inside into one call of the stored action and
 * tracks hover; they either paint themselves or hold a child. The throttled ones hand their action
 * to ThrottleButton and, unless they pass it a content widget, fill its layout afterwards.
 * Children that a constructor lays inside its own button are made transparent to the mouse, so the
 * click reaches the button beneath them. Sizes may be fractional and are rounded to whole pixels
 * before a widget is fixed to them.
 */
#include "app/ui_kit/kit_buttons.h"

#include "app/core/app_theme.h"
#include "app/service/user_data.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// A box that paints a rounded fill (and an optional border) behind its layout.
class RoundedBox final : public QWidget {
public:
    RoundedBox(QColor fill, qreal radius, std::optional<QColor> border = std::nullopt, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_fill(std::move(fill))
        , m_radius(radius)
        , m_border(std::move(border))
    {
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1-px pen is centred on its path, so the path is inset by half a pixel. In a box 100
        // wide it runs from 0.5 to 99.5 and the border covers pixels 0 and 99 exactly; without the
        // inset, half of the line would be clipped at the edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        fillRoundedRect(painter, box, m_radius, m_fill);
        // Stroked after the fill, so a half-transparent border blends with the fill instead of
        // being covered by it.
        if (m_border) {
            QPainterPath path;
            path.addRoundedRect(box, m_radius, m_radius);
            painter.setPen(QPen(*m_border, 1));
            painter.drawPath(path);
        }
    }

private:
    QColor m_fill;
    qreal m_radius;
    std::optional<QColor> m_border;
};

// Rounds each side up, never down, so a fractional picture is not cut off: 18.67 by 18.67 becomes
// 19 by 19.
QSize ceilSize(QSizeF size) { return {int(std::ceil(size.width())), int(std::ceil(size.height()))}; }

} // namespace

AssetPicture::AssetPicture(QString name, QSizeF size, std::optional<QColor> tint, QWidget* parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_size(size)
    , m_tint(std::move(tint))
{
    setFixedSize(ceilSize(m_size));
}

QSize AssetPicture::sizeHint() const { return ceilSize(m_size); }

void AssetPicture::paintEvent(QPaintEvent* /*event*/)
{
    // The pixmap is requested at whole pixels on each paint, then drawn into the exact fractional
    // size. A missing asset gives a null pixmap and leaves the widget blank, though it still takes
    // up its space.
    const QPixmap picture = uiAssetPixmap(m_name, ceilSize(m_size), m_tint);
    if (!picture.isNull()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The source is the pixmap's full pixel rectangle, so the whole picture is stretched to
        // m_size whatever its own resolution or proportions.
        painter.drawPixmap(QRectF(QPointF(0, 0), m_size), picture, QRectF(picture.rect()));
    }
}

TapArea::TapArea(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void TapArea::enterEvent(QEnterEvent* event)
{
    // isHovered() is read by subclasses while painting, so each change of the flag has to be
    // followed by update().
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void TapArea::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

void TapArea::mousePressEvent(QMouseEvent* event)
{
    // Any press rewrites the flag: a right press while the left button is held clears it, and the
    // later left release then runs nothing. Presses of other buttons are left unaccepted, so they
    // go on to the parent.
    m_down = event->button() == Qt::LeftButton;
    event->setAccepted(m_down);
}

void TapArea::mouseReleaseEvent(QMouseEvent* event)
{
    // A left release counts only after a left press that this widget took itself.
    if (event->button() != Qt::LeftButton || !m_down) {
        event->ignore();
        return;
    }
    // Cleared before the action runs, so an action that opens a nested event loop already finds
    // the button up.
    m_down = false;
    event->accept();
    // Dragging off the widget before releasing cancels the click. An empty action is allowed: the
    // click is accepted and nothing runs.
    if (rect().contains(event->position().toPoint()) && m_onTap) {
        // The action may destroy this widget: nothing of it is touched after.
        runUiCallback(m_onTap);
    }
}

ActionButton::ActionButton(QString textKey, std::function<void()> onTap, QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_key(std::move(textKey))
    , m_font(uiFont(17, 600))
{
    // The width stays at what sizeHint() reports, while the height may follow the title bar's
    // layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // It paints its label: the accessibility bus gets it as the name.
    setAccessibleName(framework::translate(m_key));
    // The label is translated anew in sizeHint() and paintEvent() and is not stored. On a locale
    // change the layout must therefore ask for the new width and the text must be repainted.
    // Passing this as the context ends the connection when the button is destroyed.
    connect(&framework::Translations::instance(), &framework::Translations::localeChanged, this, [this] {
        setAccessibleName(framework::translate(m_key));
        updateGeometry();
        update();
    });
}

QSize ActionButton::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    // The extra 30 matches the 15 that paintEvent() takes off each side: a label 60 wide asks for
    // 90. Change both together, or the text gets clipped or off its margins.
    return {metrics.horizontalAdvance(framework::translate(m_key)) + 30, metrics.height()};
}

void ActionButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setFont(m_font);
    // The colour is looked up at every paint, so a changed theme preference shows at the next
    // repaint.
    painter.setPen(themeForPreference(UserData::instance().theme()).focusColor);
    painter.drawText(rect().adjusted(15, 0, -15, 0), Qt::AlignCenter, framework::translate(m_key));
}

ImIconTextButton::ImIconTextButton(QString iconName, QSizeF iconSize, QString label, QFont labelStyle, qreal height,
                                   std::function<void()> onTap, QWidget* parent)
    : ThrottleButton(std::move(onTap), nullptr, parent, kThrottleInterval, HitBehavior::Opaque)
{
    // The QColor constructor for a plain RGB number ignores the top byte, so the 50 % opacity has
    // to be set separately.
    QColor border(0xFF6715FF);
    border.setAlphaF(0.5f);
    auto* box = new RoundedBox(QColor(0xFFF7F7FC), 10, border, this);
    // This covers the icon and the label inside the box too, so the whole area belongs to the
    // throttled button.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFixedHeight(qRound(height));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Equal stretches before the icon and after the label keep the pair centred as the button
    // grows.
    row->addStretch(1);
    row->addWidget(new AssetPicture(iconName, iconSize, std::nullopt, box), 0, Qt::AlignVCenter);
    auto* text = makePlainLabel(label, box);
    text->setFont(labelStyle);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // The base constructor received no content widget, but its layout must already exist here: the
    // box is added to that one, not to a new layout.
    layout()->setContentsMargins(5, 0, 5, 0);
    layout()->addWidget(box);
}

CommonDownColorButton::CommonDownColorButton(std::optional<qreal> width, qreal height,
                                             std::optional<QColor> backgroundColor, std::function<void()> onTap,
                                             QWidget* content, QColor hoverColor, QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_background(backgroundColor.value_or(QColor(Qt::white)))
    , m_hover(std::move(hoverColor))
    , m_content(content)
{
    // With a width the button is fixed both ways; without one it expands to what the parent's
    // layout gives and only the height is fixed.
    if (width) {
        setFixedSize(qRound(*width), qRound(height));
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(qRound(height));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Content may be null, which leaves a plain coloured button. Otherwise the button becomes its
    // parent and so destroys it along with itself.
    if (content) {
        content->setParent(this);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(content);
    }
}

// The hover colour replaces the background rather than being laid over it, so a transparent button
// turns fully into its hover colour.
QColor CommonDownColorButton::currentFill() const { return isHovered() ? m_hover : m_background; }

void CommonDownColorButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRoundedRect(painter, rect(), 10, currentFill());
}

CommonAssetsImage::CommonAssetsImage(std::function<void()> onTap, QString image, qreal width, qreal height,
                                     QWidget* parent)
    : QWidget(parent)
{
    // Created without a parent, because the CommonDownColorButton constructor adopts its content.
    auto* picture = new AssetPicture(std::move(image), QSizeF(width, height));
    m_button = new CommonDownColorButton(width, height, QColor(Qt::transparent), std::move(onTap), picture,
                                         QColor(0xFFECF1F9), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button);
}

CommonAssetsImageButton::CommonAssetsImageButton(std::function<void()> onTap, QString icon, qreal width, qreal height,
                                                 QMargins padding, QWidget* parent)
    : TapArea(std::move(onTap), parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    auto* picture = new AssetPicture(std::move(icon), QSizeF(width, height), std::nullopt, this);
    // The picture lets clicks through, so the icon and the padding around it act as one target.
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(picture);
}

CommonAssetsImageText::CommonAssetsImageText(std::function<void()> onTap, QString image, QColor boxColor,
                                             QString label, qreal boxSize, QString kind, QWidget* parent)
    : ThrottleButton(std::move(onTap), nullptr, parent)
{
    layout()->setContentsMargins(5, 0, 5, 0);
    auto* column = new QWidget(this);
    column->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // Only the two known kinds set m_drawsContent. This one shows the picture alone and does not
    // use the label, the box colour or the box size.
    if (kind == QLatin1String("webp")) {
        m_drawsContent = true;
        lines->addWidget(new AssetPicture(image, QSizeF(55, 55), std::nullopt, column), 0, Qt::AlignHCenter);
        lines->addSpacing(4);
    } else if (kind == QLatin1String("png")) {
        m_drawsContent = true;
        auto* box = new RoundedBox(boxColor, 15, std::nullopt, column);
        // A box size of 58 gives a side of 50; the padding of 5 leaves 40 inside, where the 35
        // icon is centred.
        const int side = qRound(boxSize - 8);
        box->setFixedSize(side, side);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(5, 5, 5, 5);
        inner->addWidget(new AssetPicture(image, QSizeF(35, 35), std::nullopt, box), 0, Qt::AlignCenter);
        lines->addWidget(box, 0, Qt::AlignHCenter);
        lines->addSpacing(3);
        auto* text = makePlainLabel(label, uiFont(11, 600), QColor(0xFF312B3E), Qt::AlignCenter, column);
        text->setWordWrap(false);
        lines->addWidget(text, 0, Qt::AlignHCenter);
    } else {
        // An unknown kind keeps its place and its click, with nothing drawn.
        setMinimumSize(10, 10);
    }
    layout()->addWidget(column);
}

Button::Button(QString label, std::optional<QFont> labelStyle, qreal width, std::function<void()> onTap,
               QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_label(std::move(label))
    , m_font(labelStyle.value_or(uiFont(14)))
{
    setFixedSize(qRound(width), 40);
}

void Button::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = fillColor();
    if (isHovered()) {
        // Only the painted copy is brightened by 10 %; the static fillColor() keeps reporting the
        // plain blue.
        fill = fill.lighter(110);
    }
    fillRoundedRect(painter, rect(), 10, fill);
    painter.setFont(m_font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

OkButton::OkButton(std::function<void()> onTap, bool muted, QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_muted(muted)
{
    setFixedSize(54, 28);
    // TapArea has just set the pointing hand; the arrow tells the user that nothing will happen on
    // a click.
    if (!hasOnTap()) {
        setCursor(Qt::ArrowCursor);
    }
}

QColor OkButton::fillColor() const
{
    // A missing handler is checked first, so it wins over muted. fromRgba() is needed to keep the
    // alpha byte 0x14, about 8 % opacity, which the plain QColor constructor would drop.
    if (!hasOnTap()) {
        return QColor::fromRgba(0x14747480);
    }
    if (m_muted) {
        QColor white(Qt::white);
        white.setAlphaF(0.24f);
        return white;
    }
    return QColor(0xFF6715FF);
}

QColor OkButton::labelColor() const { return m_muted ? QColor(0xFF6715FF) : QColor(Qt::white); }

void OkButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRoundedRect(painter, rect(), 14, fillColor());
    painter.setFont(uiFont(10, 700));
    painter.setPen(labelColor());
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("OK"));
}

// The constructor is private, so this is the way to create one; without a parent the caller has to
// take care of the returned button.
BrTextButton* BrTextButton::text(std::function<void()> onTap, QString label, QSizeF size, QColor backgroundColor,
                                 qreal radius, QWidget* parent)
{
    return new BrTextButton(std::move(onTap), std::move(label), size, std::move(backgroundColor), radius, parent);
}

BrTextButton::BrTextButton(std::function<void()> onTap, QString label, QSizeF size, QColor backgroundColor,
                           qreal radius, QWidget* parent)
    : TapArea(std::move(onTap), parent)
    , m_label(std::move(label))
    , m_background(std::move(backgroundColor))
    , m_radius(radius)
{
    setFixedSize(ceilSize(size));
}

void BrTextButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fillRoundedRect(painter, rect(), m_radius, m_background);
    painter.setFont(uiFont(10, 500));
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_label);
}

CommonDeleteWidget::CommonDeleteWidget(std::function<void()> onTap, QWidget* parent)
    : ThrottleButton(std::move(onTap), new AssetPicture(QStringLiteral("br_pc_search_delete"), QSizeF(kSide, kSide)),
                     parent)
{
    // 28 / 1.5 is about 18.67, so the button is 19 by 19, the same rounding that its picture
    // applies to itself.
    setFixedSize(ceilSize(QSizeF(kSide, kSide)));
}

} // namespace app
