// The rows of the history panel's list of every message: the sender, the time and the message's body by its
// kind. Pictures, videos and files get the history's own thumbnails and card; the bodies of the desktop chat
// rows come from the chat screen through the factory it installs.
#include "app/history/desktop/pc_search_history_view.h"

#include "app/history/preview/preview_entry.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/messaging_parts.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/send_file_dialog.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/time_labels.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

HistoryChatBodyFactory& historyChatBodyFactory() {
    static HistoryChatBodyFactory factory;
    return factory;
}

QString cellText(const char* key) {
    return framework::translate(QString::fromLatin1(key));
}

QString unknownMessageText() {
    return cellText("unknown") + cellText("message");
}

QLabel* cellBodyText(const QString& text, QWidget* parent) {
    auto* label = makePlainLabel(text, uiFont(14), QColor(0xFF1D1D1F), Qt::AlignLeft | Qt::AlignTop, parent);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // One line while it fits, wrapped beyond the width of the widest body.
    const int widest = int(PCTextListSearchCell::kFileCardWidth) + 80;
    label->setWordWrap(true);
    label->setMinimumWidth(std::min(widest, label->fontMetrics().horizontalAdvance(text) + 2));
    label->setMaximumWidth(widest);
    return label;
}

// A square picture cut to fill, with the play icon centred for a video.
QWidget* cellThumbnail(const QString& address, bool video, QWidget* parent) {
    const int side = int(std::round(PCTextListSearchCell::kThumbnailSide));
    auto* box = new QWidget(parent);
    box->setObjectName(video ? QStringLiteral("historyVideoThumbnail")
                             : QStringLiteral("historyImageThumbnail"));
    box->setFixedSize(side, side);
    ImageLoadOptions look;
    look.width = look.height = side;
    look.radius = 6;
    look.fit = ImageFit::cover;
    auto* picture = new ImageLoad(address, look, box);
    picture->setGeometry(0, 0, side, side);
    if (video) {
        const int play = int(std::round(PCTextListSearchCell::kPlaySide));
        auto* mark = new QLabel(box);
        mark->setObjectName(QStringLiteral("historyPlayIcon"));
        mark->setPixmap(uiAssetPixmap(QStringLiteral("play"), {play, play}));
        mark->setGeometry((side - play) / 2, (side - play) / 2, play, play);
    }
    for (QWidget* child : box->findChildren<QWidget*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return box;
}

QWidget* cellFileCard(const ChatMessage& message, QWidget* parent) {
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("historyFileCard"));
    card->setFixedSize(int(std::round(PCTextListSearchCell::kFileCardWidth)),
                       int(std::round(PCTextListSearchCell::kFileCardHeight)));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral(
        "#historyFileCard { background: white; border: 1px solid #E6E6EB; border-radius: 8px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    QString name = messageTextAt(message, "fileName");
    const bool named = !name.isEmpty();
    if (!named) {
        name = cellText("unknown");
    }
    // The unknown label has no kind of its own.
    const QString icon = named ? singleFileIconName(name) : QStringLiteral("icon_file_type_unknown");
    row->addWidget(historyFileIcon(icon, named ? name : QString(), {40, 53}, card));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    lines->addStretch(1);
    const int textWidth = card->width() - 16 - 40 - 12 - 16;
    auto* title =
        makePlainLabel(QString(), uiFont(14), QColor(0xFF1D1D1F), Qt::AlignLeft | Qt::AlignVCenter, card);
    title->setObjectName(QStringLiteral("historyFileName"));
    title->setText(title->fontMetrics().elidedText(name, Qt::ElideRight, textWidth));
    lines->addWidget(title);
    auto* size =
        makePlainLabel(QString(), uiFont(12), QColor(0xFF918F99), Qt::AlignLeft | Qt::AlignVCenter, card);
    size->setText(size->fontMetrics().elidedText(historySizeText(message), Qt::ElideRight, textWidth));
    lines->addWidget(size);
    lines->addStretch(1);
    row->addLayout(lines, 1);
    return card;
}

} // namespace

void setHistoryChatBodyFactory(HistoryChatBodyFactory factory) {
    historyChatBodyFactory() = std::move(factory);
}

bool PCTextListSearchCell::unknownMessage(const ChatMessage& message) {
    static const QStringList kShown{
        QStringLiteral("video"), QStringLiteral("image"), QStringLiteral("file"),
        QStringLiteral("text"),  QStringLiteral("link"),  QStringLiteral("@"),
        QStringLiteral("reply"), QStringLiteral("card"),  QStringLiteral("voice")};
    return !kShown.contains(messageKind(message));
}

