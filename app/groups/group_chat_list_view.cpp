/*
 * Lays the page out once in the constructor and afterwards remakes just its rows and footer. The
 * list controller is reached through the search controller; changes of its shown lists, or of the
 * full service list, run rebuild(), which empties the column and fills it from the entries shown
 * at that moment. Wheel steps and a drag of the scroll bar meet in scrollStarted(), which gives up
 * the keyboard focus once per scroll. The page is registered during static initialization, and its
 * factory needs the search controller to be registered by the time it runs.
 */
#include "app/groups/group_chat_list_view.h"

#include "app/core/console_log.h"
#include "app/core/translation_service.h"
#include "app/groups/contact_group_chat_list_controller.h"
#include "app/groups/contact_group_chat_search_list_controller.h"
#include "app/groups/group_chat_rows.h"
#include "app/groups/sub_group_search_head.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"

#include <QApplication>
#include <QEvent>
#include <QInputMethod>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kGroupChatListFooterHeight = 48;
// Wheel steps closer together than this belong to one scroll.
constexpr int kGroupChatListGestureMs = 250;

} // namespace

GroupChatListView::GroupChatListView(ContactGroupChatSearchListController& search, QWidget* parent)
    : QWidget(parent)
    , m_list(search.listController) {
    setObjectName(QStringLiteral("groupChatListView"));
    fillBackground(this, Qt::white);
    // With no list controller the title falls to the service numbers' one, and rebuild() leaves
    // the column empty.
    const bool groups = m_list && m_list->isGroupKind();
    m_title = text(groups ? "group_chat" : "service_number");
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(imAppBar(m_title, this));
    page->addWidget(new PubnubNetStatusAniView(nullptr, this));
    m_head = new ZavezozorSubGroupContactSearchHeadView(this);
    page->addWidget(m_head);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("groupChatListScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    fillBackground(m_content, Qt::white);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_scroll->setWidget(m_content);
    // The wheel event goes to the widget under the pointer, so the viewport and the scroll bar are
    // both watched.
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->verticalScrollBar()->installEventFilter(this);
    page->addWidget(m_scroll, 1);
    // Nothing is connected to the timeout: scrollStarted() just asks whether the timer still runs.
    m_scrollGesture = new QTimer(this);
    m_scrollGesture->setSingleShot(true);
    m_scrollGesture->setInterval(kGroupChatListGestureMs);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { scrollStarted(); });
    if (m_list) {
        const auto again = [this](auto&&...) { rebuild(); };
        m_list->shownGroups.listen(this, again);
        m_list->shownServices.listen(this, again);
        m_list->services.listen(this, again);
    }
    rebuild();
}

void GroupChatListView::rebuild() {
    // The kept pointers are dropped along with the layout's content, so rows() and footer() hand
    // out nothing of the former list, even when the controller is gone and the method stops early.
    clearLayout(m_column);
    m_rows.clear();
    m_footer = nullptr;
    if (!m_list) {
        return;
    }
    const bool groups = m_list->isGroupKind();
    const int count = int(groups ? m_list->shownGroups.size() : m_list->shownServices.size());
    for (int index = 0; index < count; ++index) {
        // A row gets the controller and an index, not its record. An entry added or removed shifts
        // the indexes after it, which is why the rows are remade together.
        QWidget* row = groups ? static_cast<QWidget*>(new ZavezozorBuildContactsGroupItemWidget(m_list, index, m_content))
                              : new ZavezozorBuildContactsServiceItemWidget(m_list, index, m_content);
        m_rows << row;
        m_column->addWidget(row);
    }
    m_footer = makePlainLabel(QString::number(count) + QLatin1Char(' ') + text(groups ? "group_chat" : "service_number"),
                              uiFont(13), QColor(0xFF8E8E93), Qt::AlignCenter, m_content);
    m_footer->setObjectName(QStringLiteral("groupChatListFooter"));
    m_footer->setFixedHeight(kGroupChatListFooterHeight);
    m_column->addWidget(m_footer);
    // Takes up the spare height, so a short list stays at the top.
    m_column->addStretch(1);
}

void GroupChatListView::scrollStarted() {
    // Must be asked before start(), which makes the timer active. Every step restarts the 250 ms:
    // steps at 0, 200 and 400 ms are one scroll, as the timer then runs to 650, while a step at
    // 700 begins a new one.
    const bool starting = !m_scrollGesture->isActive();
    m_scrollGesture->start();
    if (!starting) {
        return;
    }
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    QGuiApplication::inputMethod()->hide();
    ConsoleLog::write(QStringLiteral("Scroll detected, unfocusing keyboard."));
}

bool GroupChatListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() || watched == m_scroll->verticalScrollBar()) {
        if (event->type() == QEvent::Wheel) {
            scrollStarted();
        } else if (event->type() == QEvent::MouseButtonPress && watched == m_scroll->viewport()) {
            // A tap on the list gives up the search box's focus.
            if (QWidget* focused = QApplication::focusWidget()) {
                focused->clearFocus();
            }
        }
    }
    // The events are only observed; the base class's answer lets them go on to the scroll area, so
    // scrolling and taps still work.
    return QWidget::eventFilter(watched, event);
}

namespace {

const bool kGroupChatListPageRegistered = PageSources::registerPage(
    QStringLiteral("/group_chat_list"),
    {[]() -> QWidget* {
         auto* search = framework::Registry::instance().tryFind<ContactGroupChatSearchListController>();
         return search ? static_cast<QWidget*>(new GroupChatListView(*search)) : new QWidget;
     },
     std::make_shared<GroupChatListBinding>()});

} // namespace

} // namespace app
