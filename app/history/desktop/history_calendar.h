#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace app {

// ---- Month keys and ranges of the by-date history ----

// "3/2024": month and year of a local date, without leading zeros.
[[nodiscard]] QString historyMonthKey(const QDate& date);
// The month and year of a key; an invalid date for a malformed key.
[[nodiscard]] QDate historyMonthOf(const QString& monthKey);
// The last selectable day of a month: today in the month of today, else the month's last day.
[[nodiscard]] QDate historyLastDay(const QString& monthKey, const QDate& today);
// The day a month opens on: today in the month of today, else the first of the month.
[[nodiscard]] QDate historyCurrentDay(const QString& monthKey, const QDate& today);
// The position the year stepper moves to from current toward wanted: forward, the first later month of a
// later year; backward, the nearest earlier month of an earlier year; current when none qualifies.
[[nodiscard]] int yearStepperPosition(const QList<int>& years, int current, int wanted);

// The compact stepper over a list of numbers: back arrow, the number at the position, forward arrow. It
// keeps no state: its owner stores the position it reports. An empty list or a position outside it shows
// nothing.
class YearPickerButton final : public QWidget {
    Q_OBJECT
public:
    YearPickerButton(QList<int> numbers, int position, std::function<void(int)> onChange,
                     QWidget* parent = nullptr);

    [[nodiscard]] QString shownText() const;
    [[nodiscard]] QWidget* backArrow() const { return m_back; }
    [[nodiscard]] QWidget* forwardArrow() const { return m_forward; }

private:
    QList<int> m_numbers;
    int m_position;
    QWidget* m_back = nullptr;
    QWidget* m_forward = nullptr;
};

// One month as a grid of weeks from Sunday: the days from the first of the month to lastDay are live,
// the other days of the month are drawn disabled and take no taps; neighbouring months' days are left
// blank. Each live day is drawn by the painter and reports its taps; the grid draws no header, weekday
// row or marking of its own.
class MonthGridWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 80;
    static constexpr int kCellPadding = 10;

    MonthGridWidget(QDate month, QDate lastDay, QWidget* parent = nullptr);

    // A widget for one live day, owned by the grid.
    using DayBuilder = std::function<QWidget*(const QDate& day, QWidget* parent)>;
    void setDayBuilder(DayBuilder builder);
    // The height of a week row and the free space above and below each day in it.
    void setRowHeight(int rowHeight, int cellPadding);

    [[nodiscard]] QDate month() const { return m_month; }
    [[nodiscard]] bool isLive(const QDate& day) const;
    // The widget of a day (a live day's built widget, or the disabled label); null outside the month.
    [[nodiscard]] QWidget* dayWidget(int day) const;
    [[nodiscard]] int rowCount() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void place();

    QDate m_month;
    QDate m_lastDay;
    int m_rowHeight = kRowHeight;
    int m_cellPadding = kCellPadding;
    DayBuilder m_builder;
    std::vector<QWidget*> m_days;
};

} // namespace app
