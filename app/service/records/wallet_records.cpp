#include "app/service/records/wallet_records.h"

namespace app {

using Json = nlohmann::ordered_json;

OrderItem OrderItem::fromJson(const Json& map) {
    records::requireMap(map, "OrderItem");
    return OrderItem{map};
}

OrderInfo OrderInfo::fromJson(const Json& map) {
    records::requireMap(map, "OrderInfo");
    OrderInfo order;
    if (const Json* item = records::mapAt(map, "pre_trade")) {
        order.preTrade = OrderItem::fromJson(*item);
    }
    order.status = records::intAt(map, "status");
    order.msg = records::textAt(map, "msg");
    return order;
}

OrderListModel OrderListModel::fromJson(const Json& map) {
    OrderListModel page;
    page.readPage(map, "OrderListModel");
    return page;
}

} // namespace app
