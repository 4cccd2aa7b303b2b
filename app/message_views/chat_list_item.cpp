#include "app/message_views/chat_list_item.h"
#include "app/core/translation_service.h"

#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/message_views/chat_list_colours.h"
#include "app/message_views/conversation_menu.h"
#include "app/message_views/message_pc_view.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kRed = 0xFFF03D3D;
constexpr QRgb kGreen = 0xFF17B26A;
constexpr int kPanelIcon = 28;
constexpr int kMarkSide = 14;

QPointer<SlideOffset>& currentEdit() {
    static QPointer<SlideOffset> slide;
    return slide;
}

QPointer<SlideOffset>& closingEdit() {
    static QPointer<SlideOffset> slide;
    return slide;
}

QLabel* markLabel(const QString& asset, std::optional<QColor> tint, QWidget* parent) {
    auto* mark = new QLabel(parent);
    mark->setFixedSize(kMarkSide, kMarkSide);
    mark->setPixmap(uiAssetPixmap(asset, QSize(kMarkSide, kMarkSide), tint));
    mark->setProperty("asset", asset);
    return mark;
}

// Up to two lines of text, the second cut with an ellipsis.
QString twoLines(const QString& text, const QFontMetrics& metrics, int width) {
    if (width <= 0 || metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    int split = 0;
    for (int end = 1; end <= text.size(); ++end) {
        if (metrics.horizontalAdvance(text.left(end)) > width) {
            break;
        }
        split = end;
    }
    return text.left(split) + QLatin1Char('\n') +
           metrics.elidedText(text.mid(split).simplified(), Qt::ElideRight, width);
}

} // namespace

ChatListRowFacts chatListRowFacts(MessageBody& conversation) {
    // The desktop rows read the same fields; this row differs in its marks only.
    const ConversationRowFacts shared = conversationRowFacts(conversation, QString());
    ChatListRowFacts facts;
    facts.isGroup = shared.isGroup;
    facts.avatar = shared.avatar;
    facts.name = shared.name;
    facts.time = shared.time;
    facts.draftLabel = shared.draftLabel;
    facts.text = shared.text;
    facts.muted = shared.muted;
    facts.mentioned = shared.mentioned;
    facts.pinMark = shared.pinned && !shared.mentioned;
    facts.unread = shared.unread;
    facts.badge = shared.badge;
    return facts;
}

// ---- The open-row holders ----

ChatListItemController& ChatListItemController::instance() {
    static ChatListItemController holder;
    return holder;
}

void ChatListItemController::setScrollView(SlideOffset* slide) {
    if (m_scrollView == slide) {
        return;
    }
    if (SlideOffset* previous = m_scrollView) {
        previous->close();
    }
    m_scrollView = slide;
}

SlideOffset* ChatListItemState::currentEditScrollView() {
    return currentEdit();
}

SlideOffset* ChatListItemState::slidingShut() {
    // A closing move replaced by another one leaves no mark behind.
    if (closingEdit() && !closingEdit()->isAnimating()) {
        closingEdit() = nullptr;
    }
    return closingEdit();
}

void ChatListItemState::setCurrentEditScrollView(SlideOffset* slide) {
    if ((slide && slide == slidingShut()) || slide == currentEdit()) {
        return;
    }
    if (SlideOffset* previous = currentEdit()) {
        closingEdit() = previous;
        QPointer<SlideOffset> closing(previous);
        previous->animateTo(0, SlideOffset::kMoveMs, SlideOffset::ease(), [closing] {
            if (closingEdit() == closing) {
                closingEdit() = nullptr;
            }
        });
    }
    currentEdit() = slide;
}

// ---- The row ----

