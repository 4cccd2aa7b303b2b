#include "app/chat_screen/nav_search_view.h"

#include "app/chat_screen/pc_chat_search_widget.h"
#include "app/contacts/search_message_row.h"
#include "app/core/translation_service.h"
#include "app/messaging/message_controller.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kTabOverhangSpace = 30;

QLabel* navHeader(const QString& key, QWidget* parent) {
    auto* title = makePlainLabel(framework::translate(key), uiFont(12, 500), QColor(0x8E, 0x8E, 0x93),
                                 Qt::AlignLeft | Qt::AlignVCenter, parent);
    title->setObjectName(QStringLiteral("navSearchHeader"));
    title->setProperty("key", key);
    title->setContentsMargins(16, 12, 0, 4);
    return title;
}

} // namespace

SearchPageBar makeSearchPageBar(QWidget* parent, const QString& boxName, const QString& fieldName) {
    SearchPageBar parts;
    parts.bar = new QWidget(parent);
    parts.bar->setFixedHeight(56);
    parts.barRow = new QHBoxLayout(parts.bar);
    parts.barRow->setContentsMargins(16, 10, 12, 10);
    parts.barRow->setSpacing(10);
    parts.box = new QWidget(parts.bar);
    parts.box->setObjectName(boxName);
    parts.box->setAttribute(Qt::WA_StyledBackground);
    parts.box->setStyleSheet(QStringLiteral("#%1{background:#F3F3F6;border-radius:8px;}").arg(boxName));
    parts.boxRow = new QHBoxLayout(parts.box);
    parts.boxRow->setContentsMargins(10, 0, 8, 0);
    auto* icon = new QLabel(parts.box);
    icon->setPixmap(uiAssetPixmap(QStringLiteral("ic_search"), QSize(14, 14)));
    parts.boxRow->addWidget(icon);
    parts.field = new QLineEdit(parts.box);
    parts.field->setObjectName(fieldName);
    parts.field->setFrame(false);
    parts.field->setPlaceholderText(text("search"));
    parts.field->setStyleSheet(QStringLiteral("background:transparent;"));
    parts.boxRow->addWidget(parts.field, 1);
    return parts;
}

int searchTabScrollTarget(int current, int tabRight, int visibleWidth) {
    return tabRight > visibleWidth ? current + (tabRight - visibleWidth) + kTabOverhangSpace : current;
}

const std::vector<NewNavSearchView::Tab>& NewNavSearchView::tabs() {
    static const std::vector<Tab> all = {{"tab_all", 0, "abl***003"},
                                         {"group_chat", 2, "abl***004"},
                                         {"contacts", 1, "abl***005"},
                                         {"message", 4, "abl***007"}};
    return all;
}

