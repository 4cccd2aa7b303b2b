#pragma once

#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "app/service/records/wallet_records.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;

namespace app {

class MyButton;
class RoutePane;

// Collecting a transfer received in a conversation: the chat order behind the transfer card that was
// tapped, loaded from the server, and the partner's step on it (collect the money sent, or pay what was
// asked for) under the payment password. A transfer card is its sender's claim: what the pane shows and
// offers (amount, headline, direction, button) follows only the order the server returned for the card's
// id. The controller stays registered; each tap refills it and loads again, and an answer for an id no
// longer asked is dropped. The PIN is never logged and is emptied whenever its sheet closes.
class CollectionDetailsController final : public BaseController {
    Q_OBJECT
public:
    CollectionDetailsController();
    explicit CollectionDetailsController(RepositoryImpl& repository);
    ~CollectionDetailsController() override;

    // What the transfer card's tap sets: the message's "transaction_id" as written, the conversation (its
    // channel also apart, for a card tapped without an open conversation record) and the message.
    QString orderId;
    QString conversationChannel;
    MessageBodyPtr conversation;
    ChatMessagePtr message;
    // The order id asked for ("pre_trade_id"): orderId read as a number, 0 when it is none.
    qint64 tradeOrderId = 0;

    // The server's order ("pre_trade" of the answer's data), as sent and typed; none until an answer came
    // for the current order id.
    framework::Rx<std::optional<MessageMap>> order;
    [[nodiscard]] std::optional<PreTrade> loadedOrder() const;
    // Raised once per answer, so the pane hears of one that changed nothing.
    framework::Rx<int> answers{0};
    framework::Rx<bool> hasPaymentPassword{false};
    TextInput pinText{QString()};
    framework::Rx<bool> pinComplete{false};
    // The fee configuration of the order's kind: the handling fee and the service rate.
    framework::Rx<std::optional<PaymentFeeModel>> feeCharge{std::nullopt};

    // The terms of the pane: the message is the user's own; money comes to the user (from the loaded order,
    // the message's "is_increase" only while none is loaded); the button may be offered.
    [[nodiscard]] bool ownMessage() const;
    [[nodiscard]] bool incoming() const;
    [[nodiscard]] bool actionOffered() const;
    // The headline key of the loaded order; empty while none is loaded.
    [[nodiscard]] QString headlineKey() const;

    QCoro::Task<> checkPasswordPayment();
    // Loads "payment/trade/chat/order_detail" for orderId under the loading box. An id that is no decimal
    // number is not sent. A refused answer shows the balance and permission texts; any failure leaves the
    // order empty.
    QCoro::Task<> getCollectionOrderDetails();
    QCoro::Task<> getChargeFees();
    void securityCheck();
    QCoro::Task<> verifyCurrentPassword();
    QCoro::Task<> collectGold();
    QCoro::Task<> refreshCollectionOrderDetails();

    [[nodiscard]] bool sheetOpen() const;
    [[nodiscard]] PasswordInputSheetContent* sheetContent() const { return m_sheetContent; }

    // How long after the confirming edit the notification message goes out.
    static constexpr int kNotificationDelayMs = 1000;

protected:
    void onInit() override;
    void onClose() override;

private:
    void pinChanged(const QString& typed);
    void closeSheet();
    void takeOrder(const MessageMap& trade);
    QCoro::Task<> goSetting();

    std::uint64_t m_sheet = 0;
    QPointer<PasswordInputSheetContent> m_sheetContent;
};

// The collection pane, 500 wide: the status picture, the headline, the amount with its label, the times and
// the button "receive" or "pay", all from the server's order. The back arrow shows the conversation.
class CollectMoneyDetails final : public QWidget {
    Q_OBJECT
public:
    explicit CollectMoneyDetails(QWidget* parent = nullptr);

    [[nodiscard]] QString headlineText() const;
    [[nodiscard]] QString amountLabelText() const;
    [[nodiscard]] QString amountText() const;
    // The picture's asset: "ic_sell_", "ic_buy_" or "ic_payment_ok".
    [[nodiscard]] QString pictureAsset() const { return m_pictureAsset; }
    // The time row's value, empty while hidden: "transfer_time" or "receive_time".
    [[nodiscard]] QString timeShown(const QString& row) const;
    // The button, null while none is offered.
    [[nodiscard]] MyButton* actionButton() const;
    [[nodiscard]] QWidget* backButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bind();
    void refresh();

    QPointer<CollectionDetailsController> m_bound;
    QWidget* m_bar = nullptr;
    QLabel* m_picture = nullptr;
    QString m_pictureAsset;
    QLabel* m_headline = nullptr;
    QLabel* m_amountLabel = nullptr;
    QLabel* m_amount = nullptr;
    QWidget* m_createRow = nullptr;
    QLabel* m_createTime = nullptr;
    QWidget* m_receiveRow = nullptr;
    QLabel* m_receiveTime = nullptr;
    QWidget* m_buttonRoom = nullptr;
    MyButton* m_button = nullptr;
    RoutePane* m_route = nullptr;
};

} // namespace app
