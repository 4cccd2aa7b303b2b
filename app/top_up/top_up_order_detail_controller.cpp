/*
 * Loads one club order and turns it into what its page shows: status text and background, two
 * lists of rows and a countdown. onInit starts getOrderDetails, which stores the order, rebuilds
 * the rows and, on that first load, starts the countdown; refreshTransactionDetails loads again
 * without touching it. The countdown is a chain of single timers in which each tick starts the
 * next. m_timer holds the id of the pending one, so that onClose or the destructor can cancel it.
 */
#include "app/top_up/top_up_order_detail_controller.h"

#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/http/repository_impl.h"
#include "app/top_up/top_up_routes.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QVariantMap>

namespace app {

namespace {

// A field holding exactly this text gets no row in the account list.
constexpr char kWithheld[] = "xxxx";
constexpr int kClubOrderTickMs = 1000;
// Orders of this gold type have their name and number rows labelled as those of a card.
constexpr qint64 kGoldTypeCard = 6;

// A missing review amount counts as 0, the same as an order without a review.
qint64 orderDetailReview(const OrderItem& order)
{
    return order.review_amount ? order.review_amount->hundredths() : 0;
}

// An empty status equals neither number, so it does not count as done.
bool orderDetailDone(std::optional<qint64> status) { return status == 6 || status == 8; }

// An absent value is not withheld: its row is shown with an empty text.
bool orderDetailWithheld(const std::optional<QString>& value) { return value == QLatin1String(kWithheld); }

QString orderDetailTrimmed(const std::optional<Money>& amount)
{
    return amount ? amount->toTrimmedText() : QString();
}

} // namespace

TopUpOrderDetailController::TopUpOrderDetailController(const QVariantMap& arguments)
    : orderId(orderIdOf(arguments))
{
}

TopUpOrderDetailController::TopUpOrderDetailController(RepositoryImpl& repository, const QVariantMap& arguments)
    : BaseController(repository)
    , orderId(orderIdOf(arguments))
{
}

// Covers a controller destroyed without onClose. After onClose the id is already 0 and the call
// does nothing.
TopUpOrderDetailController::~TopUpOrderDetailController() { stopTimer(); }

std::optional<qint64> TopUpOrderDetailController::orderIdOf(const QVariant& arguments)
{
    return topUpIntegerArgument(arguments.toMap(), QStringLiteral("orderId"));
}

void TopUpOrderDetailController::onInit()
{
    BaseController::onInit();
    framework::startTask(getOrderDetails(true), QStringLiteral("club order detail"));
}

void TopUpOrderDetailController::onClose()
{
    BaseController::onClose();
    stopTimer();
}

QCoro::Task<> TopUpOrderDetailController::getOrderDetails(bool first)
{
    // Without an order id neither the box nor the request is started.
    if (!orderId) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<OrderInfo> options;
    options.showLoad = false;
    auto call = callDataService<OrderInfo>(repository().getClubTopUpOrderDetail(*orderId), nullptr, std::move(options));
    const std::optional<OrderInfo> answer = co_await std::move(call);
    // The box goes however the request ended.
    if (OverlayHost* host = OverlayHost::current(); host && box != 0) {
        host->dismissId(box);
    }
    // After a failed call the order and rows from an earlier load stay as they are.
    if (!alive || !answer) {
        co_return;
    }
    OrderItem loaded = answer->preTrade.value_or(OrderItem{});
    // The trade type is read before the next statement moves the order away.
    tradeType.setValue(loaded.tradeType.value_or(1));
    // updateColumn and initTimer read the stored order, so it has to be set before either is
    // called.
    order.setValue(std::move(loaded));
    updateColumn();
    if (first) {
        initTimer();
    }
}

QCoro::Task<> TopUpOrderDetailController::refreshTransactionDetails()
{
    auto loading = getOrderDetails(false);
    co_await std::move(loading);
}

std::optional<qint64> TopUpOrderDetailController::status() const { return order.value().status; }

QString TopUpOrderDetailController::getStatusDetail() const
{
    const OrderStateText state = orderStateText(order.value());
    return framework::translateArgs(state.key, state.arguments);
}

// A missing status counts as 0. Status 4 is red whatever the review says; the others up to 5 are
// red once the review amount is above 0 and otherwise take the wallet background. Above 5, the
// done states 6 and 8 are green and the rest, such as 7, red.
QString TopUpOrderDetailController::statusBackground() const
{
    const qint64 value = status().value_or(0);
    if (value == 4) {
        return QStringLiteral("card_red");
    }
    if (value <= 5) {
        return orderDetailReview(order.value()) > 0 ? QStringLiteral("card_red") : QStringLiteral("wallet_background");
    }
    return orderDetailDone(value) ? QStringLiteral("card_green") : QStringLiteral("card_red");
}

// A missing status counts as 0 and therefore as open; 6 and above are not.
bool TopUpOrderDetailController::isOpenOrder() const { return status().value_or(0) <= 5; }

// Any type other than 1 or 2, a missing one included, takes the last text.
QString TopUpOrderDetailController::getPaymentText(std::optional<qint64> type)
{
    if (type == 1) {
        return text("bank_card");
    }
    return type == 2 ? text("wechat") : text("alipay");
}

// Which rows exist, their labels and their reviewed amounts are fixed here from the order just
// stored, while the main values are read later by the closures. The lists must therefore be
// rebuilt after each load, or labels and values could come from different orders.
void TopUpOrderDetailController::updateColumn()
{
    const OrderItem& held = order.value();
    const bool topUp = held.tradeType == 1;
    // Reviewed amounts appear only for a done order with a review of at least one hundredth;
    // otherwise the third part of the row stays empty.
    const bool reviewed = orderDetailDone(held.status) && orderDetailReview(held) >= 1;
    // The values are read from the order held when the row is drawn.
    const QPointer<TopUpOrderDetailController> self(this);
    // Rows may outlive the controller. The closure then yields an empty order instead of reading a
    // destroyed object.
    const auto current = [self]() -> OrderItem { return self ? self->order.value() : OrderItem{}; };

    QList<OrderDetailRow> statusList;
    statusList.append({text(topUp ? "top_up_account" : "withdraw_account"),
                       [current] {
                           const OrderItem now = current();
                           return now.userNickname.value_or(QString()) + QStringLiteral("(ID:") +
                                  now.user_random_no.value_or(QString()) + QStringLiteral(")");
                       },
                       QString()});
    statusList.append({text(topUp ? "recharge_amount_new" : "withdraw_cost"),
                       [current] { return orderDetailTrimmed(current().tradeAmount); },
                       reviewed ? orderDetailTrimmed(held.review_amount) : QString()});
    const QString rate = PerMille::percentTrimmedText(held.serviceRate.value_or(0)) + QStringLiteral("%");
    statusList.append({framework::translateArgs(QStringLiteral("service_charge_%"), {rate}),
                       [current] {
                           const OrderItem now = current();
                           // Both fees are added in hundredths, a missing one as 0: 150 and 75
                           // make 225, shown as 2.25.
                           const qint64 fees = now.feeAmount.value_or(Money()).hundredths() +
                                               now.serviceAmount.value_or(Money()).hundredths();
                           return Money::fromHundredths(fees).toTrimmedText();
                       },
                       reviewed ? orderDetailTrimmed(held.review_service_amount) : QString()});
    // Only status 1 leaves this row out; an order without a status keeps it.
    if (held.status != 1) {
        statusList.append({text("payment_type"), [current] { return getPaymentText(current().paymentType); }, QString()});
    }

    QList<OrderDetailRow> accountList;
    accountList.append({text("order_no"), [current] { return current().infoNo.value_or(QString()); }, QString()});
    accountList.append({text("start_time"),
                        [current] {
                            const OrderItem now = current();
                            // Shown in the time zone of the device.
                            return now.createTime ? now.createTime->time.toLocalTime().toString(
                                                        QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                                                  : QString();
                        },
                        QString()});
    const bool card = held.goldType == kGoldTypeCard;
    if (!orderDetailWithheld(held.realName)) {
        // The name row speaks of a card for gold type 6 and also for payment type 1, whereas the
        // number row below does so for gold type 6 alone.
        accountList.append({text(card || held.paymentType == 1 ? "card_name" : "account_name"),
                            [current] { return current().realName.value_or(QString()); }, QString()});
    }
    if (!orderDetailWithheld(held.bankNumber)) {
        accountList.append({QStringLiteral("IBAN/") + text(card ? "card_number" : "account_number"),
                            [current] { return current().bankNumber.value_or(QString()); }, QString()});
    }
    // The three bank rows stand or fall together: another payment type or a withheld address
    // removes the branch and contact rows too.
    if (held.paymentType == 1 && !orderDetailWithheld(held.bankAddress)) {
        accountList.append({text("address"), [current] { return current().bankAddress.value_or(QString()); }, QString()});
        accountList.append({text("branch_bank"), [current] { return current().bankName.value_or(QString()); }, QString()});
        accountList.append(
            {text("contact_information"), [current] { return current().contactInfo.value_or(QString()); }, QString()});
    }
    statusRows.setValue(std::move(statusList));
    accountRows.setValue(std::move(accountList));
}

// The full span less the order's age in whole seconds; the division drops fractions, so 2900 ms
// count as 2. Without a creation time the age is 0 and the full span remains. A creation time a
// second or more ahead of the clock would give more than the span and yields 0, as does an order
// whose time has run out.
int TopUpOrderDetailController::remainingSeconds(const OrderItem& order, qint64 nowMs)
{
    const qint64 elapsed = order.createTime ? (nowMs - order.createTime->time.toMSecsSinceEpoch()) / 1000 : 0;
    const qint64 remaining = kCountDownSeconds - elapsed;
    return remaining > kCountDownSeconds || remaining < 0 ? 0 : static_cast<int>(remaining);
}

void TopUpOrderDetailController::initTimer()
{
    // The chain starts once per controller; a second start would run two chains and count down
    // twice as fast.
    if (m_timerStarted) {
        return;
    }
    m_timerStarted = true;
    m_remaining = remainingSeconds(order.value(), uiTimers().nowMs());
    QPointer<TopUpOrderDetailController> self(this);
    m_timer = uiTimers().start(
        kClubOrderTickMs,
        [self] {
            if (self) {
                self->tick();
            }
        },
        this);
}

void TopUpOrderDetailController::tick()
{
    // This timer has fired, so its id is cleared to keep stopTimer from cancelling a timer that is
    // no longer pending.
    m_timer = 0;
    if (isClosed()) {
        return;
    }
    if (m_remaining <= 0) {
        // Reaching the end clears the box; the order is not asked for again.
        countDownText.setValue(QString());
        return;
    }
    // Two digits each: 125 seconds left give "02" and "05".
    const QString minutes = QString::number(m_remaining / 60).rightJustified(2, QLatin1Char('0'));
    const QString seconds = QString::number(m_remaining % 60).rightJustified(2, QLatin1Char('0'));
    countDownText.setValue(text("countDown") + QStringLiteral(" : ") + minutes + QStringLiteral(":") + seconds);
    // Counted by ticks and not read from the clock again. A remainder of 1 shows 00:01, and the
    // tick after it clears the text.
    --m_remaining;
    QPointer<TopUpOrderDetailController> self(this);
    m_timer = uiTimers().start(
        kClubOrderTickMs,
        [self] {
            if (self) {
                self->tick();
            }
        },
        this);
}

void TopUpOrderDetailController::stopTimer()
{
    if (m_timer != 0) {
        uiTimers().cancel(m_timer);
        m_timer = 0;
    }
}

void TopUpOrderDetailController::handleCopyInfo()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        // Copies the same number that the order_no row shows.
        clipboard->setText(order.value().infoNo.value_or(QString()));
    }
    UserNotices::toastTextCenter(text("copied"));
}

} // namespace app
