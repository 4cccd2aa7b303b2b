/*
 * Shows the current pinned message as a banner: a picture, a title with the total, and one line of
 * text. Two free functions translate a pin into its text and its picture description without
 * touching widgets, and the widget turns that description into a child widget. The controller's
 * pin list and view counter drive refresh(), which reads the pins and the position again and hides
 * the banner when there are none. Presses go the other way, to ChatTopController, which gets the
 * conversation controller.
 */
#include "app/message_views/zavezozor_chat_top_message.h"
#include "app/core/translation_service.h"

#include "app/conversation/chat_new_controller.h"
#include "app/message_views/kind_placeholders.h"
#include "app/message_views/newer_row_friends.h"
#include "app/message_views/zavezozor_chat_icons.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/mention_text.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

// Opaque when used, because building a QColor from a QRgb ignores the alpha byte.
constexpr QRgb kPinPurple = 0xFF9D6FFF;
constexpr int kPicture = 37;

QString mentionText(const TopMessage& pin) {
    if (!pin.text) {
        return text("text_message");
    }
    // Without a user list the mentions cannot be given names, so a fixed text is shown and not the
    // raw message.
    if (!pin.userList || pin.userList->isEmpty()) {
        return text("update_version_tip");
    }
    // The raw text is first read into mention entries; each entry is then named with the help of
    // the friend record found for its user id.
    return mentionDisplayText(readMentionText(*pin.text, *pin.userList), [](const MentionEntry& entry) {
        return mentionDisplayName(entry, newer::friendByUserIdText(entry.userId));
    });
}

QString cardText(const TopMessage& pin) {
    // A card without a name still gives the label, followed by the space.
    return text("Card holder name") + QLatin1Char(' ') + pin.fName.value_or(QString());
}

QString fileText(const TopMessage& pin) {
    // Only a missing name falls back to the placeholder; a name that is present but empty is shown
    // as it is.
    return pin.fileName ? *pin.fileName : kindPlaceholder("file");
}

// The text of the kinds a pin and the message a reply quotes share; none for the others.
std::optional<QString> sharedText(const QString& kind, const TopMessage& pin) {
    // A missing text gives an empty string and not "none", so the caller stops here and shows an
    // empty line instead of its message for unknown kinds.
    if (kind == QLatin1String("text") || kind == QLatin1String("link")) {
        return pin.text.value_or(QString());
    }
    if (kind == QLatin1String("image")) {
        return kindPlaceholder("picture");
    }
    if (kind == QLatin1String("file")) {
        return fileText(pin);
    }
    if (kind == QLatin1String("voice")) {
        return kindPlaceholder("voice");
    }
    if (kind == QLatin1String("video")) {
        return kindPlaceholder("video");
    }
    if (kind == QLatin1String("card")) {
        return cardText(pin);
    }
    if (kind == QLatin1String("@")) {
        return mentionText(pin);
    }
    // Leaves the fallback to the caller, since a pin and a quoted message use different texts for
    // a kind that is not known.
    return std::nullopt;
}

// A small rounded box in a colour with an icon in it.
class PictureBox final : public QWidget {
public:
    PictureBox(QColor color, QWidget* icon, QWidget* parent)
        : QWidget(parent)
        , m_color(color) {
        setFixedSize(kPicture, kPicture);
        auto* layout = new QHBoxLayout(this);
        // The margins fit the icon exactly: 8 + 21 + 8 is the 37 of kPicture.
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(icon);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, m_color);
    }

private:
    QColor m_color;
};

// Makes the widget for a picture description, owned by the given parent, or returns null when
// there is nothing to show. The image kinds differ only in the address and radius they carry, so
// they share one branch.
QWidget* pictureWidget(const ZavezozorPinPicture& picture, QWidget* parent) {
    using Kind = ZavezozorPinPicture::Kind;
    using Glyph = ZavezozorAssetIcon::Glyph;
    const QSize icon(21, 21);
    switch (picture.kind) {
    case Kind::none:
        return nullptr;
    case Kind::thumbnail:
    case Kind::card: {
        ImageLoadOptions options;
        options.width = kPicture;
        options.height = kPicture;
        options.radius = picture.radius;
        return new ImageLoad(picture.address, options, parent);
    }
    case Kind::fileBox:
        // The icon is created without a parent; adding it to the box's layout makes the box its
        // owner.
        return new PictureBox(
            QColor(0xFF2BB5A5),
            new ZavezozorAssetIcon(QStringLiteral("ic_document"), Glyph::document, icon, Qt::white), parent);
    case Kind::voiceBox:
        return new PictureBox(
            QColor(kPinPurple),
            new ZavezozorAssetIcon(QStringLiteral("reply_voice"), Glyph::voice, icon, Qt::white), parent);
    case Kind::videoBox:
        return new PictureBox(
            QColor(0xFFFF8A00),
            new ZavezozorAssetIcon(QStringLiteral("ic_video"), Glyph::video, icon, Qt::white), parent);
    case Kind::replyVideo:
        return new PictureBox(QColor(kPinPurple),
                              new ZavezozorAssetIcon(QString(), Glyph::play, icon, Qt::white), parent);
    case Kind::replyFile:
        return new ZavezozorAssetIcon(QStringLiteral("zavezozor_reply_file"), Glyph::replyFile,
                                      QSize(kPicture, kPicture), QColor(kPinPurple), parent);
    }
    return nullptr;
}

} // namespace

