/*
 * Shows message history as a scrolling column of month calendars and passes a tapped day to the
 * search controller's chat jump. The months come from the controller's monthDays: rebuild() drops
 * the old blocks, makes one titled grid per month and lets makeDay() supply the day cells. It runs
 * at the end of the constructor, then again when monthDays changes or an app refresh is requested.
 * The month count it stores is what placeArea() uses to size the scroll area, also after a resize.
 * The controller is looked up in the registry and may be absent; the page then has no months.
 */
#include "app/history/newer/zavezozor_search_calendar_view.h"

#include "app/history/desktop/history_calendar.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/app_refresh.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr int kCalendarDaySide = 44;
constexpr int kCalendarWeekRow = 52;
constexpr QRgb kCalendarBase = 0xFFF7F7F7;
constexpr QRgb kCalendarMarked = 0xFF6715FF;

QString calendarText(const char* key) {
    return framework::translate(QString::fromLatin1(key));
}

} // namespace

// The order of the tests decides: today is checked first, so today keeps its own look even when it
// holds messages, and hasMessages only separates marked from plain on the other days.
CalendarDayLook calendarDayLook(const QDate& day, const QDate& today, bool hasMessages) {
    if (day == today) {
        return CalendarDayLook::today;
    }
    return hasMessages ? CalendarDayLook::marked : CalendarDayLook::plain;
}

// One and two months get a fixed height of 330 each. Any other count, zero included, takes the
// window's height less 145 and never goes negative: a window of 800 gives 655, one of 100 gives 0.
int calendarAreaHeight(int months, int windowHeight) {
    if (months == 1) {
        return 330;
    }
    if (months == 2) {
        return 660;
    }
    return std::max(0, windowHeight - 145);
}

