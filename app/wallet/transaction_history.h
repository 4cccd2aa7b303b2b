#pragma once

#include "app/service/records/wallet_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

class FilterButton;
class RefreshLoadControl;
class ThrottleButton;

// The signed-in user's market orders, one list for buying and one for selling, filtered by status. Its
// requests are not serialised: the reply that arrives last wins. The first page only is listed.
class TransactionsHistoryController : public BaseController {
    Q_OBJECT
public:
    TransactionsHistoryController();
    explicit TransactionsHistoryController(RepositoryImpl& repository);

    framework::Rx<TransactionHistoryData> shownList{TransactionHistoryData{}};
    framework::Rx<TransactionHistoryData> lastReply{TransactionHistoryData{}};
    // 1 buy, 2 sell.
    framework::Rx<int> transactionType{1};
    // 0 all, 1 in progress, 2 completed, 3 canceled.
    framework::Rx<int> statusFilter{0};
    framework::Rx<int> redrawCounter{0};
    QString userId;

    // The bill history's filter (the status filter above is also the bill type bar's selection, 0 to 6).
    // The filter dialog's type choice, 0 to 6.
    framework::Rx<int> billTypeChoice{0};
    framework::Rx<QString> startLabel{QString()};
    framework::Rx<QString> endLabel{QString()};
    // The chosen days; the current time when first asked for.
    std::optional<QDateTime> pickedStartDate;
    std::optional<QDateTime> pickedEndDate;
    // The chosen days as seconds since the epoch; 0 is no limit.
    qint64 startSeconds = 0;
    qint64 endSeconds = 0;
    // The transaction type of the last bill bar request.
    int billTransactionType = 0;
    // The day last turned to in the date picker, shared by both ends, and its text.
    std::optional<QDateTime> pickedDay;
    QString pickedDayText;

    QCoro::Task<> getTransactionsHistory(int status);
    // Asks both types and keeps the current one.
    QCoro::Task<> refreshTransactionsHistory();
    void filterTransactions(int type);
    // The bill shape of the list without time limits; transactionType is kept as the bill transaction type.
    QCoro::Task<> getBillsHistory(int tradeType, int transactionType);
    // The bill shape with the chosen days and the current transaction type.
    QCoro::Task<> getBillsHistoryFilter(int tradeType);
    // The modal date picker of the start (1) or the end (2) day.
    void openDatePicker(int which);
    // A turn of the date picker's wheel.
    void dayTurnedTo(const QDateTime& day);
    // The date picker's "done": the end's label, date and seconds from the picked day, else from now. The
    // start counts from the first second of its day and the end to the last one, in local time, so a range
    // covers its days whole.
    void datePicked(int which);
    // The filter dialog's "confirm": false, with the toast, when the start day lies after the end day;
    // else asks with the dialog's choice.
    bool confirmBillFilter();
    // The filter dialog's "reset": no choice, no days, all bills asked for.
    void resetBillFilter();
    [[nodiscard]] QDateTime startDate();
    [[nodiscard]] QDateTime endDate();
    [[nodiscard]] static qint64 dateTimeToTimestampInSeconds(const std::optional<QDateTime>& time);
    // The translation key of a trade_status; empty for any other value.
    [[nodiscard]] static QString getStatusTransaction(std::optional<qint64> tradeStatus);

protected:
    void onInit() override;

    // The status shape of the list; filtered keeps the current type of the reply, else the reply is shown.
    QCoro::Task<> requestList(int status, std::optional<qint64> type, bool filtered);
    // The bill shape under the loading box; the reply is shown.
    QCoro::Task<> requestBills(qint64 tradeType, qint64 transactionType, qint64 start, qint64 end);

    // The values of the last bill request.
    struct BillQuery {
        qint64 tradeType = 0;
        qint64 transactionType = 0;
        qint64 start = 0;
        qint64 end = 0;
    };
    BillQuery m_lastBills;
};

// The bill history's own controller: its rows, type and filter are never the order list's. It asks for
// nothing when started; the page asks for its bills each time it is shown.
class BillHistoryController final : public TransactionsHistoryController {
    Q_OBJECT
public:
    using TransactionsHistoryController::TransactionsHistoryController;
    // Asks again for the bills of the type bar's selection, without time limits (the refresh button).
    QCoro::Task<> reloadBills();
    // Asks again what was asked last (all bills at first), so a page shown again lists what it listed.
    QCoro::Task<> repeatLastBills();

protected:
    void onInit() override;
};