// Tries the pin's own type first and looks at the quoted type only for a reply. A reply quoting an
// image therefore reads like an image pin, while a reply whose quoted type is itself "reply" finds
// no shared text and gets the unsupported-message text.
QString zavezozorPinText(const TopMessage& pin) {
    const QString kind = pin.mType.value_or(QString());
    // This variable hides the text() function inside the block only; the calls further down reach
    // the function again.
    if (const std::optional<QString> text = sharedText(kind, pin)) {
        return *text;
    }
    if (kind == QLatin1String("reply")) {
        return sharedText(pin.replyType.value_or(QString()), pin).value_or(text("unknown_msg111"));
    }
    if (kind == QLatin1String("topUpWithdraw")) {
        return QStringLiteral("[") + text("top_up_withdraw") + text("message") + QStringLiteral("]");
    }
    return text("unknown_msg");
}

// Describes the picture without creating it, so the banner can compare it with the one on show.
// Types without a branch here, such as plain text, keep the default kind "none".
ZavezozorPinPicture zavezozorPinPicture(const TopMessage& pin) {
    using Kind = ZavezozorPinPicture::Kind;
    const QString kind = pin.mType.value_or(QString());
    ZavezozorPinPicture picture;
    if (kind == QLatin1String("image")) {
        picture = {Kind::thumbnail, pin.filePath.value_or(QString()), 6};
    } else if (kind == QLatin1String("file")) {
        picture.kind = Kind::fileBox;
    } else if (kind == QLatin1String("voice")) {
        picture.kind = Kind::voiceBox;
    } else if (kind == QLatin1String("video")) {
        picture.kind = Kind::videoBox;
    } else if (kind == QLatin1String("card")) {
        picture = {Kind::card, pin.cardAvatar.value_or(QString()), 4};
    } else if (kind == QLatin1String("reply")) {
        const QString quoted = pin.replyType.value_or(QString());
        if (quoted == QLatin1String("image")) {
            picture = {Kind::thumbnail, pin.filePath.value_or(QString()), 6};
        } else if (quoted == QLatin1String("file")) {
            // A quoted file and a quoted video have kinds of their own, so they look different
            // from a directly pinned file or video; a quoted voice message shares the box of a
            // pinned one.
            picture.kind = Kind::replyFile;
        } else if (quoted == QLatin1String("voice")) {
            picture.kind = Kind::voiceBox;
        } else if (quoted == QLatin1String("video")) {
            picture.kind = Kind::replyVideo;
        } else if (quoted == QLatin1String("card")) {
            // 18.5 is half of the 37-pixel picture, which makes the avatar a circle; a directly
            // pinned card uses a radius of 4.
            picture = {Kind::card, pin.cardAvatar.value_or(QString()), 18.5};
        }
    }
    return picture;
}

