#pragma once

#include "app/service/money.h"
#include "app/service/records/wallet_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/wallet/customer_service_contact.h"
#include "app/wallet/trading_records.h"
#include "app/wallet/wallet_pin_sheet.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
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
// The page picks one saved method of the chosen channel's kind, checks the amount against the range and
// the balance, and confirms with the payment password; a confirmed password hands over to the desktop
// wallet's trading market in the sell direction (no order is placed here).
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

    // The customer-service agents and the chat with the chosen one.
    CustomerServiceContact customerService{*this};
    QCoro::Task<> getCustomerServicesList() { return customerService.getCustomerServicesList(); }

    // "+" and "-": one unit up, or down while the amount is above 0; the text takes the new amount.
    void increaseAmount();
    void decreaseAmount();
    // The field's changes: the text, and the fee card drawn again.
    void amountEdited(const QString& typed);
    // The amount text read as a number; empty, or a text that is no number, reads as 0.
    [[nodiscard]] Money typedAmount() const;
    // The service fee of the typed amount, exact: amount x rate / 1000.
    [[nodiscard]] ServiceFee calculateFeeService() const;

    // A channel's tap: no method chosen, the channel's kind, its saved methods loaded.
    void tapChannel(int paymentType);
    // Toggles the method: at most one is chosen, and a second tap on the chosen one clears the choice.
    void selectCard(const PaymentListElement& method, int index);
    void unselectOtherCards(const PaymentListElement& method);
    void unselectAllCards();
    // "add" of the empty methods panel: the desktop wallet's saved-methods pane, ready for a new method
    // that returns to the trading history pane.
    void addPaymentMethod();

    // The checks before a sale, each failing one ending it: the range, the balance, an amount and a
    // method; then the payment-password sheet, or the prompt to set a password.
    void securityCheck();
    [[nodiscard]] bool sellCoinsValidation(Money typed);
    // Sends the typed password; the sheet is closed first, so no password waits in a closed sheet.
    QCoro::Task<> verifyCurrentPassword();
    [[nodiscard]] bool sheetOpen() const;
    [[nodiscard]] PasswordInputSheetContent* sheetContent() const { return m_sheet.content(); }
    // Closes the sheet; the typed password goes with it.
    void closeSheet();

Q_SIGNALS:
    // A confirmed password switched the desktop wallet to its trading pane: a page shown as a route leaves.
    void handedOver();

protected:
    void onInit() override;
    void onClose() override;

private:
    void takeAccounts(const records::Json& data);
    void passwordFailed(std::uint64_t box);
    bool m_listening = false;
    WalletPinSheet m_sheet;
};

} // namespace app
