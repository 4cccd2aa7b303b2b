/*
 * Builds the message search page: a text field above either four shortcut buttons or the list of
 * found messages. Typing goes from the field to the controller's searchValueChanged(); the page
 * listens to searchText to choose between the two, and the list listens to searchResults to remake
 * its rows. A row offers a menu on a right click and, while hovered, a link that jumps the chat to
 * that message and removes the search controller. The page in turn watches for its controller
 * closing and takes its own route off the navigator. It also observes the navigator, so that
 * results can be refreshed after a page above it has been popped.
 */
#include "app/history/newer/zavezozor_search_views.h"

#include "app/contacts/contacts_new_controller.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/history/desktop/pc_search_history_view.h"
#include "app/history/logic/history_common.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_management_service.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/mention_text.h"
#include "app/ui_kit/newer_buttons.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/small_views.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/time_labels.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/app_refresh.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kSearchAccent = 0xFF6715FF;
// The context jump scrolls the chat once the overlay it closed has gone.
constexpr int kSearchContextDelayMs = 300;

QString searchViewText(const char* key) {
    return framework::translate(QString::fromLatin1(key));
}

// The friends whose remarks and names a mention shows: the contacts page's list while it is registered,
// else the contact store's.
std::vector<FriendList> searchCellFriends() {
    if (auto* contacts = framework::Registry::instance().tryFind<ContactsNewController>()) {
        const QList<FriendList>& listed = contacts->friendsList.value();
        // Copied into a vector so that both sources give the caller the same type, and so that the
        // result does not depend on the page's list staying unchanged.
        return std::vector<FriendList>(listed.begin(), listed.end());
    }
    return MessageManagementService::instance().contacts().friends.toList();
}

QScrollArea* searchScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

} // namespace

// Gives the text a result row shows. Only mention messages, and replies whose replyType is a
// mention, are rewritten with display names; every other kind returns its stored text as it is.
QString searchCellText(const ChatMessage& message, const std::vector<FriendList>& friends) {
    const QString text = messageTextAt(message, "text");
    const QString kind = messageKind(message);
    const bool mention =
        kind == QLatin1String("@") ||
        (kind == QLatin1String("reply") && messageTextAt(message, "replyType") == QLatin1String("@"));
    if (!mention) {
        return text;
    }
    const MentionSegments read = readMentionText(text, messageTextAt(message, "userList"));
    return mentionDisplayText(read, [&friends](const MentionEntry& entry) {
        for (const FriendList& contact : friends) {
            // The mention carries its user id as text, so the numeric id is converted first: a
            // contact with id 42 matches the entry "42". Contacts without an id are skipped, and
            // the first match wins.
            if (contact.userId && QString::number(*contact.userId) == entry.userId) {
                return mentionDisplayName(entry, contact);
            }
        }
        // A mentioned user who is not among the friends still gets a name, worked out from the
        // entry alone.
        return mentionDisplayName(entry, std::nullopt);
    });
}

// ---- The doors ----

