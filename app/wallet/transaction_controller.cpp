/*
 * Drives a purchase on the trading pages, from an amount through payment channels and an account
 * to the payment password and the order page. At start it asks for the limits, the fees, the
 * password state and the market list. Server calls run as coroutines that write their answers into
 * observables, and a guard taken before the wait stops them from touching a controller that has
 * gone. The amount is held twice, as Money in hundredths and as the text in the field, and plain
 * counters are raised to make followers draw again. The password sheet opens last, because it
 * needs an amount in range, a chosen account and an existing password.
 */
#include "app/wallet/transaction_controller.h"

#include "app/core/app_theme.h"
#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/http/apis.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/ui_constants.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/trading_widgets.h"
#include "app/wallet/wallet_controller.h"
#include "framework/nested_navigation.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// The limits and the channels for an amount are asked with this same pair of types, so a change
// here moves both answers together.
constexpr qint64 kBuyTransactionType = 1;
constexpr qint64 kMarketTradeType = 3;
constexpr qint64 kBuyFeeType = 1;
constexpr char kOrderPageRoute[] = "/transaction_detail_page";
constexpr char kPaymentPasswordRoute[] = "/payment_password";

// The coin type of the current balance record: the limits, fees and channels are asked for it, whatever
// the route said.
qint64 tradingGoldType()
{
    // Without a registered wallet controller the requests go out with coin type 0.
    if (auto* wallet = framework::Registry::instance().tryFind<WalletController>()) {
        return wallet->wallet.value().goldType;
    }
    return 0;
}

void tradingClearFocus()
{
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
}

void tradingToast(const char* key) { UserNotices::toastTextCenter(text(key)); }

// A missing key gives an invalid QVariant, whose toInt fails, so it takes the fallback just as
// unreadable text does: "abc" with a fallback of 1 reads as 1.
int tradingIntOf(const QVariant& value, int fallback)
{
    bool ok = false;
    const int read = value.toInt(&ok);
    return ok ? read : fallback;
}

} // namespace

// Finds or creates: the first call registers the controller and later calls find that same one, so
// its state is shared between callers. The registry owns it, and callers must not delete it.
PaymentManagementController& paymentManagementController()
{
    auto& registry = framework::Registry::instance();
    if (auto* found = registry.tryFind<PaymentManagementController>()) {
        return *found;
    }
    // It outlives the page that prepares it: the form that reads it opens after that page closed.
    return registry.put<PaymentManagementController>(std::make_unique<PaymentManagementController>(), QString(), true);
}

TradingRouteArguments TradingRouteArguments::from(const QVariant& value)
{
    // A value that is no map becomes an empty one, so a route opened without arguments reads as an
    // empty balance, transaction type 1 and coin type 0.
    const QVariantMap map = value.toMap();
    TradingRouteArguments read;
    read.walletBalance = map.value(QStringLiteral("walletBalance")).toString();
    read.transactionType = tradingIntOf(map.value(QStringLiteral("transactionType")), 1);
    read.goldType = tradingIntOf(map.value(QStringLiteral("gold_type")), 0);
    return read;
}

// The user id is read here, at construction, and kept as text; checkTradeRecharge turns it into a
// number when it needs one.
TransactionController::TransactionController(TradingRouteArguments routeArguments)
    : arguments(std::move(routeArguments))
    , userId(preferredUserId())
{
}

TransactionController::TransactionController(RepositoryImpl& repository, TradingRouteArguments routeArguments)
    : BaseController(repository)
    , arguments(std::move(routeArguments))
    , userId(preferredUserId())
{
}

// A sheet left open would outlive the controller that checks its password, so it is closed here as
// well as in onClose.
TransactionController::~TransactionController() { closeSheet(); }