QWidget* PCTextListSearchCell::buildContentWidget(const ChatMessagePtr& message, const QString& channel,
                                                  QWidget* parent) {
    if (!message) {
        return nullptr;
    }
    const QString kind = messageKind(*message);
    if (kind == QLatin1String("video")) {
        return cellThumbnail(messageTextAt(*message, "url"), true, parent);
    }
    if (kind == QLatin1String("image")) {
        return cellThumbnail(messageTextAt(*message, "path"), false, parent);
    }
    if (kind == QLatin1String("file")) {
        return cellFileCard(*message, parent);
    }
    if (kind == QLatin1String("text") || kind == QLatin1String("link")) {
        return cellBodyText(messageTextAt(*message, "text"), parent);
    }
    if (kind == QLatin1String("@") || kind == QLatin1String("reply") || kind == QLatin1String("card") ||
        kind == QLatin1String("voice")) {
        if (const HistoryChatBodyFactory& factory = historyChatBodyFactory()) {
            if (QWidget* body = factory(message, channel, parent)) {
                return body;
            }
        }
        MessageNoticesLink* notices = messagingParts().notices;
        return cellBodyText(notices ? notices->getMessageToText(*message) : messageTextAt(*message, "text"),
                            parent);
    }
    return cellBodyText(unknownMessageText(), parent);
}

PCTextListSearchCell::PCTextListSearchCell(ChatMessagePtr chatMessage, SearchHistoryHomeController* home,
                                           QWidget* parent)
    : QWidget(parent)
    , m_message(std::move(chatMessage))
    , m_home(home) {
    setObjectName(QStringLiteral("historyTextCell"));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 14, 0, 0);
    row->setSpacing(12);
    ImageLoadOptions round;
    round.width = round.height = 48;
    round.radius = 88;
    auto* avatar = new ImageLoad(m_message->avatar, round, this);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    QString name = historySenderName(*m_message);
    const bool unknown = unknownMessage(*m_message);
    const bool bodiless = name.isEmpty() && unknown;
    if (bodiless) {
        name = unknownMessageText();
    }
    m_name =
        makePlainLabel(QString(), uiFont(13), QColor(0xFF918F99), Qt::AlignLeft | Qt::AlignVCenter, this);
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideRight, 320));
    header->addWidget(m_name, 1);
    header->addWidget(makePlainLabel(getMessageTimeStamp(m_message->timetoken), uiFont(12),
                                     QColor(0xFF918F99), Qt::AlignRight | Qt::AlignVCenter, this));
    column->addLayout(header);
    auto* bodyLine = new QHBoxLayout;
    bodyLine->setSpacing(12);
    const QString channel = home && home->body ? home->body->sendChannel : QString();
    if (!bodiless) {
        m_body = buildContentWidget(m_message, channel, this);
    }
    if (m_body) {
        bodyLine->addWidget(m_body, 0, Qt::AlignLeft | Qt::AlignTop);
    }
    bodyLine->addStretch(1);
    QPointer<SearchHistoryHomeController> owner = home;
    const ChatMessagePtr message = m_message;
    auto* link = new ThrottleButton(
        [owner, message] {
            if (owner) {
                viewHistoryContext(owner, message);
            }
        },
        makePlainLabel(cellText("preview"), uiFont(12), QColor(0xFF6715FF), Qt::AlignRight | Qt::AlignVCenter,
                       nullptr),
        this);
    link->setObjectName(QStringLiteral("historyPreviewLink"));
    link->setCursor(Qt::PointingHandCursor);
    QSizePolicy keep = link->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    link->setSizePolicy(keep);
    link->hide();
    m_link = link;
    bodyLine->addWidget(link, 0, Qt::AlignBottom);
    column->addLayout(bodyLine);
    column->addSpacing(6);
    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    fillBackground(divider, QColor(0xFFF0F0F5));
    column->addWidget(divider);
    row->addLayout(column, 1);
}

QString PCTextListSearchCell::nameText() const {
    return m_name->text();
}

void PCTextListSearchCell::setHovered(bool hovered) {
    if (m_hovered == hovered) {
        return;
    }
    m_hovered = hovered;
    m_link->setVisible(hovered);
}

void PCTextListSearchCell::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QWidget::enterEvent(event);
}

void PCTextListSearchCell::leaveEvent(QEvent* event) {
    setHovered(false);
    QWidget::leaveEvent(event);
}

void PCTextListSearchCell::mouseMoveEvent(QMouseEvent* event) {
    setHovered(true);
    QWidget::mouseMoveEvent(event);
}

void PCTextListSearchCell::mousePressEvent(QMouseEvent* event) {
    if (event->buttons() == Qt::RightButton && m_home) {
        QPointer<SearchHistoryHomeController> home = m_home;
        const ChatMessagePtr message = m_message;
        openHistoryMenu(home->menuController,
                        {ChatMenu::locate, ChatMenu::reSend, ChatMenu::copy, ChatMenu::delete_},
                        event->globalPosition().toPoint(), [home, message](ChatMenu action) {
                            if (home) {
                                home->clickMenu(action, message);
                            }
                        });
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void PCTextListSearchCell::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        throttle(kThrottleInterval, this, [this] { tap(); });
    }
    QWidget::mouseReleaseEvent(event);
}

void PCTextListSearchCell::tap() {
    const QString kind = messageKind(*m_message);
    if (kind == QLatin1String("video")) {
        openHistoryVideo(*m_message);
    } else if (kind == QLatin1String("image")) {
        PreviewUtil::showPreview(m_message, ImPreviewFromType::search, m_home ? m_home->body : nullptr);
    }
}

} // namespace app