// The seven bill types of the bill type bar and the filter dialog, by selection (0 to 6).
struct BillType {
    const char* labelKey;
    int tradeType;
    int transactionType;
};
inline constexpr int kBillTypeCount = 7;
[[nodiscard]] const BillType& billTypeOf(int selection);
// The trade type of a selection: 1 and 2 private transfers (2), 3 and 4 market orders (3), 5 and 6
// platform entries (4), anything else all (0).
[[nodiscard]] int billTradeTypeOf(int selection);

// The registered history controller, made and registered when none is.
TransactionsHistoryController& findOrCreateTransactionsHistoryController();
// The registered bill history controller, made and registered when none is.
BillHistoryController& findOrCreateBillHistoryController();

// What one history row shows.
struct HistoryRowTexts {
    QString statusKey;
    QColor statusColour;
    QString amount;
    QString time;
    [[nodiscard]] static HistoryRowTexts of(const TransactionData& entry);
    // A bill row: abnormal only for a failed trade, its own red and, in the dark theme, its own blue.
    [[nodiscard]] static HistoryRowTexts ofBill(const TransactionData& entry, bool darkTheme);
};

// A wallet row's time: the first 19 characters of the reply's date-time, an offset turned into UTC and a
// plain text kept as written; empty when it does not read.
[[nodiscard]] QString historyTimeText(const QString& written);

// The bill a history row stands for: a chat transfer (source 6) by its transfer order, a platform entry
// (source 4) by its own id, as the bill details ask for them.
[[nodiscard]] qint64 billIdOf(const TransactionData& entry);
// A row's click: bills to the bill details; orders to the order details, pointed at the clicked order
// whether a details controller was registered or not.
void openHistoryEntry(const TransactionData& entry);
// Points the order details at an order (made and registered when none is) and loads it.
void pointOrderDetailsAt(qint64 id);

// The history headers' refresh button.
class PcRefreshButton final : public QWidget {
    Q_OBJECT
public:
    explicit PcRefreshButton(std::function<void()> action, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_action;
};

// A row of the transaction and the bill histories: the status chip above the order number and the time,
// the amount and a chevron on a white rounded card; a click hands the entry to open.
class HistoryCard : public QWidget {
    Q_OBJECT
public:
    using Open = void (*)(const TransactionData&);
    HistoryCard(TransactionData entry, const HistoryRowTexts& row, Open open, QWidget* parent);
    [[nodiscard]] const TransactionData& entry() const { return m_entry; }
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QColor statusColour() const { return m_colour; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TransactionData m_entry;
    Open m_open;
    QLabel* m_status = nullptr;
    QColor m_colour;
};

// One order of the history.
class TransactionCard final : public HistoryCard {
    Q_OBJECT
public:
    explicit TransactionCard(const TransactionData& entry, QWidget* parent = nullptr);
};

// Pane 10 and the page of the transaction history: the bar with its refresh, the buy and sell tabs, the
// status chips and the rows; a pull at the top of the list refreshes it.
class TransactionHistory final : public QWidget {
    Q_OBJECT
public:
    explicit TransactionHistory(QWidget* parent = nullptr);
    [[nodiscard]] QList<TransactionCard*> cards() const;
    [[nodiscard]] QWidget* tab(int type) const;
    [[nodiscard]] QWidget* chip(int status) const;
    [[nodiscard]] QWidget* backButton() const;
    [[nodiscard]] RefreshLoadControl* refresher() const { return m_refresher; }
    // What a pull at the top does.
    void pullToRefresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The refresh button at the bar's right end.
    void placeRefresh();
    void rebuildRows();
    void restyle();

    QPointer<TransactionsHistoryController> m_controller;
    QWidget* m_bar = nullptr;
    PcRefreshButton* m_refresh = nullptr;
    QList<QWidget*> m_tabs;
    QList<FilterButton*> m_chips;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    RefreshLoadControl* m_refresher = nullptr;
};

// Pane 5: the bar back to the wallet home and the two buttons of the frame's history tab.
class PcHistoryView final : public QWidget {
    Q_OBJECT
public:
    explicit PcHistoryView(QWidget* parent = nullptr);
    [[nodiscard]] ThrottleButton* tabButton(int tab) const;

private:
    void restyle();
    QList<ThrottleButton*> m_buttons;
};

} // namespace app
