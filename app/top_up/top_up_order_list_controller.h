#pragma once

#include "app/service/records/top_up_members.h"
#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/paging_list.h"
#include "framework/rx.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace app {

// The signed-in user's club top-up and withdraw orders, twenty a page in the server's order: a pull-down
// loads page 0 again and replaces them, a pull-up appends the next page. There is no end: every pull-up
// asks for the page after the last one asked for; a failed page is asked for again on the next pull-up.
class TopUpOrderListController final : public BaseController {
    Q_OBJECT
public:
    // The route takes no arguments; the map is the flow's route binding's.
    explicit TopUpOrderListController(const QVariantMap& arguments = {});
    explicit TopUpOrderListController(RepositoryImpl& repository);

    // The last page asked for; the first is 0.
    qint64 page = 0;
    // The preference "userId" when the controller was made.
    QString userId;
    // The pull-down and pull-up indicators; both end as soon as their request is sent.
    framework::Rx<RefreshLoadControl::Refresh> refreshState{RefreshLoadControl::Refresh::idle};
    framework::Rx<RefreshLoadControl::Load> loadState{RefreshLoadControl::Load::idle};
    framework::Rx<QList<OrderItem>> orders{QList<OrderItem>()};


    void onRefresh();
    void onLoading();
    // Asks for the current page: page 0 replaces the orders, any other is appended; a failure steps the
    // page back (never below 0) and keeps the orders.
    QCoro::Task<> getClubOrder();
    // An entry's state text (translated): a rejected order reads as rejected, as its detail says; then
    // "waiting_paid" up to 5, done for 6 and 8, failed otherwise.
    [[nodiscard]] static QString getStatus(const OrderItem& order);
    // The chip's colour: green for a done order, else the accent purple.
    [[nodiscard]] static QColor statusColor(const OrderItem& order);
    // The amount line: the shortest form directly followed by the translated currency code of the gold
    // type, the amount alone for a type without a code, empty without an amount.
    [[nodiscard]] static QString amountText(const OrderItem& order);
    // Opens the order's detail and, once it closes, loads page 0 again in place of the list, so no order
    // shows twice and each shows its state after the visit.
    QCoro::Task<> openDetail(OrderItem order);

protected:
    void onInit() override;
};

} // namespace app
