#pragma once

#include "app/service/money.h"
#include "app/service/records/wallet_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/wallet/trading_records.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace app {

// What the sell page is opened with: "bool" (opened from the wallet card) and "gold_type".
struct SellCoinsArguments {
    bool openedFromWallet = false;
    std::optional<qint64> goldType;

    // From the route's map; absent keys keep their defaults, numbers may come as texts.
    [[nodiscard]] static SellCoinsArguments from(const QVariant& arguments);
};

// Selling wallet balance for money paid to a saved payment method: the set-up when the page opens (the
// sellable balance, the amount range, the fees, whether a payment password exists, and for coin type 6 the
// payment channels with the first channel's saved methods). Amounts and limits are held in hundredths.
class SellCoinsController final : public BaseController {
    Q_OBJECT
public:
    // Reads the current route's arguments.
    SellCoinsController();
    explicit SellCoinsController(SellCoinsArguments arguments);
    SellCoinsController(RepositoryImpl& repository, SellCoinsArguments arguments);

    static constexpr int kChannelGoldType = 6;

    framework::Rx<QString> sellableBalanceText{QString()};
    framework::Rx<QString> amountText{QString()};
    framework::Rx<QString> pinText{QString()};
    framework::Rx<QList<qint64>> selectedPaymentTypes{QList<qint64>()};
    framework::Rx<int> selectedPaymentType{3};
    framework::Rx<int> channelRefresh{1};
    framework::Rx<Money> amount{Money()};
    framework::Rx<DataPayment> paymentChannels{DataPayment{}};
    const bool openedFromWallet;
    const std::optional<qint64> goldType;
    framework::Rx<bool> passwordExists{false};
    framework::Rx<bool> pinComplete{false};
    framework::Rx<PaymentData> paymentAccounts{PaymentData{}};
    framework::Rx<PaymentData> activePaymentAccounts{PaymentData{}};
    framework::Rx<int> amountRefresh{0};
    framework::Rx<QList<qint64>> selectedAccountIds{QList<qint64>()};
    framework::Rx<int> accountsRefresh{0};
    framework::Rx<FeeChargeModel> feeConfig{FeeChargeModel{}};
    framework::Rx<CustomerServiceData> customerServices{CustomerServiceData{}};
    framework::Rx<Money> maxAmount{Money()};
    framework::Rx<Money> minAmount{Money()};

    // The amount listener and the sellable balance: the desktop frame's when one is registered, else the
    // shared wallet's.
    void initPage();
    QCoro::Task<> getPaymentRange();
    QCoro::Task<> checkPasswordPayment();
    QCoro::Task<> getChargeFees();
    QCoro::Task<> getPayments();
    QCoro::Task<> fetchPaymentMethods();

protected:
    void onInit() override;

private:
    void takeAccounts(const records::Json& data);
    bool m_listening = false;
};

} // namespace app
