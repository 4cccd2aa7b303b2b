/*
 * Builds the conversation list page: a fixed title row above a body that is thrown away and built
 * anew whenever its data changes. Conversations come from the message store, are filtered down to
 * those with messages, and become one row widget each. Changes in the connection or desktop feed
 * refresh title and body, the store's connected flag refreshes the title alone, and the
 * controller's refresh counter the body alone. The open row is shared through
 * ChatListItemController, so scrolling the list or pressing elsewhere on the page slides it shut.
 * At load time the page is registered under two names.
 */
#include "app/message_views/chat_list_page.h"
#include "app/core/translation_service.h"

#include "app/message_views/chat_list_item.h"
#include "app/message_views/conversation_menu.h"
#include "app/message_views/message_pc_view.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/service/usage_tracking.h"
#include "app/service/user_data.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/network_bars.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <chrono>

namespace app {

namespace {

// The read-only search field: a grey rounded box with the magnifier and the hint.
class ChatListSearchBox final : public QWidget {
public:
    explicit ChatListSearchBox(QWidget* parent = nullptr)
        : QWidget(parent) {
        setFixedHeight(36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFFF2F2F5));
        // The half-pixel inset keeps the antialiased edge inside the widget. The radius of 18 is
        // half the fixed height of 36, which makes both ends half circles.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        const QPixmap icon = uiAssetPixmap(QStringLiteral("ic_search"), QSize(16, 16), QColor(0xFF8E8E93));
        // Without the asset a magnifier is drawn by hand: an 11-wide circle starting at x 14 and a
        // handle running down to the right from its rim.
        if (!icon.isNull()) {
            painter.drawPixmap(14, (height() - 16) / 2, icon);
        } else {
            painter.setPen(QPen(QColor(0xFF8E8E93), 1.6));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QRectF(14, height() / 2.0 - 7, 11, 11));
            painter.drawLine(QPointF(23.5, height() / 2.0 + 2.5), QPointF(28, height() / 2.0 + 7));
        }
        painter.setPen(QColor(0xFF8E8E93));
        painter.setFont(uiFont(13));
        // The hint starts at 38, clear of the icon, and the width less 46 leaves 8 free on the
        // right: in a 300-wide box it runs from 38 to 292.
        painter.drawText(QRect(38, 0, width() - 46, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         text("search"));
    }
};

// Wraps a 22-pixel icon, centred in a 32-pixel label, in a button that is given the page's
// kButtonMs as its interval.
ThrottleButton* iconButton(const QString& asset, const QString& name, std::function<void()> onTap,
                           QWidget* parent) {
    auto* icon = new QLabel;
    icon->setFixedSize(32, 32);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(uiAssetPixmap(asset, QSize(22, 22), QColor(0xFF312B3E)));
    // A pixmap does not carry its asset name, so the name is kept as a property that can be read
    // back from the label.
    icon->setProperty("asset", asset);
    auto* button = new ThrottleButton(std::move(onTap), icon, parent,
                                      std::chrono::milliseconds(ChatListPage::kButtonMs));
    button->setObjectName(name);
    button->setFixedSize(32, 32);
    return button;
}

} // namespace

// Keeps the store's order and skips null entries and conversations without messages. Of three
// entries whose second has no messages, the first and third are returned.
std::vector<MessageBodyPtr> chatListConversations(const MessageManagementService& store) {
    std::vector<MessageBodyPtr> shown;
    for (const MessageBodyPtr& conversation : store.messageBodyList) {
        if (conversation && conversation->messages.isNotEmpty()) {
            shown.push_back(conversation);
        }
    }
    return shown;
}