void TransactionController::onInit()
{
    BaseController::onInit();
    // The tasks started here do not wait for one another. Limits, fees and password state can
    // arrive in any order, and what reads them has to cope with the values from before the
    // answers.
    framework::startTask(getPaymentRange(), QStringLiteral("trading range"));
    initPage();
    framework::startTask(checkPasswordPayment(), QStringLiteral("trading password state"));
    framework::startTask(getChargeFees(), QStringLiteral("trading fees"));
}

void TransactionController::onReady()
{
    BaseController::onReady();
    // An offer's original amount is the starting amount when there is one; otherwise the fixed
    // start amount is used.
    const std::optional<Money> offered = selectedOffer.originalAmount;
    const Money start = offered.value_or(Money::fromHundredths(kStartAmountHundredths));
    setShownAmount(start, formatNumber(start));
}

void TransactionController::onClose()
{
    BaseController::onClose();
    closeSheet();
    closeWalletOverlay(m_noChannelPopUp);
    m_noChannelPopUp = 0;
}

// ---- The amount ----

void TransactionController::setShownAmount(Money value, QString shownText)
{
    // The text is written before the amount and the counter is raised last, so a follower of the
    // counter finds the two already matching.
    amountText.setValue(std::move(shownText));
    amount.setValue(value);
    amountRefresh.setValue(amountRefresh.value() + 1);
}

void TransactionController::setAmountText(const QString& typed)
{
    // The typed text is kept even when it cannot be read as an amount, so the field goes on
    // showing what the user wrote.
    amountText.setValue(typed);
    // Digits after the second decimal are dropped: the amount is the typed value times 100, cut.
    const std::optional<Money> read = Money::parse(typed, Money::ExtraDigits::truncate);
    // Unreadable text leaves the last amount read in place and does not raise the counter, so the
    // amount and the text can differ until the next readable input.
    if (!read) {
        return;
    }
    // "12.349", for instance, is stored as 1234 hundredths.
    amount.setValue(*read);
    amountRefresh.setValue(amountRefresh.value() + 1);
}

void TransactionController::increaseAmount()
{
    // One step is a whole unit, 100 hundredths, and starts from the last amount read: 500.25
    // becomes 501.25.
    const Money next = Money::fromHundredths(amount.value().hundredths() + 100);
    setShownAmount(next, next.toShortText());
}

void TransactionController::decreaseAmount()
{
    constexpr qint64 kSinglePageFloor = 50000;
    // On the single page, stepping down ends at 500 units, which is 50000 hundredths: 501.00 goes
    // to 500.00 and 500.00 stays. Elsewhere this method sets no floor, and rangeCheck decides
    // whether the amount is accepted.
    if (arguments.singlePage() && amount.value().hundredths() <= kSinglePageFloor) {
        return;
    }
    const Money next = Money::fromHundredths(amount.value().hundredths() - 100);
    setShownAmount(next, next.toShortText());
}

Money TransactionController::typedAmount() const
{
    // Reads the text field and not the stored amount, so the fees and the total follow what is on
    // screen. Empty or unreadable text counts as zero.
    if (amountText.value().trimmed().isEmpty()) {
        return Money();
    }
    return Money::parse(amountText.value(), Money::ExtraDigits::truncate).value_or(Money());
}

Money TransactionController::calculateFeeService() const
{
    // The rate is in parts per thousand of the typed amount: a rate of 5 on 1000.00 gives 5.00.
    // Until fee data has arrived the service fee is zero.
    const std::optional<FeeData>& fee = feeConfig.value().feeData;
    return fee ? ServiceFee::of(typedAmount(), fee->serviceRatePerMille).rounded() : Money();
}

Money TransactionController::handlingFee() const
{
    const std::optional<FeeData>& fee = feeConfig.value().feeData;
    return fee ? fee->feeAmount : Money();
}

Money TransactionController::totalAmount() const
{
    // The sum is made in whole hundredths, so no fraction is lost: 1000.00 with a handling fee of
    // 2.00 and a service fee of 5.00 is 100000 + 200 + 500 = 100700, or 1007.00.
    return Money::fromHundredths(typedAmount().hundredths() + handlingFee().hundredths() +
                                 calculateFeeService().hundredths());
}

