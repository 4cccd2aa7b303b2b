#include "app/service/records/trade_records.h"

namespace app {

using Json = nlohmann::ordered_json;

namespace {
// An optional amount of hundredths; another kind throws.
std::optional<Money> tradeAmountAt(const Json& map, const char* key) {
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return std::nullopt;
    }
    std::optional<Money> value = Money::fromWire(*found);
    if (!value) {
        throw records::RecordFormatError(std::string("\"") + key + "\" is no amount: " + found->dump());
    }
    return value;
}
} // namespace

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
                                                "trade_status",
                                                "receive_expire_time",
                                                "review_amount",
                                                "review_fee_amount",
                                                "review_service_amount"};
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
    return tradeAmountAt(fields, key);
}

TransactionHistoryData TransactionHistoryData::fromJson(const Json& map) {
    TransactionHistoryData page;
    page.readPage(map, "TransactionHistoryData");
    return page;
}


ListElementMarketTrading ListElementMarketTrading::fromJson(const Json& map) {
    records::requireMap(map, "ListElementMarketTrading");
    ListElementMarketTrading offer{map};
    (void)offer.originalAmount(); // a malformed amount fails the reading, not a later page
    return offer;
}

std::optional<Money> ListElementMarketTrading::originalAmount() const {
    return tradeAmountAt(fields, "original_amount");
}

MarketTradingData MarketTradingData::fromJson(const Json& map) {
    MarketTradingData page;
    page.readPage(map, "MarketTradingData");
    return page;
}

PreTrade PreTrade::fromJson(const Json& map) {
    records::requireMap(map, "PreTrade");
    PreTrade trade;
    trade.infoNo = records::textAt(map, "info_no");
    trade.tradeType = records::intAt(map, "trade_type");
    trade.tradeAmount = tradeAmountAt(map, "trade_amount");
    trade.serviceRate = records::intAt(map, "service_rate");
    trade.status = records::intAt(map, "status");
    trade.paymentType = records::intAt(map, "payment_type");
    trade.feeAmount = tradeAmountAt(map, "fee_amount");
    trade.feeUserId = records::idAt(map, "fee_user_id");
    trade.finalAmount = tradeAmountAt(map, "final_amount");
    trade.serviceAmount = tradeAmountAt(map, "service_amount");
    trade.userAvatar = records::textAt(map, "user_avatar");
    trade.userNickname = records::textAt(map, "user_nickname");
    trade.createTime = records::textAt(map, "create_time");
    trade.transferTime = records::textAt(map, "transfer_time");
    return trade;
}

CollectionDetails CollectionDetails::fromData(const Json& data, std::optional<qint64> status,
                                              std::optional<QString> msg) {
    records::requireMap(data, "CollectionDetails");
    CollectionDetails details{status, std::move(msg), std::nullopt};
    if (const Json* trade = records::mapAt(data, "pre_trade")) {
        details.preTrade = PreTrade::fromJson(*trade);
    }
    return details;
}

} // namespace app
