/*
 * Shows a conversation's history in a panel with one pane per category: text, date, files,
 * pictures and videos. The panel first draws an empty text pane, then asynchronously gets the
 * message record, registers the home controller and loads the stored messages into it; the panes
 * listen to their controllers and redraw on changes. Switching category deletes the pane and
 * registers a fresh controller for the next one, except for text, which works on the home
 * controller. Controllers live in the framework registry, so views and callbacks hold them by
 * QPointer and check for null.
 */
#include "app/history/desktop/pc_search_history_view.h"

#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/config.h"
#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/history/desktop/history_calendar.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_fields.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/files/file_manager.h"
#include "app/service/json_readers.h"
#include "app/service/local_files.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/time_labels.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

constexpr QRgb kHistoryAccent = 0xFF6715FF;
constexpr qreal kHistoryTileSide = 91.24;
// One tile side plus the gap: 91.24 + 8 = 99.24. The three constants must change together.
constexpr qreal kHistoryTileStride = 99.24;
constexpr int kHistoryTileGap = 8;
constexpr int kHistoryHeaderHeight = 55;
// The width of a text row's "view context" link at its right end.
constexpr int kHistoryContextLinkWidth = 110;

QString historyText(const char* key) {
    return framework::translate(QString::fromLatin1(key));
}

// Every kind of controller the panel registers, removed by force before a new one and when it goes.
template <typename T>
T* replaceHistoryController(std::unique_ptr<T> made, QList<QPointer<QObject>>* owned = nullptr) {
    auto& registry = framework::Registry::instance();
    // The old registration goes before put(), so the type has one registered controller at a time.
    // The returned pointer is borrowed from the registry. Entries in owned are QPointers and turn
    // null when a later replacement destroys their controller, which releaseControllers() relies
    // on.
    if (registry.isRegistered<T>()) {
        registry.remove<T>({}, true);
    }
    T* put = &registry.put(std::move(made));
    if (owned) {
        owned->append(put);
    }
    return put;
}

// Removes the registration only while it still holds expected. When another panel has meanwhile
// put its own controller of the same type, the pointers differ and that one survives. A null
// expected would equal the null of an unregistered type, hence the second test.
template <typename T> void removeHistoryController(const T* expected) {
    auto& registry = framework::Registry::instance();
    if (registry.tryFind<T>() == expected && expected) {
        registry.remove<T>({}, true);
    }
}

// The list models: thin views over the shown messages; the delegates lay each row out as it is painted.
class HistoryMessageModel final : public QAbstractListModel {
public:
    // shown: what a row shows of its message, which names the row on the accessibility bus.
    HistoryMessageModel(std::function<QString(const ChatMessage&)> shown, QObject* parent)
        : QAbstractListModel(parent)
        , m_shown(std::move(shown)) {}
    // The reset tells the view that its earlier indexes are void; without the pair it would go on
    // using the row count of the old list.
    void setMessages(QList<ChatMessagePtr> messages) {
        beginResetModel();
        m_messages = std::move(messages);
        endResetModel();
    }
    [[nodiscard]] const QList<ChatMessagePtr>& messages() const { return m_messages; }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : int(m_messages.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_messages.size()) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            // The row number is a placeholder: the delegates take the message itself from
            // messages() by row.
            return QVariant::fromValue(index.row());
        }
        if (role == Qt::AccessibleTextRole) {
            const ChatMessage& message = *m_messages.at(index.row());
            return historyAccessibleName(message, m_shown(message));
        }
        return {};
    }

private:
    std::function<QString(const ChatMessage&)> m_shown;
    QList<ChatMessagePtr> m_messages;
};

// Stands in for a picture with the upper-cased first letter of the name. Corner radius and font
// follow the box, so a box of 24 gets radius 6 and a letter of size 10. An empty name leaves the
// coloured box bare.
void paintHistoryAvatar(QPainter& painter, const QRectF& box, const QString& name) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFD9CCF7));
    painter.drawRoundedRect(box, box.width() / 4, box.width() / 4);
    painter.setPen(QColor(kHistoryAccent));
    painter.setFont(uiFont(box.height() / 2.4, 600));
    painter.drawText(box, Qt::AlignCenter, name.left(1).toUpper());
}

// Draws text on one line with every occurrence of word highlighted. A typed line break shows as a space, as
// in the conversation list's preview: drawn at a point it would draw as nothing and join the lines.
void paintHistoryHighlighted(QPainter& painter, const QRectF& box, const QString& text, const QString& word) {
    const QFontMetricsF metrics(painter.font());
    // Eliding comes before the search, so a match is looked for in what fits the box; one lying
    // past the ellipsis is not coloured.
    const QString shown = metrics.elidedText(oneLine(text), Qt::ElideRight, box.width());
    qreal x = box.left();
    // Centres the line by its glyph heights: in a box 24 high, with ascent 13 and descent 4, the
    // baseline lies 16.5 below the top.
    const qreal baseline = box.top() + (box.height() + metrics.ascent() - metrics.descent()) / 2;
    qsizetype from = 0;
    while (from < shown.size()) {
        // Alternates plain runs and hits. For "see you, see me" and the word "see" it draws an
        // empty run, the hit at 0, " you, ", the hit at 9 and " me". An empty word has to give -1
        // here: indexOf() would match it at from, and from would not advance.
        const qsizetype at = word.isEmpty() ? -1 : shown.indexOf(word, from, Qt::CaseInsensitive);
        const QString plain = shown.mid(from, at < 0 ? -1 : at - from);
        painter.setPen(QColor(0xFF312B3E));
        painter.drawText(QPointF(x, baseline), plain);
        x += metrics.horizontalAdvance(plain);
        if (at < 0) {
            break;
        }
        // Taken from the text rather than from word, so a match that differs in case keeps its own
        // letters.
        const QString hit = shown.mid(at, word.size());
        const qreal w = metrics.horizontalAdvance(hit);
        painter.setPen(QColor(0xFF9D6FFF));
        painter.drawText(QPointF(x, baseline), hit);
        x += w;
        from = at + word.size();
    }
}

// The text rows: the avatar, name and time, the one-line text with the search word marked.
class HistoryTextRowDelegate final : public QStyledItemDelegate {
public:
    HistoryTextRowDelegate(HistoryMessageModel* model, std::function<QString()> word,
                           std::function<void(int row)> viewContext, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_word(std::move(word))
        , m_viewContext(std::move(viewContext)) {}
    // "查看上下文" at the row's right end; the rest of the row takes no plain tap.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease) {
            return false;
        }
        const auto* release = static_cast<QMouseEvent*>(event);
        // The link has no widget of its own, so its hit zone is computed: in a row from 0 to 799 a
        // release at x 689 or beyond counts, at whatever height. The width constant is shared with
        // paint(), which keeps the zone and the drawn link together.
        if (release->button() == Qt::LeftButton &&
            release->position().x() >= option.rect.right() - kHistoryContextLinkWidth && m_viewContext) {
            m_viewContext(index.row());
            return true;
        }
        return false;
    }
    // The same for each row, as setUniformItemSizes() in makeHistoryListView() demands; a height
    // that depended on the message would misplace rows.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, 76}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ChatMessagePtr& message = m_model->messages().at(index.row());
        const QRectF box = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver) {
            painter->fillRect(box, QColor(0xFFECF1F9));
        }
        const QString name = historySenderName(*message);
        paintHistoryAvatar(*painter, QRectF(box.left() + 16, box.top() + 16, 42.67, 42.67), name);
        const qreal left = box.left() + 70;
        painter->setFont(uiFont(13));
        painter->setPen(QColor(0xFF918F99));
        const QFontMetricsF metrics(painter->font());
        painter->drawText(QRectF(left, box.top() + 14, 170, 20), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(name, Qt::ElideRight, 170));
        painter->setPen(QColor(0xFFCCCCCC));
        painter->drawText(QRectF(left, box.top() + 14, box.right() - left - 16, 20),
                          Qt::AlignRight | Qt::AlignVCenter, getMessageTimeStamp(message->timetoken));
        painter->setFont(uiFont(14));
        paintHistoryHighlighted(*painter, QRectF(left, box.top() + 38, box.right() - left - 16, 24),
                                historyRowText(*message), m_word());
        if (option.state & QStyle::State_MouseOver) {
            painter->setPen(QColor(0xFF9D6FFF));
            painter->setFont(uiFont(12));
            const QRectF link(box.right() - kHistoryContextLinkWidth, box.top() + 38,
                              kHistoryContextLinkWidth - 16, 24);
            // The link lies over the end of the message text; filling with the hover colour first
            // hides the letters beneath it.
            painter->fillRect(link, QColor(0xFFECF1F9));
            painter->drawText(link, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("查看上下文"));
        }
        painter->setPen(QColor(0xFFF0F0F5));
        painter->drawLine(QPointF(left, box.bottom()), QPointF(box.right(), box.bottom()));
        painter->restore();
    }