ZavezozorSearchDefaultWidget::ZavezozorSearchDefaultWidget(SearchHistoryHomeController* controller,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("searchDefaultWidget"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = searchScrollArea(this);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* content = new QWidget(scroll);
    fillBackground(content, Qt::white);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);
    struct Door {
        const char* icon;
        QRgb badge;
        const char* label;
        const char* name;
    };
    // The position in this table is the type number that the click passes on: date is 0, picture
    // 1, video 2 and file 3. Reordering or inserting entries changes what the buttons ask the
    // controller for.
    static const Door kDoors[] = {{"ic_date", 0xFF6715FF, "date", "searchDoorDate"},
                                  {"ic_gallery_", 0xFF14924D, "picture", "searchDoorPicture"},
                                  {"ic_video", 0xFFFF7F23, "video", "searchDoorVideo"},
                                  {"ic_document", 0xFF06ADB8, "file", "searchDoorFile"}};
    for (int type = 0; type < int(std::size(kDoors)); ++type) {
        const Door& door = kDoors[type];
        auto* face = new QWidget;
        auto* row = new QHBoxLayout(face);
        row->setContentsMargins(20, 0, 20, 0);
        row->setSpacing(12);
        auto* badge = new QLabel(face);
        badge->setFixedSize(29, 29);
        badge->setAlignment(Qt::AlignCenter);
        badge->setPixmap(uiAssetPixmap(QString::fromLatin1(door.icon), {20, 20}, QColor(Qt::white)));
        // HexArgb writes the alpha as well, so 0xFF6715FF becomes #ff6715ff.
        badge->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 10px;")
                                 .arg(QColor::fromRgba(door.badge).name(QColor::HexArgb)));
        row->addWidget(badge);
        row->addWidget(makePlainLabel(searchViewText(door.label), uiFont(15, 700), Qt::black,
                                      Qt::AlignLeft | Qt::AlignVCenter, face),
                       1);
        row->addWidget(new RightArrow(face));
        // The button may outlive the controller, so the click holds a guarded pointer and does
        // nothing once the controller is gone.
        QPointer<SearchHistoryHomeController> owner = controller;
        auto* button = new CommonDownColorButton(
            std::nullopt, kRowHeight, QColor(Qt::white),
            [owner, type] {
                if (owner) {
                    owner->jumpToMessageType(type);
                }
            },
            face, QColor::fromRgba(0xFFECF1F9), content);
        button->setObjectName(QString::fromLatin1(door.name));
        m_rows.append(button);
        column->addWidget(button);
    }
    // Room below the doors, so the list scrolls even when the window is tall enough for it.
    m_space = new QWidget(content);
    column->addWidget(m_space);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

void ZavezozorSearchDefaultWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QWidget* page = window();
    // Follows the window's height less 260, but never below zero, which setFixedHeight() would not
    // accept: 800 gives 540, and 200 gives 0.
    m_space->setFixedHeight(std::max(0, (page ? page->height() : height()) - 260));
}

// ---- A found message ----

ZavezozorTextListSearchCell::ZavezozorTextListSearchCell(ChatMessagePtr message, QString searchText,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_message(std::move(message))
    , m_searchText(std::move(searchText)) {
    setObjectName(QStringLiteral("searchResultRow"));
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // The extra pixel is the strip at the bottom where paintEvent() draws the separator; the
    // layout's bottom margin of 1 keeps the content off it.
    setFixedHeight(kContentHeight + 1);
    // Reads the member, not the parameter, which was moved from in the initialiser list. A null
    // message leaves the row with empty text, name and time instead of failing.
    m_text = m_message ? searchCellText(*m_message, searchCellFriends()) : QString();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 1);
    row->setSpacing(10);
    ImageLoadOptions look;
    // 64 design units at the scale 1/1.5, corner radius 16 units.
    look.width = 43;
    // 64 / 1.5 is 42.67, rounded up to whole pixels.
    look.height = 43;
    look.radius = 16.0 / 1.5;
    look.fit = ImageFit::cover;
    row->addWidget(new ImageLoad(m_message ? m_message->avatar : QString(), look, this), 0, Qt::AlignVCenter);
    auto* block = new QWidget(this);
    block->setFixedHeight(kContentHeight);
    auto* lines = new QVBoxLayout(block);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(4);
    lines->addStretch(1);
    auto* first = new QHBoxLayout;
    m_name = makePlainLabel(QString(), uiFont(14, 700), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, block);
    m_name->setMaximumWidth(170);
    const QString name = nameText();
    // Shortened with the label's own font metrics to the same 170 pixels that cap its width, so a
    // long name ends in an ellipsis instead of being cut off. The property keeps the whole name.
    m_name->setText(m_name->fontMetrics().elidedText(name, Qt::ElideRight, 170));
    m_name->setProperty("fullText", name);
    first->addWidget(m_name);
    first->addStretch(1);
    first->addWidget(makePlainLabel(m_message ? getMessageTimeStamp(m_message->timetoken) : QString(),
                                    uiFont(12), QColor(0xFF999999), Qt::AlignRight | Qt::AlignVCenter,
                                    block));
    lines->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(8);
    auto* text =
        new LightText(m_text, m_searchText, {uiFont(13), QColor(0, 0, 0, 128)},
                      {uiFont(13), QColor::fromRgba(kSearchAccent)}, 1, TextOverflow::ellipsis, block);
    text->setObjectName(QStringLiteral("searchResultText"));
    second->addWidget(text, 1);
    auto* link = makePlainLabel(QStringLiteral("查看上下文"), uiFont(12), QColor::fromRgba(kSearchAccent),
                                Qt::AlignRight | Qt::AlignVCenter);
    // The click goes through a guarded pointer because a row lives only until the next refresh()
    // of the list.
    QPointer<ZavezozorTextListSearchCell> self = this;
    m_context = new ThrottleButton(
        [self] {
            if (self) {
                self->viewContext();
            }
        },
        link, block, std::chrono::milliseconds(300), HitBehavior::Translucent);
    m_context->setObjectName(QStringLiteral("searchContextLink"));
    m_context->setFixedSize(link->sizeHint().width() + 4, 20);
    // Hidden until setHovered() shows it. A hidden widget takes no room in a layout, so the
    // message text has the full width until the pointer enters the row.
    m_context->setVisible(false);
    second->addWidget(m_context);
    lines->addLayout(second);
    lines->addStretch(1);
    row->addWidget(block, 1);
}

