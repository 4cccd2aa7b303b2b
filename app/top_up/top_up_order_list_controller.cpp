/*
 * Fetches the signed-in user's orders page by page and works out the texts and colour of each
 * order's card. A pull-down, a pull-up and the return from a detail set page first and then run
 * getClubOrder, which alone writes the orders that the list page listens to. What an answer does
 * depends on the page it was asked for: 0 replaces the list, a later one appends to it. The static
 * text and colour methods read the given order and no controller state.
 */
#include "app/top_up/top_up_order_list_controller.h"

#include "app/core/config.h"
#include "app/core/translation_service.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/top_up/top_up_routes.h"
#include "framework/navigator.h"
#include "framework/nested_navigation.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QVariantMap>

namespace app {

namespace {

const QColor kOrderListDone(0xFF17B26A);
const QColor kOrderListAccent(0xFF6715FF);

QString orderListUserId()
{
    return PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUserId));
}

} // namespace

TopUpOrderListController::TopUpOrderListController(const QVariantMap& /*arguments*/)
    : userId(orderListUserId())
{
}

TopUpOrderListController::TopUpOrderListController(RepositoryImpl& repository)
    : BaseController(repository)
    , userId(orderListUserId())
{
}

void TopUpOrderListController::onInit()
{
    BaseController::onInit();
    onRefresh();
}

void TopUpOrderListController::onRefresh()
{
    refreshState.setValue(RefreshLoadControl::Refresh::refreshing);
    // Must come before getClubOrder is called, because that copies page on entry and takes 0 to
    // mean that the list is replaced.
    page = 0;
    framework::startTask(getClubOrder(), QStringLiteral("club orders"));
    refreshState.setValue(RefreshLoadControl::Refresh::completed);
}

void TopUpOrderListController::onLoading()
{
    loadState.setValue(RefreshLoadControl::Load::loading);
    // Moves on before the answer is known. With page 2 loaded this asks for 3; if that fails,
    // getClubOrder steps back to 2 and the next pull asks for 3 again.
    page += 1;
    framework::startTask(getClubOrder(), QStringLiteral("club orders"));
    loadState.setValue(RefreshLoadControl::Load::completed);
}

QCoro::Task<> TopUpOrderListController::getClubOrder()
{
    const framework::LifeGuard alive = guard();
    // page can change while the request is under way, so the answer is handled by this copy and
    // not by the member.
    const qint64 requested = page;
    CallOptions<OrderListModel> options;
    options.showLoad = false;
    auto call = callDataService<OrderListModel>(repository().getClubTopUpOrderList(requested, userId), nullptr,
                                                std::move(options));
    const std::optional<OrderListModel> answer = co_await std::move(call);
    if (!alive) {
        co_return;
    }
    if (!answer) {
        // The next pull-up asks for the same page again, unless the page has moved on meanwhile.
        if (page == requested && page > 0) {
            --page;
        }
        co_return;
    }
    // An answer without a list counts as an empty one: for page 0 it clears the orders, for a
    // later page it leaves them as they are.
    const std::vector<OrderItem> rows = answer->list.value_or(std::vector<OrderItem>{});
    QList<OrderItem> received(rows.begin(), rows.end());
    if (requested == 0) {
        orders.setValue(std::move(received));
    } else if (!received.isEmpty()) {
        orders.update([&received](QList<OrderItem>& list) { list.append(received); });
    }
}

QString TopUpOrderListController::getStatus(const OrderItem& order)
{
    // Any trade type other than 1 gets the withdraw texts.
    const bool topUp = order.tradeType == 1;
    // The order-state rule's rejected row first: a rejected order must not read as waiting here while its
    // detail says rejected.
    const OrderStateText state = orderStateText(order);
    if (state.key == QLatin1String("top_up_rejected") || state.key == QLatin1String("withdraw_rejected")) {
        return framework::translate(state.key);
    }
    if (!order.status || *order.status <= 5) {
        return text("waiting_paid");
    }
    if (*order.status == 6 || *order.status == 8) {
        return text(topUp ? "top_up_success" : "withdraw_success");
    }
    return text(topUp ? "top_up_fail" : "withdraw_fail");
}

QColor TopUpOrderListController::statusColor(const OrderItem& order)
{
    // An order without a status equals neither number and gets the accent colour, as waiting and
    // failed orders do.
    return order.status == 6 || order.status == 8 ? kOrderListDone : kOrderListAccent;
}

QString TopUpOrderListController::amountText(const OrderItem& order)
{
    if (!order.tradeAmount) {
        return QString();
    }
    // A missing gold type is looked up as "0".
    const QString code = Config::currencyType().value(QString::number(order.goldType.value_or(0)));
    return order.tradeAmount->toShortText() + (code.isEmpty() ? QString() : framework::translate(code));
}

QCoro::Task<> TopUpOrderListController::openDetail(OrderItem order)
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator || !order.id) {
        co_return;
    }
    const framework::LifeGuard alive = guard();
    const QVariantMap arguments{{QStringLiteral("orderId"), *order.id}};
    auto visiting = framework::openAndWait(*navigator, QString::fromLatin1(topup_routes::kOrderDetail), arguments);
    co_await std::move(visiting);
    if (!alive) {
        co_return;
    }
    // The same page again would append its orders a second time: the list starts over from page 0.
    page = 0;
    // Awaited here, so the task the card started ends only once page 0 has been answered.
    auto loading = getClubOrder();
    co_await std::move(loading);
}

} // namespace app
