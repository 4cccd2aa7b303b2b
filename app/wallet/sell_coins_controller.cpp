#include "app/wallet/sell_coins_controller.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/core/user_notices.h"
#include "app/service/http/apis.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/wallet_controller.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QPointer>
#include <QVariantMap>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

constexpr qint64 kSellTransactionType = 2;
constexpr qint64 kSellTradeType = 3;
constexpr qint64 kSellFeeType = 2;

// The coin type of the shared balance record: the limits, fees and channels are asked for it.
qint64 sellGoldType()
{
    if (auto* wallet = framework::Registry::instance().tryFind<WalletController>()) {
        return wallet->wallet.value().goldType;
    }
    return 0;
}

void sellToast(const char* key) { UserNotices::toastTextCenter(text(key)); }

QVariant sellRouteArguments()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    return navigator ? navigator->arguments() : QVariant();
}

} // namespace

SellCoinsArguments SellCoinsArguments::from(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    SellCoinsArguments read;
    const QVariant opened = map.value(QStringLiteral("bool"));
    read.openedFromWallet = opened.isValid() && opened.toBool();
    const QVariant gold = map.value(QStringLiteral("gold_type"));
    bool ok = false;
    const qint64 type = gold.toLongLong(&ok);
    if (gold.isValid() && ok) {
        read.goldType = type;
    }
    return read;
}

SellCoinsController::SellCoinsController()
    : SellCoinsController(SellCoinsArguments::from(sellRouteArguments()))
{
}

SellCoinsController::SellCoinsController(SellCoinsArguments arguments)
    : openedFromWallet(arguments.openedFromWallet)
    , goldType(arguments.goldType)
{
}

SellCoinsController::SellCoinsController(RepositoryImpl& repository, SellCoinsArguments arguments)
    : BaseController(repository)
    , openedFromWallet(arguments.openedFromWallet)
    , goldType(arguments.goldType)
{
}

void SellCoinsController::onInit()
{
    initPage();
    framework::startTask(getPaymentRange(), QStringLiteral("sell range"));
    framework::startTask(checkPasswordPayment(), QStringLiteral("sell password state"));
    framework::startTask(getChargeFees(), QStringLiteral("sell fees"));
    if (goldType == kChannelGoldType) {
        framework::startTask(getPayments(), QStringLiteral("sell channels"));
    }
    BaseController::onInit();
}

void SellCoinsController::initPage()
{
    if (!m_listening) {
        m_listening = true;
        amountText.listen(this, [this](const QString& typed) {
            if (typed.isEmpty()) {
                amount.setValue(Money());
                return;
            }
            if (const std::optional<Money> read = Money::parse(typed, Money::ExtraDigits::truncate)) {
                amount.setValue(*read);
            }
        });
    }
    // The desktop frame keeps its own copy of the balance; the newer layout has only the shared one.
    framework::Registry& registry = framework::Registry::instance();
    Money balance;
    if (auto* desktop = registry.tryFind<PcWalletController>()) {
        balance = desktop->wallet.value().gold;
    } else if (auto* shared = registry.tryFind<WalletController>()) {
        balance = shared->wallet.value().gold;
    }
    sellableBalanceText.setValue(balance.toShortText());
}

QCoro::Task<> SellCoinsController::getPaymentRange()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<std::optional<ApiResponse>> options;
    options.showLoad = false;
    auto request = repository().paymentRange(sellGoldType(), kSellTransactionType, kSellTradeType);
    auto call = callDataService<std::optional<ApiResponse>>(std::move(request), nullptr, std::move(options));
    const std::optional<std::optional<ApiResponse>> reply = co_await std::move(call);
    closeWalletOverlay(box);
    if (!alive) {
        co_return;
    }
    if (!reply) {
        sellToast("something_went_wrong");
        co_return;
    }
    if (!*reply || !(*reply)->isSuccess()) {
        co_return;
    }
    // The limits stay in hundredths: rounding them to whole units would refuse or admit amounts the server
    // does not.
    const Json data = (*reply)->data.is_object() ? (*reply)->data : Json::object();
    const auto limit = [&data](const char* key) {
        const auto found = data.find(key);
        return found == data.end() ? Money() : Money::fromWire(*found).value_or(Money());
    };
    maxAmount.setValue(limit("man_amount"));
    minAmount.setValue(limit("min_amount"));
}

QCoro::Task<> SellCoinsController::checkPasswordPayment()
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
        sellToast("something_went_wrong");
        co_return;
    }
    const Json& data = reply->data;
    if (data.is_object() && data.contains("passwd_exist") && data["passwd_exist"].is_boolean()) {
        passwordExists.setValue(data["passwd_exist"].get<bool>());
    }
}

QCoro::Task<> SellCoinsController::getChargeFees()
{
    const framework::LifeGuard alive = guard();
    const std::uint64_t box = showLoadingBox(QString(), std::nullopt);
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    auto call = callDataService<ApiResponse>(repository().getFeesCharge(kSellFeeType, sellGoldType()), nullptr,
                                             std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    closeWalletOverlay(box);
    if (!alive) {
        co_return;
    }
    if (!reply) {
        sellToast("something_went_wrong");
        co_return;
    }
    try {
        feeConfig.setValue(reply->data.is_object() ? FeeChargeModel::fromJson(reply->data) : FeeChargeModel{});
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("sell fees: %1").arg(QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> SellCoinsController::getPayments()
{
    const framework::LifeGuard alive = guard();
    std::optional<Json> reply;
    try {
        auto request = Apis::getPayments(sellGoldType());
        reply = co_await std::move(request);
    } catch (const std::exception& error) {
        // No connection: nothing further happens.
        FileUtils::writeToLogFile(QStringLiteral("sell channels: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    if (!alive) {
        co_return;
    }
    if (!reply) {
        sellToast("error in get payments");
        co_return;
    }
    DataPayment channels;
    try {
        channels = DataPayment::fromJson(*reply);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("sell channels: %1").arg(QString::fromUtf8(error.what())));
        co_return;
    }
    paymentChannels.setValue(channels);
    if (!channels.list || channels.list->empty()) {
        co_return;
    }
    selectedPaymentType.setValue(static_cast<int>(channels.list->front().paymentType.value_or(0)));
    co_await fetchPaymentMethods();
}

void SellCoinsController::takeAccounts(const Json& data)
{
    if (!data.is_object()) {
        return;
    }
    PaymentData read;
    try {
        read = PaymentData::fromJson(data);
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("sell accounts: %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    std::vector<PaymentListElement> inUse;
    for (const PaymentListElement& account : read.list.value_or(std::vector<PaymentListElement>())) {
        if (account.status.value_or(0) == 1) {
            inUse.push_back(account);
        }
    }
    read.list = std::move(inUse);
    // The stored copy and the server's answer land here alike; the second one is final.
    activePaymentAccounts.setValue(read);
    paymentAccounts.setValue(std::move(read));
}

QCoro::Task<> SellCoinsController::fetchPaymentMethods()
{
    const framework::LifeGuard alive = guard();
    QPointer<SellCoinsController> self(this);
    RepositoryImpl::CacheCallback stored = [self](const Json& cached) {
        if (self) {
            self->takeAccounts(cached.is_object() ? cached.value("data", Json()) : Json());
        }
    };
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    options.onError = [](const BaseException&) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismiss();
        }
    };
    auto request = repository().paymentMethods(std::move(stored), selectedPaymentType.value());
    auto call = callDataService<ApiResponse>(std::move(request), nullptr, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (alive && reply) {
        takeAccounts(reply->data);
    }
}

} // namespace app
