/*
 * Builds three contact views: a member row with a tick box, an information card and a card that
 * confirms sending a contact. Each constructor assembles its widgets once from the data it is
 * given and passes presses on to the caller's functions. The names go through ElidedLabel, which
 * keeps the full text beside the shown one so that it can be cut afresh at every width. After
 * construction only setImText() and the resize handlers here change what is shown.
 */
#include "app/ui_kit/contact_cards.h"

#include "app/core/translation_service.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {

// A plain one-line label that cuts its text with an ellipsis to the width it gets.
class ElidedLabel final : public QLabel {
public:
    ElidedLabel(QString text, const QFont& font, const QColor& color, QWidget* parent = nullptr)
        : QLabel(parent)
        , m_full(std::move(text))
    {
        // Names come from users; as plain text, tags in them are shown as typed and not rendered
        // as markup.
        setTextFormat(Qt::PlainText);
        setFont(font);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, color);
        setPalette(palette);
        // Assistive tools get the whole text even when the visible one is cut.
        setAccessibleName(m_full);
        setMinimumWidth(0);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Uncut for now: the final width is known only when the layout sends the first resize
        // event.
        setText(m_full);
    }
    [[nodiscard]] QString fullText() const { return m_full; }
    // Cuts to the current width itself, since a new text need not bring a resize event. At width 0
    // the full text is set, and updateGeometry() tells the layout that the size hint has changed.
    void setFullText(QString text)
    {
        m_full = std::move(text);
        setAccessibleName(m_full);
        setText(width() > 0 ? fontMetrics().elidedText(m_full, Qt::ElideRight, width()) : m_full);
        updateGeometry();
    }
    // Measured from the full text, not the cut one; otherwise a label once shortened would ask
    // only for its short width and not grow back. An advance of 80 gives a width of 81.
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_full) + 1, fontMetrics().height()};
    }
    // A minimum width of 0 lets the layout squeeze the label below its text, which is what makes
    // the ellipsis appear.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Cuts from m_full each time, so widening brings characters back. The size hint depends on
        // m_full alone, so setting the cut text does not alter it and cannot start a layout loop.
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

QColor faded(QColor color, qreal opacity)
{
    color.setAlphaF(opacity);
    return color;
}

ImageLoad* roundAvatarImage(const QString& address, int side, QWidget* parent)
{
    ImageLoadOptions options;
    options.width = side;
    options.height = side;
    options.radius = side;
    return new ImageLoad(address, options, parent);
}

} // namespace

// A contact who is already a member shows as ticked even when selected is false. The box picture
// is chosen here once; a press only reports the wish to the caller.
CommonFriendItemPC::CommonFriendItemPC(const FriendList& contact, bool selected, bool alreadyMember,
                                       std::function<void(bool)> onSelect, std::function<void()> onTap,
                                       QWidget* parent)
    : QWidget(parent)
    , m_ticked(alreadyMember || selected)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(qRound(6.67), 0, 16, 0);
    row->setSpacing(0);
    // The left margin rounds to 7 and this adds 13, so the box starts exactly 20 from the edge.
    row->addSpacing(20 - qRound(6.67));

    const int boxSide = qRound(18.67);
    auto* box = new AssetPicture(m_ticked ? QStringLiteral("ic_selected_box") : QStringLiteral("ic_unselected_box"),
                                 QSizeF(boxSide, boxSide));
    // A button of its own inside the row's button, so ticking and tapping the row have separate
    // handlers. It reports the opposite of the selected value passed in: false at construction
    // sends true. An empty onSelect is ignored.
    m_checkBox = new ThrottleButton([onSelect, selected] {
        if (onSelect) {
            onSelect(!selected);
        }
    }, box, content, kThrottleInterval, HitBehavior::Opaque);
    m_checkBox->setObjectName(QStringLiteral("memberCheckBox"));
    m_checkBox->setFixedSize(boxSide, boxSide);
    row->addWidget(m_checkBox);
    row->addSpacing(8);

    m_avatar = roundAvatarImage(contact.avatar.value_or(QString()), 48, content);
    row->addWidget(m_avatar);
    row->addSpacing(8);

    m_name = new ElidedLabel(contact.showName(), uiFont(14), QColor(0xFF312B3E), content);
    // Caps the name at 127 pixels; a longer one ends in an ellipsis, a shorter one takes only its
    // own width, so the caption follows it directly.
    m_name->setMaximumWidth(qRound(126.67));
    row->addWidget(m_name);

    // A fixed caption of the member list, not a translation key.
    m_cancelled = makePlainLabel(QStringLiteral("（已注销）"), uiFont(6), QColor(0xFFFF5F82),
                                 Qt::AlignLeft | Qt::AlignVCenter, content);
    // A hidden widget takes no room in the layout, so other contacts show no gap here.
    m_cancelled->setVisible(contact.isCancelAccount);
    row->addWidget(m_cancelled);
    row->addStretch(1);

    // The content was built without a parent and is handed to this button, which makes the whole
    // row the tap area.
    auto* whole = new ThrottleButton(std::move(onTap), content, this, kThrottleInterval, HitBehavior::Opaque);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whole);
    setFixedHeight(qRound(58.67));
}

