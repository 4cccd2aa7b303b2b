#pragma once

#include "app/service/records/chat_message.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace app {

// Collecting a transfer received in a conversation: the order behind the transfer card that was tapped and
// the server's answer for it. The card's own amount and state are what its sender wrote; what the
// collection pane shows is only the answer loaded here.
class CollectionDetailsController final : public BaseController {
    Q_OBJECT
public:
    CollectionDetailsController() = default;
    explicit CollectionDetailsController(RepositoryImpl& repository)
        : BaseController(repository) {}

    // The transfer's order ("transaction_id" of the message), the conversation it was sent in and the
    // message itself.
    QString orderId;
    QString conversationChannel;
    ChatMessagePtr message;

    // The order as the server answered ("pre_trade" of the answer's data); none until an answer came for
    // the current order id.
    framework::Rx<std::optional<MessageMap>> order;
    // Raised once per answer that changed nothing, so the pane still hears of it.
    framework::Rx<int> answers{0};

    // Loads "payment/trade/chat/order_detail" for the order id under the loading box. An order id that is
    // no decimal number is not sent. A refused answer shows the balance and permission texts; any failure
    // leaves the order empty.
    QCoro::Task<> getCollectionOrderDetails();

    // The text of an order state: "wait_receive", "received", "return_after_24H", "rejected", else "".
    [[nodiscard]] static QString statusText(std::optional<qint64> status);
};

// The collection pane of the desktop chat area: the loaded order's number and state, from the server's
// answer alone. The wallet's full collection page takes its place later.
class CollectMoneyDetails final : public QWidget {
    Q_OBJECT
public:
    explicit CollectMoneyDetails(QWidget* parent = nullptr);

    [[nodiscard]] QString orderText() const;
    [[nodiscard]] QString stateText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void bind();
    void refresh();

    QPointer<CollectionDetailsController> m_bound;
    QLabel* m_title = nullptr;
    QLabel* m_order = nullptr;
    QLabel* m_state = nullptr;
};

} // namespace app
