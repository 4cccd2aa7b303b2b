#pragma once

#include "app/service/records/wallet_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace app {

// The panes of the desktop wallet frame, by the value of PcWalletController::paneIndex that shows them.
enum class WalletPane {
    home = 0,
    cardsList = 1,
    addCard = 2,
    messages = 3,
    empty = 4,
    history = 5,
    transaction = 6,
    transactionSuccess = 7,
    orderDetails = 8,
    changeList = 9,
    transactionHistory = 10,
    billHistory = 11,
    billDetails = 12,
};
inline constexpr int kWalletPaneCount = 13;
[[nodiscard]] constexpr bool isWalletPane(int index) { return index >= 0 && index < kWalletPaneCount; }

// The desktop wallet frame's controller, the one owner of its state: the pane shown, the frame's own copy
// of the balance and of the notices, the inputs of the trading panes, the hand-over of an order or a bill
// to its detail pane and the desktop history filter. Panes move by changing paneIndex only. Its requests
// are not serialised: the reply that arrives last wins.
class PcWalletController final : public BaseController {
    Q_OBJECT
public:
    PcWalletController();
    explicit PcWalletController(RepositoryImpl& repository);

    // The visible pane (WalletPane).
    framework::Rx<int> paneIndex{0};
    // The pane shown before the last switch that remembers it (the balance card's buttons, the notices, the
    // order and bill details).
    framework::Rx<int> previousPaneIndex{0};
    // The user type as decimal text; empty when the preference is absent.
    framework::Rx<QString> userType{QString()};
    framework::Rx<Wallet> wallet{Wallet{}};
    // The add-card form.
    framework::Rx<QString> cardholderNameInput{QString()};
    framework::Rx<QString> cardNumberInput{QString()};
    framework::Rx<QString> bankNameInput{QString()};
    framework::Rx<QString> bankAddressInput{QString()};
    framework::Rx<ChannelList> channelList{ChannelList{}};
    framework::Rx<PaymentData> cardPaymentData{PaymentData{}};
    framework::Rx<QString> selectedCardLabel{QString()};
    // The coin type of the trading panes; 3 shows the preset amounts.
    framework::Rx<int> coinType{0};
    framework::Rx<QString> presetAmount{QStringLiteral("100")};
    framework::Rx<QString> amountInput{QString()};
    // amountInput with exactly two decimals.
    framework::Rx<QString> amountMirror{QString()};
    // Whether the card picker of the trading pane is open.
    framework::Rx<bool> cardPickerExpansion{false};
    // "0" from the start, as after every load: empty texts would not read as whole numbers and the first
    // market load would send nothing.
    framework::Rx<QString> marketStartPriceInput{QStringLiteral("0")};
    framework::Rx<QString> marketEndPriceInput{QStringLiteral("0")};
    framework::Rx<PaymentData> paymentMethods{PaymentData{}};
    framework::Rx<PaymentData> activePaymentMethods{PaymentData{}};
    // 1 recharge (buy), 2 withdraw (sell), 0 after a reset.
    framework::Rx<int> direction{0};
    framework::Rx<int> marketPaymentType{4};
    framework::Rx<int> marketSplit{0};
    framework::Rx<int> paymentMethodType{0};
    framework::Rx<MarketTradingData> marketList{MarketTradingData{}};
    framework::Rx<QString> successAmount{QStringLiteral("0")};
    framework::Rx<QString> successPaymentMethod{QString()};
    framework::Rx<int> paymentMethodsVersion{0};
    // The signed-in user's id, read at construction and again by initializeDate.
    QString userId;
    // Where the order details were opened from: "successPage", "walletMessages" or empty.
    framework::Rx<QString> detailsSource{QString()};
    framework::Rx<TransactionHistoryData> shownHistory{TransactionHistoryData{}};
    framework::Rx<TransactionHistoryData> fullHistory{TransactionHistoryData{}};
    // 1 recharge, 2 withdraw.
    framework::Rx<int> historyTab{1};
    framework::RxList<WalletMessage> messages;

