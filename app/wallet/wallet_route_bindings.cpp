#include "app/wallet/wallet_route_bindings.h"

#include "app/core/json_variant.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/page_sources.h"
#include "app/wallet/bank_cards.h"
#include "app/wallet/bill_details_view.h"
#include "app/wallet/change_log.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/sell_coins_controller.h"
#include "app/wallet/sell_coins_view.h"
#include "app/wallet/trading_market_view.h"
#include "app/wallet/transaction_controller.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_history.h"
#include "app/wallet/verify_account.h"
#include "app/wallet/wallet_controller.h"

#include <QHash>

namespace app {

namespace {

using BindingMap = QHash<QString, std::shared_ptr<framework::Binding>>;

// The order page: an order named by "transactionId" replaces whatever order was registered, since the
// opener asks for that one; without a name the registered order is kept, else one without an id is made.
class TransactionDetailsBinding final : public framework::Binding {
public:
    void dependencies() override
    {
        framework::Navigator* navigator = framework::Navigator::instance();
        const QVariantMap arguments = navigator ? navigator->arguments().toMap() : QVariantMap();
        bool ok = false;
        const qint64 named = arguments.value(QStringLiteral("transactionId")).toLongLong(&ok);
        auto& registry = framework::Registry::instance();
        if (ok) {
            registry.remove<TransactionDetailController>();
        }
        auto& order = registry.findOrPut<TransactionDetailController>([ok, named] {
            return std::make_unique<TransactionDetailController>(ok ? std::optional<qint64>(named) : std::nullopt);
        });
        order.routeFrom = arguments.value(QStringLiteral("from")).toString();
    }
};

// The bill page: a bill named by "billId" (with its "sourceType" and "transactionType") is the one loaded;
// without a name the page shows the bill registered, or none.
class BillDetailsBinding final : public framework::Binding {
public:
    void dependencies() override {
        framework::Navigator* navigator = framework::Navigator::instance();
        const QVariantMap arguments = navigator ? navigator->arguments().toMap() : QVariantMap();
        bool named = false;
        const qint64 id = arguments.value(QStringLiteral("billId")).toLongLong(&named);
        auto& registry = framework::Registry::instance();
        if (named) {
            registry.remove<BillDetailsController>();
        }
        registry.findOrPut<BillDetailsController>([&] {
            auto bill = std::make_unique<BillDetailsController>();
            if (named) {
                bill->billId = id;
                bill->sourceType = arguments.value(QStringLiteral("sourceType")).toInt();
                bill->transactionTypeText = arguments.value(QStringLiteral("transactionType")).toString();
            }
            return bill;
        });
    }
};

// The payment-method form outlives the page that opens it, as the buy page's preparation does.
class PaymentManagementBinding final : public framework::Binding {
public:
    void dependencies() override { paymentManagementController(); }
};

const BindingMap& walletBindings()
{
    static const BindingMap map{
        {QStringLiteral("/bill_details"), std::make_shared<BillDetailsBinding>()},
        {QStringLiteral("/bank_cards"), std::make_shared<WalletRouteBinding<BankCardsController>>()},
        {QStringLiteral("/withdraw_page"), std::make_shared<WalletRouteBinding<TransactionController>>([] {
             // The market's transaction type and gold type come with the route.
             framework::Navigator* navigator = framework::Navigator::instance();
             return std::make_unique<TransactionController>(
                 TradingRouteArguments::from(navigator ? navigator->arguments() : QVariant()));
         })},
        {QStringLiteral("/wallet"), std::make_shared<WalletRouteBinding<WalletController>>()},
        {QStringLiteral("/transaction_detail_page"), std::make_shared<TransactionDetailsBinding>()},
        {QStringLiteral("/transaction_history"),
         std::make_shared<WalletRouteBinding<TransactionsHistoryController>>()},
        {QStringLiteral("/wallet_messages"),
         std::make_shared<WalletRouteBinding<WalletMessagesController>>()},
        {QStringLiteral("/change_log"), std::make_shared<WalletRouteBinding<ChangeLogController>>()},
        {QStringLiteral("/transfer_money"),
         std::make_shared<WalletRouteBinding<TransferDetailsController>>()},
        {QStringLiteral("/success_transfer"),
         std::make_shared<WalletRouteBinding<SuccessTransferController>>()},
        {QStringLiteral("/sell_coins"), std::make_shared<WalletRouteBinding<SellCoinsController>>()},
        {QStringLiteral("/payment_management"), std::make_shared<PaymentManagementBinding>()},
        {QStringLiteral("/verify_account"), std::make_shared<WalletRouteBinding<VerifyController>>()},
    };
    return map;
}

// A development run opens these routes with their argument map as a JSON object ("--open-argument"), so
// that numbers stay numbers: the pages read order ids, amounts and types from it.
OpenArguments walletJsonArguments(const QString& json) {
    OpenArguments opened;
    opened.arguments = variantOfJsonText(json);
    return opened;
}

const bool kWalletBindingsRegistered = [] {
    PageSources::registerPage(
        QStringLiteral("/bill_details"),
        {[] { return new BillDetailsView; }, walletRouteBinding(QStringLiteral("/bill_details"))});
    PageSources::registerPage(QStringLiteral("/sell_coins"),
                              {[] { return new SellCoinsView; }, walletRouteBinding(QStringLiteral("/sell_coins"))});
    PageSources::registerPage(QStringLiteral("/withdraw_page"),
                              {[] { return new TransactionWallet; }, walletRouteBinding(QStringLiteral("/withdraw_page"))});
    for (const char* route : {"/sell_coins", "/withdraw_page", "/transaction_detail_page", "/bill_details"}) {
        registerOpenArgument(QString::fromLatin1(route), walletJsonArguments);
    }
    return true;
}();

} // namespace

std::shared_ptr<framework::Binding> walletRouteBinding(const QString& route)
{
    return walletBindings().value(route);
}

} // namespace app
