/*
 * Fetches the user's orders and bills and shows the orders as a column of cards under type tabs
 * and status chips. A tab or chip stores its choice in the controller and starts a request; the
 * reply is written to lastReply and shownList, and the page's listener on shownList rebuilds the
 * cards. Turning the wheel at the top of the list takes another path, which asks without a type
 * and filters lastReply locally. Bill requests go through one routine that remembers its arguments
 * so that they can be sent again. The controllers are shared through the registry, so a page may
 * open on state left by an earlier visit.
 */
#include "app/wallet/transaction_history.h"

#include "app/wallet/bill_filter_chips.h"
#include "app/wallet/wallet_route_bindings.h"

#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/paging_list.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/bill_filter_chips.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/wallet_controller.h"
#include "app/wallet/wallet_pane_parts.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "app/wallet/wallet_form_controls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace app {

namespace {

// The top byte is the alpha, 0xFF being opaque. QColor::fromRgba keeps it, while the QColor
// constructor taking a QRgb ignores it, so a translucent value added here would look different
// depending on how it is converted.
constexpr QRgb kHistoryPurple = 0xFF6715FF;
constexpr QRgb kRowGreen = 0xFF07C160;
constexpr QRgb kRowRed = 0xFFF44336;
constexpr QRgb kTabBlue = 0xFF376BF5;
constexpr QRgb kTabGrey = 0xFFDEDEDE;
constexpr QRgb kBillRed = 0xFFFA5151;
constexpr int kHistoryWidth = 500;

} // namespace

// ---- The controller ----

TransactionsHistoryController::TransactionsHistoryController()
    : userId(preferredUserId())
{
    // The prompt stands until datePicked writes a date over it; resetBillFilter puts it back.
    startLabel.setValue(text("select_date"));
    endLabel.setValue(text("select_date"));
}

TransactionsHistoryController::TransactionsHistoryController(RepositoryImpl& repository)
    : BaseController(repository)
    , userId(preferredUserId())
{
    // This constructor does not delegate to the one above, so an initial value added to one has to
    // be added to both.
    startLabel.setValue(text("select_date"));
    endLabel.setValue(text("select_date"));
}

void TransactionsHistoryController::onInit()
{
    // The first load asks for status 0 and for whatever type transactionType holds at that moment.
    framework::startTask(getTransactionsHistory(0), QStringLiteral("transaction history"));
    BaseController::onInit();
}

// Sends one list request for an order status. An empty type leaves the transaction type open. When
// filtered is set, the reply goes through filterTransactions before it is shown; otherwise the
// page is shown as it came.
QCoro::Task<> TransactionsHistoryController::requestList(int status, std::optional<qint64> type, bool filtered)
{
    RepositoryImpl::TransactionsQuery query;
    query.status = status;
    query.transactionType = type;
    CallOptions<TransactionHistoryData> options;
    // The data service's own loading display is switched off because getTransactionsHistory opens
    // a box itself, and the pull to refresh has its indicator.
    options.showLoad = false;
    auto call = callDataService<TransactionHistoryData>(
        repository().getTransactionsHistoryList(userId, query),
        [this, filtered](const TransactionHistoryData& page) {
            // The reply has to be stored before the filter runs, since filterTransactions takes
            // its entries from lastReply and not from an argument.
            lastReply.setValue(page);
            lastReply.refresh();
            if (filtered) {
                // The type is read when the reply lands, so a tab chosen while the request was
                // under way decides which rows are shown.
                filterTransactions(transactionType.value());
                return;
            }
            shownList.setValue(page);
            shownList.refresh();
        },
        std::move(options));
    co_await std::move(call);
}

QCoro::Task<> TransactionsHistoryController::getTransactionsHistory(int status)
{
    // The box's number is kept so that the same box is closed after the wait, whatever else has
    // been opened meanwhile.
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    // transactionType is read here, not passed in, so a caller that changes the type must store it
    // before calling, as the tabs do.
    auto request = requestList(status, transactionType.value(), false);
    co_await std::move(request);
    closeWalletOverlay(box);
}

QCoro::Task<> TransactionsHistoryController::refreshTransactionsHistory()
{
    // No type is sent, so the reply may hold both kinds and the filter picks from them. With chip
    // 2 and tab 1 chosen, the request asks for status 2 and the rows kept are those with
    // transaction_type 1.
    auto request = requestList(statusFilter.value(), std::nullopt, true);
    co_await std::move(request);
}