// Gives an empty name for a null message, the translated word for the user's own messages and the
// sender's nickname for all others.
QString ZavezozorTextListSearchCell::nameText() const {
    if (!m_message) {
        return QString();
    }
    // Own by the uuid: a nickname can be taken by anyone.
    return isOwnHistoryMessage(*m_message) ? searchViewText("me") : m_message->nickName;
}

// Keeps the link's visibility in step with m_hovered; a repeated call with the same state returns
// early and causes no repaint.
void ZavezozorTextListSearchCell::setHovered(bool hovered) {
    if (hovered == m_hovered) {
        return;
    }
    m_hovered = hovered;
    m_context->setVisible(hovered);
    update();
}

void ZavezozorTextListSearchCell::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void ZavezozorTextListSearchCell::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

// A right press opens the menu and is accepted, so it stops here. Other presses go to the base
// class, which ignores them, and so travel on to the parent widgets.
void ZavezozorTextListSearchCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        showPopMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ZavezozorTextListSearchCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The line is one pixel high and inset by 20 on both sides, in line with the row's side
    // margins: a row 400 wide gets a line of 360.
    painter.fillRect(QRect(20, height() - 1, width() - 40, 1), QColor(0, 0, 0, 15));
}

void ZavezozorTextListSearchCell::showPopMenu(QPoint globalPosition) {
    auto* home = framework::Registry::instance().tryFind<SearchHistoryHomeController>();
    if (!home || !m_message) {
        return;
    }
    QPointer<SearchHistoryHomeController> owner = home;
    // The menu can stay open while a refresh replaces the rows, so its callback holds its own
    // message pointer and a guarded controller, and nothing of this row.
    const ChatMessagePtr message = m_message;
    openHistoryMenu(
        home->menuController, {ChatMenu::reSend, ChatMenu::copy, ChatMenu::delete_}, globalPosition,
        [owner, message](ChatMenu action) {
            if (owner) {
                owner->clickMenu(action, message);
            }
        },
        true);
}

// Leaves the search for the chat. The order matters: the overlay is dismissed, the chat is looked
// up while the search controller is still registered, the delayed jump and the panel task are
// started, and only then is the controller removed. Without a chat the jump and the task are
// skipped, but the search still closes.
void ZavezozorTextListSearchCell::viewContext() {
    if (!m_message) {
        return;
    }
    if (OverlayHost* host = OverlayHost::current()) {
        host->dismiss();
    }
    auto& registry = framework::Registry::instance();
    // The open chat the search controller found when it was made, else the registry's.
    auto* home = registry.tryFind<SearchHistoryHomeController>();
    QPointer<ChatNewController> chat =
        home && home->chatController ? home->chatController : QPointer(registry.tryFind<ChatNewController>());
    if (chat) {
        // The token is copied out now because the timer fires after the controller's removal, when
        // this row and its message pointer may no longer exist.
        const qint64 token = m_message->timetoken;
        uiTimers().start(kSearchContextDelayMs, [chat, token] {
            // The chat is tested again, since it can be closed during the delay.
            if (chat) {
                ChatMessageActions::jumpToReplyMessage(*chat, token);
            }
        });
        framework::startTask(ChatMessageActions::pcShowGroupChatManagerView(*chat),
                             QStringLiteral("search context pcShowGroupChatManagerView"));
    }
    // The home closes with its controller (its view listens), so this row may be gone after this line.
    if (registry.isRegistered<SearchHistoryHomeController>()) {
        registry.remove<SearchHistoryHomeController>({}, true);
    }
}