private:
    HistoryMessageModel* m_model;
    std::function<QString()> m_word;
    std::function<void(int row)> m_viewContext;
};

// The file rows: the small avatar, name and time, and the card with icon, name and size.
class HistoryFileRowDelegate final : public QStyledItemDelegate {
public:
    HistoryFileRowDelegate(HistoryMessageModel* model, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, 128}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ChatMessagePtr& message = m_model->messages().at(index.row());
        const QRectF box = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QString name = historySenderName(*message);
        paintHistoryAvatar(*painter, QRectF(box.left() + 16, box.top() + 10, 24, 24), name);
        painter->setFont(uiFont(12));
        painter->setPen(QColor(0xFF918F99));
        painter->drawText(QRectF(box.left() + 48, box.top() + 10, 300, 24), Qt::AlignLeft | Qt::AlignVCenter,
                          name + QStringLiteral("  ") + getMessageTimeStamp(message->timetoken));
        const QRectF card(box.left() + 48, box.top() + 40, 346.67, 82);
        painter->setPen(QColor(0xFFE6E6EB));
        painter->setBrush(Qt::white);
        painter->drawRoundedRect(card, 8, 8);
        QString file = messageTextAt(*message, "fileName");
        if (file.isEmpty()) {
            file = historyText("unknown");
        }
        const QRectF icon(card.left() + 16, card.top() + 14, 40, 53.33);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(kHistoryAccent).lighter(160));
        painter->drawRoundedRect(icon, 4, 4);
        painter->setPen(Qt::white);
        painter->setFont(uiFont(10, 600));
        // The icon shows up to four letters of the extension: "report.final.xlsx" gives "XLSX",
        // "a.torrent" gives "TORR", and a name without a dot gives "?".
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        painter->drawText(icon, Qt::AlignCenter,
                          dot < 0 ? QStringLiteral("?") : file.mid(dot + 1).left(4).toUpper());
        painter->setPen(QColor(0xFF1D1D1F));
        painter->setFont(uiFont(14));
        // The 28 taken off is the gap of 12 after the icon plus 16 of padding at the card's right
        // edge. Eliding the name in the middle keeps its extension readable.
        const QRectF text(icon.right() + 12, card.top() + 16, card.right() - icon.right() - 28, 22);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(painter->font()).elidedText(file, Qt::ElideMiddle, text.width()));
        painter->setPen(QColor(0xFF918F99));
        painter->setFont(uiFont(12));
        painter->drawText(text.translated(0, 26), Qt::AlignLeft | Qt::AlignVCenter,
                          historySizeText(*message));
        painter->restore();
    }

private:
    HistoryMessageModel* m_model;
};

QListView* makeHistoryListView(QWidget* parent) {
    auto* list = new QListView(parent);
    list->setFrameShape(QFrame::NoFrame);
    list->setMouseTracking(true);
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Makes the view emit customContextMenuRequested instead of handling the event itself;
    // onHistoryRowMenu() depends on it.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

// The secondary press on a row of a history list: the row's message at the pointer.
void onHistoryRowMenu(QListView* list, HistoryMessageModel* model,
                      std::function<void(const ChatMessagePtr&, QPoint)> open) {
    QObject::connect(list, &QListView::customContextMenuRequested, list,
                     [list, model, open](const QPoint& at) {
                         // The signal's position is in viewport coordinates, which is what
                         // indexAt() takes and why the viewport does the mapping to the screen. A
                         // press below the last row gives an invalid index and opens nothing.
                         const QModelIndex index = list->indexAt(at);
                         if (index.isValid() && index.row() < model->messages().size()) {
                             open(model->messages().at(index.row()), list->viewport()->mapToGlobal(at));
                         }
                     });
}

} // namespace

// ---- The by-date view ----

PCDateListHistoryItemViewController::PCDateListHistoryItemViewController(MessageBodyPtr body)
    : body(std::move(body))
    , chatController(framework::Registry::instance().tryFind<ChatNewController>()) {}

void PCDateListHistoryItemViewController::onReady() {
    framework::startTask(getAllMessage(),
                         QStringLiteral("PCDateListHistoryItemViewController::getAllMessage"));
}

QCoro::Task<> PCDateListHistoryItemViewController::getAllMessage() {
    if (!body) {
        co_return;
    }
    // The controller can be removed while the read is pending, so alive is tested after the await
    // before a member is touched. A read without a result leaves the index as it was.
    const framework::LifeGuard alive = guard();
    auto reading = readHistoryOldestFirst(body, alive);
    const std::optional<std::vector<ChatMessagePtr>> messages = co_await reading;
    if (!alive || !messages) {
        co_return;
    }
    HistoryDateIndex index = historyDateIndex(*messages);
    // An empty index gives -1, raised to 0. The view then finds position 0 outside the empty index
    // and draws steppers without numbers and no grid.
    const int last = int(index.size()) - 1;
    date.setValue(std::move(index));
    selectYearOrMonth.setValue(std::max(0, last));
}

bool PCDateListHistoryItemViewController::hasDay(const QString& monthKey, int day) const {
    return historyIndexHasDay(date.value(), monthKey, day);
}

void PCDateListHistoryItemViewController::stepYear(int wanted) {
    // One year per index entry, so a position in years is a position in date as well. wanted, the
    // neighbouring position reported by the year stepper, serves as direction.
    QList<int> years;
    for (const HistoryMonthDays& month : date.value()) {
        years.append(historyMonthOf(month.key).year());
    }
    selectYearOrMonth.setValue(yearStepperPosition(years, selectYearOrMonth.value(), wanted));
}

void PCDateListHistoryItemViewController::jumpToChatPage(const QString& monthKey, int day) {
    // The view builds a button for live days without messages too; their taps end here.
    if (!hasDay(monthKey, day)) {
        return;
    }
    QPointer<ChatNewController> chat = chatController;
    std::function<void()> close = closePanel;
    // Runs on a later turn of the event loop, after the tapped day's handler has returned, because
    // closing takes down the panel that holds the button. What is needed is captured by value:
    // closing may also remove this controller from the registry, so neither this nor its members
    // may be used inside.
    QTimer::singleShot(0, [chat, close, monthKey, day] {
        if (close) {
            close();
        }
        auto& registry = framework::Registry::instance();
        if (registry.isRegistered<SearchHistoryHomeController>()) {
            registry.remove<SearchHistoryHomeController>({}, true);
        }
        if (!chat) {
            return;
        }
        ChatMessageActions::jumpToHistoryLocalPC(*chat, monthKey, QString::number(day));
        framework::startTask(ChatMessageActions::pcShowGroupChatManagerView(*chat),
                             QStringLiteral("history date pcShowGroupChatManagerView"));
    });
}