// The controller is looked up without being required, and both feeds may be null too, so each use
// below checks first.
ChatListPage::ChatListPage(QWidget* parent)
    : QWidget(parent)
    , m_controller(framework::Registry::instance().tryFind<MessageController>())
    , m_connection(defaultConnectionFeed())
    , m_pcLive(defaultPcLiveFeed()) {
    setObjectName(QStringLiteral("chatListPage"));
    // A plain QWidget subclass paints a style sheet background only with this attribute. The id
    // selector keeps the white from spreading to child widgets.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#chatListPage { background:white; }"));
    reportUsage(QStringLiteral("aao***001"));

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(16, 12, 12, 8);
    head->setSpacing(6);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("chatListTitle"));
    m_title->setFont(uiFont(20, 800));
    m_title->setStyleSheet(QStringLiteral("color:#312B3E;"));
    head->addWidget(m_title, 1);
    m_createGroup = iconButton(
        QStringLiteral("ic_add_group"), QStringLiteral("chatListCreateGroup"),
        [] {
            if (framework::Navigator* navigator = framework::Navigator::instance()) {
                navigator->tryOpen(QStringLiteral("/friends-list"), {},
                                   {{QStringLiteral("fUserId"), UserData::instance().uuid()},
                                    {QStringLiteral("type"), QStringLiteral("createGroup")}});
            }
        },
        this);
    head->addWidget(m_createGroup);
    m_scan = iconButton(
        QStringLiteral("ic_scan"), QStringLiteral("chatListScan"),
        [] {
            reportUsage(QStringLiteral("aao***002"));
            MessageToolController::jumpToScanPage();
        },
        this);
    head->addWidget(m_scan);
    m_column->addLayout(head);

    // The body has its own layout so that a rebuild can empty it without touching the title and
    // its buttons.
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(0);
    m_column->addWidget(m_body, 1);

    if (m_connection) {
        connect(m_connection, &ConnectionFeed::changed, this, &ChatListPage::rebuildPage);
    }
    if (m_pcLive) {
        connect(m_pcLive, &PcLiveFeed::changed, this, &ChatListPage::rebuildPage);
    }
    // This flag affects only the wording of the title, so the rows are left alone.
    store().isConnected.listen(this, [this](const bool&) { updateTitle(); });
    if (m_controller) {
        m_controller->refreshCount.observable().listen(this, [this](const int&) { rebuildContent(); });
    }
    // Presses go to the child widgets, so the page watches the whole application to notice them;
    // eventFilter then narrows them down to its own.
    qApp->installEventFilter(this);
    // Must come after the title, the body and its layout exist, as the rebuild writes to all
    // three.
    rebuildPage();
}

ChatListPage::~ChatListPage() {
    // The application object may already be gone when the page is destroyed during shutdown.
    if (qApp) {
        qApp->removeEventFilter(this);
    }
}

// Falls back to the shared service instance when no controller was found, so the title and the
// filter still have a store to read.
MessageManagementService& ChatListPage::store() const {
    return m_controller ? m_controller->conversationStore() : MessageManagementService::instance();
}

// Both the feed and the store must report a connection, and a missing feed counts as connected.
// With the feed up but the store's flag false, the key is "connecting".
QString ChatListPage::titleKey() const {
    const bool connected = !m_connection || m_connection->isConnected();
    return connected && store().isConnected.value() ? QStringLiteral("message")
                                                    : QStringLiteral("connecting");
}

void ChatListPage::updateTitle() {
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // valid during the lookup.
    m_title->setText(text(titleKey().toLatin1().constData()));
}

void ChatListPage::rebuildPage() {
    updateTitle();
    rebuildContent();
}

// Empties the body and resets every pointer into it. The row list goes first because its widgets
// are about to be deleted.
void ChatListPage::clearContent() {
    m_rows.clear();
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, since a rebuild may have been started from one of
            // these widgets. Hiding them now keeps the old content from showing until then.
            widget->hide();
            widget->deleteLater();
        }
        // Deleting a layout item does not delete the widget it holds, which is why the widget is
        // handled separately above.
        delete item;
    }
    m_banner = nullptr;
    m_pcOnline = nullptr;
    m_search = nullptr;
    m_list = nullptr;
    m_empty = nullptr;
}