    // Asks the balance; any failure (also data that is no map) leaves wallet and shows nothing.
    QCoro::Task<> fetchWallet();
    // Loads the notices under the loading box; any failure leaves them and shows nothing.
    QCoro::Task<> fetchMessages();
    // Keeps amountMirror in step with amountInput.
    void onTextChanged(const QString& amount);
    // The reset point: pane 0, the working state reset, the balance asked again.
    void goToHome();
    // Resets the working state; the pane, balance, notices, payment methods and market state stay.
    void initializeDate();
    // A detail pane's back arrow: the list it was opened from (the orders or the bills), else the fallback.
    void backFromDetails(WalletPane fallback);
    void goToWalletMessages();
    void goToTransDetails(const QString& source);
    // Hands a bill to the registered bill-details controller (made when none is), which loads it 100 ms
    // later, and shows the bill pane.
    void gotToBillDetails(qint64 id, int sourceType, const QString& transactionTypeText);
    // shownHistory: the entries of fullHistory of the tab's transaction type (1 for tab 1, else 2).
    void filterTransactions();
    // The trading pane's "next": a toast only, nothing is sent.
    void transactMoney();
    // The balance card's buttons: each remembers the pane shown, then shows the transaction history (and
    // asks its first page again), the bill history or the balance change list.
    void goToHistory();
    void goToBillHistory();
    void goToChangeList();
    // Marks a notice read for the stored "userId"; once the server took it, refreshes the settings home's
    // unread count and loads the notices again. A failed request ends there.
    QCoro::Task<> readMessage(qint64 id);
    // Loads the trading market with the filter: both price texts must read as whole numbers (else nothing is
    // sent and the filter stays), sent in hundredths. The reply's list replaces the market list when there
    // is one; the filter returns to "0", "0", split 0 and payment type 4 in every case.
    QCoro::Task<> getTradingMarketList();

    // The add-card form's button: "Fill all fields" unless all four inputs hold text, else addNewCard.
    void submitNewCard();
    [[nodiscard]] bool addCardFormFilled() const;
    // Sends the form under the loading box: success shows the cards pane with the form cleared and reloads
    // the cards; any failure keeps the pane and what was typed, with "card_failed_added".
    QCoro::Task<> addNewCard();
    // The saved methods of paymentMethodType into cardPaymentData; any failure leaves it.
    QCoro::Task<> fetchBankCards();
    // Clears the four add-card inputs.
    void clearControllers();
    // The saved methods in use of one payment type, from the stored copy and again from the server: each
    // delivery sets both method fields and raises paymentMethodsVersion once.
    QCoro::Task<> fetchPaymentMethods(int paymentType);

protected:
    void onInit() override;

private:
    void takePaymentMethods(const records::Json& data);
};

// The bill details: the bill handed over by its opener, and its detail as the server answers it. The
// controller stays registered and is refilled: an opener sets the bill and runs initPage again. Each load
// carries the bill it was asked for; an answer for a bill other than the one now set is dropped, so neither
// the load of a fresh controller nor an earlier bill's late answer replaces the bill asked for last.
class BillDetailsController final : public BaseController {
    Q_OBJECT
public:
    BillDetailsController();
    explicit BillDetailsController(RepositoryImpl& repository);

    // Set by the opener: the order id (a chat transfer's order, else the bill's transaction; 0 is none),
    // the bill's source type (6 a chat transfer) and its transaction type as text ("2" the sender's side).
    qint64 billId = 0;
    int sourceType = 0;
    QString transactionTypeText;
    // The signed-in user ("userId"), read when the controller is made.
    qint64 userId = 0;
    // Where the bill was opened from (the bill list sets 14); nothing here reads it.
    int originMarker = 0;
    // Empty until a detail arrived; its data holds the order.
    framework::Rx<std::optional<CollectionDetails>> detail{std::nullopt};
    // The order of the last order-kind bill loaded, the same one the detail holds; a chat transfer leaves it.
    framework::Rx<PreTrade> preTrade{PreTrade{}};

    // Loads the bill that is set: a chat transfer (source type 6) by its order, any other by its
    // transaction. Nothing is sent while no bill is set.
    QCoro::Task<> initPage();
    // The two loads, for the bill that is set, each under the loading box. A refusal shows the balance and
    // permission texts only and keeps the detail; a transport failure shows the runner's message; an answer
    // that does not read changes nothing and goes to the app log.
    QCoro::Task<> getCmsOrderDetails();
    QCoro::Task<> getCollectionOrderDetails();
    // "wait_receive", "received", "return_after_24H", "rejected", else empty.
    [[nodiscard]] static QString getStatus(std::optional<qint64> status);

protected:
    void onInit() override;

private:
    QCoro::Task<> loadDetail(bool chatTransfer);
};

} // namespace app