// An invalid today, as the panel passes, means the current date. It is fixed for the life of the
// view and decides both the marked day and where the live days end.
PCDateListHistoryItemView::PCDateListHistoryItemView(PCDateListHistoryItemViewController* controller,
                                                     QDate today, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_today(today.isValid() ? today : QDate::currentDate()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(12);
    m_steppers = new QHBoxLayout;
    m_steppers->setSpacing(10);
    m_steppers->addStretch(1);
    column->addLayout(m_steppers);
    auto* block = new QWidget(this);
    block->setObjectName(QStringLiteral("historyCalendarBlock"));
    block->setStyleSheet(
        QStringLiteral("#historyCalendarBlock { background: #F7F7FA; border-radius: 12px; }"));
    auto* blockColumn = new QVBoxLayout(block);
    blockColumn->setContentsMargins(8, 12, 8, 8);
    auto* weekdays = new QHBoxLayout;
    // Sunday first, to match the columns of MonthGridWidget. The labels lie outside the scroll
    // area and stay put while the grid scrolls.
    for (const char* key : {"Sun", "Mon", "Tue", "Wed", "Thurs", "Fri", "Sat"}) {
        weekdays->addWidget(
            makePlainLabel(historyText(key), uiFont(16), QColor(0, 0, 0, 102), Qt::AlignCenter, block), 1);
    }
    blockColumn->addLayout(weekdays);
    auto* area = new QScrollArea(block);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // At the grid's 80 per week a month over five rows, 400, fits without scrolling, while one
    // over six rows, 480, scrolls.
    area->setFixedHeight(433);
    area->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* areaContent = new QWidget;
    m_calendarColumn = new QVBoxLayout(areaContent);
    m_calendarColumn->setContentsMargins(0, 0, 0, 0);
    m_calendarColumn->addStretch(1);
    area->setWidget(areaContent);
    blockColumn->addWidget(area);
    column->addWidget(block);
    column->addStretch(1);
    if (m_controller) {
        m_controller->date.listen(this, [this](const HistoryDateIndex&) { rebuild(); });
        m_controller->selectYearOrMonth.listen(this, [this](int) { rebuild(); });
    }
    rebuild();
}

// Recreates both steppers and the grid from the controller's index and position, as the steppers
// cannot be moved after construction. Runs at construction and when either value changes.
void PCDateListHistoryItemView::rebuild() {
    delete m_year;
    delete m_month;
    delete m_calendar;
    m_year = m_month = m_calendar = nullptr;
    if (!m_controller) {
        return;
    }
    const HistoryDateIndex& index = m_controller->date.value();
    const int position = m_controller->selectYearOrMonth.value();
    // Years and months run parallel to the index, so one position selects the entry in both
    // steppers and in the index.
    QList<int> years;
    QList<int> months;
    for (const HistoryMonthDays& month : index) {
        const QDate first = historyMonthOf(month.key);
        years.append(first.year());
        months.append(first.month());
    }
    QPointer<PCDateListHistoryItemViewController> controller = m_controller;
    auto* year = new YearPickerButton(
        years, position,
        [controller](int wanted) {
            if (controller) {
                controller->stepYear(wanted);
            }
        },
        this);
    // The month stepper moves to the neighbouring entry, whatever its year: with entries 11/2023
    // and 1/2024 its forward arrow goes from 11 straight to 1, and the year changes with it. The
    // year stepper goes through stepYear() instead, which searches for an entry of another year.
    auto* month = new YearPickerButton(
        months, position,
        [controller](int wanted) {
            if (controller) {
                controller->selectYearOrMonth.setValue(wanted);
            }
        },
        this);
    // The arrows show only "‹" and "›": the bus names them by what they step.
    const auto nameArrows = [](YearPickerButton* stepper, const char* back, const char* forward) {
        // Both arrows exist or neither does, so one test covers the pair.
        if (stepper->backArrow()) {
            stepper->backArrow()->setAccessibleName(historyText(back));
            stepper->forwardArrow()->setAccessibleName(historyText(forward));
        }
    };
    nameArrows(year, "history_previous_year", "history_next_year");
    nameArrows(month, "history_previous_month", "history_next_month");
    m_year = year;
    m_month = month;
    m_steppers->insertWidget(0, m_year);
    m_steppers->insertWidget(1, m_month);
    if (position < 0 || position >= index.size()) {
        return;
    }
    const QString key = index[position].key;
    // historyLastDay() cuts the month that contains today: if today is 15 March 2024, the key
    // "3/2024" gives live days 1 to 15, built below, and disabled labels for 16 to 31.
    auto* grid = new MonthGridWidget(historyMonthOf(key), historyLastDay(key, m_today));
    const QDate today = m_today;
    // The grid keeps the builder beyond this call, so it captures copies, the controller as a
    // QPointer. Today ranks first among the colours: it is white on the accent even without
    // messages.
    grid->setDayBuilder([controller, key, today](const QDate& day, QWidget* parent) -> QWidget* {
        const bool isToday = day == today;
        const bool hasMessages = controller && controller->hasDay(key, day.day());
        auto* face = new QLabel(QString::number(day.day()));
        face->setAlignment(Qt::AlignCenter);
        face->setFont(uiFont(16));
        face->setFixedSize(44, 44);
        const QString color =
            isToday ? QStringLiteral("white")
                    : (hasMessages ? QStringLiteral("black") : QStringLiteral("rgba(0,0,0,40%)"));
        face->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: 8px;")
                .arg(color, isToday ? QStringLiteral("#6715FF") : QStringLiteral("transparent")));
        auto* cell = new QWidget(parent);
        auto* centre = new QHBoxLayout(cell);
        centre->setContentsMargins(0, 0, 0, 0);
        const int number = day.day();
        auto* button = new ThrottleButton(
            [controller, key, number] {
                if (controller) {
                    controller->jumpToChatPage(key, number);
                }
            },
            face, cell, std::chrono::milliseconds(300));
        button->setObjectName(QStringLiteral("historyDay%1").arg(number));
        // The bus tells the days with messages from the others, as their colour does.
        if (hasMessages) {
            button->setAccessibleDescription(historyText("history_day_has_messages"));
        }
        button->setFixedSize(44, 44);
        centre->addWidget(button, 0, Qt::AlignCenter);
        return cell;
    });
    m_calendar = grid;
    m_calendarColumn->insertWidget(0, grid);
}

// ---- The lists ----

void viewHistoryContext(SearchHistoryHomeController* home, const ChatMessagePtr& message) {
    // Copied out before the controller is removed below, since removal may destroy home. Callers
    // must not use home after this call.
    QPointer<ChatNewController> chat = home ? home->chatController : nullptr;
    locateInChat(chat, message);
    auto& registry = framework::Registry::instance();
    if (registry.isRegistered<SearchHistoryHomeController>()) {
        registry.remove<SearchHistoryHomeController>({}, true);
    }
}

void openHistoryVideo(const ChatMessage& message) {
    // The videos this run downloaded, by address: the click after a download opens its copy.
    static QHash<QString, QString> downloaded;
    // The video itself; "url" is its thumbnail.
    const QString url = messageTextAt(message, "path");
    if (url.isEmpty()) {
        return;
    }
    // Looks for the file under its name first, then among this run's downloads; value() gives an
    // empty string for an unknown address.
    const QString name = LocalFiles::getFileName(url);
    QString local = LocalFiles::isExistFile(name, url) ? LocalFiles::getLocalPathByFileName(name, url)
                                                       : downloaded.value(url);
    // A remembered copy that has since been deleted fails isFile() and is fetched again.
    if (!local.isEmpty() && QFileInfo(local).isFile()) {
        WindowsOpenFileClass::openFileMethod(local);
        return;
    }
    // Opening is left to a later tap: the task only records where the download went. The address
    // is a parameter, not a capture, because parameters are copied into the coroutine frame, while
    // captures would end with the temporary lambda. downloaded is static and needs no capture.
    framework::startTask(
        [](QString address) -> QCoro::Task<> {
            try {
                const QString saved = co_await FileManager::instance().downloadFile(address, true);
                if (saved.isEmpty()) {
                    FileUtils::writeToLogFile(QStringLiteral("history video: no download of ") + address);
                } else {
                    downloaded.insert(address, saved);
                }
            } catch (const std::exception& error) {
                FileUtils::writeToLogFile(QStringLiteral("history video: ") +
                                          QString::fromUtf8(error.what()));
            }
        }(url),
        QStringLiteral("historyVideoDownload"));
}

