/*
 * Builds the "/main" page of the newer layout: a pager with three pages above a tab bar that turns
 * it. A tap goes to the bar, which updates its own index and calls back into the page; the page
 * turns the pager, and the pager's change signal records the tab for the whole process and asks
 * for the unread count. The badges follow observable counts held by the main controller and the
 * messaging link. The bar's items, its cells and the pager's pages share one index order and must
 * be changed together.
 */
#include "app/shell/zavezozor_main_page.h"

#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/core/app_theme.h"
#include "app/message_views/chat_list_item.h"
#include "app/messaging/message_controller.h"
#include "app/service/user_data.h"
#include "app/settings/settings_controllers.h"
#include "app/shell/app_pages.h"
#include "app/shell/main_binding.h"
#include "app/shell/main_controller.h"
#include "app/shell/messaging_link.h"
#include "app/shell/pc_main_view.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

namespace app {

namespace {

// Written by the page's constructor, by each pager change and by the destructor, which puts back
// -1.
int gCurrentTab = -1;

constexpr int kCellWidth = 53;  // 53.33
constexpr int kCellHeight = 35; // 35.33
constexpr int kIconSize = 16;

QWidget* subsystemPage(const char* objectName)
{
    // The three pages belong to their own subsystems, which hand them in by name; until they are there each
    // is a plain page.
    if (const PageSources::PageSource source = PageSources::find(QString::fromLatin1(objectName)); source.page) {
        // The object name is set on the supplied page as well as on the plain stand-by label, so
        // either can be looked up by the same name.
        QWidget* page = source.page();
        page->setObjectName(QString::fromLatin1(objectName));
        return page;
    }
    auto* page = makePlainLabel(QString::fromLatin1(objectName));
    page->setObjectName(QString::fromLatin1(objectName));
    page->setAlignment(Qt::AlignCenter);
    return page;
}

} // namespace

ZavezozorTabBarView::ZavezozorTabBarView(QList<NavigationTabBarItem> items, Callback onSelect, Callback onReselect,
                                         QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_onSelect(std::move(onSelect))
    , m_onReselect(std::move(onReselect))
    , m_main(&framework::find<MainController>())
{
    setObjectName(QStringLiteral("zavezozorTabBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#zavezozorTabBar { background:#F7F7F7; }"));
    setFixedHeight(kHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(0);
    row->addStretch(1);
    for (int index = 0; index < m_items.size(); ++index) {
        Cell cell;
        auto* body = new QWidget;
        body->setFixedSize(kCellWidth, kCellHeight);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        cell.icon = new QLabel(body);
        cell.icon->setFixedSize(kIconSize, kIconSize);
        column->addWidget(cell.icon, 0, Qt::AlignHCenter);
        cell.title = makePlainLabel(QString(), body);
        cell.title->setFont(uiFont(6, 600));
        cell.title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        column->addWidget(cell.title);
        column->addStretch(1);
        // index is captured by value, because the loop variable goes on changing while each button
        // needs its own number.
        cell.button = new ThrottleButton([this, index] { tap(index); }, body, this, std::chrono::milliseconds(300));
        cell.button->setObjectName(QStringLiteral("tab%1").arg(index));
        if (index == kContactsTab || index == kMessageTab) {
            // The friend count in a fixed pill, the unread total in one that follows its text.
            const bool contacts = index == kContactsTab;
            cell.badge = new UnreadCountView(contacts ? QColor(0xFFDE0808) : QColor(0xFFF9003C), 0, !contacts,
                                             cell.button);
            cell.badge->setObjectName(QStringLiteral("tabBadge%1").arg(index));
        }
        row->addWidget(cell.button, 0, Qt::AlignTop);
        row->addStretch(1);
        m_cells.append(cell);
    }

    // Shared by the two counts. badge() answers null for an index outside the cells or a cell with
    // no badge, so a shorter item list simply shows no count.
    const auto showCount = [this](int index, int count) {
        UnreadCountView* shown = badge(index);
        if (!shown) {
            return;
        }
        // The count goes in before the move because the pill's width can follow its text. A pill
        // 18 wide lands at x = 53 - 20 - 9 = 24, which puts its centre at 33; with a stale width
        // it would sit off centre.
        shown->setCount(count);
        // Top right of the cell: 0 from the top, 20 from the right.
        shown->move(kCellWidth - 20 - shown->width() / 2, 0);
        shown->raise();
    };
    // The current value is drawn once by hand and the listener redraws it on later changes. The
    // message badge is set up the same way below.
    showCount(kContactsTab, m_main->newFriendCount.value());
    m_main->newFriendCount.listen(this, [showCount](int count) { showCount(kContactsTab, count); });
    MessagingLink& link = MessagingLink::instance();
    showCount(kMessageTab, link.unreadTotal.value());
    link.unreadTotal.listen(this, [showCount](int count) { showCount(kMessageTab, count); });
    redraw();
}

UnreadCountView* ZavezozorTabBarView::badge(int index) const
{
    return index >= 0 && index < m_cells.size() ? m_cells[index].badge : nullptr;
}

ThrottleButton* ZavezozorTabBarView::tabButton(int index) const
{
    return index >= 0 && index < m_cells.size() ? m_cells[index].button : nullptr;
}

QLabel* ZavezozorTabBarView::title(int index) const
{
    return index >= 0 && index < m_cells.size() ? m_cells[index].title : nullptr;
}

QLabel* ZavezozorTabBarView::icon(int index) const
{
    return index >= 0 && index < m_cells.size() ? m_cells[index].icon : nullptr;
}

void ZavezozorTabBarView::tap(int index)
{
    // Leaving for or tapping the contacts tab counts the friend requests as seen.
    if (index == kContactsTab) {
        // Done before the check for the current tab, so selecting and re-selecting both clear the
        // count. The listener from the constructor then updates the badge.
        m_main->newFriendCount.setValue(0);
    }
    if (index == m_current) {
        if (m_onReselect) {
            m_onReselect(m_current);
        }
        return;
    }
    // The index changes before the callback runs, so code reached from onSelect already reads the
    // new tab from currentIndex().
    m_current = index;
    if (m_onSelect) {
        m_onSelect(index);
    }
    redraw();
}

void ZavezozorTabBarView::redraw()
{
    // The theme is read anew on each redraw. A redraw happens at construction and after a change
    // of tab, so a new focus colour shows from the next of these.
    const QColor focus = themeForPreference(UserData::instance().theme()).focusColor;
    for (int index = 0; index < m_cells.size(); ++index) {
        const bool selected = index == m_current;
        const NavigationTabBarItem& item = m_items[index];
        Cell& cell = m_cells[index];
        cell.icon->setPixmap(uiAssetPixmap(selected ? item.selectedIcon : item.icon, QSize(kIconSize, kIconSize),
                                           selected ? focus : QColor(0xFF918F99)));
        cell.icon->setProperty("asset", selected ? item.selectedIcon : item.icon);
        const QString text = framework::translate(item.title);
        // The title is cut to the cell's 53 pixels using the label's own font, so the font has to
        // be set before the first redraw. The label keeps the shortened text, which is why the
        // full text is translated again each time.
        cell.title->setText(cell.title->fontMetrics().elidedText(text, Qt::ElideRight, kCellWidth));
        QPalette palette = cell.title->palette();
        palette.setColor(QPalette::WindowText, selected ? focus : QColor(0xFF918F99));
        cell.title->setPalette(palette);
    }
}

QList<NavigationTabBarItem> ZavezozorMainPage::tabItems()
{
    // The positions carry meaning: entry 0 must be the contacts and entry 1 the conversations, as
    // kContactsTab and kMessageTab say, and the pager adds its pages in the same order. The titles
    // are translation keys that redraw() looks up.
    return {
            {QStringLiteral("ic_cont"), QStringLiteral("ic_profile"), QStringLiteral("Mail list")},
            {QStringLiteral("ic_chat"), QStringLiteral("ic_chat_sel"), QStringLiteral("message")},
            {QStringLiteral("ic_setting"), QStringLiteral("ic_setting_sel"), QStringLiteral("My")},
    };
}

ZavezozorMainPage::ZavezozorMainPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("zavezozorMainPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#zavezozorMainPage { background:white; }"));
    framework::Registry& registry = framework::Registry::instance();
    // Looked up so that they exist for the pages.
    (void)registry.tryFind<ContactsSearchController>();
    (void)registry.tryFind<ContactsNewController>();
    (void)registry.tryFind<MessageController>();
    (void)registry.tryFind<MeController>();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pager = new QStackedWidget(this);
    m_pager->setObjectName(QStringLiteral("zavezozorPager"));
    m_pager->addWidget(subsystemPage("contactPage"));
    m_pager->addWidget(subsystemPage("chatListPage"));
    m_pager->addWidget(subsystemPage("mineWarpperPage"));
    // The stack makes its first page current by itself, so the conversations are chosen here. This
    // comes before the signal is connected, which keeps onPageChanged from running during
    // construction; the process-wide tab is therefore set by hand further down. The bar starts on
    // the same index through the default of m_current.
    m_pager->setCurrentIndex(ZavezozorTabBarView::kMessageTab);
    layout->addWidget(m_pager, 1);
    connect(m_pager, &QStackedWidget::currentChanged, this, &ZavezozorMainPage::onPageChanged);

    m_tabBar = new ZavezozorTabBarView(
            tabItems(), [this](int index) { onSelect(index); }, [this](int index) { onReselect(index); }, this);
    layout->addWidget(m_tabBar);

    // The page opens on the conversations: notifications treat it as shown from the start.
    gCurrentTab = ZavezozorTabBarView::kMessageTab;
    m_signalling = new CallSignalling(CallSignalling::Layout::newer, this);
}

ZavezozorMainPage::~ZavezozorMainPage() { gCurrentTab = -1; }

int ZavezozorMainPage::currentTab() { return gCurrentTab; }

void ZavezozorMainPage::onSelect(int index)
{
    // No row stays open behind another tab.
    ChatListItemController::instance().setScrollView(nullptr);
    // The change signal is delivered during this call, so onPageChanged has already stored the new
    // tab and asked for the unread count when the search is cancelled below.
    m_pager->setCurrentIndex(index);
    framework::Registry& registry = framework::Registry::instance();
    if (auto* search = registry.tryFind<ContactsSearchController>()) {
        search->statusCancel();
    }
    // Leaving the contacts also ends their search mode. A controller that is not registered is
    // passed over here and in the other handlers.
    if (index != ZavezozorTabBarView::kContactsTab) {
        if (auto* contacts = registry.tryFind<ContactsNewController>()) {
            contacts->isSearching.setValue(false);
        }
        // On the conversations the service accounts are reloaded once the contact store provides them.
    }
}

void ZavezozorMainPage::onReselect(int index)
{
    MessagingLink::instance().usage(QStringLiteral("aal***001"));
    // A second tap on the conversations moves the list to its next unread item. The other tabs
    // have no action of their own here beyond the usage call above.
    if (index == ZavezozorTabBarView::kMessageTab) {
        if (auto* messages = framework::Registry::instance().tryFind<MessageController>()) {
            messages->toNextUnreadItem();
        }
    }
}

void ZavezozorMainPage::onPageChanged(int index)
{
    // Reached through the pager's signal, so the value also follows a page change made directly on
    // pager() and not through the bar.
    gCurrentTab = index;
    if (auto* me = framework::Registry::instance().tryFind<MeController>()) {
        me->fetchUnreadCount();
    }
}

namespace {
// Runs during static initialization, before main. The lambda makes a new page on each call, while
// the one MainBinding object is shared by them.
const bool kZavezozorMainPageRegistered = PageSources::registerPage(
        QStringLiteral("/main"), {[]() -> QWidget* { return new ZavezozorMainPage; }, std::make_shared<MainBinding>()});
} // namespace

} // namespace app
