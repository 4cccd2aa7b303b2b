// The bars of the conversation page that deal with replies, edits and pins, and the pinned list.
#include "app/chat_screen/chat_bars.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/chat_message_list.h"
#include "app/chat_screen/messaging_colours.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/bracketed_text.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

// Message text can hold angle brackets or tags. The plain text format makes the label show them as
// typed, where automatic detection could render them as rich text.
QLabel* barLabel(const QString& text, int pixel, bool bold, QColor color, QWidget* parent) {
    auto* made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    QFont font = made->font();
    font.setPixelSize(pixel);
    font.setBold(bold);
    made->setFont(font);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    return made;
}

// A drawn icon of the bars: the reply arrow, the pencil, the pin, the close cross.
class BarIcon final : public QWidget {
public:
    enum class Shape { reply, edit, pin, close };
    BarIcon(Shape shape, int side, QColor color, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_shape(shape)
        , m_color(color) {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(m_color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        // The drawing keeps 22 % of the side free at each edge, which leaves room for the round
        // pen ends. For a side of 27 that is 5.94 per edge and a drawing 15.12 wide. All shapes
        // below are given as fractions of this inner square, so they scale with the side.
        const QRectF r = QRectF(rect()).adjusted(width() * 0.22, height() * 0.22, -width() * 0.22, -height() * 0.22);
        QPainterPath path;
        switch (m_shape) {
        case Shape::reply:
            // Three points make the arrow head with its tip at the left edge, 40 % down. The
            // second moveTo starts again at that tip, and the curve bends from there to the bottom
            // right corner.
            path.moveTo(r.left() + r.width() * 0.4, r.top());
            path.lineTo(r.left(), r.top() + r.height() * 0.4);
            path.lineTo(r.left() + r.width() * 0.4, r.top() + r.height() * 0.8);
            path.moveTo(r.left(), r.top() + r.height() * 0.4);
            path.quadTo(r.right(), r.top() + r.height() * 0.4, r.right(), r.bottom());
            break;
        case Shape::edit:
            path.moveTo(r.left(), r.bottom());
            path.lineTo(r.left() + r.width() * 0.2, r.bottom() - r.height() * 0.35);
            path.lineTo(r.right() - r.width() * 0.25, r.top());
            path.lineTo(r.right(), r.top() + r.height() * 0.25);
            path.lineTo(r.left() + r.width() * 0.35, r.bottom() - r.height() * 0.2);
            path.closeSubpath();
            break;
        case Shape::pin:
            // The needle rises from the bottom to a full-width bar at 60 % of the height. The head
            // stands on the bar and narrows from 50 % of the width to 40 % at the top.
            path.moveTo(r.center().x(), r.bottom());
            path.lineTo(r.center().x(), r.top() + r.height() * 0.6);
            path.moveTo(r.left(), r.top() + r.height() * 0.6);
            path.lineTo(r.right(), r.top() + r.height() * 0.6);
            path.moveTo(r.left() + r.width() * 0.25, r.top() + r.height() * 0.6);
            path.lineTo(r.left() + r.width() * 0.3, r.top());
            path.lineTo(r.right() - r.width() * 0.3, r.top());
            path.lineTo(r.right() - r.width() * 0.25, r.top() + r.height() * 0.6);
            break;
        case Shape::close:
            path.moveTo(r.topLeft());
            path.lineTo(r.bottomRight());
            path.moveTo(r.topRight());
            path.lineTo(r.bottomLeft());
            break;
        }
        painter.drawPath(path);
    }

private:
    Shape m_shape;
    QColor m_color;
};

// The small picture of a quoted message or a pin.
class ThumbView final : public QWidget {
public:
    ThumbView(QuoteThumb thumb, double side, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_thumb(std::move(thumb)) {
        setFixedSize(qRound(side), qRound(side));
        // A hidden widget takes no room in the row, so a message without a picture leaves no gap.
        // Give the view a parent: making a parentless widget visible here would open it as a
        // window of its own.
        setVisible(m_thumb.kind != QuoteThumb::Kind::none);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintQuoteThumb(painter, QRectF(rect()), m_thumb);
    }

private:
    QuoteThumb m_thumb;
};

QString mentionTextOfPin(const TopMessage& pin) {
    // Names can be filled in only when both the text and the user list are there. Without a text
    // the generic text message phrase is returned. With a text but a missing or empty list, the
    // update_version_tip phrase is returned rather than the raw text.
    if (!pin.text) {
        return text("text_message");
    }
    if (!pin.userList || pin.userList->isEmpty()) {
        return text("update_version_tip");
    }
    return mentionTextWithNames(*pin.text, *pin.userList);
}

QString mediaText(const QString& kind, const TopMessage& pin) {
    // An empty result means that the kind is not a media kind, and getTopMessageText() then goes
    // on to its other branches. A new media kind must therefore return a text that isn't empty. A
    // card without a name still returns its fixed prefix.
    if (kind == QLatin1String("image")) {
        return bracketedText("picture");
    }
    if (kind == QLatin1String("file")) {
        return pin.fileName && !pin.fileName->isEmpty() ? *pin.fileName : bracketedText("file");
    }
    if (kind == QLatin1String("voice")) {
        return bracketedText("voice");
    }
    if (kind == QLatin1String("video")) {
        return bracketedText("video");
    }
    if (kind == QLatin1String("card")) {
        return QStringLiteral("卡片人名称") + pin.fName.value_or(QString());
    }
    return {};
}

} // namespace

// ---- Reply bar ----

MessageReplyWidget::MessageReplyWidget(ChatMessagePtr message, std::optional<QString> controllerTag, QWidget* parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_tag(std::move(controllerTag)) {
    setObjectName(QStringLiteral("replyBar"));
    setFixedHeight(kHeight);
    fillBackground(this, Qt::white);
    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the row's contents off the separator that paintEvent() draws
    // there.
    row->setContentsMargins(20, 0, 20, 1);
    row->setSpacing(10);
    auto* jump = new ThrottleButton(
        [this] {
            // The controller is looked up at the tap, since the one registered when the bar was
            // made may be gone by then.
            ChatNewController* owner = controller();
            if (owner && m_message) {
                framework::startTask(chatJumpActions().jumpToReplyMessage(*owner, m_message->timetoken),
                                     QStringLiteral("jumpToReplyMessage"));
            }
        },
        new BarIcon(BarIcon::Shape::reply, 27, QColor(kMessagingViolet)), this);
    jump->setObjectName(QStringLiteral("replyJump"));
    row->addWidget(jump);
    m_thumb = new ThumbView(getMessageImage(), 37.33, this);
    m_thumb->setObjectName(QStringLiteral("replyThumb"));
    row->addWidget(m_thumb);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* heading = barLabel(text("quote") + QStringLiteral("：") +
                                 (m_message ? senderDisplayName(*m_message) : QString()),
                             13, false, QColor(kMessagingViolet), this);
    heading->setObjectName(QStringLiteral("replyHeading"));
    lines->addWidget(heading);
    // The label starts empty because the text is cut with the metrics of the label's own font,
    // which are known only once it exists.
    auto* preview = barLabel(QString(), 13, false, Qt::black, this);
    preview->setObjectName(QStringLiteral("replyPreview"));
    // The preview gets the window's width less 560, but at least 80. A window 1200 wide gives 640;
    // one 600 wide would give 40 and is raised to 80. The width is read here, while the bar is
    // being made, so a later change of the window's width does not alter this cut.
    const int limit = std::max(80, (window() ? window()->width() : 900) - 560);
    preview->setText(preview->fontMetrics().elidedText(getMessageText(), Qt::ElideRight, limit));
    lines->addWidget(preview);
    row->addLayout(lines, 1);
    auto* close = new ThrottleButton(
        [this] {
            if (ChatNewController* owner = controller()) {
                // The message is dropped before the flag changes, so that whatever reacts to
                // isReply finds no reply message left.
                owner->replyMessage.reset();
                owner->isReply.setValue(false);
            }
        },
        new BarIcon(BarIcon::Shape::close, 24, QColor(0xFF999999)), this);
    close->setObjectName(QStringLiteral("replyClose"));
    row->addWidget(close);
}

ChatNewController* MessageReplyWidget::controller() const {
    // The pointer isn't kept between calls. Each caller gets the controller registered at that
    // moment, or null, and has to check it.
    return framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
}

QString MessageReplyWidget::getMessageText() const {
    return messagePreviewText(m_message.get());
}

QuoteThumb MessageReplyWidget::getMessageImage() const {
    return quoteThumbOf(m_message.get(), true);
}

void MessageReplyWidget::paintEvent(QPaintEvent* event) {
    // The separator is painted after the base class has had its turn, over the bottom pixel row.
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(0xFFEEEEEE));
}

// ---- Edit bar ----

MessageEditWidget::MessageEditWidget(ChatMessagePtr message, ChatNewController* controller, QWidget* parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_controller(controller) {
    setObjectName(QStringLiteral("editBar"));
    setFixedHeight(kHeight);
    fillBackground(this, Qt::white);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(10);
    row->addWidget(new BarIcon(BarIcon::Shape::edit, 30, QColor(kMessagingViolet), this));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* heading = barLabel(text("edit_message"), 13, true, QColor(kMessagingViolet), this);
    heading->setObjectName(QStringLiteral("editHeading"));
    lines->addWidget(heading);
    auto* preview = barLabel(QString(), 13, false, Qt::black, this);
    preview->setObjectName(QStringLiteral("editPreview"));
    // The same cut as in the reply bar, but only 120 is taken off: a window 1200 wide leaves 1080
    // for the preview.
    const int limit = std::max(80, (window() ? window()->width() : 900) - 120);
    preview->setText(preview->fontMetrics().elidedText(getMessageText(), Qt::ElideRight, limit));
    lines->addWidget(preview);
    row->addLayout(lines, 1);
    // Here this-> is needed, because the plain name close is the local button pointer. The method
    // called is the bar's own close(), which hides the one of QWidget: it ends the editing and
    // does not itself hide the bar.
    auto* close = new ThrottleButton([this] { this->close(); }, new BarIcon(BarIcon::Shape::close, 24, QColor(0xFF999999)),
                                     this);
    close->setObjectName(QStringLiteral("editClose"));
    row->addWidget(close);
}

QString MessageEditWidget::getMessageText() const {
    return messagePreviewText(m_message.get());
}

void MessageEditWidget::close() {
    using message_values::textAt;
    ChatNewController* owner = m_controller;
    // Without a controller there is no editing state to undo, and no event is fired either.
    if (!owner) {
        return;
    }
    // The flag drops before the message is cleared, so code that reacts to isEdit at once can
    // still read editingMessage. The reply bar does it the other way round; keep this in mind when
    // moving these lines.
    owner->isEdit.setValue(false);
    owner->editingMessage.reset();
    owner->iController().isEditing.setValue(false);
    // Both fields are read because a mention can be the message itself, with mType "@", or the
    // content of a reply, with replyType "@". In these two cases the collected mentions are
    // dropped along with the text; for other messages atList is left as it is.
    const QString kind = m_message ? textAt(*m_message->map, "mType").value_or(QString()) : QString();
    const QString replyType = m_message ? textAt(*m_message->map, "replyType").value_or(QString()) : QString();
    if (kind == QLatin1String("@") || replyType == QLatin1String("@")) {
        owner->iController().contentController.atList.clear();
    }
    owner->iController().contentController.setValue(QString(), 0);
    // Fired last, so that subscribers find the editing flags and the input already reset. The
    // event carries nothing but its type.
    ChatListEvent event;
    event.type = ChatListEventType::updateView;
    IMEventBus::instance().fire(std::move(event));
}

// ---- Pinned bar ----

QString getTopMessageText(const TopMessage& pin) {
    // A missing mType becomes an empty kind, which matches no branch below and ends as the unknown
    // message phrase. Text and links are shown as they are; a missing text gives an empty line.
    const QString kind = pin.mType.value_or(QString());
    if (kind == QLatin1String("text") || kind == QLatin1String("link")) {
        return pin.text.value_or(QString());
    }
    if (const QString media = mediaText(kind, pin); !media.isEmpty()) {
        return media;
    }
    const QString replyType = pin.replyType.value_or(QString());
    if (kind == QLatin1String("@")) {
        // A mention sent with a picture, file or video shows its description followed by the
        // bracketed word, with nothing added between them. For replyType "file" that is the
        // description plus the word for a file; the file's name is not used here. Any other
        // replyType falls through to the mention text.
        if (replyType == QLatin1String("image") || replyType == QLatin1String("file") ||
            replyType == QLatin1String("video")) {
            const char* key = replyType == QLatin1String("image") ? "picture"
                              : replyType == QLatin1String("file") ? "file"
                                                                   : "video";
            return pin.descriptionText.value_or(QString()) + bracketedText(key);
        }
        return mentionTextOfPin(pin);
    }
    if (kind == QLatin1String("reply")) {
        // A reply is shown by what it contains, which replyType tells, and not by what it answers.
        // A reply holding a picture therefore reads the same as a pinned picture. A replyType that
        // none of these checks knows gives the unknown message phrase.
        if (replyType == QLatin1String("text") || replyType == QLatin1String("link")) {
            return pin.text.value_or(QString());
        }
        if (replyType == QLatin1String("@")) {
            return mentionTextOfPin(pin);
        }
        if (const QString media = mediaText(replyType, pin); !media.isEmpty()) {
            return media;
        }
        return text("unknown_msg");
    }
    if (kind == QLatin1String("topUpWithdraw")) {
        return QStringLiteral("[") + text("top_up_withdraw") + text("message") + QStringLiteral("]");
    }
    return text("unknown_msg");
}

QuoteThumb pinThumbOf(const TopMessage& pin) {
    QuoteThumb thumb;
    QString kind = pin.mType.value_or(QString());
    // Remembered before kind is replaced by the content's type, because the corner radius depends
    // on it: a picture has 16 on its own and 8 in a reply, a card 5 and 16.
    const bool reply = kind == QLatin1String("reply");
    if (reply) {
        kind = pin.replyType.value_or(QString());
    }
    if (kind == QLatin1String("image")) {
        thumb.kind = QuoteThumb::Kind::image;
        thumb.address = pin.filePath.value_or(QString());
        thumb.radius = reply ? 8 : 16;
    } else if (kind == QLatin1String("file")) {
        thumb.kind = QuoteThumb::Kind::file;
        thumb.radius = 10.67;
    } else if (kind == QLatin1String("voice")) {
        thumb.kind = QuoteThumb::Kind::voice;
        thumb.radius = 10.67;
    } else if (kind == QLatin1String("video")) {
        thumb.kind = QuoteThumb::Kind::video;
        thumb.radius = 10.67;
    } else if (kind == QLatin1String("card")) {
        thumb.kind = QuoteThumb::Kind::card;
        thumb.address = pin.cardAvatar.value_or(QString());
        thumb.radius = reply ? 16 : 5;
    }
    // Kinds without a branch return the thumb as it was constructed. Mentions are among them: an
    // "@" pin with replyType "image" is named as a picture by getTopMessageText() but gets no
    // picture here, since only "reply" is unwrapped.
    return thumb;
}

TopMessageWidget::TopMessageWidget(std::optional<QString> controllerTag, QWidget* parent)
    : QWidget(parent)
    , m_tag(std::move(controllerTag)) {
    setObjectName(QStringLiteral("pinnedBar"));
    setFixedHeight(kHeight);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 12, 0);
    row->setSpacing(10);
    // A placeholder that holds the first place in the row until refresh() puts the pin's own thumb
    // there.
    m_thumb = new ThumbView({}, 30, this);
    row->addWidget(m_thumb);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    lines->setContentsMargins(0, 4, 0, 4);
    m_title = barLabel(QString(), 13, true, QColor(kMessagingViolet), this);
    m_title->setObjectName(QStringLiteral("pinnedTitle"));
    m_text = barLabel(QString(), 13, false, Qt::black, this);
    m_text->setObjectName(QStringLiteral("pinnedText"));
    lines->addWidget(m_title);
    lines->addWidget(m_text);
    row->addLayout(lines, 1);
    m_pin = new ThrottleButton(
        [this] {
            if (ChatNewController* owner = controller()) {
                ChatTopController::gotoPinMessageListPage(*owner);
            }
        },
        new BarIcon(BarIcon::Shape::pin, 27, QColor(kMessagingViolet)), this);
    m_pin->setObjectName(QStringLiteral("pinnedListButton"));
    // The button takes the bar's full height, so the strip at its place belongs to it from top to
    // bottom. mouseReleaseEvent() leaves out exactly this geometry.
    m_pin->setFixedHeight(kHeight);
    row->addWidget(m_pin);
    // Nothing is known about the pins yet. The bar stays hidden until refresh() finds at least
    // one.
    hide();
}

ChatNewController* TopMessageWidget::controller() const {
    return framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
}

void TopMessageWidget::refresh() {
    ChatNewController* owner = controller();
    // This copy has to live to the end of the method, because shown below refers into its list.
    // With no controller a default model is used; it must have no pins, as owner is used unchecked
    // once count is above 0.
    const TopMessagesModel pins = owner ? ChatTopController::model(*owner) : TopMessagesModel();
    const int count = pins.list ? static_cast<int>(pins.list->size()) : 0;
    if (count == 0) {
        hide();
        return;
    }
    // The index may be missing or may point past a list that has become shorter. With 2 pins,
    // index 3 falls back to 0, the first pin. The controller's own index is not corrected here.
    int index = owner->currentTopIndex.value_or(0);
    if (index < 0 || index >= count) {
        index = 0;
    }
    const TopMessage& shown = (*pins.list)[static_cast<std::size_t>(index)];
    // The total can differ from the number of pins at hand. With a total of 12 and 5 pins in the
    // list the title ends in #12; without a total it ends in #5.
    m_title->setText(text("chat_top_messages") + QStringLiteral("#") + QString::number(pins.total.value_or(count)));
    const int limit = std::max(80, (window() ? window()->width() : 900) - 120);
    m_text->setText(m_text->fontMetrics().elidedText(getTopMessageText(shown), Qt::ElideRight, limit));
    // The label may hold a shortened text, so the full one is kept as the tooltip. shownText()
    // reads it back from there, which makes the tooltip more than decoration.
    m_text->setToolTip(getTopMessageText(shown));
    // Deleting the old thumb also takes it out of the layout. The new one has to go in at index 0,
    // or it would land behind the texts and the pin button. The cast relies on the constructor
    // having set a QHBoxLayout.
    delete m_thumb;
    m_shownThumb = pinThumbOf(shown);
    m_thumb = new ThumbView(m_shownThumb, 30, this);
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, m_thumb);
    show();
}

QString TopMessageWidget::titleText() const {
    return m_title->text();
}

QString TopMessageWidget::shownText() const {
    return m_text->toolTip();
}

void TopMessageWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A release on the pin button reaches the bar too; the button opens the list instead.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) ||
        m_pin->geometry().contains(event->position().toPoint())) {
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Clicks within 300 ms of the last accepted one are dropped, and a dropped click does not
    // restart the wait. After a click at 1000, one at 1200 is ignored and one at 1310 passes.
    if (now - m_lastClick < 300) {
        return;
    }
    m_lastClick = now;
    // The bar does not move the index or redraw itself here; the pin shown changes when refresh()
    // next runs and reads the controller's index.
    if (ChatNewController* owner = controller()) {
        framework::startTask(ChatTopController::jumpToNextTopMessage(*owner), QStringLiteral("jumpToNextTopMessage"));
    }
}

void TopMessageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The constructor sets no background, so the white is painted here, before the separator that
    // lies on top of it.
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(QRect(0, height() - 1, width(), 1), QColor(0xFFEEEEEE));
}

// ---- Pinned list ----

ChatTopPinMessagesView::ChatTopPinMessagesView(std::optional<QString> controllerTag, QWidget* parent)
    : QWidget(parent)
    , m_tag(std::move(controllerTag)) {
    setObjectName(QStringLiteral("pinnedMessageList"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(this);
    bar->setFixedHeight(80);
    fillBackground(bar, QColor(0xFFF5F5F8));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 16, 0);
    auto* back = new ThrottleButton(
        [this] {
            if (auto* owner = framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()))) {
                // The flag that marks the list as open is cleared first, and only then is the
                // list's controller removed. The watches made by bind() belong to that controller,
                // so bind() has to run again to attach the view to a new one.
                owner->isPinListOpen.setValue(false);
            }
            framework::Registry::instance().remove<ChatTopPinMessageController>({}, true);
        },
        new BarIcon(BarIcon::Shape::reply, 27, Qt::black), bar);
    back->setObjectName(QStringLiteral("pinnedListBack"));
    m_back = back;
    barRow->addWidget(back);
    m_title = barLabel(QString(), 16, true, Qt::black, bar);
    m_title->setObjectName(QStringLiteral("pinnedListTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    barRow->addWidget(m_title, 1);
    // Balances the 27 wide icon of the back button on the left, so that the title is centred in
    // the bar and not just in the space beside the button.
    barRow->addSpacing(27);
    column->addWidget(bar);
    m_list = new ChatMessageList(this);
    column->addWidget(m_list, 1);
}

void ChatTopPinMessagesView::bind() {
    // The old watches go first. Otherwise a second bind() would leave them in place and one change
    // would call fill() more than once.
    for (const QMetaObject::Connection& watch : m_watches) {
        disconnect(watch);
    }
    m_watches.clear();
    m_bound = framework::Registry::instance().tryFind<ChatTopPinMessageController>();
    if (m_bound) {
        m_watches << m_bound->pinCount.listen(this, [this](int) { fill(); })
                  << m_bound->chatMessages.listen(this, [this](const QList<ChatMessagePtr>&) { fill(); });
    }
    // Runs without a controller too, and then blanks the title and passes on no rows. The
    // constructor doesn't call bind(), so the title is empty until someone does.
    fill();
}

QString ChatTopPinMessagesView::titleText() const {
    return m_title->text();
}

void ChatTopPinMessagesView::fill() {
    ChatTopPinMessageController* pins = m_bound;
    auto* owner = framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
    // All three must be there: the pins, the conversation they belong to and a registered
    // MessageController. The title and the rows below read pins only when this holds.
    const bool listed = pins && owner && framework::Registry::instance().isRegistered<MessageController>();
    m_title->setText(listed ? text("chat_top_messages") + QStringLiteral("(") + QString::number(pins->pinCount.value()) +
                                  QStringLiteral(")")
                            : QString());
    // The rows live in a conversation of their own, never stored: the pins are not listed messages.
    const QString channel = owner && owner->messageBody ? owner->messageBody->sendChannel : QString();
    // A new conversation is made on each fill, so a pin that was removed leaves no row behind. It
    // takes the channel of the open conversation, or the fixed name when there is none or its
    // channel is empty.
    m_rows = listed ? MessageBody::create(0, channel.isEmpty() ? QStringLiteral("chpinned") : channel) : nullptr;
    if (m_rows) {
        for (const ChatMessagePtr& message : pins->chatMessages.value()) {
            // Each pin is filed under its own timetoken, so its place follows from that and the
            // order given, not from its position in chatMessages.
            m_rows->messages.add(message->timetoken, message, Order::desc);
        }
    }
    m_list->setConversation(m_rows, m_tag);
}

void ChatTopPinMessagesBinding::dependencies() {
    // This registers a way to make the controller. It has to run before bind(), whose lookup
    // otherwise finds nothing and leaves the list empty.
    framework::Registry::instance().lazyPut<ChatTopPinMessageController>(
        [] { return std::make_unique<ChatTopPinMessageController>(); });
}

} // namespace app