bool isOwnHistoryMessage(const ChatMessage& message) {
    const QString own = PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUuid));
    const QString uuid = messageTextAt(message, "uuid");
    // Without a stored id of one's own, a message lacking a uuid would compare equal; the empty
    // check prevents that.
    return !own.isEmpty() && uuid == own;
}

QString historySenderName(const ChatMessage& message) {
    if (isOwnHistoryMessage(message)) {
        return historyText("me");
    }
    // A message with neither sender name nor kind gets a fixed text. One with a kind but no
    // nickname returns an empty name, which historyAccessibleName() leaves out.
    if (message.nickName.isEmpty() && messageKind(message).isEmpty()) {
        return historyText("unknown") + historyText("message");
    }
    return message.nickName;
}

QString historyPictureThumbnail(const ChatMessage& message) {
    // The picture's text field is read as JSON holding "smallUrl". The false argument makes
    // nlohmann return a discarded value instead of throwing on malformed text. An absent or empty
    // smallUrl falls back to the "path" field.
    const auto parsed =
        nlohmann::ordered_json::parse(messageTextAt(message, "text").toStdString(), nullptr, false);
    if (const QString small = jsonTextAt(parsed, "smallUrl").value_or(QString()); !small.isEmpty()) {
        return small;
    }
    return messageTextAt(message, "path");
}

QString historySizeText(const ChatMessage& message) {
    // Reads through message.map, which must not be null. A size that does not read as a decimal
    // counts as 0 bytes.
    const std::optional<qint64> size =
        message_values::decimalOf(message_values::valueAt(*message.map, "size"));
    return LocalFiles::formatBytes(size.value_or(0));
}

QString historyVideoBadge(const ChatMessage& message) {
    // The play length comes first; a message without timeLength, or with one that does not read as
    // a decimal, shows its file size instead.
    const std::optional<qint64> length =
        message_values::has(*message.map, "timeLength")
            ? message_values::decimalOf(message_values::valueAt(*message.map, "timeLength"))
            : std::nullopt;
    if (length) {
        return VideoUtil::videoTime(*length);
    }
    return historySizeText(message);
}

// The one-line text shared by painted rows, highlighting and accessible names. Pictures and videos
// show a translated word in brackets, a file adds its name, as in "[File] report.pdf", and a
// burning message shows the unknown text instead of its content. The rest goes through the notices
// part if one is set, otherwise through the raw text field.
QString historyRowText(const ChatMessage& message) {
    const QString kind = messageKind(message);
    if (kind == QLatin1String("image")) {
        return QStringLiteral("[") + historyText("picture") + QStringLiteral("]");
    }
    if (kind == QLatin1String("video")) {
        return QStringLiteral("[") + historyText("video") + QStringLiteral("]");
    }
    if (kind == QLatin1String("file")) {
        return QStringLiteral("[") + historyText("file") + QStringLiteral("] ") +
               messageTextAt(message, "fileName");
    }
    if (kind == QLatin1String("burning")) {
        return historyText("unknown_msg");
    }
    if (MessageNoticesLink* notices = messagingParts().notices) {
        return notices->getMessageToText(message);
    }
    return messageTextAt(message, "text");
}

QString historyAccessibleName(const ChatMessage& message, const QString& shown) {
    QStringList parts;
    // Blank parts are skipped, so no stray commas arise: an empty sender with " hello " and a time
    // gives "hello, " followed by the time.
    for (const QString& part : {historySenderName(message), shown, getMessageTimeStamp(message.timetoken)}) {
        if (!part.trimmed().isEmpty()) {
            parts << part.trimmed();
        }
    }
    return parts.join(QStringLiteral(", "));
}

// Rounds up: 705 / 99.24 is 7.1, giving 8 columns, where rebuild() places 7 tiles in a row of that
// width. The result serves the block height and the resize check, not the placing of tiles. A zero
// or negative width gives 1.
int historyTileColumns(qreal width) {
    return std::max(1, int(std::ceil(width / kHistoryTileStride)));
}

qreal historyTileBlockHeight(int tiles, int columns) {
    // Both divisions round up. 12 tiles in 3 columns make 3 groups of five against 4 rows, so the
    // height is 4 * 91.24 = 364.96. No tiles give 0, and a column count of 0 is taken as one tile
    // per row.
    const int groupsOfFive = (tiles + 4) / 5;
    const int rows = columns > 0 ? (tiles + columns - 1) / columns : tiles;
    // Narrow grids need more rows than groups of five; the block covers them so the next header stays clear.
    return kHistoryTileSide * std::max(groupsOfFive, rows);
}

QList<ChatMenu> historyTileMenu(bool isGroup, bool selecting) {
    if (selecting) {
        return {};
    }
    QList<ChatMenu> actions{ChatMenu::locate, ChatMenu::reSend};
    if (!isGroup) {
        actions.append(ChatMenu::multiple);
    }
    actions.append(ChatMenu::save);
    actions.append(ChatMenu::delete_);
    return actions;
}

// Stacks three faces and lets refresh() choose: m_all with one widget per message, grown on
// demand; m_list with rows painted by the delegate for search results; and m_empty. The controller
// may be null, as it is until the panel has its message record; no listeners are attached then,
// and the panel builds a new view later.
PCTextListHistoryView::PCTextListHistoryView(SearchHistoryHomeController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    m_stack = new QStackedLayout(this);
    m_list = makeHistoryListView(this);
    m_list->setAccessibleName(historyText("tab_all"));
    auto* model = new HistoryMessageModel(historyRowText, m_list);
    m_list->setModel(model);
    QPointer<SearchHistoryHomeController> owner = controller;
    m_list->setItemDelegate(new HistoryTextRowDelegate(
        model, [owner] { return owner ? owner->searchText.value() : QString(); },
        [this, model](int row) {
            if (m_controller && row < model->messages().size()) {
                viewHistoryContext(m_controller, model->messages().at(row));
            }
        },
        m_list));
    QPointer<SearchHistoryHomeController> home = controller;
    onHistoryRowMenu(m_list, model, [home](const ChatMessagePtr& message, QPoint global) {
        if (!home) {
            return;
        }
        openHistoryMenu(home->menuController, {ChatMenu::reSend, ChatMenu::copy, ChatMenu::delete_}, global,
                        [home, message](ChatMenu action) {
                            if (home) {
                                home->clickMenu(action, message);
                            }
                        });
    });
    m_all = new QScrollArea(this);
    m_all->setObjectName(QStringLiteral("historyAllMessages"));
    m_all->setFrameShape(QFrame::NoFrame);
    m_all->setWidgetResizable(true);
    m_all->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new PCTextListHistoryColumn;
    column->setObjectName(QStringLiteral("historyAllColumn"));
    column->setAccessibleName(historyText("tab_all"));
    m_allColumn = new QVBoxLayout(column);
    m_allColumn->setContentsMargins(0, 0, 16, 0);
    m_allColumn->setSpacing(0);
    // Keeps a few rows at the top; grow() inserts each row before this stretch.
    m_allColumn->addStretch(1);
    m_all->setWidget(column);
    connect(m_all->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { grow(); });
    m_empty = new NoDataView(false, this);
    m_stack->addWidget(m_all);
    m_stack->addWidget(m_list);
    m_stack->addWidget(m_empty);
    if (m_controller) {
        m_controller->searchResults.listen(this, [this](const QList<ChatMessagePtr>&) { refresh(); });
        m_controller->allMessages.listen(this, [this](const QList<ChatMessagePtr>&) { refresh(); });
        m_controller->searchText.listen(this, [this](const QString&) { refresh(); });
        m_controller->refreshCount.listen(this, [this](int) { refresh(); });
    }
    refresh();
}

