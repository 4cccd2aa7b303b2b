#include "app/wallet/pc_wallet_controller.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/http/apis.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/transaction_history.h"
#include "app/wallet/wallet_controller.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QPointer>

#include <typeinfo>

namespace app {

namespace {
// The desktop wallet bar's default back shows the registered wallet's first pane.
const bool kInstalled = [] {
    setWalletPaneReset([] {
        if (auto* wallet = framework::Registry::instance().tryFind<PcWalletController>()) {
            wallet->paneIndex.setValue(static_cast<int>(WalletPane::home));
        }
    });
    return true;
}();

// The bill's detail is asked this long after the hand-over.
constexpr int kBillLoadDelayMs = 100;
// Chat transfers are looked up by their order, other bills by their transaction.
constexpr int kChatTransferSource = 6;

} // namespace

PcWalletController::PcWalletController()
    : userId(preferredUserId())
{
    setClosesLoadingFirst(true);
    selectedCardLabel.setValue(text("select_bank_card"));
}

PcWalletController::PcWalletController(RepositoryImpl& repository)
    : BaseController(repository)
    , userId(preferredUserId())
{
    setClosesLoadingFirst(true);
    selectedCardLabel.setValue(text("select_bank_card"));
}

void PcWalletController::onInit()
{
    userType.setValue(storedUserType(QString()));
    BaseController::onInit();
    amountInput.listen(this, [this](const QString& amount) { onTextChanged(amount); });
    framework::startTask(fetchWallet(), QStringLiteral("desktop wallet balance"));
    framework::startTask(fetchMessages(), QStringLiteral("desktop wallet notices"));
}

QCoro::Task<> PcWalletController::fetchWallet()
{
    auto request = repository().fetchWallet(userId);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.showError = false;
    auto call = callDataService<ApiResponse>(
        std::move(request),
        [this](const ApiResponse& reply) {
            if (reply.data.is_object()) {
                wallet.setValue(Wallet::fromJson(reply.data));
            }
        },
        std::move(options));
    co_await std::move(call);
}

QCoro::Task<> PcWalletController::fetchMessages()
{
    const framework::LifeGuard alive = guard();
    auto load = loadWalletMessages(*this, userId, false);
    std::optional<QList<WalletMessage>> loaded = co_await std::move(load);
    if (alive && loaded) {
        messages.assign(std::move(*loaded));
    }
}

void PcWalletController::onTextChanged(const QString& amount)
{
    if (amount.isEmpty()) {
        amountMirror.setValue(QString());
        return;
    }
    if (const std::optional<Money> typed = Money::parse(amount, Money::ExtraDigits::truncate)) {
        amountMirror.setValue(typed->toText());
    }
}

void PcWalletController::goToHome()
{
    paneIndex.setValue(static_cast<int>(WalletPane::home));
    initializeDate();
    framework::startTask(fetchWallet(), QStringLiteral("desktop wallet balance"));
}

void PcWalletController::initializeDate()
{
    channelList.setValue(ChannelList{});
    selectedCardLabel.setValue(text("select_bank_card"));
    coinType.setValue(0);
    presetAmount.setValue(QStringLiteral("100"));
    cardholderNameInput.setValue(QString());
    cardNumberInput.setValue(QString());
    bankNameInput.setValue(QString());
    bankAddressInput.setValue(QString());
    amountInput.setValue(QString());
    amountMirror.setValue(QString());
    direction.setValue(0);
    successAmount.setValue(QStringLiteral("0"));
    successPaymentMethod.setValue(QString());
    detailsSource.setValue(QString());
    userId = preferredUserId();
    fullHistory.setValue(TransactionHistoryData{});
    shownHistory.setValue(TransactionHistoryData{});
    historyTab.setValue(1);
}

void PcWalletController::backFromDetails(WalletPane fallback) {
    const int from = previousPaneIndex.value();
    const bool fromList = from == static_cast<int>(WalletPane::transactionHistory) ||
                          from == static_cast<int>(WalletPane::billHistory);
    paneIndex.setValue(fromList ? from : static_cast<int>(fallback));
}

void PcWalletController::goToWalletMessages()
{
    previousPaneIndex.setValue(paneIndex.value());
    paneIndex.setValue(static_cast<int>(WalletPane::messages));
    framework::startTask(fetchMessages(), QStringLiteral("desktop wallet notices"));
}

void PcWalletController::goToTransDetails(const QString& source)
{
    detailsSource.setValue(source);
    previousPaneIndex.setValue(paneIndex.value());
    paneIndex.setValue(static_cast<int>(WalletPane::orderDetails));
}

void PcWalletController::gotToBillDetails(qint64 id, int sourceType, const QString& transactionTypeText)
{
    framework::Registry& registry = framework::Registry::instance();
    BillDetailsController* bill = registry.tryFind<BillDetailsController>();
    if (!bill) {
        bill = &registry.put<BillDetailsController>(std::make_unique<BillDetailsController>(repository()));
    }
    bill->billId = id;
    bill->sourceType = sourceType;
    bill->transactionTypeText = transactionTypeText;
    QPointer<BillDetailsController> handed(bill);
    uiTimers().start(
        kBillLoadDelayMs,
        [handed] {
            if (handed) {
                framework::startTask(handed->initPage(), QStringLiteral("bill details"));
            }
        },
        bill);
    previousPaneIndex.setValue(paneIndex.value());
    paneIndex.setValue(static_cast<int>(WalletPane::billDetails));
}

void PcWalletController::filterTransactions()
{
    const qint64 wanted = historyTab.value() == 1 ? 1 : 2;
    TransactionHistoryData shown = shownHistory.value();
    std::vector<TransactionData> passing;
    for (const TransactionData& entry : fullHistory.value().list.value_or(std::vector<TransactionData>{})) {
        if (entry.transactionType == wanted) {
            passing.push_back(entry);
        }
    }
    shown.list = std::move(passing);
    shownHistory.setValue(std::move(shown));
    shownHistory.refresh();
}

void PcWalletController::transactMoney()
{
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    const bool chosen = !amountInput.value().isEmpty() || coinType.value() == 3;
    closeWalletOverlay(box);
    UserNotices::toastTextCenter(text(chosen ? "select_bank_card" : "amount_empty"));
}

void PcWalletController::goToHistory()
{
    previousPaneIndex.setValue(paneIndex.value());
    paneIndex.setValue(static_cast<int>(WalletPane::transactionHistory));
    if (auto* history = framework::Registry::instance().tryFind<TransactionsHistoryController>()) {
        framework::startTask(history->getTransactionsHistory(0), QStringLiteral("transaction history"));
    }
}

void PcWalletController::goToBillHistory()
{
    previousPaneIndex.setValue(paneIndex.value());
    paneIndex.setValue(static_cast<int>(WalletPane::billHistory));
}

void PcWalletController::goToChangeList()
{
    previousPaneIndex.setValue(paneIndex.value());
    paneIndex.setValue(static_cast<int>(WalletPane::changeList));
}

QCoro::Task<> PcWalletController::readMessage(qint64 id)
{
    const framework::LifeGuard alive = guard();
    auto mark = markWalletMessageRead(*this, preferredUserId(), id);
    const bool marked = co_await std::move(mark);
    if (alive && marked) {
        auto reload = fetchMessages();
        co_await std::move(reload);
    }
}

QCoro::Task<> PcWalletController::getTradingMarketList()
{
    const framework::LifeGuard alive = guard();
    bool startOk = false;
    bool endOk = false;
    const qint64 start = marketStartPriceInput.value().toLongLong(&startOk);
    const qint64 end = marketEndPriceInput.value().toLongLong(&endOk);
    if (!startOk || !endOk) {
        co_return;
    }
    std::optional<records::Json> data;
    try {
        auto request = Apis::getTradingMarketList(records::Json(start * 100), records::Json(end * 100),
                                                  records::Json(marketSplit.value()),
                                                  records::Json(marketPaymentType.value()), 0);
        data = co_await std::move(request);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("trading market: %1").arg(QString::fromUtf8(error.what())));
    }
    if (!alive) {
        co_return;
    }
    if (data && data->is_object()) {
        try {
            marketList.setValue(MarketTradingData::fromJson(*data));
        } catch (const std::exception& error) {
            FileUtils::writeToLogFile(QStringLiteral("trading market: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    marketStartPriceInput.setValue(QStringLiteral("0"));
    marketEndPriceInput.setValue(QStringLiteral("0"));
    marketSplit.setValue(0);
    marketPaymentType.setValue(4);
}

// ---- The bill details ----

namespace {

// A refusal in the envelope comes back as an answer of its status, so that the bill's own rule decides what
// it shows; a time-out (0), a cancellation (5), a failure of no known kind (-1) and the transport failures
// stay failures, which the request runner shows.
QCoro::Task<ApiResponse> billRefusalAsAnswer(QCoro::Task<ApiResponse> request)
{
    std::optional<ApiResponse> refused;
    try {
        co_return co_await std::move(request);
    } catch (const AppException& error) {
        const qint64 code = error.status();
        if (typeid(error) != typeid(AppException) || code == 0 || code == 5 || code == -1) {
            throw;
        }
        refused = ApiResponse{code, error.message(), nullptr};
    }
    co_return *refused;
}

} // namespace

BillDetailsController::BillDetailsController()
    : userId(preferredUserId().toLongLong())
{
    setClosesLoadingFirst(true);
}

BillDetailsController::BillDetailsController(RepositoryImpl& repository)
    : BaseController(repository)
    , userId(preferredUserId().toLongLong())
{
    setClosesLoadingFirst(true);
}

void BillDetailsController::onInit()
{
    // The cancel token first, so that a load started here is cancelled with the controller.
    BaseController::onInit();
    framework::startTask(initPage(), QStringLiteral("bill details"));
}

QCoro::Task<> BillDetailsController::initPage()
{
    if (billId == 0) {
        co_return;
    }
    auto load = sourceType == kChatTransferSource ? getCollectionOrderDetails() : getCmsOrderDetails();
    co_await std::move(load);
}

QCoro::Task<> BillDetailsController::getCmsOrderDetails()
{
    auto load = loadDetail(false);
    co_await std::move(load);
}

QCoro::Task<> BillDetailsController::getCollectionOrderDetails()
{
    auto load = loadDetail(true);
    co_await std::move(load);
}

QCoro::Task<> BillDetailsController::loadDetail(bool chatTransfer)
{
    const qint64 asked = billId;
    const int askedSource = sourceType;
    if (asked == 0) {
        co_return;
    }
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    auto request = billRefusalAsAnswer(chatTransfer ? repository().getOrderCollectionDetail(asked)
                                                    : repository().getOrderCmsDetail(asked));
    CallOptions<ApiResponse> options;
    options.onError = [box](const BaseException&) { closeWalletOverlay(box); };
    auto call = callDataService<ApiResponse>(
        std::move(request),
        [this, box, asked, askedSource, chatTransfer](const ApiResponse& reply) {
            closeWalletOverlay(box);
            // Another bill was set meanwhile: this answer is not the one shown.
            if (asked != billId || askedSource != sourceType) {
                return;
            }
            if (!reply.isSuccess()) {
                if (const char* key = orderDetailRefusalKey(reply.status)) {
                    UserNotices::toastTextCenter(text(key));
                }
                return;
            }
            // Read completely before anything changes: a reader that fails leaves the detail as it was.
            if (chatTransfer) {
                CollectionDetailsData data = CollectionDetailsData::fromJson(reply.data);
                detail.update([&](std::optional<CollectionDetails>& shown) {
                    shown = CollectionDetails{reply.status, reply.msg, std::move(data)};
                });
                return;
            }
            const PreTrade trade = PreTrade::fromJson(reply.data);
            preTrade.setValue(trade);
            detail.update([&](std::optional<CollectionDetails>& shown) {
                shown = CollectionDetails{reply.status, reply.msg, CollectionDetailsData{trade}};
            });
        },
        std::move(options));
    co_await std::move(call);
    // Also when the controller closed before the answer, which then runs neither handler.
    closeWalletOverlay(box);
}

QString BillDetailsController::getStatus(std::optional<qint64> status)
{
    switch (status.value_or(0)) {
    case 1:
        return text("wait_receive");
    case 2:
        return text("received");
    case 3:
        return text("return_after_24H");
    case 4:
        return text("rejected");
    default:
        return QString();
    }
}

} // namespace app