NewCommonInfo::NewCommonInfo(const QString& avatar, const QString& nickname, const std::optional<QString>& imId,
                             int avatarWidth, int avatarHeight, const std::optional<QString>& remark,
                             QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(95);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    // 20 of margin and 20 of padding on each side.
    row->setContentsMargins(40, 0, 40, 0);
    row->setSpacing(15);

    ImageLoadOptions options;
    options.width = avatarWidth;
    options.height = avatarHeight;
    // Half the width: a picture of 60 by 60 gets a radius of 30 and becomes a circle.
    options.radius = avatarWidth / 2.0;
    row->addWidget(new ImageLoad(avatar, options, this), 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addStretch(1);
    // An empty remark counts as none. With remark "Bob" and nickname "Robert" the title is "Bob"
    // and a line below carries "Robert"; without the remark "Robert" is the title and the extra
    // line is not built.
    const bool hasRemark = remark && !remark->isEmpty();
    m_title = new ElidedLabel(hasRemark ? *remark : nickname, uiFont(qRound(16 / 1.5), 700), Qt::black, this);
    column->addWidget(m_title);
    const QFont lineFont = uiFont(8);
    const QColor lineColor = faded(QColor(0xFF353535), 0.6);
    if (hasRemark) {
        m_nickname = new ElidedLabel(text("info_name") + QStringLiteral(":") + nickname, lineFont, lineColor, this);
        column->addWidget(m_nickname);
    }
    // Built even without an id, so the line then ends after the colon and setImText() still has a
    // label to fill.
    m_im = new ElidedLabel(text("user_im") + QStringLiteral(":") + imId.value_or(QString()), lineFont, lineColor, this);
    column->addWidget(m_im);
    column->addStretch(1);
    row->addLayout(column, 1);
}

void NewCommonInfo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The 20 cut off each side is the outer half of the row's 40 margin. A width of 400 gives a
    // card of 360.
    card.addRoundedRect(QRectF(rect()).adjusted(20, 0, -20, 0), 15, 15);
    painter.fillPath(card, QColor(0xFFF7F7FC));
}

ZavezozorSendCardWidget::ZavezozorSendCardWidget(const QString& avatar, const QString& title,
                                                 std::function<void()> onSend, std::function<void()> onCancel,
                                                 const FriendList& contact, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 0, 28, 0);
    // Equal stretches above and below keep the card in the vertical middle.
    outer->addStretch(1);
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("sendCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the background and radius to the card, so its child widgets do not
    // inherit them.
    card->setStyleSheet(QStringLiteral("#sendCard { background:#F7F7FC; border-radius:20px; }"));
    outer->addWidget(card);
    outer->addStretch(1);

    const QColor ink(0xFF312B3E);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(makePlainLabel(text("send_user"), uiFont(11, 700), ink, Qt::AlignLeft, card));

    auto* recipient = new QHBoxLayout;
    recipient->setSpacing(8);
    recipient->addWidget(roundAvatarImage(avatar, 32, card));
    // Its width is not left to the layout: resizeEvent() fixes it from the width of the whole
    // widget.
    m_recipient = new ElidedLabel(title, uiFont(9, 500), ink, card);
    recipient->addWidget(m_recipient);
    recipient->addStretch(1);
    column->addLayout(recipient);

    auto* preview = new QWidget(card);
    preview->setObjectName(QStringLiteral("cardPreview"));
    preview->setAttribute(Qt::WA_StyledBackground);
    preview->setStyleSheet(QStringLiteral("#cardPreview { background:white; border-radius:10px; }"));
    auto* previewRow = new QHBoxLayout(preview);
    previewRow->setContentsMargins(10, 10, 10, 10);
    previewRow->setSpacing(8);
    previewRow->addWidget(roundAvatarImage(contact.avatar.value_or(QString()), 32, preview));
    // Shows the contact's nickName and not showName(), which the member row uses; a missing one
    // leaves the line empty.
    previewRow->addWidget(new ElidedLabel(contact.nickName.value_or(QString()), uiFont(9, 700), ink, preview), 1);
    column->addWidget(preview);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    MyButtonOptions cancelLook;
    cancelLook.width = kFillWidth;
    cancelLook.height = 32;
    cancelLook.enabled = false;
    m_cancel = new MyButton(std::move(onCancel), text("cancel"), cancelLook, card);
    // Copied from the cancel look with only enabled changed, so both buttons keep the same size;
    // the equal stretch factors below share the row between them.
    MyButtonOptions sendLook = cancelLook;
    sendLook.enabled = true;
    m_send = new MyButton(std::move(onSend), text("send"), sendLook, card);
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_send, 1);
    column->addLayout(buttons);
}

void ZavezozorSendCardWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The name is exactly the screen's width less 180; this widget spans the screen it is shown on.
    m_recipient->setFixedWidth(std::max(0, width() - 180));
}

// Replaces the whole line, label and colon included, so the caller passes the complete text. Going
// through setFullText() matters: a plain setText would be overwritten with the old text at the
// next resize. The cast is unchecked and relies on the constructor making m_im an ElidedLabel.
void NewCommonInfo::setImText(const QString& text)
{
    static_cast<ElidedLabel*>(m_im)->setFullText(text);
}

} // namespace app