void PCTextListHistoryView::refresh() {
    if (!m_controller) {
        showAll({});
        return;
    }
    const QList<ChatMessagePtr> results = m_controller->searchResults.value();
    // Results take the list whatever the search text is; the text matters only without them.
    if (!results.isEmpty()) {
        static_cast<HistoryMessageModel*>(m_list->model())->setMessages(results);
        m_list->viewport()->update();
        m_stack->setCurrentWidget(m_list);
        return;
    }
    // Emptied so that the hidden list keeps no results from an earlier word.
    static_cast<HistoryMessageModel*>(m_list->model())->setMessages({});
    // A word without results shows the empty state; no word shows every message.
    showAll(m_controller->searchText.value().isEmpty() ? m_controller->allMessages.value()
                                                       : QList<ChatMessagePtr>());
}

void PCTextListHistoryView::showAll(const QList<ChatMessagePtr>& messages) {
    m_stack->setCurrentWidget(messages.isEmpty() ? m_empty : static_cast<QWidget*>(m_all));
    // refresh() also runs when only the text or the count changed; an equal list then leaves the
    // rows and the scroll position alone.
    if (messages == m_allMessages) {
        return;
    }
    // Rows already made stay while the messages before them are the same ones.
    qsizetype kept = 0;
    // With rows A B C D and the new list A B D, kept ends at 2: the rows of C and D are deleted
    // and D is made anew. Deleting from the end keeps m_cells[i] matched to m_allMessages[i], the
    // pairing grow() counts on when it takes the next message by m_cells.size().
    while (kept < m_cells.size() && kept < messages.size() &&
           m_cells[kept]->chatMessage() == messages[kept]) {
        ++kept;
    }
    while (m_cells.size() > kept) {
        delete m_cells.takeLast();
    }
    m_allMessages = messages;
    grow();
}

void PCTextListHistoryView::grow() {
    // Rows are made until their height passes the scroll offset plus two viewports, with 200 as
    // the least viewport height for a view not laid out yet. At offset 0 and height 600 the goal
    // is 1200.
    const int reach = m_all->verticalScrollBar()->value() + 2 * std::max(m_all->viewport()->height(), 200);
    while (m_cells.size() < m_allMessages.size()) {
        // The height is measured only at multiples of kCellBatch, since sizeHint() has to work
        // through the layout again after insertions; a partial batch is filled up first. The first
        // batch is made without measuring.
        if (!m_cells.isEmpty() && m_cells.size() % kCellBatch == 0 &&
            m_all->widget()->sizeHint().height() > reach) {
            break;
        }
        auto* cell = new PCTextListSearchCell(m_allMessages[m_cells.size()], m_controller, m_all->widget());
        m_allColumn->insertWidget(int(m_cells.size()), cell);
        m_cells.append(cell);
    }
}

void PCTextListHistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    grow();
}

bool PCTextListHistoryView::showsEmptyState() const {
    return m_stack->currentWidget() == m_empty;
}

bool PCTextListHistoryView::showsResults() const {
    return m_stack->currentWidget() == m_list;
}

QList<ChatMessagePtr> PCTextListHistoryView::shown() const {
    if (showsResults()) {
        return static_cast<HistoryMessageModel*>(m_list->model())->messages();
    }
    // Returns the whole history, including messages whose rows grow() has not made yet.
    return showsEmptyState() ? QList<ChatMessagePtr>() : m_allMessages;
}

PCFileListHistoryView::PCFileListHistoryView(FileListHistoryController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    m_stack = new QStackedLayout(this);
    m_list = makeHistoryListView(this);
    m_list->setAccessibleName(historyText("file"));
    auto* model = new HistoryMessageModel(
        [](const ChatMessage& message) {
            const QString file = messageTextAt(message, "fileName");
            return (file.isEmpty() ? historyText("unknown") : file) + QStringLiteral(", ") +
                   historySizeText(message);
        },
        m_list);
    m_list->setModel(model);
    m_list->setItemDelegate(new HistoryFileRowDelegate(model, m_list));
    QPointer<FileListHistoryController> files = controller;
    onHistoryRowMenu(m_list, model, [files](const ChatMessagePtr& message, QPoint global) {
        if (!files) {
            return;
        }
        // Chosen when the menu opens: a downloaded file offers its location, another one saving.
        const ChatMenu third = message->isDownload ? ChatMenu::findFileLocation : ChatMenu::save;
        openHistoryMenu(files->menuController, {ChatMenu::locate, ChatMenu::reSend, third, ChatMenu::delete_},
                        global, [files, message](ChatMenu action) {
                            if (files) {
                                files->clickMenu(action, message);
                            }
                        });
    });
    auto* empty = new QWidget(this);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 27, 0, 0);
    emptyColumn->addWidget(new NoDataView(false, empty), 0, Qt::AlignHCenter | Qt::AlignTop);
    emptyColumn->addStretch(1);
    // The order gives the indices refresh() and showsEmptyState() use: 0 for the list, 1 for the
    // empty state.
    m_stack->addWidget(m_list);
    m_stack->addWidget(empty);
    if (m_controller) {
        m_controller->searchTimeList.listen(this, [this](const HistoryGroups&) { refresh(); });
    }
    refresh();
}

void PCFileListHistoryView::refresh() {
    QList<ChatMessagePtr> messages;
    if (m_controller) {
        for (const HistoryGroup& group : m_controller->searchTimeList.value()) {
            messages.append(group.messages);
        }
    }
    static_cast<HistoryMessageModel*>(m_list->model())->setMessages(messages);
    m_stack->setCurrentIndex(messages.isEmpty() ? 1 : 0);
}

bool PCFileListHistoryView::showsEmptyState() const {
    return m_stack->currentIndex() == 1;
}

PCChatHistoryBottomWidget::PCChatHistoryBottomWidget(MediaListHistoryController* controller,
                                                     HistoryAlert alert, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("historyBottomBar"));
    setFixedHeight(153);
    // A QWidget subclass paints a style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#historyBottomBar { background: #F7F7FA; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 0, 24, 0);
    row->addStretch(1);
    QPointer<MediaListHistoryController> owner = controller;
    // References suffice for this lambda, which runs within the constructor; the tap handler
    // inside outlives it and holds copies.
    const auto action = [&](const char* label, ChatHistoryBottomClickType type, const char* name) {
        auto* face = new QWidget;
        auto* column = new QVBoxLayout(face);
        auto* icon =
            makePlainLabel(QStringLiteral("●"), uiFont(30), QColor(kHistoryAccent), Qt::AlignCenter, face);
        icon->setFixedSize(43, 43);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addWidget(makePlainLabel(historyText(label), uiFont(12), Qt::black, Qt::AlignCenter, face));
        auto* button = new ThrottleButton(
            [owner, type, alert] {
                if (owner) {
                    owner->clickBottomItem(type, alert);
                }
            },
            face, this);
        button->setObjectName(QString::fromLatin1(name));
        row->addWidget(button);
    };
    action("pop_delete", ChatHistoryBottomClickType::delete_, "historyBottomDelete");
    action("cancel", ChatHistoryBottomClickType::cancel, "historyBottomCancel");
}

