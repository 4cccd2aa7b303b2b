#pragma once

#include "app/service/records/top_up_members.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/customer_service_contact.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace app {

// One row of the order detail's cards: the translated label, the value computed when the row is drawn
// (so it always shows the order as held then) and the value after review, empty when the server changed
// nothing.
struct OrderDetailRow {
    QString label;
    std::function<QString()> render;
    QString view;
};

// One club top-up or withdraw order on its detail page: the order as the server answered, the rows of
// its status and account cards, the 15-minute count-down of an open order and the customer-service
// contact of the app bar. The route's argument names the order ("orderId", an integer); without one no
// request is made and the page shows the empty order.
class TopUpOrderDetailController final : public BaseController {
    Q_OBJECT
public:
    // From the route's argument map, as the flow's route binding makes it.
    explicit TopUpOrderDetailController(const QVariantMap& arguments = {});
    TopUpOrderDetailController(RepositoryImpl& repository, const QVariantMap& arguments);
    ~TopUpOrderDetailController() override;

    std::optional<qint64> orderId;
    framework::Rx<OrderItem> order{OrderItem{}};
    framework::Rx<qint64> tradeType{1};
    framework::Rx<QString> countDownText{QString()};
    framework::Rx<QList<OrderDetailRow>> statusRows{QList<OrderDetailRow>()};
    framework::Rx<QList<OrderDetailRow>> accountRows{QList<OrderDetailRow>()};
    CustomerServiceContact customerService{*this};

    static constexpr int kCountDownSeconds = 900;
    // The order number of the route's argument map, none unless "orderId" holds an integer (or its digits).
    [[nodiscard]] static std::optional<qint64> orderIdOf(const QVariant& arguments);

    // Loads the order under the loading box and rebuilds the rows; the first load also starts the
    // count-down. A failure keeps the order, the rows and the count-down as they were.
    QCoro::Task<> getOrderDetails(bool first);
    // Loads again; a running count-down goes on, none is started.
    QCoro::Task<> refreshTransactionDetails();

    [[nodiscard]] std::optional<qint64> status() const;
    // The status card's title (translated).
    [[nodiscard]] QString getStatusDetail() const;
    // The picture behind the status card: "card_red", "card_green" or "wallet_background".
    [[nodiscard]] QString statusBackground() const;
    // Whether the page shows the count-down box and the refresh button (status at most 5, or none).
    [[nodiscard]] bool isOpenOrder() const;
    void updateColumn();
    // 1 "bank_card", 2 "wechat", any other "alipay" (translated).
    [[nodiscard]] static QString getPaymentText(std::optional<qint64> type);
    // The seconds left of the count-down at nowMs: 900 less the whole seconds since the creation, 0 when the
    // creation lies ahead or more than 15 minutes back (or is unknown).
    [[nodiscard]] static int remainingSeconds(const OrderItem& order, qint64 nowMs);
    // Starts the once-a-second count-down from the order's creation time, once per page.
    void initTimer();
    [[nodiscard]] bool countDownRunning() const { return m_timer != 0; }
    // The order number on the clipboard and the toast "copied".
    void handleCopyInfo();
    QCoro::Task<> getCustomerServicesList() { return customerService.getCustomerServicesList(); }

protected:
    void onInit() override;
    void onClose() override;

private:
    void tick();
    void stopTimer();

    UiTimers::TimerId m_timer = 0;
    int m_remaining = 0;
    bool m_timerStarted = false;
};

} // namespace app