void TransactionsHistoryController::filterTransactions(int type)
{
    // Anything but 1 counts as 2, so a type of 0 keeps the type 2 rows and does not mean "all".
    const qint64 wanted = type == 1 ? 1 : 2;
    // Starting from a copy keeps the reply's other fields; the list alone is replaced. lastReply
    // stays whole, so another filter pass can bring back rows this one drops.
    TransactionHistoryData shown = lastReply.value();
    std::vector<TransactionData> passing;
    for (const TransactionData& entry : lastReply.value().list.value_or(std::vector<TransactionData>{})) {
        if (OrderFacts(entry).integer("transaction_type") == wanted) {
            passing.push_back(entry);
        }
    }
    // A reply without a list ends here as an empty list, not as a missing one.
    shown.list = std::move(passing);
    shownList.setValue(std::move(shown));
    shownList.refresh();
    // The number changes on each pass, even when the filtered rows come out the same as before.
    redrawCounter.setValue(redrawCounter.value() + 1);
}

qint64 TransactionsHistoryController::dateTimeToTimestampInSeconds(const std::optional<QDateTime>& time)
{
    // A missing or invalid time gives 0, the same value resetBillFilter stores for a range that is
    // not set.
    if (!time || !time->isValid()) {
        return 0;
    }
    const qint64 ms = time->toMSecsSinceEpoch();
    // Times before 1970 are rounded down, as later ones are, where plain division would round
    // towards zero: -1 ms gives -1 and -1001 ms gives -2, while 1999 ms gives 1.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// Gives a translation key, not the text to show. A missing status counts as 0 and, like an unknown
// one, gives an empty key, which HistoryCard shows as an empty label.
QString TransactionsHistoryController::getStatusTransaction(std::optional<qint64> tradeStatus)
{
    switch (tradeStatus.value_or(0)) {
    case 1:
        return QStringLiteral("matching_success_and_wait_sell_coin_user_confirm");
    case 2:
        return QStringLiteral("matching_success_and_wait_buy_coin_user_payment");
    case 3:
        return QStringLiteral("pay_success_wait_sell_coin_user_confirm");
    case 4:
        return QStringLiteral("order_complete");
    case 5:
        return QStringLiteral("transaction_failure");
    default:
        return {};
    }
}

// ---- The bill history's requests and filter ----

namespace {

// The position in the table is the selection number. The first number of a row must agree with
// billTradeTypeOf: row 3, "sell", holds 3, and billTradeTypeOf(3) returns 3. Reordering the rows
// means changing that switch too.
constexpr BillType kBillTypes[kBillTypeCount] = {
    {"all", 0, 0},
    {"private_transfer", 2, 2},
    {"private_receive", 2, 1},
    {"sell", 3, 2},
    {"buy", 3, 1},
    {"platform_inc", 4, 1},
    {"platform_rec", 4, 2},
};

QDateTime historyNow()
{
    // The clock is the one behind uiTimers, not the system clock read directly, and the result is
    // in local time.
    return QDateTime::fromMSecsSinceEpoch(uiTimers().nowMs());
}

} // namespace

// A selection outside the table falls back to row 0, "all". The reference points into a constant
// table and stays valid for the whole run.
const BillType& billTypeOf(int selection)
{
    return kBillTypes[selection >= 0 && selection < kBillTypeCount ? selection : 0];
}

int billTradeTypeOf(int selection)
{
    // Selections come in pairs that share a trade type and differ in direction: 5 and 6 both give
    // 4. Selection 0 and unknown numbers give 0, as the "all" row does.
    switch (selection) {
    case 1:
    case 2:
        return 2;
    case 3:
    case 4:
        return 3;
    case 5:
    case 6:
        return 4;
    default:
        return 0;
    }
}

QCoro::Task<> TransactionsHistoryController::requestBills(qint64 tradeType, qint64 transactionType, qint64 start,
                                                          qint64 end)
{
    // The arguments are recorded before the request goes out, so repeatLastBills can send them
    // again even if this one fails.
    m_lastBills = {tradeType, transactionType, start, end};
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    RepositoryImpl::TransactionsQuery query;
    query.tradeType = tradeType;
    query.transactionType = transactionType;
    query.startDate = start;
    query.endDate = end;
    CallOptions<TransactionHistoryData> options;
    options.showLoad = false;
    auto call = callDataService<TransactionHistoryData>(
        repository().getTransactionsHistoryList(userId, query),
        [this](const TransactionHistoryData& page) {
            // Both lists receive the same page, because the type and the dates have already been
            // applied through the query and no local filter follows.
            lastReply.setValue(page);
            lastReply.refresh();
            shownList.setValue(page);
            shownList.refresh();
        },
        std::move(options));
    co_await std::move(call);
    closeWalletOverlay(box);
}

QCoro::Task<> TransactionsHistoryController::getBillsHistory(int tradeType, int transactionType)
{
    // Remembered for reloadBills. It is separate from transactionType, which getBillsHistoryFilter
    // reads, so the two ways of asking do not change each other's type.
    billTransactionType = transactionType;
    // The zeros are the start and end of the range, so dates picked earlier play no part in this
    // request.
    auto request = requestBills(tradeType, transactionType, 0, 0);
    co_await std::move(request);
}

QCoro::Task<> TransactionsHistoryController::getBillsHistoryFilter(int tradeType)
{
    // Type and range come from the stored filter state, which therefore has to be up to date
    // before this is called.
    auto request = requestBills(tradeType, transactionType.value(), startSeconds, endSeconds);
    co_await std::move(request);
}

QDateTime TransactionsHistoryController::startDate()
{
    // The first call without a picked date fixes the current time as the default, and later calls
    // return that same moment. startSeconds and the label are left alone, so a date nobody picked
    // is still sent as 0.
    if (!pickedStartDate) {
        pickedStartDate = historyNow();
    }
    return *pickedStartDate;
}

QDateTime TransactionsHistoryController::endDate()
{
    if (!pickedEndDate) {
        pickedEndDate = historyNow();
    }
    return *pickedEndDate;
}

void TransactionsHistoryController::dayTurnedTo(const QDateTime& day)
{
    // Holds the day the picker stands on. Nothing reaches the filter until datePicked applies it
    // to one of the two ends.
    pickedDay = day;
    pickedDayText = day.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

void TransactionsHistoryController::datePicked(int which)
{
    // Confirming without having turned the picker takes the current day.
    const QDateTime day = pickedDay.value_or(historyNow());
    const QString dayText = pickedDay ? pickedDayText : day.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // The first ten characters are the date part: "2024-03-05 14:20:00.000" becomes "2024-03-05".
    const QString label = dayText.left(10);
    // 1 means the start; any other number sets the end.
    if (which == 1) {
        startLabel.setValue(label);
        pickedStartDate = day;
        // The range runs from the first second of the start day to 23:59:59 of the end day, so
        // picking the same day twice covers that whole day instead of a single moment.
        startSeconds = dateTimeToTimestampInSeconds(QDateTime(day.date(), QTime(0, 0, 0)));
    } else {
        endLabel.setValue(label);
        pickedEndDate = day;
        endSeconds = dateTimeToTimestampInSeconds(QDateTime(day.date(), QTime(23, 59, 59)));
    }
}

// Returns false, with a toast and no request, when the range runs backwards. True means that the
// request has been started, not that its reply has arrived.
bool TransactionsHistoryController::confirmBillFilter()
{
    // Days are compared, not times of day: a range of one day is accepted whichever end was picked first.
    if (startDate().date() > endDate().date()) {
        UserNotices::toastTextCenter(text("end data should not be before start date"));
        return false;
    }
    // The choice decides the trade type here, for example 4 gives 3; the transaction type sent is
    // the one already stored in transactionType.
    framework::startTask(getBillsHistoryFilter(billTradeTypeOf(billTypeChoice.value())), QStringLiteral("bills"));
    return true;
}

void TransactionsHistoryController::resetBillFilter()
{
    // All of these are cleared before the request starts, because getBillsHistoryFilter reads the
    // type and the range from them.
    billTypeChoice.setValue(0);
    transactionType.setValue(0);
    startSeconds = 0;
    endSeconds = 0;
    startLabel.setValue(text("select_date"));
    endLabel.setValue(text("select_date"));
    framework::startTask(getBillsHistoryFilter(0), QStringLiteral("bills"));
}

TransactionsHistoryController& findOrCreateTransactionsHistoryController()
{
    // The factory is used when no controller is registered yet; otherwise callers get the existing
    // one, with its filters and last reply.
    return framework::Registry::instance().findOrPut<TransactionsHistoryController>(
        [] { return std::make_unique<TransactionsHistoryController>(); });
}

void BillHistoryController::onInit() {
    // Calls BaseController directly and so skips the order request that
    // TransactionsHistoryController::onInit would start; the bills are asked for explicitly.
    BaseController::onInit();
}

QCoro::Task<> BillHistoryController::reloadBills() {
    // In this controller statusFilter holds a bill type selection, not an order status, hence the
    // mapping: 5 becomes trade type 4. The date range is dropped, since getBillsHistory sends
    // zeros.
    auto request = getBillsHistory(billTradeTypeOf(statusFilter.value()), billTransactionType);
    co_await std::move(request);
}

QCoro::Task<> BillHistoryController::repeatLastBills() {
    // Copied first, because requestBills overwrites m_lastBills as it begins. Unlike reloadBills,
    // this keeps the date range of the last request.
    const BillQuery last = m_lastBills;
    auto request = requestBills(last.tradeType, last.transactionType, last.start, last.end);
    co_await std::move(request);
}

BillHistoryController& findOrCreateBillHistoryController() {
    // Registered under its own type, so the bill list and the order list keep separate filters and
    // replies.
    return framework::Registry::instance().findOrPut<BillHistoryController>(
        [] { return std::make_unique<BillHistoryController>(); });
}

// ---- Rows ----

HistoryRowTexts HistoryRowTexts::of(const TransactionData& entry)
{
    const OrderFacts o(entry);
    HistoryRowTexts row;
    const qint64 status = o.integer("status");
    const std::optional<qint64> trade =
        o.has("trade_status") ? std::optional<qint64>(o.integer("trade_status")) : std::nullopt;
    // A status of 3 with a review amount of at least 1 takes precedence over the trade status,
    // which otherwise chooses the key.
    row.statusKey = status == 3 && o.integer("review_amount") >= 1
                        ? QStringLiteral("abormal_transact")
                        : TransactionsHistoryController::getStatusTransaction(trade);
    const qint64 source = o.integer("source_type");
    const qint64 send = o.integer("send_money_status");
    const qint64 receive = o.integer("receive_money_status");
    // The order of the tests matters: source types 4 and 6 are purple whatever their status. For
    // other sources, status 1 on channel 3 with send_money_status 4 is green, while the same order
    // with both money statuses at 1 falls through to purple.
    if (source == 4 || source == 6) {
        row.statusColour = QColor::fromRgba(kHistoryPurple);
    } else if ((status == 1 && o.integer("channel_type") == 3 && (receive == 2 || send == 2 || send == 4)) ||
               status == 2) {
        row.statusColour = QColor::fromRgba(kRowGreen);
    } else if (status == 3 || status == 5) {
        row.statusColour = QColor::fromRgba(kRowRed);
    } else {
        row.statusColour = QColor::fromRgba(kHistoryPurple);
    }
    std::optional<Money> amount;
    // An amount that cannot be read leaves its text blank, so one bad entry does not stop the
    // whole list from being built.
    try {
        amount = entry.amount("original_amount");
    } catch (const std::exception&) {
    }
    row.amount = amount ? amount->toShortText() : QString();
    row.time = historyTimeText(o.textOf("create_time"));
    return row;
}

HistoryRowTexts HistoryRowTexts::ofBill(const TransactionData& entry, bool darkTheme)
{
    // Amount and time are taken over from the order row; the key and the colour are worked out
    // again below because bills follow different rules.
    HistoryRowTexts row = of(entry);
    const OrderFacts o(entry);
    const std::optional<qint64> trade =
        o.has("trade_status") ? std::optional<qint64>(o.integer("trade_status")) : std::nullopt;
    // Bills test the trade status against 5 here, where order rows test the status against 3.
    row.statusKey = trade.value_or(0) == 5 && o.integer("review_amount") >= 1
                        ? QStringLiteral("abormal_transact")
                        : TransactionsHistoryController::getStatusTransaction(trade);
    const qint64 status = o.integer("status");
    const qint64 source = o.integer("source_type");
    const qint64 send = o.integer("send_money_status");
    const qint64 receive = o.integer("receive_money_status");
    // Status 5 has no red branch here, unlike in order rows, and so gets the fallback colour. The
    // theme affects that fallback alone: source types 4 and 6 stay purple on a dark background
    // too.
    if (source == 4 || source == 6) {
        row.statusColour = QColor::fromRgba(kHistoryPurple);
    } else if ((status == 1 && o.integer("channel_type") == 3 && (receive == 2 || send == 2 || send == 4)) ||
               status == 2) {
        row.statusColour = QColor::fromRgba(kRowGreen);
    } else if (status == 3) {
        row.statusColour = QColor::fromRgba(kBillRed);
    } else {
        row.statusColour = QColor::fromRgba(darkTheme ? kTabBlue : kHistoryPurple);
    }
    return row;
}

QString historyTimeText(const QString& written)
{
    // A time that cannot be read gives an empty text, and the card then shows just its caption.
    const std::optional<qint64> ms = TransactionDetailController::instantMs(written);
    if (!ms) {
        return {};
    }
    // The time as the reply wrote it: an offset is turned into UTC, a plain text is kept as it is.
    const bool zoned = written.endsWith(QLatin1Char('Z')) || written.lastIndexOf(QLatin1Char('+')) > 10 ||
                       written.lastIndexOf(QLatin1Char('-')) > 10;
    // Positions up to 10 are skipped when looking for an offset sign, because the date has dashes
    // of its own at 4 and 7. "2024-03-05T10:00:00+08:00" has its plus at 19 and is shown as
    // 02:00:00, while "2024-03-05 10:00:00" counts as plain and keeps its hour.
    const QDateTime at = zoned ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC) : QDateTime::fromMSecsSinceEpoch(*ms);
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

qint64 billIdOf(const TransactionData& entry)
{
    const OrderFacts o(entry);
    // Entries of source type 6 are opened by the number in pre_trade_id; the others use their own
    // id.
    return o.integer("source_type") == 6 ? o.integer("pre_trade_id") : o.integer("id");
}

void pointOrderDetailsAt(qint64 id)
{
    framework::Registry& registry = framework::Registry::instance();
    if (auto* details = registry.tryFind<TransactionDetailController>()) {
        // Both ids are set before the request starts, so the controller no longer names the
        // previous order while the new one loads.
        details->idPc = id;
        details->transactionId = id;
        framework::startTask(details->getTransactionDetails(id), QStringLiteral("order details"));
        return;
    }
    // A new controller loads its order once it is ready.
    registry.put<TransactionDetailController>(std::make_unique<TransactionDetailController>(id));
}

void openHistoryEntry(const TransactionData& entry)
{
    const OrderFacts o(entry);
    const qint64 source = o.integer("source_type");
    PcWalletController& wallet = findOrCreatePcWalletController();
    // Source types 4 and 6 go to the bill details pane and leave the order details controller
    // untouched.
    if (source == 6 || source == 4) {
        const QString type = QString::number(o.integer("transaction_type"));
        UserNotices::toastTextCenter(type);
        wallet.gotToBillDetails(billIdOf(entry), static_cast<int>(source), type);
        return;
    }
    // The controller is pointed at the order before the pane is opened, as TransactionDetailsView
    // shows an empty order when it finds none registered.
    pointOrderDetailsAt(o.integer("id"));
    wallet.goToTransDetails(QString());
}

PcRefreshButton::PcRefreshButton(std::function<void()> action, QWidget* parent)
    : QWidget(parent)
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("pcRefreshButton"));
    setFixedSize(95, 30);
    setCursor(Qt::PointingHandCursor);
}

void PcRefreshButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xFFCCCCCC), 1));
    // The half pixel inset centres the one pixel pen on whole pixels and keeps it inside the
    // widget. A radius of 15 is half the height of 30, which makes the ends round.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
    // A circular arrow in place of the refresh icon.
    painter.setPen(QPen(QColor(kHistoryPurple), 1.6));
    const QRectF ring(12, 9, 12, 12);
    // Qt counts arc angles in sixteenths of a degree: the arc starts at 60 degrees and runs for
    // 280, leaving a gap of 80.
    painter.drawArc(ring, 60 * 16, 280 * 16);
    QFont font = painter.font();
    // Turns pixels into points at 96 dpi: 12 pixels are 9 points.
    font.setPointSizeF(12 * 0.75);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0xFF333333));
    painter.drawText(QRectF(28, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft, text("refresh"));
}

void PcRefreshButton::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the button cancels the click. The action may be empty, so it is tested
    // before the call.
    if (rect().contains(event->position().toPoint()) && m_action) {
        m_action();
    }
}

HistoryCard::HistoryCard(TransactionData entry, const HistoryRowTexts& row, Open open, QWidget* parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_open(open)
    , m_colour(row.statusColour)
{
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 12, 16, 12);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    // An empty key is not looked up. The temporary UTF-8 copy lives until the end of the
    // statement, long enough for the call.
    const QString status = row.statusKey.isEmpty() ? QString() : text(row.statusKey.toUtf8().constData());
    m_status = walletLabel(status, 11, 600, row.statusColour, this);
    m_status->setObjectName(QStringLiteral("rowStatus"));
    QColor chip = row.statusColour;
    chip.setAlphaF(0.12);
    // HexArgb puts the alpha into the colour name; without it the chip would be opaque and hide
    // the text, which has the same colour.
    m_status->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 2px 6px;")
                                .arg(chip.name(QColor::HexArgb)));
    m_status->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    column->addWidget(m_status);
    // Reads from m_entry because the entry parameter has been moved from in the initialiser list.
    const OrderFacts o(m_entry);
    column->addWidget(walletLabel(text("order_no") + QLatin1Char(' ') + o.textOf("transaction_no"), 12, 400,
                                  QColor(0xFF333333), this));
    column->addWidget(walletLabel(text("time") + QLatin1Char(':') + row.time, 12, 400, QColor(0xFF8E8E93), this));
    line->addLayout(column, 1);
    auto* amount = walletLabel(row.amount, 16, 700, QColor(0xFF181E23), this, Qt::AlignRight | Qt::AlignVCenter);
    amount->setObjectName(QStringLiteral("rowAmount"));
    line->addWidget(amount);
    line->addWidget(new WalletChevron(WalletChevron::Direction::right, QColor(0xFF8E8E93), this));
}