// One grid serves pictures and videos; m_videos picks the thumbnail, the badge, the tap action and
// how a confirmed alert closes. The tiles are rebuilt as a whole on a change of messages, mode or
// selection, so makeTile() can draw the marks from the current state and need not update them
// later.
PCMediaListHistoryView::PCMediaListHistoryView(MediaListHistoryController* controller, bool videos,
                                               QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_videos(videos) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* stackHolder = new QWidget(this);
    m_stack = new QStackedLayout(stackHolder);
    m_scroll = new QScrollArea(stackHolder);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // A bar that came and went with the content would change the viewport width, from which
    // rebuild() derives the columns.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { pinHeaders(); });
    m_stack->addWidget(m_scroll);
    auto* empty = new QWidget(stackHolder);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addWidget(new NoDataView(false, empty), 0, Qt::AlignCenter);
    m_stack->addWidget(empty);
    column->addWidget(stackHolder, 1);
    const HistoryAlert alert = [this](const ShowCupertinoDialogTwoActionsHMEvent& request) {
        showAlert(request);
    };
    m_bottom = new PCChatHistoryBottomWidget(controller, alert, this);
    column->addWidget(m_bottom);
    m_bottom->hide();
    if (m_controller) {
        m_controller->searchTimeList.listen(this, [this](const HistoryGroups&) { rebuild(); });
        m_controller->isMultiSelect.listen(this, [this](bool selecting) {
            m_bottom->setVisible(selecting);
            rebuild();
        });
        m_controller->selectedMap.listen(this, [this](const auto&) { rebuild(); });
    }
    rebuild();
}

bool PCMediaListHistoryView::showsEmptyState() const {
    return m_stack->currentIndex() == 1;
}

void PCMediaListHistoryView::showAlert(const ShowCupertinoDialogTwoActionsHMEvent& request) {
    const bool videos = m_videos;
    QPointer<PCMediaListHistoryView> self = this;
    // The callbacks are made before the dialog has an id, so they share a cell that is filled when
    // showPcAlterDialog() returns. Both close the alert before running the request's action, which
    // may be unset.
    std::shared_ptr<OverlayHost::Id> id = std::make_shared<OverlayHost::Id>(0);
    const auto closeAlert = [id] {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(*id);
        }
    };
    PcAlterDialogOptions options;
    options.maxHeight = 317;
    *id = showPcAlterDialog(
        request.title,
        [request, closeAlert] {
            closeAlert();
            if (request.onCancel) {
                request.onCancel();
            }
        },
        [request, closeAlert, videos] {
            closeAlert();
            if (videos) {
                // The video road closes the panel with the alert.
                if (OverlayHost* host = OverlayHost::current()) {
                    host->backFromDialog();
                }
            }
            if (request.onSure) {
                request.onSure();
            }
        },
        options);
}

QWidget* PCMediaListHistoryView::makeTile(const ChatMessagePtr& message, QWidget* parent) {
    const int side = int(kHistoryTileSide);
    auto* face = new QWidget;
    face->setFixedSize(side, side);
    const QString address = m_videos ? messageTextAt(*message, "url") : historyPictureThumbnail(*message);
    ImageLoadOptions look;
    look.width = side;
    look.height = side;
    look.radius = 4;
    auto* picture = new ImageLoad(address, look, face);
    picture->setGeometry(0, 0, side, side);
    if (m_videos) {
        auto* badge = makePlainLabel(QStringLiteral("▶ ") + historyVideoBadge(*message), uiFont(8), Qt::white,
                                     Qt::AlignLeft | Qt::AlignVCenter, face);
        badge->setGeometry(6, side - 16, side - 12, 12);
        auto* play = makePlainLabel(QStringLiteral("▶"), uiFont(22), Qt::white, Qt::AlignCenter, face);
        play->setGeometry((side - 37) / 2, (side - 37) / 2, 37, 37);
    }
    if (m_controller && m_controller->isMultiSelect.value()) {
        const bool selected = m_controller->selectedMap.value().value(message->timetoken, false);
        auto* check = makePlainLabel(selected ? QStringLiteral("✔") : QString(), uiFont(11, 700), Qt::white,
                                     Qt::AlignCenter, face);
        check->setObjectName(selected ? QStringLiteral("historyTileChecked")
                                      : QStringLiteral("historyTileCheck"));
        check->setStyleSheet(selected ? QStringLiteral("background: #6715FF; border-radius: 9px;")
                                      : QStringLiteral("border: 1px solid white; border-radius: 9px;"));
        check->setGeometry(side - 7 - 19, 7, 19, 19);
    }
    QPointer<MediaListHistoryController> owner = m_controller;
    const bool videos = m_videos;
    auto* tile = new ThrottleButton(
        [owner, message, videos] {
            if (!owner) {
                return;
            }
            // The mode and selection are read at the tap rather than copied when the tile was
            // built. In selection mode a tap only toggles the token, and the selectedMap listener
            // redraws the marks. Otherwise a video opens or downloads, and a picture goes to
            // cellClick(), which needs the cast because m_controller has the common media type.
            if (owner->isMultiSelect.value()) {
                const bool selected = owner->selectedMap.value().value(message->timetoken, false);
                owner->selectedMap.update([&](auto& map) { map.insert(message->timetoken, !selected); });
                return;
            }
            if (videos) {
                openHistoryVideo(*message);
            } else if (auto* pictures = qobject_cast<PictureListHistoryController*>(owner.data())) {
                pictures->cellClick(message);
            }
        },
        face, parent);
    // eventFilter() finds the message again by this token; the filter installed below is what
    // brings it the tile's presses.
    tile->setProperty("historyToken", message->timetoken);
    // The tile shows only its picture: the bus names it by the kind, sender and time.
    tile->setAccessibleName(historyAccessibleName(
        *message, m_videos ? historyRowText(*message) + QStringLiteral(", ") + historyVideoBadge(*message)
                           : historyRowText(*message)));
    tile->setFixedSize(side, side);
    tile->installEventFilter(this);
    return tile;
}