// ---- The found messages ----

ZavezozorTextListHistoryView::ZavezozorTextListHistoryView(SearchHistoryHomeController* controller,
                                                           QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    // The order of adding fixes the meaning of the indexes: 0 is the page without results, 1 the
    // scrolling list. refresh() and showsNoResult() both depend on it.
    m_stack = new QStackedLayout(this);
    auto* empty = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(empty);
    // The spare height is shared 2 to 3 between this stretch and the one below the label: of 500
    // pixels, 200 go above and 300 below.
    emptyColumn->addStretch(2);
    auto* none = makePlainLabel(searchViewText("no_search_result"), uiFont(14), QColor(0xFF918F99),
                                Qt::AlignCenter, empty);
    none->setObjectName(QStringLiteral("searchNoResult"));
    emptyColumn->addWidget(none);
    // Above the middle of the window.
    emptyColumn->addStretch(3);
    m_stack->addWidget(empty);
    auto* scroll = searchScrollArea(this);
    m_panel = new QWidget(scroll);
    m_panel->setObjectName(QStringLiteral("searchResultPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("#searchResultPanel { background: white; border-top-left-radius: "
                                          "30px; border-top-right-radius: 30px; }"));
    auto* panelColumn = new QVBoxLayout(m_panel);
    panelColumn->setContentsMargins(0, 12, 0, 0);
    panelColumn->setSpacing(0);
    // The slots have a layout of their own, apart from the panel's stretch, so its item count is
    // exactly the number of slots and it can be emptied completely.
    m_slots = new QVBoxLayout;
    m_slots->setSpacing(0);
    panelColumn->addLayout(m_slots);
    panelColumn->addStretch(1);
    scroll->setWidget(m_panel);
    m_stack->addWidget(scroll);
    if (m_controller) {
        m_controller->searchResults.listen(this, [this](const QList<ChatMessagePtr>&) { refresh(); });
    }
    refresh();
}

// Rebuilds all rows from the controller's current results and search text. It can be called at any
// time and gives the same rows for the same state; a missing controller counts as no results.
void ZavezozorTextListHistoryView::refresh() {
    while (QLayoutItem* item = m_slots->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Deletion waits for the event loop, because a refresh may be set off from inside one
            // of these rows, for instance by an action of its menu.
            widget->deleteLater();
        }
        delete item;
    }
    const QList<ChatMessagePtr> found =
        m_controller ? m_controller->searchResults.value() : QList<ChatMessagePtr>();
    const QString text = m_controller ? m_controller->searchText.value() : QString();
    m_stack->setCurrentIndex(found.isEmpty() ? 0 : 1);
    if (found.isEmpty()) {
        // Nothing is added for an empty result, so slotCount() is 0 here even though a non-empty
        // result is always filled up to the minimum.
        return;
    }
    // Short results are padded with blank slots up to kMinimumSlots: two messages give two rows
    // and kMinimumSlots - 2 blanks. Longer results get one row each and no blanks.
    const int count = std::max<int>(kMinimumSlots, int(found.size()));
    for (int i = 0; i < count; ++i) {
        if (i < found.size()) {
            m_slots->addWidget(new ZavezozorTextListSearchCell(found.at(i), text, m_panel));
        } else {
            auto* slot = new QWidget(m_panel);
            slot->setObjectName(QStringLiteral("searchEmptySlot"));
            slot->setFixedHeight(kRowPitch);
            m_slots->addWidget(slot);
        }
    }
}