QString HistoryCard::statusText() const
{
    return m_status->text();
}

void HistoryCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()) && m_open) {
        // Passes the card's own copy of the entry, so the click does not depend on the controller
        // still holding the same list.
        m_open(m_entry);
    }
}

void HistoryCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // Two pixels are left free at the top and at the bottom, so the white shape is a little lower
    // than the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 10, 10);
}

TransactionCard::TransactionCard(const TransactionData& entry, QWidget* parent)
    : HistoryCard(entry, HistoryRowTexts::of(entry), &openHistoryEntry, parent)
{
    setObjectName(QStringLiteral("transactionCard"));
}

// ---- The page ----

namespace {

// A clickable label used for the tabs and chips.
ThrottleButton* choiceButton(const QString& label, std::function<void()> onTap, QWidget* parent)
{
    // This local name hides the text() lookup inside the function, so callers pass a label that is
    // already translated.
    auto* text = new QLabel(label);
    text->setAlignment(Qt::AlignCenter);
    // styleChoice finds the label by this name; the two must be changed together.
    text->setObjectName(QStringLiteral("choiceText"));
    auto* button = new ThrottleButton(std::move(onTap), text, parent);
    return button;
}

// The label fills the button and draws its look.
void styleChoice(QWidget* button, QColor fill, QColor textColour, int radius, bool bold)
{
    if (auto* label = button->findChild<QLabel*>(QStringLiteral("choiceText"))) {
        // Setting a style sheet replaces the previous one, so fill, colour, radius and weight are
        // written together on every call.
        label->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; font-weight: %4; }")
                                 .arg(fill.name(QColor::HexArgb), textColour.name())
                                 .arg(radius)
                                 .arg(bold ? 700 : 400));
    }
}