bool PCMediaListHistoryView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && m_controller) {
        auto* press = static_cast<QMouseEvent*>(event);
        // buttons() must equal the right button alone, so a right press with the left one held
        // passes on.
        if (press->buttons() == Qt::RightButton) {
            const qint64 token = watched->property("historyToken").toLongLong();
            ChatMessagePtr message;
            // Searched in the current groups rather than kept with the tile: a message that has
            // gone opens no menu, yet the press is still consumed.
            for (const HistoryGroup& group : m_controller->searchTimeList.value()) {
                for (const ChatMessagePtr& m : group.messages) {
                    if (m->timetoken == token) {
                        message = m;
                    }
                }
            }
            const bool isGroup = m_controller->body && m_controller->body->isGroupConversation();
            QPointer<MediaListHistoryController> owner = m_controller;
            QPointer<PCMediaListHistoryView> self = this;
            if (message) {
                openHistoryMenu(m_controller->menuController,
                                historyTileMenu(isGroup, m_controller->isMultiSelect.value()),
                                press->globalPosition().toPoint(), [owner, self, message](ChatMenu action) {
                                    if (owner && self) {
                                        owner->clickMenu(action, message, [self](const auto& request) {
                                            if (self) {
                                                self->showAlert(request);
                                            }
                                        });
                                    }
                                });
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PCMediaListHistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // 95 is the sum of the content's side margins, 48 + 47. A resize that leaves the column count
    // alone keeps the tiles as they are.
    const int columns = historyTileColumns(m_scroll->viewport()->width() - 95);
    if (columns != m_columns) {
        rebuild();
    }
}

void PCMediaListHistoryView::rebuild() {
    // These lists point into the content deleted further down, so they are emptied first. The
    // pinned labels are children of the viewport, not of the content, and have to be deleted on
    // their own.
    m_tiles.clear();
    m_headers.clear();
    qDeleteAll(m_pinned);
    m_pinned.clear();
    const HistoryGroups groups = m_controller ? m_controller->searchTimeList.value() : HistoryGroups();
    m_stack->setCurrentIndex(groups.isEmpty() ? 1 : 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(48, 0, 47, 0);
    column->setSpacing(0);
    const int width = std::max(1, m_scroll->viewport()->width() - 95);
    m_columns = historyTileColumns(width);
    // Rounds down to what fits: at width 705 it is (705 + 8) / 99 = 7 tiles, which take 7 * 91 + 6
    // * 8 = 685.
    const int perRow = std::max(1, (width + kHistoryTileGap) / (int(kHistoryTileSide) + kHistoryTileGap));
    for (const HistoryGroup& group : groups) {
        auto* header =
            makePlainLabel(group.label, uiFont(16, 500), Qt::black, Qt::AlignLeft | Qt::AlignBottom, content);
        header->setFixedHeight(kHistoryHeaderHeight);
        header->setContentsMargins(0, 21, 0, 11);
        m_headers.append(header);
        column->addWidget(header);
        auto* block = new QWidget(content);
        const int rows = (int(group.messages.size()) + perRow - 1) / perRow;
        // 12 messages at 7 a row and 8 columns: 2 rows need 2 * 99 = 198, while
        // historyTileBlockHeight() gives 3 * 91.24, cut to 273, so the block is 273 high.
        block->setFixedHeight(std::max(int(historyTileBlockHeight(int(group.messages.size()), m_columns)),
                                       rows * (int(kHistoryTileSide) + kHistoryTileGap)));
        for (int i = 0; i < group.messages.size(); ++i) {
            QWidget* tile = makeTile(group.messages[i], block);
            // With 7 tiles a row, index 8 lands in the second column of the second row, at (99,
            // 99).
            tile->move((i % perRow) * (int(kHistoryTileSide) + kHistoryTileGap),
                       (i / perRow) * (int(kHistoryTileSide) + kHistoryTileGap));
            m_tiles.append(tile);
        }
        column->addWidget(block);
    }
    column->addStretch(1);
    // Read before the exchange and then set on the new content, since a rebuild follows each
    // toggled tile as well.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // takeWidget() gives the old content back to the caller, who then has to delete it; on the
    // first run it returns null, which delete accepts.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    pinHeaders();
}

void PCMediaListHistoryView::pinHeaders() {
    // The headers scrolled past stay at the top, stacked under the ones pinned before them.
    qDeleteAll(m_pinned);
    m_pinned.clear();
    // Suppose headers at y 0, 328 and 656, each 55 high, and an offset of 340. The first lies
    // above 340 and is pinned at 0; the second lies above 340 + 55 and is pinned at 55; the third
    // is past 450 and ends the loop. At offset 0 none is pinned, as 0 >= 0.
    const int top = m_scroll->verticalScrollBar()->value();
    int stacked = 0;
    for (QWidget* header : m_headers) {
        if (header->y() >= top + stacked) {
            break;
        }
        auto* pinned = makePlainLabel(static_cast<QLabel*>(header)->text(), uiFont(16, 500), Qt::black,
                                      Qt::AlignLeft | Qt::AlignBottom, m_scroll->viewport());
        // Opaque, because the tiles scroll beneath it; its left margin of 48 matches that of the
        // content.
        pinned->setAutoFillBackground(true);
        pinned->setContentsMargins(48, 21, 0, 11);
        pinned->setGeometry(0, stacked, m_scroll->viewport()->width(), kHistoryHeaderHeight);
        pinned->show();
        m_pinned.append(pinned);
        stacked += kHistoryHeaderHeight;
    }
}

// ---- The panel ----

QString historyPanelName(const std::optional<FriendList>& friendRecord,
                         const std::optional<GroupModel>& group) {
    // A friend's name wins over the group. A group without a name of its own shows its members, as
    // in "Ann,Bob"; with neither name nor member list the result is empty.
    if (friendRecord) {
        return friendRecord->name();
    }
    if (!group) {
        return {};
    }
    if (group->chatGroupName && !group->chatGroupName->isEmpty()) {
        return *group->chatGroupName;
    }
    if (!group->list) {
        return {};
    }
    QStringList names;
    for (const Members& member : *group->list) {
        names.append(member.name());
    }
    return names.join(QLatin1Char(','));
}

const QList<MessageBodyType>& PCChatHistoryManageView::categories() {
    // The order is that of the buttons, and kLabels in the constructor runs parallel to it, so a
    // new type needs its label at the same index.
    static const QList<MessageBodyType> kCategories{MessageBodyType::text, MessageBodyType::date,
                                                    MessageBodyType::file, MessageBodyType::image,
                                                    MessageBodyType::video};
    return kCategories;
}

PCChatHistoryManageView::PCChatHistoryManageView(std::optional<FriendList> friendRecord,
                                                 std::optional<GroupModel> group, QWidget* parent)
    : QWidget(parent)
    , m_friend(std::move(friendRecord))
    , m_group(std::move(group))
    , m_name(historyPanelName(m_friend, m_group)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 0);
    column->setSpacing(14);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    ImageLoadOptions avatar;
    avatar.width = avatar.height = 36;
    avatar.radius = 19;
    avatar.isGroup = m_group.has_value();
    const QString address = m_friend ? m_friend->avatar.value_or(QString())
                                     : (m_group ? m_group->groupAvatar.value_or(QString()) : QString());
    header->addWidget(new ImageLoad(address, avatar, this));
    auto* title = makePlainLabel(m_name, uiFont(16, 500), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, this);
    title->setObjectName(QStringLiteral("historyPanelName"));
    header->addWidget(title, 1);
    column->addLayout(header);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(0);
    static const char* const kLabels[] = {"tab_all", "date", "file", "picture", "video"};
    for (int i = 0; i < categories().size(); ++i) {
        const MessageBodyType type = categories()[i];
        auto* label =
            makePlainLabel(historyText(kLabels[i]), uiFont(12), Qt::black, Qt::AlignCenter, nullptr);
        // Taps do nothing until getBodyState() has set m_controller. Afterwards the button just
        // sets currentType, and the listener in useController() swaps the pane.
        auto* button = new ThrottleButton(
            [this, type] {
                if (m_controller) {
                    m_controller->currentType.setValue(type);
                }
            },
            label, this, std::chrono::milliseconds(0));
        button->setFixedHeight(28);
        button->setAttribute(Qt::WA_StyledBackground);
        bar->addWidget(button, 1);
        m_buttons.append({type, button});
    }
    column->addLayout(bar);

    m_searchBox = new QWidget(this);
    m_searchBox->setObjectName(QStringLiteral("historySearchBox"));
    m_searchBox->setFixedHeight(44);
    m_searchBox->setAttribute(Qt::WA_StyledBackground);
    m_searchBox->setStyleSheet(
        QStringLiteral("#historySearchBox { background: #F5F5F8; border-radius: 22px; }"));
    auto* searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(16, 0, 12, 0);
    searchRow->addWidget(
        makePlainLabel(QStringLiteral("⌕"), uiFont(18), QColor(0xFF918F99), Qt::AlignCenter, m_searchBox));
    m_field = new QLineEdit(m_searchBox);
    m_field->setFrame(false);
    m_field->setPlaceholderText(historyText("search"));
    m_field->setStyleSheet(QStringLiteral("background: transparent; font-size: 14px;"));
    searchRow->addWidget(m_field, 1);
    m_clear = new ThrottleButton(
        [this] {
            // clear() does not emit textEdited, so the controller has to be told here.
            m_field->clear();
            if (m_controller) {
                m_controller->searchValueChanged(QString());
            }
        },
        makePlainLabel(QStringLiteral("✕"), uiFont(14), QColor(0xFF918F99), Qt::AlignCenter, nullptr),
        m_searchBox, std::chrono::milliseconds(0));
    m_clear->setObjectName(QStringLiteral("historySearchClear"));
    m_clear->setFixedSize(24, 24);
    m_clear->hide();
    searchRow->addWidget(m_clear);
    // textEdited fires for typing but not for setText(), so writing the controller's text back
    // into the field in useController() does not come round again as input.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_controller) {
            m_controller->searchValueChanged(text);
        }
    });
    column->addWidget(m_searchBox);

    m_contentColumn = new QVBoxLayout;
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_contentColumn, 1);
    // Shows the text pane in its empty state, as no controller exists yet. It has to precede the
    // task, which may run up to its first suspension inside startTask() and replace this pane.
    showCategory(MessageBodyType::text);
    framework::startTask(getBodyState(), QStringLiteral("PCChatHistoryManageView::getBodyState"));
}