QList<ZavezozorTextListSearchCell*> ZavezozorTextListHistoryView::cells() const {
    QList<ZavezozorTextListSearchCell*> shown;
    for (int i = 0; i < m_slots->count(); ++i) {
        // The cast yields null for the blank slots, so only message rows are returned, in the
        // order of the results.
        if (auto* cell = qobject_cast<ZavezozorTextListSearchCell*>(m_slots->itemAt(i)->widget())) {
            shown.append(cell);
        }
    }
    return shown;
}

int ZavezozorTextListHistoryView::slotCount() const {
    return m_slots->count();
}

bool ZavezozorTextListHistoryView::showsNoResult() const {
    return m_stack->currentIndex() == 0;
}

// ---- The home ----

ZavezozorSearchHistoryHomeView::ZavezozorSearchHistoryHomeView(QWidget* parent)
    : QWidget(parent)
    , m_navigator(framework::Navigator::instance()) {
    setObjectName(QStringLiteral("searchHistoryHome"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 10, 6, 10);
    searchRow->setSpacing(6);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("searchHomeBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#searchHomeBox { background: #F7F7F7; border-radius: 10px; }"));
    box->setFixedHeight(36);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 0, 10, 0);
    boxRow->setSpacing(6);
    auto* icon = new QLabel(box);
    icon->setFixedSize(18, 18);
    icon->setPixmap(uiAssetPixmap(QStringLiteral("ic_search"), {18, 18}, QColor(0xFF918F99)));
    boxRow->addWidget(icon);
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("searchHomeField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(searchViewText("search"));
    QFont hint = uiFont(14, 700);
    m_field->setFont(hint);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    boxRow->addWidget(m_field, 1);
    searchRow->addWidget(box, 1);
    QPointer<ZavezozorSearchHistoryHomeView> self = this;
    // Cancel removes this page's route by its id rather than popping the top one, so the right
    // page goes even if another lies above it.
    m_cancel = new newer::ActionButton(
        QStringLiteral("cancel"),
        [self] {
            reportUsage(QStringLiteral("abe***002"));
            if (self && self->m_navigator) {
                if (const framework::Route* own = self->ownRoute()) {
                    self->m_navigator->remove(own->id);
                }
            }
        },
        this);
    m_cancel->setObjectName(QStringLiteral("searchHomeCancel"));
    searchRow->addWidget(m_cancel);
    column->addLayout(searchRow);

    auto* holder = new QWidget(this);
    m_content = new QStackedLayout(holder);
    column->addWidget(holder, 1);

    SearchHistoryHomeController* home = controller();
    if (home) {
        // Set before textChanged is connected below, so restoring the controller's text does not
        // start another search.
        m_field->setText(home->searchText.value());
        home->searchText.listen(this, [this](const QString&) { rebuild(); });
        // The controller can be removed from elsewhere, as viewContext() does, and the page has to
        // leave with it.
        connect(home, &framework::Controller::closed, this, [this] { closeWithController(); });
    }
    // Every change searches at once: no delay, no minimum length.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Looked up at each change instead of captured, so typing after the controller's removal
        // does nothing.
        if (SearchHistoryHomeController* owner = controller()) {
            owner->searchValueChanged(text);
        }
    });
    connect(&framework::AppRefresh::instance(), &framework::AppRefresh::refreshRequested, this,
            [this] { refreshFromState(); });
    if (m_navigator) {
        // Paired with removeObserver() in the destructor; without that the navigator would keep a
        // pointer to a destroyed page.
        m_navigator->addObserver(this);
    }
    rebuild();
}

ZavezozorSearchHistoryHomeView::~ZavezozorSearchHistoryHomeView() {
    if (m_navigator) {
        m_navigator->removeObserver(this);
    }
}

SearchHistoryHomeController* ZavezozorSearchHistoryHomeView::controller() const {
    return framework::Registry::instance().tryFind<SearchHistoryHomeController>();
}

