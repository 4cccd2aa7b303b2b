#pragma once

#include "app/service/http/api_response.h"
#include "app/service/records/contact_records.h"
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

class PasswordInputSheetContent;

// The market filter a first page was asked with; further pages of that list ask with the same one. Prices
// in hundredths; the split choice 0 none, 1 split, 2 do not split.
struct MarketFilter {
    qint64 startPrice = 0;
    qint64 endPrice = 0;
    int split = 0;
    int paymentType = 0;
    friend bool operator==(const MarketFilter&, const MarketFilter&) = default;
};

// What the buy page is opened with.
struct TradingRouteArguments {
    QString walletBalance;   // "walletBalance", shown as it comes
    int transactionType = 1; // "transactionType": 1 titles the page "recharge"
    int goldType = 0;        // "gold_type": 6 is the single-page layout

    // From the route's map; numbers may come as numbers or texts.
    [[nodiscard]] static TradingRouteArguments from(const QVariant& arguments);
    [[nodiscard]] bool singlePage() const { return goldType == kSinglePageGoldType; }
    static constexpr int kSinglePageGoldType = 6;
};

// Buying wallet coins on the trading market: the amount limits, fees and whether a payment password
// exists; the market's sell offers page by page; the channels that serve an amount and the saved accounts
// of the chosen channel; the checks, the payment password and the hand-off to the order page; and the
// customer-service agents. Every amount is held in hundredths. One instance serves the buy page and the
// market list.
class TransactionController final : public BaseController {
    Q_OBJECT
public:
    explicit TransactionController(TradingRouteArguments arguments = {});
    TransactionController(RepositoryImpl& repository, TradingRouteArguments arguments);
    ~TransactionController() override;

    TradingRouteArguments arguments;
    QString userId;
    ListElementMarketTrading selectedOffer;

    // The amount as typed, and its value; an empty or unreadable text leaves the value as it was.
    framework::Rx<QString> amountText{QString()};
    framework::Rx<Money> amount{Money()};
    framework::Rx<int> amountRefresh{0};
    framework::Rx<Money> minAmount{Money()};
    framework::Rx<Money> maxAmount{Money()};
    framework::Rx<FeeChargeModel> feeConfig{FeeChargeModel{}};
    framework::Rx<bool> passwordExists{false};
    framework::Rx<bool> pinComplete{false};
    framework::Rx<DataPayment> paymentChannels{DataPayment{}};
    framework::Rx<int> selectedPaymentType{3};
    framework::Rx<int> channelRefresh{1};
    framework::Rx<PaymentData> paymentAccounts{PaymentData{}};
    framework::Rx<qint64> selectedAccountId{0};
    framework::Rx<QString> selectedAccountAddress{QString()};
    framework::Rx<QList<qint64>> selectedPaymentTypes{QList<qint64>()};
    framework::Rx<int> accountsRefresh{0};
    framework::Rx<MarketTradingData> marketList{MarketTradingData{}};
    // The next-page counter, the offset sent for it, the total of the first page and the filter it was
    // asked with.
    int loadedPages = 0;
    qint64 pageOffset = 0;
    qint64 marketTotal = 0;
    MarketFilter pageFilter;
    // The step of the two-step layout: 0 amount, 1 payment.
    framework::Rx<int> stepIndex{0};
    // The filter sheet: the price range in whole units as typed, the split choice, the payment kind.
    framework::Rx<QString> minPriceFilter{QStringLiteral("0")};
    framework::Rx<QString> maxPriceFilter{QStringLiteral("0")};
    framework::Rx<int> splitFilter{0};
    framework::Rx<int> paymentTypeFilter{4};
    // Raised when a channel is chosen in the filter sheet.
    framework::Rx<int> filterRefresh{1};
    // The customer-service agents and the chat with the chosen one.
    CustomerServiceContact customerService{*this};

    static constexpr qint64 kMarketPageSize = 20;
    static constexpr qint64 kStartAmountHundredths = 50000;

    // The field's changes.
    void setAmountText(const QString& text);
    // "+" and "−": one unit up or down; the single page never goes below 500.
    void increaseAmount();
    void decreaseAmount();

    // The typed amount, 0 when the text is empty or unreadable.
    [[nodiscard]] Money typedAmount() const;
    [[nodiscard]] Money calculateFeeService() const;
    [[nodiscard]] Money handlingFee() const;
    // Typed amount + handling fee + service fee.
    [[nodiscard]] Money totalAmount() const;
    // The range hint's text: both limits in their short form.
    [[nodiscard]] QString rangeText() const;
    [[nodiscard]] bool rangeCheck() const;

    void initPage();
    QCoro::Task<> getPaymentRange();
    QCoro::Task<> checkPasswordPayment();
    QCoro::Task<> getChargeFees();
    QCoro::Task<> initTradingMarketList();
    QCoro::Task<> loadMoreTradingMarketList();
    // The first market page with the sheet's filter; any answer returns the filter to its defaults. Prices
    // that are not whole numbers send nothing and keep the filter.
    QCoro::Task<> getTradingMarketList();
    // The filter sheet's channel tap.
    void filterByPaymentType(int paymentType);
    // A market order chosen: the buy page opened and awaited, then the market again without filter and no
    // payment kind chosen.
    QCoro::Task<> selectItem(ListElementMarketTrading offer);
    // The market list's scroll position: at its end, with fewer offers loaded than the total, the next page.
    void marketScrolled(int position, int maximum);
    QCoro::Task<> getPayments();
    QCoro::Task<> fetchPaymentMethods(int paymentType);
    void tapChannel(int paymentType);
    void selectCard(const PaymentListElement& account, int index);

    QCoro::Task<> checkTradeRecharge();
    QCoro::Task<> getPaymentList();
    void changePage(int index);
    // The buy page's back: the previous step above the first, else false (the page closes).
    bool stepBack();

    void securityCheck();
    void pinChanged(const QString& typed);
    QCoro::Task<> verifyCurrentPassword();
    [[nodiscard]] bool sheetOpen() const;
    [[nodiscard]] PasswordInputSheetContent* sheetContent() const { return m_sheet.content(); }
    // Closes the sheet; the typed password goes with it.
    void closeSheet();
    // The set-password prompt's "go_setting": the payment-password page, then the question asked again.
    QCoro::Task<> goSetting();
    // The hand-off to the order page, written from the integers.
    [[nodiscard]] QVariantMap orderArguments() const;

    QCoro::Task<> getCustomerServicesList() { return customerService.getCustomerServicesList(); }

protected:
    void onInit() override;
    void onReady() override;
    void onClose() override;

private:
    void takeMarketFirstPage(const records::Json& reply, const MarketFilter& filter);
    void takeAccounts(const records::Json& data);
    void takeChannelsForAmount(const ApiResponse& reply);
    void showNoChannelPopUp();
    void setShownAmount(Money value, QString text);

    WalletPinSheet m_sheet;
    std::uint64_t m_noChannelPopUp = 0;
    QString m_pinText;
    bool m_marketLoading = false;
};

} // namespace app