QString TransactionController::rangeText() const
{
    return formatNumber(minAmount.value()) + QLatin1Char('-') + formatNumber(maxAmount.value());
}

// Tests the stored amount, not the text field. checkTradeRecharge, getPaymentList and
// securityCheck go no further when it fails.
bool TransactionController::rangeCheck() const { return checkRange(minAmount.value(), maxAmount.value(), amount.value()); }

// ---- Start ----

void TransactionController::initPage()
{
    // The filters start as "0" and not as empty text, because getTradingMarketList gives up when
    // either price does not convert to a number.
    minPriceFilter.setValue(QStringLiteral("0"));
    maxPriceFilter.setValue(QStringLiteral("0"));
    framework::startTask(initTradingMarketList(), QStringLiteral("trading market"));
    // The single page needs its channels at once. Otherwise getPaymentList loads them later, for
    // the amount entered.
    if (arguments.singlePage()) {
        framework::startTask(getPayments(), QStringLiteral("trading channels"));
    }
}

QCoro::Task<> TransactionController::getPaymentRange()
{
    // Must be taken before the first wait. The controller can be destroyed while the request runs,
    // so after the wait no member may be touched until this guard has been tested.
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<std::optional<ApiResponse>> options;
    // The box opened above already shows that something is loading, so the wrapper is told not to
    // show its own.
    options.showLoad = false;
    auto request = repository().paymentRange(tradingGoldType(), kBuyTransactionType, kMarketTradeType);
    auto call = callDataService<std::optional<ApiResponse>>(std::move(request), nullptr, std::move(options));
    // The outer optional is empty when the call failed, the inner one when it gave no response.
    // Only the first is reported; the second is read below as an object without limits.
    const std::optional<std::optional<ApiResponse>> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    closeWalletOverlay(box);
    if (!reply) {
        tradingToast("something_went_wrong");
        co_return;
    }
    // The limits stay in hundredths: rounding them to whole units would refuse or admit amounts the server
    // does not.
    const Json data = *reply && (*reply)->data.is_object() ? (*reply)->data : Json::object();
    // A limit that is missing or cannot be read becomes zero instead of stopping the other one
    // from being read.
    const auto limit = [&data](const char* key) {
        const auto found = data.find(key);
        return found == data.end() ? Money() : Money::fromWire(*found).value_or(Money());
    };
    maxAmount.setValue(limit("man_amount"));
    minAmount.setValue(limit("min_amount"));
}

QCoro::Task<> TransactionController::checkPasswordPayment()
{
    const framework::LifeGuard alive = guard();
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(repository().checkPasswordPayment(), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    if (!reply) {
        tradingToast("something_went_wrong");
        co_return;
    }
    // An answer that does not say whether a password exists counts as none, which makes
    // securityCheck offer the settings instead of the password sheet.
    passwordExists.setValue(RepositoryImpl::paymentPasswordExists(reply->data).value_or(false));
}

QCoro::Task<> TransactionController::getChargeFees()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(repository().getFeesCharge(kBuyFeeType, tradingGoldType()), nullptr,
                                             std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    closeWalletOverlay(box);
    if (!reply) {
        tradingToast("something_went_wrong");
        co_return;
    }
    try {
        // An answer that is no object resets the fees to none. One that fails to parse throws
        // before the value is set, so the earlier fees stay.
        feeConfig.setValue(reply->data.is_object() ? FeeChargeModel::fromJson(reply->data) : FeeChargeModel{});
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("trading fees: %1").arg(QString::fromUtf8(error.what())));
    }
    // The amount is unchanged, but the fee and total worked out from it may not be, so its
    // followers are told to draw again.
    amountRefresh.setValue(amountRefresh.value() + 1);
}

// ---- The market ----