// False as well while the pages have not been made, which is the case until rebuild() has found a
// controller.
bool ZavezozorSearchHistoryHomeView::showsShortcuts() const {
    return m_default && m_content->currentWidget() == m_default;
}

// Picks the visible page from the controller's searchText. Without a controller it changes
// nothing, so a page that is about to close keeps its last content.
void ZavezozorSearchHistoryHomeView::rebuild() {
    SearchHistoryHomeController* home = controller();
    if (!home) {
        return;
    }
    // Both pages are made once, at the first call that finds a controller, and reused afterwards;
    // later calls only switch between them.
    if (!m_default) {
        m_default = new ZavezozorSearchDefaultWidget(home, this);
        m_results = new ZavezozorTextListHistoryView(home, this);
        m_content->addWidget(m_default);
        m_content->addWidget(m_results);
    }
    if (home->searchText.value().isEmpty()) {
        m_content->setCurrentWidget(m_default);
    } else {
        // Rows receive the search text when they are made, so they are remade here even if the
        // results themselves have not changed, and before the list is shown.
        m_results->refresh();
        m_content->setCurrentWidget(m_results);
    }
}

// Searches from the top of the stack down for the route whose widget is this page; with a depth of
// 3 it tries 2, 1 and 0. Null means there is no navigator or the page is not on the stack, so each
// caller tests the result.
const framework::Route* ZavezozorSearchHistoryHomeView::ownRoute() const {
    if (!m_navigator) {
        return nullptr;
    }
    for (int i = m_navigator->depth() - 1; i >= 0; --i) {
        const framework::Route* route = m_navigator->routeAt(i);
        if (route && route->widget == this) {
            return route;
        }
    }
    return nullptr;
}

void ZavezozorSearchHistoryHomeView::closeWithController() {
    // Never shown again without its controller: the route goes on the next turn, after the caller returned.
    QPointer<ZavezozorSearchHistoryHomeView> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_navigator) {
            // The route is looked up when the timer fires, not before: if it has been removed in
            // the meantime, there is none to find and nothing happens.
            if (const framework::Route* own = self->ownRoute()) {
                self->m_navigator->remove(own->id);
            }
        }
    });
}

void ZavezozorSearchHistoryHomeView::didPop(const framework::Route&, const framework::Route* previous) {
    // Reacts only when the popped page lay directly on top of this one; pops elsewhere in the
    // stack are ignored.
    if (!previous || previous->widget != this) {
        return;
    }
    QPointer<ZavezozorSearchHistoryHomeView> self = this;
    uiTimers().start(
        kRefreshDelayMs,
        [self] {
            // Within the delay the page may be destroyed or another opened above it, so the
            // refresh is requested only if this page is still the current one.
            if (self && self->m_navigator && self->m_navigator->current() &&
                self->m_navigator->current()->widget == self.data()) {
                framework::AppRefresh::instance().forceRefresh();
            }
        },
        this);
}

// Runs on an app refresh. The search is repeated before rebuild(), so the list is remade from
// whatever the controller holds by then; an empty text has nothing to repeat and just shows the
// shortcuts.
void ZavezozorSearchHistoryHomeView::refreshFromState() {
    SearchHistoryHomeController* home = controller();
    if (!home) {
        return;
    }
    // A page above may have deleted or changed found messages: the search runs again.
    if (!home->searchText.value().isEmpty()) {
        home->searchValueChanged(home->searchText.value());
    }
    rebuild();
}

void ZavezozorSearchHistoryHomeView::mousePressEvent(QMouseEvent* event) {
    // The desktop has no on-screen keyboard: a press beside the field takes its focus away.
    m_field->clearFocus();
    QWidget::mousePressEvent(event);
}

void ZavezozorSearchHistoryHomeView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show takes the focus. When the page is shown again later, the focus stays
    // where it was.
    if (!m_focused) {
        m_focused = true;
        QPointer<QLineEdit> field = m_field;
        // Put off to the next turn of the event loop, so the field asks for the focus after the
        // show has been handled.
        QTimer::singleShot(0, this, [field] {
            if (field) {
                field->setFocus();
            }
        });
    }
}

} // namespace app