NewNavSearchView::NewNavSearchView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("newNavSearchView"));
    fillBackground(this, Qt::white);
    NavSearchController& state = controller();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const SearchPageBar parts =
        makeSearchPageBar(this, QStringLiteral("navSearchBox"), QStringLiteral("navSearchField"));
    QWidget* bar = parts.bar;
    QHBoxLayout* barRow = parts.barRow;
    QWidget* box = parts.box;
    QHBoxLayout* boxRow = parts.boxRow;
    m_field = parts.field;
    m_field->setFont(uiFont(14));
    m_field->setText(state.searchText.value());
    boxRow->addWidget(m_field, 1);
    auto* cross = makePlainLabel(QStringLiteral("×"), uiFont(12, 600), Qt::white, Qt::AlignCenter, nullptr);
    m_clear = new ThrottleButton([this] { tapClear(); }, cross, box);
    m_clear->setObjectName(QStringLiteral("navSearchClear"));
    m_clear->setFixedSize(16, 16);
    m_clear->setAttribute(Qt::WA_StyledBackground);
    m_clear->setStyleSheet(QStringLiteral("#navSearchClear{background:#C7C7CC;border-radius:8px;}"));
    boxRow->addWidget(m_clear);
    barRow->addWidget(box, 1);
    m_cancel = new ActionButton(
        QStringLiteral("cancel"),
        [] {
            reportUsage(QStringLiteral("abl***002"));
            if (framework::Navigator* navigator = framework::Navigator::instance()) {
                navigator->maybeBack();
            }
        },
        bar);
    m_cancel->setObjectName(QStringLiteral("navSearchCancel"));
    barRow->addWidget(m_cancel);
    column->addWidget(bar);
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));

    m_tabScroll = new QScrollArea(this);
    m_tabScroll->setObjectName(QStringLiteral("navSearchTabs"));
    m_tabScroll->setFrameShape(QFrame::NoFrame);
    m_tabScroll->setFixedHeight(46);
    m_tabScroll->setWidgetResizable(true);
    m_tabScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tabScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* tabStrip = new QWidget(m_tabScroll);
    fillBackground(tabStrip, Qt::white);
    auto* tabRow = new QHBoxLayout(tabStrip);
    tabRow->setContentsMargins(16, 6, 16, 6);
    tabRow->setSpacing(10);
    for (const Tab& tab : tabs()) {
        const int number = tab.number;
        auto* label = makePlainLabel(framework::translate(QString::fromLatin1(tab.labelKey)), uiFont(13),
                                     QColor(0x31, 0x2B, 0x3E), Qt::AlignCenter, nullptr);
        label->setObjectName(QStringLiteral("tabLabel"));
        label->setContentsMargins(14, 4, 14, 4);
        auto* button = new ThrottleButton([this, number] { tapTab(number); }, label, tabStrip);
        button->setObjectName(QStringLiteral("navTab%1").arg(number));
        button->setAttribute(Qt::WA_StyledBackground);
        tabRow->addWidget(button);
        m_tabButtons << button;
    }
    tabRow->addStretch(1);
    m_tabScroll->setWidget(tabStrip);
    column->addWidget(m_tabScroll);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(scroll);
    fillBackground(rows, Qt::white);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& value) {
        framework::startTask(controller().searchValueChanged(value), QStringLiteral("global search"));
    });
    const auto again = [this](const auto&) { rebuild(); };
    state.resultTab.listen(this, [this](int) {
        refreshTabs();
        rebuild();
    });
    state.hasText.listen(this, [this](bool shown) { m_clear->setVisible(shown); });
    state.chatRoomList.listen(this, again);
    state.messageHits.listen(this, again);
    m_clear->setVisible(state.hasText.value());
    refreshTabs();
    rebuild();
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(); });
}

NavSearchController& NewNavSearchView::controller() const {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<NavSearchController>()) {
        registry.put(std::make_unique<NavSearchController>());
    }
    return registry.find<NavSearchController>();
}

void NewNavSearchView::mousePressEvent(QMouseEvent* event) {
    if (QWidget* focused = focusWidget(); focused && !qobject_cast<QLineEdit*>(childAt(event->position().toPoint()))) {
        focused->clearFocus();
    }
    QWidget::mousePressEvent(event);
}

void NewNavSearchView::tapClear() {
    reportUsage(QStringLiteral("abl***001"));
    {
        const QSignalBlocker quiet(m_field);
        m_field->clear();
    }
    framework::startTask(controller().searchValueChanged(QString()), QStringLiteral("global search"));
}

void NewNavSearchView::tapTab(int number) {
    for (const Tab& tab : tabs()) {
        if (tab.number != number) {
            continue;
        }
        reportUsage(QString::fromLatin1(tab.usageCode));
        controller().resultTab.setValue(number);
        if (number == 0) {
            scrollTabsTo(0);
        } else if (number == 4) {
            // The tab's place is known once the bar has laid itself out after the change.
            QTimer::singleShot(0, this, [this] {
                QWidget* message = m_tabButtons.value(3);
                if (!message) {
                    return;
                }
                QScrollBar* bar = m_tabScroll->horizontalScrollBar();
                const int right = message->geometry().right() - bar->value();
                scrollTabsTo(searchTabScrollTarget(bar->value(), right, m_tabScroll->viewport()->width()));
            });
        }
        return;
    }
}

void NewNavSearchView::scrollTabsTo(int target) {
    QScrollBar* bar = m_tabScroll->horizontalScrollBar();
    if (bar->value() == target) {
        return;
    }
    auto* slide = new QPropertyAnimation(bar, "value", this);
    slide->setDuration(kScrollMs);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    slide->setEndValue(target);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void NewNavSearchView::refreshTabs() {
    const int tab = controller().resultTab.value();
    for (QWidget* button : m_tabButtons) {
        const bool chosen = button->objectName() == QStringLiteral("navTab%1").arg(tab);
        button->setProperty("selected", chosen);
        button->setStyleSheet(chosen ? QStringLiteral("background:#6715FF;border-radius:14px;")
                                     : QStringLiteral("background:#F3F3F6;border-radius:14px;"));
        if (auto* label = button->findChild<QLabel*>(QStringLiteral("tabLabel"))) {
            QFont font = label->font();
            font.setBold(chosen);
            label->setFont(font);
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, chosen ? QColor(Qt::white) : QColor(0x31, 0x2B, 0x3E));
            label->setPalette(palette);
        }
    }
}