// An invalid date, which is also the default argument, is replaced by the system clock's date.
// m_today is set only here, and both the day looks and the last day of each grid are worked out
// from it.
ZavezozorSearchCalendarView::ZavezozorSearchCalendarView(QDate today, QWidget* parent)
    : QWidget(parent)
    , m_today(today.isValid() ? today : QDate::currentDate()) {
    setObjectName(QStringLiteral("searchCalendarPage"));
    fillBackground(this, Qt::white);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(imAppBar(calendarText("search_date_record"), this));
    column->addWidget(new PubnubNetStatusAniView(nullptr, this));
    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("searchCalendarArea"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setWidgetResizable(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(m_area);
    fillBackground(content, Qt::white);
    m_months = new QVBoxLayout(content);
    m_months->setContentsMargins(16, 10, 16, 10);
    m_months->setSpacing(12);
    // This stretch stays the last item of m_months for good. It pushes the blocks to the top, and
    // rebuild() counts on it being there when it clears and refills the layout.
    m_months->addStretch(1);
    // The content already has its layout at this point, as QScrollArea requires of a widget that
    // is handed to setWidget().
    m_area->setWidget(content);
    column->addWidget(m_area);
    column->addStretch(1);
    if (SearchCalenderController* dates = controller()) {
        dates->monthDays.listen(this, [this](const HistoryDateIndex&) { rebuild(); });
    }
    connect(&framework::AppRefresh::instance(), &framework::AppRefresh::refreshRequested, this,
            [this] { rebuild(); });
    rebuild();
}

SearchCalenderController* ZavezozorSearchCalendarView::controller() const {
    return framework::Registry::instance().tryFind<SearchCalenderController>();
}

// The cast relies on m_titles holding only the labels that rebuild() puts there; adding another
// widget type to that list would make it invalid.
QStringList ZavezozorSearchCalendarView::monthTitles() const {
    QStringList titles;
    for (QWidget* title : m_titles) {
        titles.append(static_cast<QLabel*>(title)->text());
    }
    return titles;
}

void ZavezozorSearchCalendarView::rebuild() {
    // Stops at one item, so the trailing stretch survives and only month blocks are taken out.
    while (m_months->count() > 1) {
        QLayoutItem* item = m_months->takeAt(0);
        if (QWidget* widget = item->widget()) {
            // deleteLater() destroys the block only once control is back in the event loop, so it
            // is hidden now to keep it from showing among the new ones. Deleting the layout item
            // does not delete its widget.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Both lists point into the blocks just scheduled for deletion, so they must be emptied before
    // anyone reads them again.
    m_grids.clear();
    m_titles.clear();
    SearchCalenderController* dates = controller();
    const HistoryDateIndex months = dates ? dates->monthDays.value() : HistoryDateIndex();
    m_monthCount = int(months.size());
    int at = 0;
    for (const HistoryMonthDays& month : months) {
        auto* block = new QWidget(m_area->widget());
        auto* blockColumn = new QVBoxLayout(block);
        blockColumn->setContentsMargins(0, 0, 0, 0);
        blockColumn->setSpacing(8);
        auto* title =
            makePlainLabel(month.key, uiFont(16, 700), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, block);
        title->setObjectName(QStringLiteral("searchCalendarMonthTitle"));
        m_titles.append(title);
        blockColumn->addWidget(title);
        auto* panel = new QWidget(block);
        panel->setObjectName(QStringLiteral("searchCalendarPanel"));
        panel->setAttribute(Qt::WA_StyledBackground);
        panel->setStyleSheet(QStringLiteral("#searchCalendarPanel { background: white; border: 1px solid "
                                            "#EEEEEE; border-radius: 10px; }"));
        auto* panelColumn = new QVBoxLayout(panel);
        panelColumn->setContentsMargins(6, 0, 6, 6);
        panelColumn->setSpacing(0);
        auto* weekdays = new QWidget(panel);
        weekdays->setFixedHeight(40);
        auto* weekdayRow = new QHBoxLayout(weekdays);
        weekdayRow->setContentsMargins(0, 0, 0, 0);
        for (const char* key : {"Sun", "Mon", "Tue", "Wed", "Thurs", "Fri", "Sat"}) {
            weekdayRow->addWidget(makePlainLabel(calendarText(key), uiFont(12), QColor(0, 0, 0, 102),
                                                 Qt::AlignCenter, weekdays),
                                  1);
        }
        panelColumn->addWidget(weekdays);
        const QString key = month.key;
        auto* grid = new MonthGridWidget(historyMonthOf(key), historyLastDay(key, m_today), panel);
        // The second argument is half of what the row leaves over beside the day square: (52 - 44)
        // / 2 = 4.
        grid->setRowHeight(kCalendarWeekRow, (kCalendarWeekRow - kCalendarDaySide) / 2);
        // The builder takes its own copy of the key, because the loop variable it came from is
        // gone by the time a later call could need it.
        grid->setDayBuilder(
            [this, key](const QDate& day, QWidget* parent) { return makeDay(key, day, parent); });
        m_grids.append(grid);
        panelColumn->addWidget(grid);
        blockColumn->addWidget(panel);
        // Inserting at a rising index keeps the months in the order of the index and leaves the
        // stretch behind them.
        m_months->insertWidget(at++, block);
    }
    placeArea();
}

// Builds one day as layers: a holder that centres a button, the button's square base, and on it
// the coloured cell with the number. Without a controller no day counts as having messages, so
// only the today and plain looks occur.
QWidget* ZavezozorSearchCalendarView::makeDay(const QString& monthKey, const QDate& day, QWidget* parent) {
    SearchCalenderController* dates = controller();
    const CalendarDayLook look = calendarDayLook(day, m_today, dates && dates->hasDay(monthKey, day.day()));
    auto* holder = new QWidget(parent);
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    // The plain base every day stands on, and the day's own cell on it.
    auto* base = new QWidget;
    base->setObjectName(QStringLiteral("searchCalendarBase"));
    base->setAttribute(Qt::WA_StyledBackground);
    base->setFixedSize(kCalendarDaySide, kCalendarDaySide);
    base->setStyleSheet(QStringLiteral("#searchCalendarBase { background: #F7F7F7; }"));
    auto* cell = new QWidget(base);
    cell->setObjectName(QStringLiteral("searchCalendarCell"));
    cell->setAttribute(Qt::WA_StyledBackground);
    cell->setGeometry(0, 0, kCalendarDaySide, kCalendarDaySide);
    // A plain day is transparent and lets the base show through. Today's fill equals the base's
    // colour, so today stands out by its black number and its caption, not by its background.
    const QString fill = look == CalendarDayLook::today    ? QColor::fromRgba(kCalendarBase).name()
                         : look == CalendarDayLook::marked ? QColor::fromRgba(kCalendarMarked).name()
                                                           : QStringLiteral("transparent");
    cell->setStyleSheet(
        QStringLiteral("#searchCalendarCell { background: %1; border-radius: 10px; }").arg(fill));
    cell->setProperty("look", int(look));
    auto* cellColumn = new QVBoxLayout(cell);
    cellColumn->setContentsMargins(0, 0, 0, 0);
    cellColumn->setSpacing(0);
    // Together with the stretch at the end this centres the number, or the number and the caption
    // as a pair on today's cell.
    cellColumn->addStretch(1);
    const QColor numberColor = look == CalendarDayLook::marked  ? QColor(Qt::white)
                               : look == CalendarDayLook::today ? QColor(Qt::black)
                                                                : QColor(0, 0, 0, 102);
    auto* number =
        makePlainLabel(QString::number(day.day()), uiFont(12, look == CalendarDayLook::marked ? 700 : 400),
                       numberColor, Qt::AlignCenter, cell);
    number->setObjectName(QStringLiteral("searchCalendarNumber"));
    cellColumn->addWidget(number);
    if (day == m_today) {
        // In the number's colour: a caption in the cell's own background colour could not be seen.
        auto* caption = makePlainLabel(calendarText("today"), uiFont(6), numberColor, Qt::AlignCenter, cell);
        caption->setObjectName(QStringLiteral("searchCalendarToday"));
        cellColumn->addWidget(caption);
    }
    cellColumn->addStretch(1);
    QPointer<ZavezozorSearchCalendarView> self = this;
    const int number_ = day.day();
    // Plain days get a button too: the tap is passed on with the month key and day number whatever
    // the look, and the controller decides what follows. The guarded pointer covers a tap that is
    // handled after the page has been destroyed.
    auto* button = new ThrottleButton(
        [self, monthKey, number_] {
            reportUsage(QStringLiteral("abf***001"));
            if (self) {
                if (SearchCalenderController* owner = self->controller()) {
                    owner->jumpToChatPage(monthKey, number_);
                }
            }
        },
        base, holder, std::chrono::milliseconds(300));
    button->setObjectName(QStringLiteral("searchCalendarDay%1").arg(number_));
    button->setFixedSize(kCalendarDaySide, kCalendarDaySide);
    centre->addWidget(button, 0, Qt::AlignCenter);
    return holder;
}

// Measures the top-level window rather than this widget, since the height rule is stated for the
// window. rebuild() calls it because the month count may have changed, resizeEvent() because the
// window may have.
void ZavezozorSearchCalendarView::placeArea() {
    const QWidget* page = window();
    m_area->setFixedHeight(calendarAreaHeight(m_monthCount, page ? page->height() : height()));
}

void ZavezozorSearchCalendarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeArea();
}

} // namespace app
