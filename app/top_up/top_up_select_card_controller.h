#pragma once

#include "app/service/money.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/top_up_members.h"
#include "app/service/records/wallet_account_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/wallet/customer_service_contact.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace app {

// The words of one payment type on the club side's pages: the account's two labels and the add entry.
struct TopUpPaymentTypeLook {
    QString nameLabel;
    QString numberLabel;
    QString addText;
    friend bool operator==(const TopUpPaymentTypeLook&, const TopUpPaymentTypeLook&) = default;
};
// Gold type 6 takes the bank card's words whatever the payment type.
[[nodiscard]] TopUpPaymentTypeLook topUpPaymentTypeLook(qint64 paymentType, std::optional<qint64> goldType);
// The channel icon of a payment type.
[[nodiscard]] QString topUpChannelIcon(qint64 paymentType);

// A request message named only by its time token (the development opener's form); the card selection finds
// it in the partner's conversation store.
struct TopUpRequestMessageRef {
    qint64 timeToken = 0;
};

// The club side of one member's line of a top-up or withdraw request: the member's payment account picked
// (or added), the pre-pay order confirmed with it, the member marked handled in the conversation and the
// handle-success page opened. The request message is the partner's claim: the amount shown, sent with the
// channel query and confirmed is the one of the server's order.
class TopUpSelectCardController final : public BaseController {
    Q_OBJECT
public:
    explicit TopUpSelectCardController(QVariantMap arguments = {});
    TopUpSelectCardController(RepositoryImpl& repository, QVariantMap arguments);
    ~TopUpSelectCardController() override;

    // The account query's type for every type.
    static constexpr qint64 kAllTypes = 99;
    // The channel query's trade type of club orders.
    static constexpr qint64 kClubTradeType = 2;

    bool isTopUp = true;
    ChatMessagePtr messageModel;
    std::optional<FriendList> friendModel;
    std::optional<ClubMemberMessageModel> selectMember;
    std::optional<qint64> transactionId;
    // What the request message claims; only compared with the server's order.
    std::optional<Money> transactionNumber;

    QList<UserBankAccountModel> accountList;
    int selectedIndex = -1;
    framework::Rx<qint64> paymentType{3};
    framework::Rx<DataPayment> paymentChannels{DataPayment{}};
    framework::Rx<OrderItem> orderItem{OrderItem{}};
    // Raised whenever the page must be drawn again.
    framework::Rx<int> updates{0};
    // Raised by each channel answer without channels: the page shows its no-channel pop-up.
    framework::Rx<int> noChannelAnswers{0};
    CustomerServiceContact customerService{*this};

    [[nodiscard]] TransactionType transactionType() const
    {
        return isTopUp ? TransactionType::topup : TransactionType::withdraw;
    }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString sureDialogButtonText() const;
    // The server order's amount, step-formatted, and " UC"; a dash until the order is loaded.
    [[nodiscard]] QString transactionNumberString() const;
    [[nodiscard]] bool orderLoaded() const { return m_orderLoaded; }
    [[nodiscard]] std::optional<qint64> orderGoldType() const { return orderItem.value().goldType; }
    [[nodiscard]] TopUpPaymentTypeLook look() const;
    [[nodiscard]] bool hasChannels() const;
    [[nodiscard]] bool showsChannelRow() const { return hasChannels() && orderGoldType() != 6; }
    [[nodiscard]] bool showsAddEntry() const;
    // The club's public id of the request message's text.
    [[nodiscard]] std::optional<qint64> clubId() const;
    [[nodiscard]] bool hasSelection() const { return selectedIndex != -1; }
    [[nodiscard]] const UserBankAccountModel* selectedAccount() const;
    [[nodiscard]] bool isSubmitting() const { return m_submitting; }

    QCoro::Task<> getOrderDetails();
    QCoro::Task<> getPaymentList();
    // The member's accounts of one type (kAllTypes for all); every reload clears the selection.
    QCoro::Task<> requestCardList(qint64 type);
    // A channel entry's tap.
    void onSelectPaymentType(qint64 type);
    void onSelectByIndex(int index);
    // Opens the add-account page and reloads the list once it has closed.
    QCoro::Task<> onAddBankCard();
    // Confirms the order with the chosen account; nothing without a choice or before the order is loaded.
    void onSubmit(std::function<void()> onInsufficientBalance);
    QCoro::Task<> requestSurePay(std::function<void()> onInsufficientBalance);
    // Marks the member handled in the conversation: through the open conversation, else straight on the
    // partner's channel.
    QCoro::Task<> handleSurePaySuccess();
    void toSubmitSuccessPage(std::optional<QString> receiveMoneyImageUrl, std::optional<qint64> preTradeId);
    QCoro::Task<> getCustomerServicesList() { return customerService.getCustomerServicesList(); }

    // The arguments of the add-account page as this page opens it.
    [[nodiscard]] QVariantMap addCardArguments() const;

protected:
    void onInit() override;

private:
    void redraw() { updates.setValue(updates.value() + 1); }
    QCoro::Task<> findRequestMessage(qint64 timeToken);

    QVariantMap m_arguments;
    bool m_orderLoaded = false;
    bool m_submitting = false;
};

} // namespace app

Q_DECLARE_METATYPE(app::TopUpRequestMessageRef)