// Nothing is reused between calls: the scroll area is new each time, so pointers to earlier rows
// or to the list must not be kept across a rebuild.
void ChatListPage::rebuildContent() {
    clearContent();
    const std::vector<MessageBodyPtr> shown = chatListConversations(store());
    // The empty picture needs both no rows and a finished load. While contacts are still loading,
    // the normal layout is shown with an empty list.
    if (shown.empty() && store().contacts().loaded.allLoaded()) {
        m_empty = new QWidget(m_body);
        m_empty->setObjectName(QStringLiteral("chatListEmpty"));
        auto* column = new QVBoxLayout(m_empty);
        column->setContentsMargins(0, 20, 0, 0);
        column->setSpacing(8);
        // The picture takes four fifths of the window width at a 4:3 ratio: a 400-wide window
        // gives 320 by 240. It is measured once per rebuild and does not follow a later resize.
        const int side = int(window()->width() * 0.8);
        auto* image = new QLabel(m_empty);
        image->setObjectName(QStringLiteral("chatListEmptyImage"));
        image->setAlignment(Qt::AlignCenter);
        image->setPixmap(uiAssetPixmap(QStringLiteral("chat_icon_empty_box"), QSize(side, side * 3 / 4)));
        image->setProperty("asset", QStringLiteral("chat_icon_empty_box"));
        column->addWidget(image, 0, Qt::AlignHCenter);
        auto* tip = new QLabel(text("no_message_tip"), m_empty);
        tip->setObjectName(QStringLiteral("chatListEmptyTip"));
        tip->setFont(uiFont(14, 600));
        tip->setStyleSheet(QStringLiteral("color:#6B6780;"));
        tip->setAlignment(Qt::AlignCenter);
        column->addWidget(tip);
        column->addStretch(1);
        m_bodyLayout->addWidget(m_empty, 1);
        // Leaves the banner, desktop notice, search and list pointers null, so code using them
        // must allow for this state.
        return;
    }

    auto* banner = new PubnubNetStatusAniView(m_connection, m_body);
    m_banner = banner;
    m_bodyLayout->addWidget(banner);
    auto* pcOnline = new PCOnlineWidget(m_pcLive, m_body);
    m_pcOnline = pcOnline;
    m_bodyLayout->addWidget(pcOnline);
    auto* searchRow = new QWidget(m_body);
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(16, 4, 16, 8);
    // The box only paints a field; a tap opens the search page, where the typing takes place.
    m_search = new ThrottleButton(
        [] {
            if (framework::Navigator* navigator = framework::Navigator::instance()) {
                navigator->tryOpen(QStringLiteral("/nav-search"));
            }
        },
        new ChatListSearchBox, searchRow);
    m_search->setObjectName(QStringLiteral("chatListSearch"));
    m_search->setFixedHeight(36);
    searchLayout->addWidget(m_search);
    m_bodyLayout->addWidget(searchRow);

    m_list = new QScrollArea(m_body);
    m_list->setObjectName(QStringLiteral("chatListRows"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the rows follow the viewport's width, which goes with the horizontal bar being switched
    // off.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("chatListRowsBody"));
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    for (std::size_t index = 0; index < shown.size(); ++index) {
        // A row takes the controller by reference, so without one the list stays empty.
        if (!m_controller) {
            break;
        }
        auto* item = new ChatListItem(shown[index], *m_controller, rows);
        rowsLayout->addWidget(item);
        m_rows.append(item);
        // Dividers go between rows and not after the last: three conversations get two.
        if (index + 1 < shown.size()) {
            auto* divider = new QWidget(rows);
            divider->setFixedHeight(1);
            // The outer widget takes the full width and the inner one carries the colour, so the
            // visible line starts at kDividerIndent.
            auto* line = new QWidget(divider);
            line->setObjectName(QStringLiteral("chatListDivider"));
            line->setAttribute(Qt::WA_StyledBackground);
            line->setStyleSheet(QStringLiteral("background:#EFEFF4;"));
            auto* indent = new QHBoxLayout(divider);
            indent->setContentsMargins(kDividerIndent, 0, 0, 0);
            indent->addWidget(line);
            rowsLayout->addWidget(divider);
        }
    }
    // The body is stretched to at least the viewport's height; this takes up the spare space, so a
    // few rows stay at the top at their own height.
    rowsLayout->addStretch(1);
    // The scroll area takes ownership of the body here. Its layout has to be in place before this
    // call.
    m_list->setWidget(rows);
    // Every scroll of the list closes the open row.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [] { ChatListItemController::instance().setScrollView(nullptr); });
    if (m_controller) {
        // Done on every rebuild, because the area handed over before has been discarded.
        m_controller->setListScrollArea(m_list);
    }
    m_bodyLayout->addWidget(m_list, 1);
}

// Watches presses across the application and passes every event on, so the pressed widget still
// gets its click.
bool ChatListPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Leaves out presses in other windows, such as dialogs, and those made while the page is
        // hidden, for example behind another tab.
        if (widget && widget->window() == window() && isAncestorOf(widget) && isVisible()) {
            // A press on the page closes the open row, except a press inside that row (its panel's halves).
            SlideOffset* open = ChatListItemController::instance().scrollView();
            bool insideOpen = false;
            // Climbs from the pressed widget towards the page. Only the row whose slide is the
            // open one counts as inside, so pressing a different row still closes it.
            for (QWidget* at = widget; at && at != this; at = at->parentWidget()) {
                if (auto* item = qobject_cast<ChatListItem*>(at); item && item->slide() == open) {
                    insideOpen = true;
                    break;
                }
            }
            if (!insideOpen) {
                ChatListItemController::instance().setScrollView(nullptr);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
// The constants exist for their initialisers, which register the page while the program loads.
// This entry also supplies a MessageBinding; the tab entry below passes none.
const bool kChatListPageRegistered =
    PageSources::registerPage(QStringLiteral("/message"), {[]() -> QWidget* { return new ChatListPage; },
                                                           std::make_shared<MessageBinding>()});
// The newer main page's "message" tab.
const bool kChatListPageTabRegistered = PageSources::registerPage(
    QStringLiteral("chatListPage"), {[]() -> QWidget* { return new ChatListPage; }, nullptr});
} // namespace

} // namespace app
