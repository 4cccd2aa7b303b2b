#pragma once

#include "app/history/logic/search_calender_controller.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace app {

class MonthGridWidget;

// The look of one day of the date page.
enum class CalendarDayLook { today, marked, plain };
[[nodiscard]] CalendarDayLook calendarDayLook(const QDate& day, const QDate& today, bool hasMessages);

// The height of the date page's calendar area for a number of months and the window's height.
[[nodiscard]] int calendarAreaHeight(int months, int windowHeight);

// The history by date of the newer layout: one month calendar per month that holds messages, oldest first;
// a tap on a marked day opens the chat at that day.
class ZavezozorSearchCalendarView final : public QWidget {
    Q_OBJECT
public:
    // today: the local date the current month ends at (the clock's when invalid).
    explicit ZavezozorSearchCalendarView(QDate today = {}, QWidget* parent = nullptr);

    // The registry's, looked up on every build.
    [[nodiscard]] SearchCalenderController* controller() const;
    [[nodiscard]] QScrollArea* area() const { return m_area; }
    [[nodiscard]] QList<MonthGridWidget*> grids() const { return m_grids; }
    [[nodiscard]] QStringList monthTitles() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void placeArea();
    QWidget* makeDay(const QString& monthKey, const QDate& day, QWidget* parent);

    QDate m_today;
    QScrollArea* m_area = nullptr;
    QVBoxLayout* m_months = nullptr;
    QList<MonthGridWidget*> m_grids;
    QList<QWidget*> m_titles;
    int m_monthCount = 0;
};

} // namespace app
