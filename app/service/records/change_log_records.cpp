#include "app/service/records/change_log_records.h"

namespace app {

using Json = nlohmann::ordered_json;

namespace change_log {

ListElement ListElement::fromJson(const Json& map) {
    records::requireMap(map, "change_log::ListElement");
    ListElement entry;
    entry.id = records::intAt(map, "id");
    entry.userId = records::intAt(map, "user_id");
    entry.srcType = records::intAt(map, "src_type");
    entry.goldType = records::intAt(map, "gold_type");
    entry.goldBefore = records::amountAt(map, "gold_before");
    entry.goldChange = records::amountAt(map, "gold_change");
    entry.goldAfter = records::amountAt(map, "gold_after");
    entry.goldLockBefore = records::amountAt(map, "gold_lock_before");
    entry.goldLockChange = records::amountAt(map, "gold_Lock_change");
    entry.goldLockAfter = records::amountAt(map, "gold_lock_after");
    entry.opId = records::intAt(map, "op_id");
    entry.opCode = records::textAt(map, "op_code");
    entry.createTime = records::dateTimeAt(map, "create_time");
    entry.updateTime = records::dateTimeAt(map, "update_time");
    entry.changeId = records::intAt(map, "change_id");
    entry.orderNo = records::textAt(map, "order_no");
    entry.srcUserName = records::textAt(map, "src_user_name");
    return entry;
}

Json ListElement::toJson() const {
    using records::valueOf;
    Json map = Json::object();
    map["id"] = valueOf(id);
    map["user_id"] = valueOf(userId);
    map["src_type"] = valueOf(srcType);
    map["gold_type"] = valueOf(goldType);
    map["gold_before"] = valueOf(goldBefore);
    map["gold_change"] = valueOf(goldChange);
    map["gold_after"] = valueOf(goldAfter);
    map["gold_lock_before"] = valueOf(goldLockBefore);
    map["gold_Lock_change"] = valueOf(goldLockChange);
    map["gold_lock_after"] = valueOf(goldLockAfter);
    map["op_id"] = valueOf(opId);
    map["op_code"] = valueOf(opCode);
    map["create_time"] = valueOf(createTime);
    map["update_time"] = valueOf(updateTime);
    map["change_id"] = valueOf(changeId);
    map["order_no"] = valueOf(orderNo);
    map["src_user_name"] = valueOf(srcUserName);
    return map;
}

std::optional<const char*> titleKeyOf(const QString& opCode) {
    struct Row {
        const char* code;
        const char* title;
    };
    static constexpr Row kTitles[] = {
        {"MARKETORDERLOCKGOLD", "market_order_lock_gold"},
        {"TRADEORDERDECREASEGOLD", "trade_order_sell_gold"},
        {"TRADEORDERINCREASEGOLD", "trade_order_buy_gold"},
        {"MARKETORDERUNLOCKGOLD", "market_order_cancel"},
        {"PRETRADEUNLOCKGOLD", "transfer_rollback"},
        {"PREORDEDECREASEGOLD", "transfer_transfer"},
        {"PREORDEINCREASEGOLD", "receive_come_from"},
        {"PRETRADELOCKGOLD", "transfer_frozen"},
        {"QRCODEINFOLOCKGOLD", "scan_qrcode_decrease"},
        {"TRADEORDERROLLBACKGOLD", "cancel_order_return_gold"},
    };
    for (const Row& row : kTitles) {
        if (opCode == QLatin1String(row.code)) {
            return row.title;
        }
    }
    return std::nullopt;
}

} // namespace change_log

ChangeLogData ChangeLogData::fromJson(const Json& map) {
    ChangeLogData page;
    page.readPage(map, "ChangeLogData", records::MissingList::empty);
    return page;
}

} // namespace app