ZavezozorTopMessageWidget::ZavezozorTopMessageWidget(ChatNewController* chat, QWidget* parent)
    : QWidget(parent)
    , m_chat(chat) {
    setObjectName(QStringLiteral("zavezozorTopMessage"));
    setFixedHeight(kHeight);
    // Has no parent at first; it is handed to the banner button further down as that button's
    // content.
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(10);
    m_pictureSlot = new QWidget(content);
    // Lets a click on the picture reach the banner button around it.
    m_pictureSlot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* slotLayout = new QHBoxLayout(m_pictureSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_pictureSlot);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("pinTitle"));
    // Pin text comes from messages, so markup in it is shown literally and not interpreted.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("color: #9D6FFF; font-weight: bold;"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(13);
    m_title->setFont(titleFont);
    m_text = new QLabel(content);
    m_text->setObjectName(QStringLiteral("pinText"));
    m_text->setTextFormat(Qt::PlainText);
    // The label's text width is left out of the layout, so a long message is cut at the space
    // available and cannot widen the banner.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont textFont = m_text->font();
    textFont.setPixelSize(13);
    m_text->setFont(textFont);
    lines->addWidget(m_title);
    lines->addWidget(m_text);
    row->addLayout(lines, 1);
    m_pin = new ThrottleButton(
        [this] {
            // Checked at the press, because the controller may have been destroyed since the
            // banner was built; the guarded pointer is null then.
            if (m_chat) {
                ChatTopController::gotoPinMessageListPage(*m_chat);
            }
        },
        new ZavezozorAssetIcon(QStringLiteral("ic_pin"), ZavezozorAssetIcon::Glyph::pin, QSize(24, 24),
                               QColor(kPinPurple)),
        content);
    m_pin->setObjectName(QStringLiteral("pinListButton"));
    row->addWidget(m_pin);
    m_banner = new ThrottleButton(
        [this] {
            if (m_chat) {
                framework::startTask(ChatTopController::jumpToNextTopMessage(*m_chat),
                                     QStringLiteral("nextTopMessage"));
            }
        },
        content, this);
    m_banner->setObjectName(QStringLiteral("pinBanner"));
    if (m_chat) {
        const auto again = [this](const auto&) { refresh(); };
        // currentTopIndex has no watch of its own, so a step to another pin appears when one of
        // these two fires or when the owner calls refresh().
        m_watches << m_chat->topMessages.listen(this, again)
                  << m_chat->viewRefreshCounter.listen(this, again);
    }
    refresh();
}

ZavezozorTopMessageWidget::~ZavezozorTopMessageWidget() {
    for (const QMetaObject::Connection& watch : std::as_const(m_watches)) {
        disconnect(watch);
    }
}

void ZavezozorTopMessageWidget::refresh() {
    const TopMessagesModel model = m_chat ? ChatTopController::model(*m_chat) : TopMessagesModel{};
    // Without a controller the model is a default one with no list, so passing this test also
    // means that m_chat is set; the code below relies on that.
    m_hasPins = model.list && !model.list->empty();
    setVisible(m_hasPins);
    if (!m_hasPins) {
        return;
    }
    // A missing or negative position counts as 0. One beyond the list gives no pin: with 3 pins
    // loaded and position 3 the banner stays visible with its title, an empty text and no picture.
    const std::size_t at = static_cast<std::size_t>(std::max(0, m_chat->currentTopIndex.value_or(0)));
    const std::optional<TopMessage> pin =
        at < model.list->size() ? std::optional<TopMessage>((*model.list)[at]) : std::nullopt;
    // The number is the model's total, which may be larger than the list loaded so far.
    m_title->setText(text("chat_top_messages") + QStringLiteral("#") +
                     QString::number(model.total.value_or(0)));
    m_text->setText(pin ? zavezozorPinText(*pin) : QString());
    const ZavezozorPinPicture picture = pin ? zavezozorPinPicture(*pin) : ZavezozorPinPicture{};
    // The picture widget is replaced only if its description changed or the slot is empty.
    // Frequent refreshes thus keep the existing image widget instead of loading the same picture
    // again.
    if (!(picture == m_picture) || m_pictureSlot->findChildren<QWidget*>().isEmpty()) {
        m_picture = picture;
        // Direct children only: deeper ones are deleted by their parents, and listing them as well
        // would delete them twice.
        qDeleteAll(m_pictureSlot->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        if (QWidget* shown = pictureWidget(picture, m_pictureSlot)) {
            m_pictureSlot->layout()->addWidget(shown);
        }
    }
    m_pictureSlot->setVisible(picture.kind != ZavezozorPinPicture::Kind::none);
}

QString ZavezozorTopMessageWidget::titleText() const {
    return m_title->text();
}

QString ZavezozorTopMessageWidget::shownText() const {
    return m_text->text();
}

void ZavezozorTopMessageWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button has no layout of its own to place it. It covers the same area as the white box
    // painted below: x from 12 to 388 in a banner 400 wide.
    m_banner->setGeometry(rect().adjusted(12, 0, -12, 0));
}

void ZavezozorTopMessageWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(12, 0, -12, 0), 12, 12);
    painter.fillPath(box, Qt::white);
}

} // namespace app