void styleChoice(QWidget* button, bool selected, int radius, bool bold)
{
    // An unselected button is transparent with black text, and never bold, whatever the bold
    // argument says.
    styleChoice(button, selected ? QColor::fromRgba(kHistoryPurple) : QColor(Qt::transparent),
                selected ? QColor(Qt::white) : QColor(Qt::black), radius, selected && bold);
}

} // namespace

TransactionHistory::TransactionHistory(QWidget* parent)
    : QWidget(parent)
    , m_controller(&findOrCreateTransactionsHistoryController())
{
    setObjectName(QStringLiteral("TransactionHistory"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget(this);
    page->setMaximumWidth(kHistoryWidth);
    outer->addWidget(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Going back looks the wallet controller up at the time of the click and does nothing when
    // none is registered.
    m_bar = new wallet::WalletAppbarPc({.title = text("transaction_History"), .onBack = [] {
        if (auto* wallet = framework::Registry::instance().tryFind<PcWalletController>()) {
            wallet->paneIndex.setValue(static_cast<int>(WalletPane::home));
        }
    }});
    column->addWidget(m_bar);
    // The page does not own the controller. The callbacks hold a guarded pointer and test it, so a
    // click after the controller has gone is ignored.
    QPointer<TransactionsHistoryController> controller = m_controller;
    // The button is a child of the bar but not in a layout of this page, so placeRefresh positions
    // it by hand whenever the filter below sees the bar resized.
    m_refresh = new PcRefreshButton(
        [controller] {
            if (controller) {
                framework::startTask(controller->getTransactionsHistory(controller->statusFilter.value()));
            }
        },
        m_bar);
    m_bar->installEventFilter(this);

    auto* tabs = new QWidget(page);
    tabs->setObjectName(QStringLiteral("myTabBar"));
    tabs->setFixedHeight(45);
    tabs->setAttribute(Qt::WA_StyledBackground);
    tabs->setStyleSheet(QStringLiteral("#myTabBar { background: white; border-radius: 22px; }"));
    auto* tabLine = new QHBoxLayout(tabs);
    tabLine->setContentsMargins(0, 0, 0, 0);
    tabLine->setSpacing(0);
    for (int type : {1, 2}) {
        auto* tab = choiceButton(text(type == 1 ? "buy" : "sell"),
                                 [controller, type] {
                                     if (controller) {
                                         // The type has to be stored before the request, which
                                         // reads it from the controller.
                                         controller->transactionType.setValue(type);
                                         framework::startTask(controller->getTransactionsHistory(
                                             controller->statusFilter.value()));
                                     }
                                 },
                                 tabs);
        tab->setFixedHeight(45);
        tabLine->addWidget(tab);
        // Tabs are kept in the order of their types, so type 1 is at index 0; tab() and restyle()
        // count on this.
        m_tabs.append(tab);
    }
    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(16, 0, 16, 0);
    tabRow->addWidget(tabs);
    column->addLayout(tabRow);

    m_scroll = new QScrollArea(page);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(16, 0, 16, 16);
    m_refresher = new RefreshLoadControl(inner);
    m_refresher->hide();
    innerColumn->addWidget(m_refresher);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    const char* const chipKeys[] = {"all", "in_progress", "completed", "canceled"};
    // The loop index is the status sent with the request, the place of the chip in m_chips and the
    // place of its key, so "completed" is status 2 in all three.
    for (int status = 0; status < 4; ++status) {
        auto* chip = new FilterButton(
            false,
            [controller, status] {
                if (controller) {
                    controller->statusFilter.setValue(status);
                    framework::startTask(controller->getTransactionsHistory(status));
                }
            },
            text(chipKeys[status]), inner);
        chips->addWidget(chip, 1);
        m_chips.append(chip);
    }
    innerColumn->addLayout(chips);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    innerColumn->addLayout(m_rows);
    innerColumn->addStretch(1);
    m_scroll->setWidget(inner);
    // Wheel events of a scroll area arrive at its viewport, so the filter is set there and not on
    // the area itself.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    m_controller->shownList.listen(this, [this](const TransactionHistoryData&) { rebuildRows(); });
    m_controller->transactionType.listen(this, [this](int) { restyle(); });
    m_controller->statusFilter.listen(this, [this](int) { restyle(); });
    // The shared controller may already hold rows and choices, so the page draws them now instead
    // of waiting for the next change.
    rebuildRows();
    restyle();
}

QList<TransactionCard*> TransactionHistory::cards() const
{
    QList<TransactionCard*> found;
    for (int i = 0; i < m_rows->count(); ++i) {
        // Layout items without a widget, or with one of another class, give null in the cast and
        // are skipped.
        if (auto* card = qobject_cast<TransactionCard*>(m_rows->itemAt(i)->widget())) {
            found.append(card);
        }
    }
    return found;
}

QWidget* TransactionHistory::tab(int type) const
{
    return type >= 1 && type <= 2 ? m_tabs.at(type - 1) : nullptr;
}

QWidget* TransactionHistory::chip(int status) const
{
    return status >= 0 && status < m_chips.size() ? m_chips.at(status) : nullptr;
}

QWidget* TransactionHistory::backButton() const
{
    // The cast relies on the constructor having put a WalletAppbarPc into m_bar; another kind of
    // bar would need a change here.
    return static_cast<wallet::WalletAppbarPc*>(m_bar)->backButton();
}

void TransactionHistory::pullToRefresh()
{
    if (!m_controller) {
        return;
    }
    m_refresher->show();
    m_refresher->beginRefresh();
    // Uses the request without a loading box, so the rows stay visible and usable until the reply
    // arrives.
    framework::startTask(m_controller->refreshTransactionsHistory(), QStringLiteral("transaction history"));
    // The indicator ends once the request is sent; the rows change when the reply lands.
    m_refresher->refreshCompleted();
    m_refresher->hide();
}

bool TransactionHistory::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bar && event->type() == QEvent::Resize) {
        placeRefresh();
    }
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // A positive delta means scrolling up. With the bar at 120 the turn merely scrolls; at 0
        // there is nothing further up, and it refreshes instead.
        if (wheel->angleDelta().y() > 0 && m_scroll->verticalScrollBar()->value() == 0) {
            pullToRefresh();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TransactionHistory::placeRefresh()
{
    // Right-aligned with a margin of 20 and centred in height: in a bar of 500 by 50 the button of
    // 95 by 30 lands at 385, 10.
    m_refresh->move(m_bar->width() - m_refresh->width() - 20, (m_bar->height() - m_refresh->height()) / 2);
    m_refresh->raise();
}

void TransactionHistory::rebuildRows()
{
    // The old cards are removed before the controller is tested, so the page ends up empty, not
    // stale, when the controller has gone.
    clearLayout(m_rows);
    if (!m_controller) {
        return;
    }
    for (const TransactionData& entry : m_controller->shownList.value().list.value_or(std::vector<TransactionData>{})) {
        // Created without a parent; adding it to the layout gives it one and with that an owner.
        auto* card = new TransactionCard(entry);
        card->setFixedHeight(96);
        m_rows->addWidget(card);
    }
}

void TransactionHistory::restyle()
{
    if (!m_controller) {
        return;
    }
    for (int type = 1; type <= 2; ++type) {
        // A type other than 1 or 2 leaves both tabs unmarked.
        styleChoice(m_tabs.at(type - 1), m_controller->transactionType.value() == type, 22, false);
    }
    for (int status = 0; status < m_chips.size(); ++status) {
        m_chips.at(status)->setSelected(m_controller->statusFilter.value() == status);
    }
}

// ---- Pane 5 ----

PcHistoryView::PcHistoryView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PcHistoryView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new WalletPaneBar(text("transaction_History"), [] { findOrCreatePcWalletController().goToHome(); },
                                        this));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(24, 16, 24, 0);
    buttons->setSpacing(16);
    for (int tab : {1, 2}) {
        auto* button = choiceButton(text(tab == 1 ? "recharge" : "withdraw"),
                                    [tab] {
                                        // Looked up on each click, so the button holds no pointer
                                        // to a controller that could have been replaced.
                                        PcWalletController& wallet = findOrCreatePcWalletController();
                                        // The listener on historyTab recolours the buttons, so the
                                        // click does not call restyle itself.
                                        wallet.historyTab.setValue(tab);
                                        wallet.filterTransactions();
                                    },
                                    this);
        button->setFixedSize(120, 40);
        buttons->addWidget(button);
        m_buttons.append(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    findOrCreatePcWalletController().historyTab.listen(this, [this](int) { restyle(); });
    restyle();
}

ThrottleButton* PcHistoryView::tabButton(int tab) const
{
    // Numbers other than 1 and 2 give null, so callers have to test the result.
    return tab >= 1 && tab <= 2 ? m_buttons.at(tab - 1) : nullptr;
}

void PcHistoryView::restyle()
{
    const int selected = findOrCreatePcWalletController().historyTab.value();
    for (int tab = 1; tab <= 2; ++tab) {
        const bool on = selected == tab;
        // Passes the colours explicitly because these buttons are blue or grey, not purple or
        // transparent as in the shorter overload.
        styleChoice(m_buttons.at(tab - 1), QColor::fromRgba(on ? kTabBlue : kTabGrey),
                    on ? QColor(Qt::white) : QColor(0xFF333333), 8, false);
    }
}

namespace {
// The route's binding registers the controller unless one is registered; the page finds it.
const bool kHistoryPageRegistered = PageSources::registerPage(
    QStringLiteral("/transaction_history"), {[]() -> QWidget* { return new TransactionHistory; }, walletRouteBinding(QStringLiteral("/transaction_history"))});
} // namespace

} // namespace app