void TransactionController::takeMarketFirstPage(const Json& reply, const MarketFilter& filter)
{
    if (!reply.is_object()) {
        return;
    }
    try {
        // Parsed before any paging state is touched: if this throws, the old list, its total and
        // its filter stay together.
        MarketTradingData page = MarketTradingData::fromJson(reply);
        // A first page starts the paging again, with the filter it was asked with.
        loadedPages = 0;
        pageOffset = 0;
        // A missing total counts as 0, and marketScrolled then asks for no further pages.
        marketTotal = page.total.value_or(0);
        pageFilter = filter;
        marketList.setValue(std::move(page));
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("trading market: %1").arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> TransactionController::initTradingMarketList()
{
    const framework::LifeGuard alive = guard();
    std::optional<Json> reply;
    try {
        auto request = Apis::getTradingMarketList(0, 0, 0, 0, 0);
        reply = co_await std::move(request);
    } catch (const std::exception& error) {
        // No answer: the list stays.
        FileUtils::writeToLogFile(QStringLiteral("trading market: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    if (!alive || !reply) {
        co_return;
    }
    // Later pages are asked with this default filter, so it has to describe the same request as
    // the zeros sent above.
    takeMarketFirstPage(*reply, MarketFilter{});
}

QCoro::Task<> TransactionController::getTradingMarketList()
{
    const framework::LifeGuard alive = guard();
    bool startOk = false;
    bool endOk = false;
    // Only whole numbers convert: an empty field or "12.5" fails, and then nothing is asked and
    // the filters stay as they are.
    const qint64 start = minPriceFilter.value().toLongLong(&startOk);
    const qint64 end = maxPriceFilter.value().toLongLong(&endOk);
    if (!startOk || !endOk) {
        co_return;
    }
    // The prices are typed in whole units and sent in hundredths, so "150" goes out as 15000. The
    // filter is fixed before the wait, so the paging uses what was asked even if the controls
    // change meanwhile.
    const MarketFilter filter{start * 100, end * 100, splitFilter.value(), paymentTypeFilter.value()};
    std::optional<Json> reply;
    try {
        auto request = Apis::getTradingMarketList(filter.startPrice, filter.endPrice, filter.split, filter.paymentType, 0);
        reply = co_await std::move(request);
    } catch (const std::exception& error) {
        // No answer at all: the list and the filter stay.
        FileUtils::writeToLogFile(QStringLiteral("trading market: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    if (!alive) {
        co_return;
    }
    if (reply) {
        takeMarketFirstPage(*reply, filter);
    }
    // The controls are reset after an answer, even an empty one. The filter in force lives on in
    // pageFilter, which the following pages are asked with.
    minPriceFilter.setValue(QStringLiteral("0"));
    maxPriceFilter.setValue(QStringLiteral("0"));
    splitFilter.setValue(0);
    paymentTypeFilter.setValue(4);
}

// Only records the choice; the list changes when getTradingMarketList is next called.
void TransactionController::filterByPaymentType(int paymentType)
{
    filterRefresh.setValue(filterRefresh.value() + 1);
    paymentTypeFilter.setValue(paymentType);
}

QCoro::Task<> TransactionController::selectItem(ListElementMarketTrading offer)
{
    const framework::LifeGuard alive = guard();
    // Stored before the navigation starts, so whatever the opened page reads is already the new
    // offer.
    selectedOffer = std::move(offer);
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        co_return;
    }
    auto opened = framework::openAndWait(*navigator, QStringLiteral("/TransactionSubmitWallet"));
    co_await std::move(opened);
    if (!alive) {
        co_return;
    }
    // Runs once the opened page has closed: the channel choice is dropped and the market starts
    // again at its first page, unfiltered, in place of the list from before the visit.
    selectedPaymentType.setValue(0);
    auto reload = initTradingMarketList();
    co_await std::move(reload);
}

void TransactionController::marketScrolled(int position, int maximum)
{
    const qint64 loaded = marketList.value().list ? static_cast<qint64>(marketList.value().list->size()) : 0;
    // A page is asked for only at the very end of the scroll range, while fewer offers are loaded
    // than the server's total, and while no other page is on its way.
    if (position != maximum || loaded >= marketTotal || m_marketLoading) {
        return;
    }
    ++loadedPages;
    // The offset counts offers, not pages. With a page size of 10, the second scroll to the end
    // would ask from offer 20.
    pageOffset = kMarketPageSize * loadedPages;
    framework::startTask(loadMoreTradingMarketList(), QStringLiteral("trading market page"));
}

QCoro::Task<> TransactionController::loadMoreTradingMarketList()
{
    const framework::LifeGuard alive = guard();
    // Holds marketScrolled back until this page is answered; otherwise a burst of scroll events
    // would ask for several offsets at once.
    m_marketLoading = true;
    std::optional<Json> reply;
    try {
        auto request = Apis::getTradingMarketList(pageFilter.startPrice, pageFilter.endPrice, pageFilter.split,
                                                  pageFilter.paymentType, pageOffset);
        reply = co_await std::move(request);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("trading market page: %1").arg(QString::fromUtf8(error.what())));
    }
    if (!alive) {
        co_return;
    }
    // The catch above falls through to this line instead of returning: leaving the flag set after
    // a failed request would stop the paging for good.
    m_marketLoading = false;
    if (!reply || !reply->is_object()) {
        // A lost page is asked again at the next scroll to the end, not skipped.
        loadedPages = std::max(0, loadedPages - 1);
        pageOffset = kMarketPageSize * loadedPages;
        co_return;
    }
    try {
        const MarketTradingData page = MarketTradingData::fromJson(*reply);
        // The new offers are appended to those already shown, and a list is made first if there
        // was none. The total stays the one the first page reported.
        marketList.update([&page](MarketTradingData& shown) {
            if (!shown.list) {
                shown.list.emplace();
            }
            if (page.list) {
                shown.list->insert(shown.list->end(), page.list->begin(), page.list->end());
            }
        });
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("trading market page: %1").arg(QString::fromUtf8(error.what())));
    }
}

// ---- Channels and accounts ----

QCoro::Task<> TransactionController::getPayments()
{
    const framework::LifeGuard alive = guard();
    auto request = Apis::getPayments(tradingGoldType());
    const std::optional<Json> reply = co_await std::move(request);
    if (!alive) {
        co_return;
    }
    if (!reply) {
        tradingToast("error in get payments");
        co_return;
    }
    DataPayment channels;
    try {
        // Parsed into a local value first, so a malformed answer leaves the channels already shown
        // untouched.
        channels = DataPayment::fromJson(*reply);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("trading channels: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    paymentChannels.setValue(channels);
    channelRefresh.setValue(channelRefresh.value() + 1);
    // An empty list is still published above, so old channels disappear, but there is nothing to
    // choose or fetch accounts for.
    if (!channels.list || channels.list->empty()) {
        co_return;
    }
    // The first channel is chosen for the user, and its accounts are fetched as if it had been
    // tapped.
    selectedPaymentType.setValue(static_cast<int>(channels.list->front().paymentType.value_or(0)));
    co_await fetchPaymentMethods(selectedPaymentType.value());
}

void TransactionController::takeAccounts(const Json& data)
{
    std::optional<PaymentData> read = paymentMethodsInUse(data);
    // Data without usable payment methods, such as an empty stored copy, leaves the accounts and
    // the choice as they were.
    if (!read) {
        return;
    }
    // The stored copy and the server's answer land here alike; the second one is final.
    selectedPaymentTypes.setValue({});
    paymentAccounts.setValue(std::move(*read));
    accountsRefresh.setValue(accountsRefresh.value() + 1);
}

QCoro::Task<> TransactionController::fetchPaymentMethods(int paymentType)
{
    const framework::LifeGuard alive = guard();
    // The callback for the stored copy runs outside this coroutine, so the guard does not cover it
    // and it needs its own check that the controller still exists.
    QPointer<TransactionController> self(this);
    RepositoryImpl::CacheCallback stored = [self](const Json& cached) {
        if (self) {
            // The stored copy is the whole reply with the accounts under "data", while the
            // server's answer below has already been unwrapped to that part.
            self->takeAccounts(cached.is_object() ? cached.value("data", Json()) : Json());
        }
    };
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto request = repository().paymentMethods(std::move(stored), paymentType);
    auto call = callDataService<ApiResponse>(std::move(request), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // After a failure the accounts on screen stay, which may be the stored copy delivered by the
    // callback.
    if (!alive || !reply) {
        co_return;
    }
    takeAccounts(reply->data);
}

void TransactionController::tapChannel(int paymentType)
{
    channelRefresh.setValue(channelRefresh.value() + 1);
    // The choice is published at once, and the accounts follow when their request is answered.
    selectedPaymentType.setValue(paymentType);
    framework::startTask(fetchPaymentMethods(paymentType), QStringLiteral("trading accounts"));
}

void TransactionController::selectCard(const PaymentListElement& account, int index)
{
    Q_UNUSED(index);
    // value_or returns a copy, and binding it to a const reference keeps that copy alive to the
    // end of the method, so the iterator found below stays valid.
    const std::vector<PaymentListElement>& accounts = paymentAccounts.value().list.value_or(std::vector<PaymentListElement>());
    // Looked up by id and not by position, because the server's answer can replace the stored list
    // after the card was drawn. An account that is no longer listed is ignored.
    const auto found = std::find_if(accounts.begin(), accounts.end(),
                                    [&account](const PaymentListElement& entry) { return entry.id == account.id; });
    if (found == accounts.end()) {
        return;
    }
    // A missing id is stored as 0, which securityCheck reads as no account chosen.
    selectedAccountId.setValue(found->id.value_or(0));
    selectedAccountAddress.setValue(found->bankAddress.value_or(QString()));
    selectedPaymentTypes.setValue({found->paymentType.value_or(0)});
    accountsRefresh.setValue(accountsRefresh.value() + 1);
}

// ---- Steps ----

QCoro::Task<> TransactionController::checkTradeRecharge()
{
    tradingClearFocus();
    if (!rangeCheck()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    qint64 ownId = 0;
    try {
        // The id is kept as text, and one that does not convert throws; the request then goes out
        // with 0.
        ownId = RepositoryImpl::idValue(userId);
    } catch (const std::exception&) {
        ownId = 0;
    }
    CallOptions<std::optional<ApiResponse>> options;
    options.showLoad = false;
    auto request = repository().checkTradeRecharge(ownId, amount.value());
    auto call = callDataService<std::optional<ApiResponse>>(std::move(request), nullptr, std::move(options));
    const std::optional<std::optional<ApiResponse>> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    if (!reply) {
        closeWalletOverlay(box);
        co_return;
    }
    // The channels are asked only after the recharge check has been answered, and the one loading
    // box stays open over both requests.
    auto next = getPaymentList();
    co_await std::move(next);
    if (alive) {
        closeWalletOverlay(box);
    }
}

void TransactionController::takeChannelsForAmount(const ApiResponse& reply)
{
    DataPayment channels;
    try {
        channels = DataPayment::fromJson(reply.data);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("trading channels for an amount: %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    // Published even when empty, so channels that fitted an earlier amount do not stay on show
    // behind the pop-up.
    paymentChannels.setValue(channels);
    channelRefresh.setValue(channelRefresh.value() + 1);
    if (channels.list && !channels.list->empty()) {
        selectedPaymentType.setValue(static_cast<int>(channels.list->front().paymentType.value_or(0)));
        framework::startTask(fetchPaymentMethods(selectedPaymentType.value()), QStringLiteral("trading accounts"));
        // The step changes without waiting for the accounts, which appear there when their request
        // is answered.
        changePage(1);
        return;
    }
    showNoChannelPopUp();
}

QCoro::Task<> TransactionController::getPaymentList()
{
    tradingClearFocus();
    // Tested again although checkTradeRecharge did so before: the amount may have changed while
    // that request was running.
    if (!rangeCheck()) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    CallOptions<std::optional<ApiResponse>> options;
    options.showLoad = false;
    auto request = repository().getPaymentList(amount.value(), kBuyTransactionType, kMarketTradeType);
    auto call = callDataService<std::optional<ApiResponse>>(std::move(request), nullptr, std::move(options));
    const std::optional<std::optional<ApiResponse>> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    if (!reply) {
        tradingToast("something_went_wrong");
        co_return;
    }
    takeChannelsForAmount(reply->value_or(ApiResponse{}));
}

void TransactionController::showNoChannelPopUp()
{
    OverlayHost* host = OverlayHost::current();
    // One pop-up at a time: a second delivery of the same answer shows nothing new.
    if (m_noChannelPopUp != 0 && host && host->isOpen(m_noChannelPopUp)) {
        return;
    }
    MyPopUpOptions options;
    options.colorTextOk = preferredTheme().focusColor;
    options.colorTextCancel = preferredTheme().focusColor;
    QPointer<TransactionController> self(this);
    m_noChannelPopUp = showMyPopUp(
        text("Contact\ncustomer service"), text("Re-Enter\namount"), QString(),
        text("No Payment Method Available, \ntry to adjust the Amount"),
        [self] {
            if (!self) {
                return;
            }
            closeWalletOverlay(self->m_noChannelPopUp);
            self->m_noChannelPopUp = 0;
            framework::startTask(self->getCustomerServicesList(), QStringLiteral("customer service"));
        },
        std::move(options));
}

void TransactionController::changePage(int index)
{
    // The page animates to the step (300 ms, ease) as it follows stepIndex.
    stepIndex.setValue(index);
}

bool TransactionController::stepBack()
{
    // False tells the caller that the first step is already showing and that no step was taken.
    if (stepIndex.value() <= 0) {
        return false;
    }
    changePage(stepIndex.value() - 1);
    return true;
}

// ---- Payment password and hand-off ----

void TransactionController::securityCheck()
{
    tradingClearFocus();
    if (!rangeCheck()) {
        return;
    }
    // The range test alone is not enough: a cleared field can leave the last amount stored, and
    // that amount may still be in range.
    if (amountText.value().trimmed().isEmpty()) {
        UserNotices::toastTextCenter(framework::translate(QStringLiteral("Amount out of range, please re-enter.")));
        return;
    }
    if (selectedAccountId.value() == 0) {
        tradingToast("select_payment_method");
        return;
    }
    // The sheet does not open on this attempt. goSetting asks for the password state again after
    // the settings page closes, so the user has to confirm once more.
    if (!passwordExists.value()) {
        QPointer<TransactionController> self(this);
        showCheckPasswordSetting([self] {
            if (self) {
                framework::startTask(self->goSetting(), QStringLiteral("payment password page"));
            }
        });
        return;
    }
    PasswordInputBottomSheetOptions options;
    options.amountText = amountText.value();
    options.kind = 1;
    options.showDetails = false;
    options.confirmLook = false;
    QVariantList types;
    for (qint64 type : selectedPaymentTypes.value()) {
        types.append(type);
    }
    options.paymentTypes = types;
    if (const std::optional<FeeData>& fee = feeConfig.value().feeData) {
        // Both values are handed over as whole numbers, the fee in hundredths and the rate in
        // parts per thousand. Without fee data the sheet gets no fee model.
        options.feeModel = PaymentFeeModel{fee->feeAmount.hundredths(), fee->serviceRatePerMille};
    }
    QPointer<TransactionController> self(this);
    options.onChanged = [self](const QString& typed) {
        if (self) {
            self->pinChanged(typed);
        }
    };
    options.onConfirm = [self] {
        // Confirming does nothing until the password is complete, a state that pinChanged keeps up
        // to date.
        if (self && self->pinComplete.value()) {
            framework::startTask(self->verifyCurrentPassword(), QStringLiteral("payment password"));
        }
    };
    // However the sheet closes, the typed password goes with it.
    m_sheet.open(std::move(options), false, [self] {
        if (self) {
            self->m_pinText.clear();
            self->pinComplete.setValue(false);
        }
    });
}

void TransactionController::pinChanged(const QString& typed)
{
    // The text is stored before the flag changes, so whoever reacts to the flag finds the digits
    // it speaks of.
    m_pinText = typed;
    pinComplete.setValue(m_sheet.typed(typed));
}

bool TransactionController::sheetOpen() const { return m_sheet.isOpen(); }

void TransactionController::closeSheet()
{
    m_sheet.close();
    // Cleared here directly too, so the digits go even when no sheet was open to run its closing
    // callback.
    m_pinText.clear();
    pinComplete.setValue(false);
}

QVariantMap TransactionController::orderArguments() const
{
    // Without fee data both fees and the rate are handed on as zero. A rate of 25 is handed on as
    // 0.25.
    const std::optional<FeeData>& fee = feeConfig.value().feeData;
    QVariantMap handed;
    handed.insert(QStringLiteral("selectedPayment"), selectedPaymentType.value());
    handed.insert(QStringLiteral("selectedCard"), selectedAccountId.value());
    handed.insert(QStringLiteral("from"), QStringLiteral("successPage"));
    handed.insert(QStringLiteral("amount"), formatNumber(amount.value()));
    handed.insert(QStringLiteral("payment_type"), text("recharge_amount"));
    // fee_amount / 100 as a number's text: always a digit after the point ("2.0").
    handed.insert(QStringLiteral("h_fee"), handlingFee().toShortText());
    handed.insert(QStringLiteral("s_fee"), formatNumber(calculateFeeService()));
    // The rate in parts per thousand, divided by 100, written from the integer.
    handed.insert(QStringLiteral("service_amount"),
                  formatNumber(Money::fromHundredths(fee ? fee->serviceRatePerMille : 0)));
    handed.insert(QStringLiteral("total"), formatNumber(totalAmount()));
    return handed;
}

QCoro::Task<> TransactionController::verifyCurrentPassword()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(repository().checkCurrentPaymentPassword(m_pinText), nullptr,
                                             std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    closeWalletOverlay(box);
    if (!reply) {
        // The wrapper showed why; the digits stay in the sheet.
        co_return;
    }
    // Once the server has answered, the sheet closes and the digits are cleared whatever the
    // verdict, so another attempt starts with an empty field.
    closeSheet();
    const Json& data = reply->data;
    const auto verified = data.is_object() ? data.find("is_verify") : data.end();
    // Only a JSON true goes on to the order page: a missing key, the number 1 or the text "true"
    // stops here.
    if (!data.is_object() || verified == data.end() || !verified->is_boolean() || !verified->get<bool>()) {
        co_return;
    }
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        // The arguments are gathered now, after the wait, so they carry the values that hold at
        // this moment.
        navigator->open(QString::fromLatin1(kOrderPageRoute), orderArguments());
    }
}

QCoro::Task<> TransactionController::goSetting()
{
    const framework::LifeGuard alive = guard();
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        co_return;
    }
    auto opened = framework::openAndWait(*navigator, QString::fromLatin1(kPaymentPasswordRoute));
    co_await std::move(opened);
    if (!alive) {
        co_return;
    }
    // The user may have set a password on the page that just closed. Asking again updates
    // passwordExists, without which securityCheck would go on offering the settings.
    auto asking = checkPasswordPayment();
    co_await std::move(asking);
}

} // namespace app
