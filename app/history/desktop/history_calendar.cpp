/*
 * Month arithmetic for the by-date history and the two widgets that draw it. A key such as
 * "3/2024" is parsed to the first of its month, from which the opening day and the last live day
 * follow. MonthGridWidget turns a month into one child per day: rebuild() creates the children and
 * place() sets their geometry, so it runs again after a rebuild, a resize and a change of row
 * height. YearPickerButton reports the wanted position to its owner and does not move by itself.
 */
#include "app/history/desktop/history_calendar.h"

#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"

#include <QHBoxLayout>
#include <QLabel>

namespace app {

QString historyMonthKey(const QDate& date) {
    return QStringLiteral("%1/%2").arg(date.month()).arg(date.year());
}

QDate historyMonthOf(const QString& monthKey) {
    // "3/2024" gives 1 March 2024. "3" fails on the part count, "x/2024" on the number, and
    // "13/2024" passes both checks but yields an invalid QDate, so callers test isValid().
    const QStringList parts = monthKey.split(QLatin1Char('/'));
    if (parts.size() != 2) {
        return {};
    }
    bool monthOk = false;
    bool yearOk = false;
    const int month = parts[0].toInt(&monthOk);
    const int year = parts[1].toInt(&yearOk);
    return monthOk && yearOk ? QDate(year, month, 1) : QDate();
}

QDate historyLastDay(const QString& monthKey, const QDate& today) {
    const QDate first = historyMonthOf(monthKey);
    if (!first.isValid()) {
        return {};
    }
    if (first.year() == today.year() && first.month() == today.month()) {
        return today;
    }
    return QDate(first.year(), first.month(), first.daysInMonth());
}

QDate historyCurrentDay(const QString& monthKey, const QDate& today) {
    const QDate first = historyMonthOf(monthKey);
    if (first.isValid() && first.year() == today.year() && first.month() == today.month()) {
        return today;
    }
    return first;
}

// wanted supplies just the direction. With years {2023, 2023, 2024, 2024} and current 3, a smaller
// wanted skips index 2, still 2024, and returns 1; from current 0 a larger wanted returns 2. A
// current outside the list comes back unchanged.
int yearStepperPosition(const QList<int>& years, int current, int wanted) {
    if (current < 0 || current >= years.size()) {
        return current;
    }
    const int year = years[current];
    if (wanted > current) {
        for (int i = current + 1; i < years.size(); ++i) {
            if (years[i] > year) {
                return i;
            }
        }
    } else if (wanted < current) {
        for (int i = current - 1; i >= 0; --i) {
            if (years[i] < year) {
                return i;
            }
        }
    }
    return current;
}

YearPickerButton::YearPickerButton(QList<int> numbers, int position, std::function<void(int)> onChange,
                                   QWidget* parent)
    : QWidget(parent)
    , m_numbers(std::move(numbers))
    , m_position(position) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Without a number to show, the arrows stay null, so callers must test backArrow() before
    // using it.
    if (m_position < 0 || m_position >= m_numbers.size()) {
        row->addWidget(makePlainLabel(QString(), this));
        return;
    }
    const int last = int(m_numbers.size()) - 1;
    const auto arrow = [this](const QString& glyph, std::function<void()> onTap) {
        QLabel* label = makePlainLabel(glyph, uiFont(16, 600), Qt::black, Qt::AlignCenter, nullptr);
        auto* button = new ThrottleButton(std::move(onTap), label, this, std::chrono::milliseconds(0));
        button->setFixedSize(16, 22);
        return button;
    };
    m_back = arrow(QStringLiteral("‹"), [this, onChange] {
        if (m_position > 0 && onChange) {
            onChange(m_position - 1);
        }
    });
    m_forward = arrow(QStringLiteral("›"), [this, onChange, last] {
        if (m_position < last && onChange) {
            onChange(m_position + 1);
        }
    });
    row->addWidget(m_back);
    row->addWidget(
        makePlainLabel(QString::number(m_numbers[m_position]), uiFont(16), Qt::black, Qt::AlignCenter, this));
    row->addWidget(m_forward);
}

QString YearPickerButton::shownText() const {
    return m_position >= 0 && m_position < m_numbers.size() ? QString::number(m_numbers[m_position])
                                                            : QString();
}

MonthGridWidget::MonthGridWidget(QDate month, QDate lastDay, QWidget* parent)
    : QWidget(parent)
    , m_month(QDate(month.year(), month.month(), 1))
    , m_lastDay(std::move(lastDay)) {
    setFixedHeight(rowCount() * kRowHeight);
    rebuild();
}

void MonthGridWidget::setRowHeight(int rowHeight, int cellPadding) {
    m_rowHeight = rowHeight;
    m_cellPadding = cellPadding;
    setFixedHeight(rowCount() * m_rowHeight);
    place();
}

void MonthGridWidget::setDayBuilder(DayBuilder builder) {
    m_builder = std::move(builder);
    rebuild();
}

bool MonthGridWidget::isLive(const QDate& day) const {
    return day.isValid() && day >= m_month && day <= m_lastDay && day.month() == m_month.month() &&
           day.year() == m_month.year();
}

QWidget* MonthGridWidget::dayWidget(int day) const {
    return day >= 1 && day <= int(m_days.size()) ? m_days[std::size_t(day - 1)] : nullptr;
}

int MonthGridWidget::rowCount() const {
    // Sunday-first columns: dayOfWeek() gives 7 for Sunday.
    const int lead = m_month.dayOfWeek() % 7;
    // Adding 6 rounds up to whole weeks. March 2024 starts on a Friday: lead 5, 31 days, 42 / 7 =
    // 6 rows.
    return (lead + m_month.daysInMonth() + 6) / 7;
}

void MonthGridWidget::rebuild() {
    for (QWidget* day : m_days) {
        delete day;
    }
    m_days.clear();
    for (int d = 1; d <= m_month.daysInMonth(); ++d) {
        const QDate date(m_month.year(), m_month.month(), d);
        QWidget* widget = nullptr;
        // Before setDayBuilder() runs, and for a builder that returns null, a live day falls back
        // to the plain label, enabled. m_days thus holds one widget per day of the month, and
        // dayWidget() can index it by day - 1.
        if (isLive(date) && m_builder) {
            widget = m_builder(date, this);
        }
        if (!widget) {
            widget =
                makePlainLabel(QString::number(d), uiFont(16), QColor(0, 0, 0, 40), Qt::AlignCenter, this);
            widget->setEnabled(isLive(date));
            widget->setAttribute(Qt::WA_TransparentForMouseEvents, !isLive(date));
        }
        widget->setParent(this);
        widget->show();
        m_days.push_back(widget);
    }
    place();
}

void MonthGridWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void MonthGridWidget::place() {
    const int lead = m_month.dayOfWeek() % 7;
    const qreal column = width() / 7.0;
    for (std::size_t i = 0; i < m_days.size(); ++i) {
        // For a month with lead 5 the third day has i = 2 and cell 7: column 0 of the second row.
        // The fractional column width is multiplied before truncation, so rounding does not add up
        // across the week.
        const int cell = lead + int(i);
        const int x = int(column * (cell % 7));
        const int y = (cell / 7) * m_rowHeight;
        m_days[i]->setGeometry(x, y + m_cellPadding, int(column), m_rowHeight - 2 * m_cellPadding);
    }
}

} // namespace app
