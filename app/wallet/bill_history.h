#pragma once

#include "app/service/records/wallet_records.h"
#include "app/wallet/transaction_history.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

class BillFilterButton;
class BillFilterItem;
class BillHistoryController;
class MyButton;
class PickerWheel;
class ThrottleButton;
class TransactionsHistoryController;

// Whether the bill rows draw the dark theme's blue: the app shows its dark theme.
[[nodiscard]] bool billRowsUseDarkTheme();
// A bill row's click: a chat transfer or platform entry opens its bill details (the controller made and
// registered when none is), any other row the order details as a transaction row does.
void openBillEntry(const TransactionData& entry);

// One bill of the bill history, laid out as the transaction row.
class BillCard final : public HistoryCard {
    Q_OBJECT
public:
    explicit BillCard(const TransactionData& entry, QWidget* parent = nullptr);
};

// The bill type bar: "all", "private_transfer", "private_receive" above "sell", "buy", "platform_inc",
// "platform_rec"; a user of type "2" gets no "sell" and "buy". A click selects the type and asks for it.
class BillFilterBar final : public QWidget {
    Q_OBJECT
public:
    explicit BillFilterBar(TransactionsHistoryController& controller, QWidget* parent = nullptr);
    // The button of a selection, or null when it is left out.
    [[nodiscard]] BillFilterButton* button(int selection) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();
    QPointer<TransactionsHistoryController> m_controller;
    QList<BillFilterButton*> m_buttons;
};

// The filter dialog's seven type chips; a click chooses the type and its direction, and sends nothing.
class BillFilterItemBar final : public QWidget {
    Q_OBJECT
public:
    explicit BillFilterItemBar(TransactionsHistoryController& controller, QWidget* parent = nullptr);
    [[nodiscard]] BillFilterItem* chip(int selection) const;

private:
    void restyle();
    QPointer<TransactionsHistoryController> m_controller;
    QList<BillFilterItem*> m_chips;
};

// The bill filter dialog: the two day boxes, the type chips, "confirm" and "reset".
class FilterWidget final : public QWidget {
    Q_OBJECT
public:
    explicit FilterWidget(TransactionsHistoryController& controller, QWidget* parent = nullptr);
    // Shows the dialog over the current window.
    static FilterWidget* open(TransactionsHistoryController& controller);
    void setClose(std::function<void()> close) { m_close = std::move(close); }
    [[nodiscard]] QWidget* dateBox(int which) const { return which == 1 ? m_startBox : m_endBox; }
    [[nodiscard]] QString dateLabel(int which) const;
    [[nodiscard]] BillFilterItemBar* chips() const { return m_chips; }
    [[nodiscard]] MyButton* confirmButton() const { return m_confirm; }
    [[nodiscard]] MyButton* resetButton() const { return m_reset; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void close();
    QPointer<TransactionsHistoryController> m_controller;
    QWidget* m_startBox = nullptr;
    QWidget* m_endBox = nullptr;
    QLabel* m_startText = nullptr;
    QLabel* m_endText = nullptr;
    BillFilterItemBar* m_chips = nullptr;
    MyButton* m_confirm = nullptr;
    MyButton* m_reset = nullptr;
    std::function<void()> m_close;
};

// A wheel date picker of three wheels (day with its weekday, month, year), days up to a latest one; the time
// of day of the starting date-time is kept. Every turn reports the date-time.
class WheelDatePicker final : public QWidget {
    Q_OBJECT
public:
    WheelDatePicker(const QDateTime& initial, const QDateTime& maximum, QWidget* parent = nullptr);
    [[nodiscard]] QDateTime dateTime() const { return m_value; }
    [[nodiscard]] PickerWheel* dayWheel() const { return m_day; }
    [[nodiscard]] PickerWheel* monthWheel() const { return m_month; }
    [[nodiscard]] PickerWheel* yearWheel() const { return m_year; }
    // Turns the wheels to a day (kept within the latest one), as a user would.
    void turnTo(const QDate& day);

Q_SIGNALS:
    void dateTimeChanged(const QDateTime& value);

private:
    void turned();
    void showDay(const QDate& day);
    void relabelDays(int year, int month);

    QDateTime m_value;
    QDateTime m_maximum;
    int m_firstYear = 0;
    PickerWheel* m_day = nullptr;
    PickerWheel* m_month = nullptr;
    PickerWheel* m_year = nullptr;
    bool m_turning = false;
};

// The date picker dialog of one end of the range: "cancel", "done", the hint strip and the wheels.
class BillDatePicker final : public QWidget {
    Q_OBJECT
public:
    BillDatePicker(TransactionsHistoryController& controller, int which, QWidget* parent = nullptr);
    void setClose(std::function<void()> close) { m_close = std::move(close); }
    [[nodiscard]] WheelDatePicker* wheels() const { return m_wheels; }
    [[nodiscard]] ThrottleButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] ThrottleButton* doneButton() const { return m_done; }

private:
    void close();
    QPointer<TransactionsHistoryController> m_controller;
    int m_which;
    WheelDatePicker* m_wheels = nullptr;
    ThrottleButton* m_cancel = nullptr;
    ThrottleButton* m_done = nullptr;
    std::function<void()> m_close;
};

// Pane 11 and the page of the bill history: the bar with refresh and filter, the type bar and the bills,
// scrolling as a whole.
class BillHistoryView final : public QWidget {
    Q_OBJECT
public:
    explicit BillHistoryView(QWidget* parent = nullptr);
    [[nodiscard]] QList<BillCard*> cards() const;
    [[nodiscard]] BillFilterBar* filterBar() const { return m_filterBar; }
    [[nodiscard]] PcRefreshButton* refreshButton() const { return m_refresh; }
    [[nodiscard]] QWidget* filterButton() const { return m_filter; }
    [[nodiscard]] QWidget* backButton() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeActions();
    void rebuildRows();

    QPointer<BillHistoryController> m_controller;
    QWidget* m_bar = nullptr;
    QWidget* m_actions = nullptr;
    PcRefreshButton* m_refresh = nullptr;
    QWidget* m_filter = nullptr;
    BillFilterBar* m_filterBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace app