ChatListItem::ChatListItem(MessageBodyPtr conversation, MessageController& controller, QWidget* parent)
    : QWidget(parent)
    , m_conversation(std::move(conversation))
    , m_controller(&controller)
    , m_slide(new SlideOffset(this)) {
    setObjectName(QStringLiteral("chatListItem"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#chatListItem { background:white; }"));

    m_track = new QWidget(this);
    m_content = new QWidget(m_track);
    m_content->setObjectName(QStringLiteral("chatListRow"));
    m_content->setAttribute(Qt::WA_StyledBackground);
    m_content->setStyleSheet(QStringLiteral("#chatListRow { background:white; }"));
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    m_avatarBox = new QWidget(m_content);
    m_avatarBox->setFixedSize(kAvatarSide, kAvatarSide);
    row->addWidget(m_avatarBox, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(3);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    m_name = new QLabel(m_content);
    m_name->setObjectName(QStringLiteral("chatListName"));
    m_name->setFont(uiFont(15, 500));
    m_name->setStyleSheet(
        QStringLiteral("color:#%1;").arg(kChatListNameColour & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    m_name->setMaximumWidth(kNameWidth);
    top->addWidget(m_name);
    top->addStretch(1);
    m_time = new QLabel(m_content);
    m_time->setObjectName(QStringLiteral("chatListTime"));
    m_time->setFont(uiFont(11));
    m_time->setStyleSheet(QStringLiteral("color:#8E8E93;"));
    top->addWidget(m_time);
    column->addLayout(top);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(4);
    m_text = new QLabel(m_content);
    m_text->setObjectName(QStringLiteral("chatListText"));
    m_text->setFont(uiFont(12));
    m_text->setStyleSheet(QStringLiteral("color:#8E8E93;"));
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bottom->addWidget(m_text, 1);
    m_mute = markLabel(QStringLiteral("ic_mute"), QColor(kChatListGrey), m_content);
    m_mute->setObjectName(QStringLiteral("chatListMute"));
    bottom->addWidget(m_mute, 0, Qt::AlignTop);
    m_mention = new QLabel(QStringLiteral("@"), m_content);
    m_mention->setObjectName(QStringLiteral("chatListMention"));
    m_mention->setAlignment(Qt::AlignCenter);
    m_mention->setFixedSize(16, 16);
    m_mention->setStyleSheet(
        QStringLiteral("background:#F03D3D;color:white;font-weight:700;font-size:10px;border-radius:8px;"));
    bottom->addWidget(m_mention, 0, Qt::AlignTop);
    m_pinMark = markLabel(QStringLiteral("ic_pin"), QColor(kGreen), m_content);
    m_pinMark->setObjectName(QStringLiteral("chatListPin"));
    bottom->addWidget(m_pinMark, 0, Qt::AlignTop);
    m_badge = new QLabel(m_content);
    m_badge->setObjectName(QStringLiteral("chatListBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setMinimumSize(18, 18);
    m_badge->setStyleSheet(QStringLiteral(
        "background:#F03D3D;color:white;font-weight:700;font-size:10px;border-radius:9px;padding:0 4px;"));
    bottom->addWidget(m_badge, 0, Qt::AlignTop);
    column->addLayout(bottom);
    row->addLayout(column, 1);

    m_panel = new QWidget(m_track);
    m_panel->setObjectName(QStringLiteral("chatListPanel"));
    auto* halves = new QHBoxLayout(m_panel);
    halves->setContentsMargins(0, 0, 0, 0);
    halves->setSpacing(0);
    const auto half = [this](QRgb colour, QLabel*& icon, QLabel*& label) {
        auto* body = new QWidget;
        body->setAttribute(Qt::WA_StyledBackground);
        body->setStyleSheet(
            QStringLiteral("background:#%1;").arg(colour & 0xFFFFFF, 6, 16, QLatin1Char('0')));
        auto* stack = new QVBoxLayout(body);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        stack->addStretch(1);
        icon = new QLabel(body);
        icon->setFixedSize(kPanelIcon, kPanelIcon);
        stack->addWidget(icon, 0, Qt::AlignHCenter);
        label = new QLabel(body);
        label->setFont(uiFont(12));
        label->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
        label->setAlignment(Qt::AlignCenter);
        stack->addWidget(label);
        stack->addStretch(1);
        return body;
    };
    QLabel* deleteIcon = nullptr;
    QLabel* deleteLabel = nullptr;
    m_delete = new ThrottleButton([this] { showDeleteChat(); }, half(kRed, deleteIcon, deleteLabel), m_panel);
    m_delete->setObjectName(QStringLiteral("chatListDelete"));
    deleteIcon->setPixmap(
        uiAssetPixmap(QStringLiteral("ic_delete"), QSize(kPanelIcon, kPanelIcon), Qt::white));
    deleteLabel->setText(text("delete"));
    m_pin = new ThrottleButton([this] { togglePin(); }, half(kGreen, m_pinIcon, m_pinLabel), m_panel);
    m_pin->setObjectName(QStringLiteral("chatListPinButton"));
    halves->addWidget(m_delete, 1);
    halves->addWidget(m_pin, 1);

    connect(m_slide, &SlideOffset::offsetChanged, this, &ChatListItem::onOffsetChanged);
    connect(m_slide, &SlideOffset::scrollEnded, this, &ChatListItem::settle);
    rebuild();
}

ChatListItem::~ChatListItem() = default;

void ChatListItem::rebuild() {
    if (!m_conversation) {
        return;
    }
    m_facts = chatListRowFacts(*m_conversation);
    for (QWidget* old : m_avatarBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        old->deleteLater();
    }
    ImageLoadOptions avatar;
    avatar.radius = kAvatarSide;
    avatar.width = kAvatarSide;
    avatar.height = kAvatarSide;
    avatar.isGroup = m_facts.isGroup;
    auto* picture = new ImageLoad(m_facts.avatar, avatar, m_avatarBox);
    picture->setGeometry(0, 0, kAvatarSide, kAvatarSide);
    picture->show();

    m_name->setText(m_name->fontMetrics().elidedText(m_facts.name, Qt::ElideRight, kNameWidth));
    m_time->setText(m_facts.time);
    // The second line's room: the row less its margins, the avatar and the room of the marks and badge.
    const int room = std::max(40, width() - 16 - kAvatarSide - 12 - 16 - 80);
    if (!m_facts.draftLabel.isEmpty()) {
        const QString shown =
            m_text->fontMetrics().elidedText(m_facts.draftLabel + m_facts.text, Qt::ElideRight, room);
        const QString tail = shown.mid(m_facts.draftLabel.size());
        m_text->setTextFormat(Qt::RichText);
        m_text->setText(QStringLiteral("<span style=\"color:#F03D3D\">%1</span>%2")
                            .arg(m_facts.draftLabel.toHtmlEscaped(), tail.toHtmlEscaped()));
    } else {
        m_text->setTextFormat(Qt::PlainText);
        m_text->setText(twoLines(m_facts.text, m_text->fontMetrics(), room));
    }
    m_mute->setVisible(m_facts.muted);
    m_mention->setVisible(m_facts.mentioned);
    m_pinMark->setVisible(m_facts.pinMark);
    m_badge->setVisible(m_facts.unread > 0);
    m_badge->setText(m_facts.badge);
    rebuildPanel();
}

QString ChatListItem::pinText() const {
    return text(m_conversation && m_conversation->isTop ? "cancel_top" : "in_top");
}

QString ChatListItem::pinIcon() const {
    return m_conversation && m_conversation->isTop ? QStringLiteral("unpin_ic") : QStringLiteral("ic_pin");
}

void ChatListItem::rebuildPanel() {
    m_pinIcon->setPixmap(uiAssetPixmap(pinIcon(), QSize(kPanelIcon, kPanelIcon), Qt::white));
    m_pinIcon->setProperty("asset", pinIcon());
    m_pinLabel->setText(pinText());
}

void ChatListItem::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
    rebuild();
}

void ChatListItem::place() {
    const int rowWidth = width();
    m_track->setGeometry(-qRound(m_slide->offset()), 0, rowWidth + int(m_slide->panelWidth()), height());
    m_content->setGeometry(0, 0, rowWidth, height());
    m_panel->setGeometry(rowWidth, 0, int(m_slide->panelWidth()), height());
}

void ChatListItem::onOffsetChanged(qreal offset) {
    place();
    rebuildPanel();
    if (m_slide->isDragging()) {
        ChatListItemController::instance().setScrollView(m_slide);
    }
    if (offset > 0) {
        ChatListItemState::setCurrentEditScrollView(m_slide);
    }
}

void ChatListItem::settle() {
    const qreal target = m_slide->settleTarget();
    if (target == m_slide->offset()) {
        return;
    }
    QPointer<SlideOffset> slide(m_slide);
    uiTimers().start(
        0,
        [slide, target] {
            if (slide && !slide->isDragging()) {
                slide->animateTo(target, SlideOffset::kMoveMs, SlideOffset::ease());
            }
        },
        m_slide);
}

namespace {

// Without the desktop chat pane (the newer layout's main page) a conversation opens on its own page above the
// list, with what that page reads of a group or a friend.
void openConversationPage(const MessageBodyPtr& conversation) {
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    QMap<QString, QString> parameters;
    if (conversation->isGroup) {
        ContactStoreLink* contacts = messagingParts().contacts;
        const std::optional<GroupModel> group =
            contacts ? contacts->groupByChannel(conversation->sendChannel) : std::nullopt;
        if (!group) {
            return;
        }
        parameters.insert(QStringLiteral("groupId"), QString::number(group->id.value_or(0)));
        parameters.insert(QStringLiteral("currentMemberType"),
                          QString::number(group->currentMemberType.value_or(0)));
    } else {
        parameters.insert(QStringLiteral("uid"), conversation->uuid);
        parameters.insert(QStringLiteral("fname"), conversation->nickName.value_or(QString()));
    }
    navigator->tryOpen(QStringLiteral("/chat-new"), QVariant::fromValue(conversation), parameters);
}

} // namespace

void ChatListItem::tap() {
    m_slide->close();
    if (!m_controller || !m_conversation) {
        return;
    }
    if (chatPane()) {
        framework::startTask(m_controller->goChat(m_conversation), QStringLiteral("goChat"));
    } else {
        openConversationPage(m_conversation);
    }
}

void ChatListItem::showDeleteChat() {
    QPointer<ChatListItem> self(this);
    auto shown = std::make_shared<OverlayHost::Id>();
    *shown = showMyPopUp(text("delete"), text("cancel"), text("delete"), text("message_delete_tips"),
                         [self, shown] {
                             if (OverlayHost* host = OverlayHost::current()) {
                                 host->dismissId(*shown);
                             }
                             if (!self || !self->m_conversation) {
                                 return;
                             }
                             if (self->m_conversation->isGroupConversation()) {
                                 UserNotices::toastTextCenter(text("group_chat_msg_not_be_delete"));
                                 return;
                             }
                             framework::startTask(self->deleteAll(), QStringLiteral("deleteAllMessage"));
                         });
}

QCoro::Task<> ChatListItem::deleteAll() {
    QPointer<ChatListItem> self(this);
    const MessageBodyPtr conversation = m_conversation;
    QPointer<MessageController> controller = m_controller;
    const DeleteAll action = m_deleteAll;
    try {
        if (action) {
            co_await action(conversation);
        } else if (controller) {
            co_await controller->deleteAllMessage(conversation);
        }
        if (self) {
            self->m_slide->jumpTo(0);
        }
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("删除消息失败 ") + QString::fromUtf8(error.what()));
    }
}

void ChatListItem::togglePin() {
    if (!m_controller || !m_conversation) {
        return;
    }
    // The store's pin operation in its order: the server and the other clients told with the flag as it
    // was, the flip, the pinned list, the sort and the stored list.
    framework::startTask(m_controller->conversationStore().topMessageListOperation(m_conversation),
                         QStringLiteral("topMessageListOperation"));
    rebuildPanel();
    m_slide->close();
}

void ChatListItem::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (m_controller && m_conversation) {
            MessageToolController::showPopMenu(event->globalPosition().toPoint(), m_conversation, {},
                                               &m_controller->conversationStore());
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_dragging = false;
        m_pressPoint = event->position().toPoint();
        m_lastX = m_pressPoint.x();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ChatListItem::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int x = event->position().toPoint().x();
    if (!m_dragging && std::abs(x - m_pressPoint.x()) >= kDragStart) {
        m_dragging = true;
        m_slide->dragStart();
    }
    if (m_dragging) {
        // Moving the pointer to the left pulls the panel in.
        m_slide->dragBy(m_lastX - x);
        m_lastX = x;
    }
    event->accept();
}

void ChatListItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    if (m_dragging) {
        m_dragging = false;
        m_slide->dragEnd();
    } else {
        tap();
    }
    event->accept();
}

} // namespace app
