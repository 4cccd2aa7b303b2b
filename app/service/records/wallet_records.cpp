#include "app/service/records/wallet_records.h"

namespace app {

using Json = nlohmann::ordered_json;

const std::vector<const char*>& TransactionData::keys() {
    static const std::vector<const char*> names{"id",
                                                "transaction_no",
                                                "transaction_type",
                                                "channel_id",
                                                "channel_type",
                                                "channel_fee_rate",
                                                "channel_service_rate",
                                                "original_amount",
                                                "transaction_amount",
                                                "fee_amount",
                                                "service_amount",
                                                "send_money_pay_type",
                                                "send_money_user_id",
                                                "send_money_user_random_id",
                                                "send_money_bank_id",
                                                "send_money_bank_number",
                                                "send_money_bank_code",
                                                "send_money_bank_type",
                                                "send_money_real_name",
                                                "update_time",
                                                "create_time",
                                                "pay_time",
                                                "send_money_status",
                                                "status",
                                                "receive_money_status",
                                                "receive_money_pay_type",
                                                "receive_money_user_id",
                                                "receive_money_bank_id",
                                                "receive_money_user_random_id",
                                                "receive_money_bank_number",
                                                "receive_money_bank_type",
                                                "receive_money_bank_code",
                                                "receive_money_real_name",
                                                "matching_expire_time",
                                                "transaction_picture_list",
                                                "transaction_pic_remark",
                                                "create_time_long",
                                                "update_time_long",
                                                "pay_time_long",
                                                "send_money_bank_address",
                                                "receive_money_bank_address",
                                                "source_type",
                                                "gold_type",
                                                "pre_trade_id",
                                                "qrcode_info_id",
                                                "receive_money_pay_number",
                                                "receive_money_bank_name",
                                                "receive_money_image_url",
                                                "send_money_pay_number",
                                                "send_money_bank_name",
                                                "send_money_image_url",
                                                "trade_type",
                                                "trade_status"};
    return names;
}

TransactionData TransactionData::fromJson(const Json& map) {
    records::requireMap(map, "TransactionData");
    TransactionData transaction;
    for (const char* key : keys()) {
        if (const auto found = map.find(key); found != map.end()) {
            transaction.fields[key] = *found;
        }
    }
    return transaction;
}

std::optional<Money> TransactionData::amount(const char* key) const {
    const auto found = fields.find(key);
    if (found == fields.end() || found->is_null()) {
        return std::nullopt;
    }
    std::optional<Money> value = Money::fromWire(*found);
    if (!value) {
        throw records::RecordFormatError(std::string("\"") + key + "\" is no amount: " + found->dump());
    }
    return value;
}

TransactionHistoryData TransactionHistoryData::fromJson(const Json& map) {
    TransactionHistoryData page;
    page.readPage(map, "TransactionHistoryData");
    return page;
}

VerifyData VerifyData::fromJson(const Json& map) {
    records::requireMap(map, "VerifyData");
    const Json* verification = records::mapAt(map, "user_verification");
    return VerifyData{verification ? *verification : Json()};
}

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