void NewNavSearchView::rebuild() {
    clearLayout(m_rows);
    m_shown.clear();
    QWidget* box = m_rows->parentWidget();
    NavSearchController& state = controller();
    const QList<SearchChatMessage> hits = state.messageHits.value();
    const QString key = state.searchText.value();
    const std::vector<SearchPageRow> rows =
        searchPageRows(state.resultTab.value(), int(state.friendRooms().size()), int(state.groupRooms().size()),
                       int(state.serviceRooms().size()), int(hits.size()));
    if (rows.empty()) {
        // The empty state names the lack of results only while there is a text to search.
        auto* none = makePlainLabel(m_field->text().isEmpty() ? QString() : text("no_search_result"), uiFont(14),
                                    QColor(0x8E, 0x8E, 0x93), Qt::AlignCenter, box);
        none->setObjectName(QStringLiteral("navSearchEmpty"));
        none->setContentsMargins(0, 60, 0, 0);
        m_rows->addWidget(none);
        m_shown.emplace_back(SearchPageRow{}, none);
        m_rows->addStretch(1);
        return;
    }
    for (const SearchPageRow& row : rows) {
        QWidget* made = nullptr;
        switch (row.kind) {
        case SearchPageRow::Kind::title:
            made = navHeader(row.titleKey, box);
            break;
        case SearchPageRow::Kind::messageHit:
            made = messageWidget(hits.at(row.entry), key, {}, box);
            break;
        case SearchPageRow::Kind::friendHit: {
            const SearchRoom room = searchRoomAt(state, row);
            made = new ChatSearchListCell(
                room.conversation, key,
                [record = room.friendHit] {
                    framework::Navigator* navigator = framework::Navigator::instance();
                    if (navigator && record) {
                        navigator->tryOpen(QStringLiteral("/contacts-deatils"), QVariant::fromValue(*record));
                    }
                },
                box);
            break;
        }
        case SearchPageRow::Kind::groupHit: {
            const SearchRoom room = searchRoomAt(state, row);
            made = new ChatSearchListCell(
                room.conversation, key,
                [conversation = room.conversation] { openFoundConversation(conversation); }, box);
            break;
        }
        case SearchPageRow::Kind::serviceHit: {
            const MessageBodyPtr conversation = searchRoomAt(state, row).conversation;
            made = new ChatSearchListCell(
                conversation, key, [conversation] { openFoundConversation(conversation); }, box);
            break;
        }
        }
        m_rows->addWidget(made);
        m_shown.emplace_back(row, made);
    }
    m_rows->addStretch(1);
}

QStringList NewNavSearchView::rowTexts() const {
    QStringList texts;
    for (const auto& [row, widget] : m_shown) {
        if (!widget) {
            continue;
        }
        if (auto* cell = qobject_cast<ChatSearchListCell*>(widget)) {
            texts << (cell->messageBody() ? cell->messageBody()->messageBodyName() : QString());
        } else if (auto* hit = qobject_cast<SearchMessageRow*>(widget)) {
            texts << hit->rowText();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts << (label->objectName() == QLatin1String("navSearchEmpty") ? QLatin1Char('=') + label->text()
                                                                            : QLatin1Char('#') + row.titleKey);
        }
    }
    return texts;
}

bool NewNavSearchView::tapRow(int index) {
    if (index < 0 || index >= int(m_shown.size())) {
        return false;
    }
    QWidget* widget = m_shown.at(std::size_t(index)).second;
    if (auto* cell = qobject_cast<ChatSearchListCell*>(widget)) {
        return cell->tap();
    }
    if (auto* hit = qobject_cast<SearchMessageRow*>(widget)) {
        return hit->tap();
    }
    return false;
}

namespace {

const bool kNavSearchRegistered = PageSources::registerPage(
    QStringLiteral("/nav-search"),
    {[]() -> QWidget* { return new NewNavSearchView; }, std::make_shared<framework::BindingFn>([] {
         framework::Registry::instance().lazyPut<NavSearchController>(
             [] { return std::make_unique<NavSearchController>(); });
     })});

} // namespace

} // namespace app