PCChatHistoryManageView::~PCChatHistoryManageView() {
    releaseControllers();
}

void PCChatHistoryManageView::releaseControllers() {
    // The pane goes before the controllers it works on.
    delete m_content;
    m_content = nullptr;
    for (QObject* registered : m_registered) {
        // The registry removes by type, so the concrete type of each entry is recovered here.
        // Entries whose controller was already destroyed are null, match no cast and are skipped.
        if (auto* files = qobject_cast<FileListHistoryController*>(registered)) {
            removeHistoryController(files);
        } else if (auto* pictures = qobject_cast<PictureListHistoryController*>(registered)) {
            removeHistoryController(pictures);
        } else if (auto* videos = qobject_cast<VideoListHistoryController*>(registered)) {
            removeHistoryController(videos);
        } else if (auto* dates = qobject_cast<PCDateListHistoryItemViewController*>(registered)) {
            removeHistoryController(dates);
        }
    }
    m_registered.clear();
    // The home controller is not in m_registered; m_controller alone tracks it.
    removeHistoryController<SearchHistoryHomeController>(m_controller.data());
    m_controller = nullptr;
}

QWidget* PCChatHistoryManageView::categoryButton(MessageBodyType type) const {
    for (const auto& [kind, button] : m_buttons) {
        if (kind == type) {
            return button;
        }
    }
    return nullptr;
}

QCoro::Task<> PCChatHistoryManageView::getBodyState() {
    // Without a registered MessageController the panel stays on its empty state.
    if (!framework::Registry::instance().isRegistered<MessageController>()) {
        co_return;
    }
    QPointer<PCChatHistoryManageView> self = this;
    // The record comes first: the search controller takes its conversation when it starts.
    const QString channel = MessageManagementService::instance().currentChannelId;
    MessageBodyPtr body = co_await MessageManagementService::instance().getOrCreateMessageBody(channel);
    // After the wait the panel may be gone, which self tells, or may already have a controller,
    // which must not be replaced.
    if (!self || m_controller) {
        co_return;
    }
    SearchHistoryHomeController* home = replaceHistoryController(
        std::make_unique<SearchHistoryHomeController>(body ? QVariant::fromValue(body) : QVariant()));
    // Set before useController(), whose call to showCategory() reads home->body.
    home->body = body;
    useController(home);
    if (body) {
        co_await getAllMessage();
    }
}

void PCChatHistoryManageView::useController(SearchHistoryHomeController* home) {
    m_controller = home;
    home->isSearching.listen(this, [this](bool searching) { m_clear->setVisible(searching); });
    home->currentType.listen(this, [this](MessageBodyType type) { showCategory(type); });
    home->searchText.listen(this, [this](const QString& text) {
        // Writing an unchanged text would move the cursor to the end while the user types in the
        // middle.
        if (m_field->text() != text) {
            m_field->setText(text);
        }
    });
    // Replaces the pane that the constructor built without a controller.
    showCategory(home->currentType.value());
}

QCoro::Task<> PCChatHistoryManageView::getAllMessage() {
    QPointer<PCChatHistoryManageView> self = this;
    // Kept as a plain pointer and compared with m_controller after each conversion below;
    // m_controller turns null when the controller is destroyed, so a mismatch covers that as well.
    SearchHistoryHomeController* home = m_controller.data();
    if (!home || !home->body) {
        co_return;
    }
    Rows rows;
    try {
        rows = co_await messagingDatabase().selectAllMessage(home->body->sendChannel);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("history panel: ") + QString::fromUtf8(error.what()));
        co_return;
    }
    QList<ChatMessagePtr> messages;
    // Walks the rows from the last to the first, so the list runs opposite to the order of the
    // query.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        ChatMessagePtr message = co_await ChatMessage::fromDatabaseJson(*row);
        if (!self || m_controller != home) {
            co_return;
        }
        if (message && messageKind(*message) != QLatin1String("notification")) {
            messages.append(message);
        }
    }
    // Assigned once after the loop, so the pane refreshes with the finished list and not for each
    // message.
    home->allMessages.assign(messages);
}

// Marks the button, deletes the old pane and builds the new one, with a fresh controller of its
// type unless it is the text pane. Called by the constructor, by useController() and on a change
// of currentType. A controller left from another category stays registered until its type is
// chosen again or the panel is released.
void PCChatHistoryManageView::showCategory(MessageBodyType type) {
    for (const auto& [kind, button] : m_buttons) {
        const bool selected = kind == type;
        button->setStyleSheet(selected ? QStringLiteral("background: #6715FF; border-radius: 4px;")
                                       : QStringLiteral("background: transparent;"));
        if (auto* label = button->findChild<QLabel*>()) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, selected ? Qt::white : Qt::black);
            label->setPalette(palette);
        }
    }
    // The other categories have no search, so the field is hidden, with its text kept.
    m_searchBox->setVisible(type == MessageBodyType::text);
    // The pane goes before replaceHistoryController() removes the controller it may be using.
    delete m_content;
    m_content = nullptr;
    SearchHistoryHomeController* home = m_controller.data();
    const MessageBodyPtr body = home ? home->body : nullptr;
    switch (type) {
    case MessageBodyType::text:
        m_content = new PCTextListHistoryView(home, this);
        break;
    case MessageBodyType::file:
        m_content = new PCFileListHistoryView(
            replaceHistoryController(std::make_unique<FileListHistoryController>(body), &m_registered), this);
        break;
    case MessageBodyType::image:
        m_content = new PCImageListHistoryView(
            replaceHistoryController(std::make_unique<PictureListHistoryController>(body), &m_registered),
            this);
        break;
    case MessageBodyType::video:
        m_content = new PCVideoListHistoryView(
            replaceHistoryController(std::make_unique<VideoListHistoryController>(body), &m_registered),
            this);
        break;
    case MessageBodyType::date: {
        auto* dates = replaceHistoryController(std::make_unique<PCDateListHistoryItemViewController>(body),
                                               &m_registered);
        // Called by jumpToChatPage() after the tap of a day; the host is looked up at that moment
        // and may be null.
        dates->closePanel = [] {
            if (OverlayHost* host = OverlayHost::current()) {
                host->backFromDialog();
            }
        };
        m_content = new PCDateListHistoryItemView(dates, {}, this);
        break;
    }
    default:
        m_content = new QWidget(this);
        break;
    }
    m_contentColumn->addWidget(m_content);
}

PCSearchHistoryView::PCSearchHistoryView(std::optional<FriendList> friendRecord,
                                         std::optional<GroupModel> group, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("searchHistoryView"));
    // The palette gives the child views white window and base colours, matching the rounded panel
    // that paintEvent() draws.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    m_manage = new PCChatHistoryManageView(std::move(friendRecord), std::move(group), this);
    column->addWidget(m_manage);
}

void PCSearchHistoryView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Covers the whole widget except the corners outside the radius of 12; the bottom margin set
    // in the constructor has the same size.
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

} // namespace app
