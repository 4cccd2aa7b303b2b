/*
 * Turns the JSON of the wallet's trades into typed records and writes those records back as JSON.
 * A market answer starts as text, is parsed, then goes through the envelope reader to the page
 * reader; a chat order goes from its "data" object to the PreTrade nested in it. Each record
 * reader fills a local record key by key and returns it, so an exception on the way leaves no
 * half-read record with the caller. Readers and writers spell the wire keys separately, so a new
 * field needs a member, a read line and a write line that agree. The functions keep no changing
 * state between calls; the two function-local statics are constants.
 */
#include "app/service/records/trade_records.h"

#include <cstring>

namespace app {

using Json = nlohmann::ordered_json;

// The list is built on the first call and then shared, so the returned reference stays good for
// the life of the program. It is kept by hand beside toJson(): a key added, dropped or moved in
// one place has to be changed in the other as well, since nothing here compares them. The three
// "_long" keys that fromJson() checks are left out because no member holds them.
const std::vector<const char*>& TransactionData::keys() {
    static const std::vector<const char*> names{"id", "transaction_no", "transaction_type", "channel_id", "channel_type", "channel_fee_rate", "channel_service_rate", "original_amount", "transaction_amount", "fee_amount", "service_amount", "send_money_pay_type", "send_money_user_id", "send_money_user_random_id", "send_money_bank_id", "send_money_bank_number", "send_money_bank_code", "send_money_bank_type", "send_money_real_name", "update_time", "create_time", "pay_time", "send_money_status", "status", "receive_money_status", "receive_money_pay_type", "receive_money_user_id", "receive_money_bank_id", "receive_money_user_random_id", "receive_money_bank_number", "receive_money_bank_type", "receive_money_bank_code", "receive_money_real_name", "matching_expire_time", "transaction_picture_list", "transaction_pic_remark", "send_money_bank_address", "receive_money_bank_address", "source_type", "gold_type", "pre_trade_id", "qrcode_info_id", "receive_money_pay_number", "receive_money_bank_name", "receive_money_image_url", "send_money_pay_number", "send_money_bank_name", "send_money_image_url", "trade_type", "trade_status", "receive_expire_time", "review_amount", "review_fee_amount", "review_service_amount"};
    return names;
}

// The kind of each value is fixed by the helper chosen for it: intAt for whole numbers, textAt for
// text, amountAt for Money, rawAt for JSON kept untouched. Swapping a helper therefore changes
// which answers are accepted, not only the member's type. The map is checked first, before a key
// is looked up in it.
TransactionData TransactionData::fromJson(const Json& map) {
    records::requireMap(map, "TransactionData");
    TransactionData transaction;
    transaction.id = records::intAt(map, "id");
    transaction.transactionNo = records::textAt(map, "transaction_no");
    transaction.transactionType = records::intAt(map, "transaction_type");
    transaction.channelId = records::intAt(map, "channel_id");
    transaction.channelType = records::intAt(map, "channel_type");
    // Rates are per mille, so 5 stands for 0.5 percent. The fee is not worked out from the rate
    // here: "fee_amount" is read on its own below, and no step checks that the two agree.
    transaction.channelFeeRate = records::intAt(map, "channel_fee_rate");
    transaction.channelServiceRate = records::intAt(map, "channel_service_rate");
    transaction.originalAmount = records::amountAt(map, "original_amount");
    transaction.transactionAmount = records::amountAt(map, "transaction_amount");
    transaction.feeAmount = records::amountAt(map, "fee_amount");
    transaction.serviceAmount = records::amountAt(map, "service_amount");
    // The payment type of a transaction is a whole number, while ListElementMarketTrading reads
    // the same key as text. The two records can't share a reader for it.
    transaction.sendMoneyPayType = records::intAt(map, "send_money_pay_type");
    transaction.sendMoneyUserId = records::intAt(map, "send_money_user_id");
    transaction.sendMoneyUserRandomId = records::textAt(map, "send_money_user_random_id");
    transaction.sendMoneyBankId = records::intAt(map, "send_money_bank_id");
    transaction.sendMoneyBankNumber = records::textAt(map, "send_money_bank_number");
    transaction.sendMoneyBankCode = records::textAt(map, "send_money_bank_code");
    transaction.sendMoneyBankType = records::intAt(map, "send_money_bank_type");
    transaction.sendMoneyRealName = records::textAt(map, "send_money_real_name");
    // These two use the required form of the date-time reader, although the members are optional.
    // The members stay optional so that a transaction can also be built in code without dates;
    // only reading insists on them.
    transaction.updateTime = records::requiredDateTimeAt(map, "update_time");
    transaction.createTime = records::requiredDateTimeAt(map, "create_time");
    // Kept as raw JSON, so this reader puts no demand on its kind, unlike the two date-times
    // above. Code that uses payTime has to look at the kind of the value first.
    transaction.payTime = records::rawAt(map, "pay_time");
    transaction.sendMoneyStatus = records::intAt(map, "send_money_status");
    transaction.status = records::intAt(map, "status");
    transaction.receiveMoneyStatus = records::intAt(map, "receive_money_status");
    transaction.receiveMoneyPayType = records::intAt(map, "receive_money_pay_type");
    transaction.receiveMoneyUserId = records::intAt(map, "receive_money_user_id");
    transaction.receiveMoneyBankId = records::intAt(map, "receive_money_bank_id");
    transaction.receiveMoneyUserRandomId = records::textAt(map, "receive_money_user_random_id");
    transaction.receiveMoneyBankNumber = records::textAt(map, "receive_money_bank_number");
    // For the receiving party the type comes before the code, while for the sending party the code
    // comes before the type. keys() and toJson() follow the same uneven order, so tidying it in
    // one place would break the match.
    transaction.receiveMoneyBankType = records::intAt(map, "receive_money_bank_type");
    transaction.receiveMoneyBankCode = records::textAt(map, "receive_money_bank_code");
    transaction.receiveMoneyRealName = records::textAt(map, "receive_money_real_name");
    transaction.matchingExpireTime = records::intAt(map, "matching_expire_time");
    // The member is a plain vector, so it has no separate state for an absent list; code that
    // reads the record sees only whether there are pictures in it.
    transaction.transactionPictureList = records::textsAt(map, "transaction_picture_list");
    transaction.transactionPicRemark = records::textAt(map, "transaction_pic_remark");
    // Checked, not kept.
    (void)records::intAt(map, "create_time_long");
    (void)records::intAt(map, "update_time_long");
    (void)records::intAt(map, "pay_time_long");
    transaction.sendMoneyBankAddress = records::textAt(map, "send_money_bank_address");
    transaction.receiveMoneyBankAddress = records::textAt(map, "receive_money_bank_address");
    transaction.sourceType = records::intAt(map, "source_type");
    transaction.goldType = records::intAt(map, "gold_type");
    transaction.preTradeId = records::intAt(map, "pre_trade_id");
    transaction.qrcodeInfoId = records::intAt(map, "qrcode_info_id");
    // From here to the end of the reader the members carry the wire spelling instead of camel
    // case. They are public names used in toJson() and amount() too, so a rename has to reach
    // those as well.
    transaction.receive_money_pay_number = records::textAt(map, "receive_money_pay_number");
    transaction.receive_money_bank_name = records::textAt(map, "receive_money_bank_name");
    transaction.receive_money_image_url = records::textAt(map, "receive_money_image_url");
    transaction.send_money_pay_number = records::textAt(map, "send_money_pay_number");
    transaction.send_money_bank_name = records::textAt(map, "send_money_bank_name");
    transaction.send_money_image_url = records::textAt(map, "send_money_image_url");
    transaction.trade_type = records::intAt(map, "trade_type");
    transaction.trade_status = records::intAt(map, "trade_status");
    transaction.receive_expire_time = records::intAt(map, "receive_expire_time");
    // The review amounts are stored beside the original ones and do not replace them. Code that
    // wants the figure after a review has to ask for these members or their keys.
    transaction.review_amount = records::amountAt(map, "review_amount");
    transaction.review_fee_amount = records::amountAt(map, "review_fee_amount");
    transaction.review_service_amount = records::amountAt(map, "review_service_amount");
    return transaction;
}

// Builds the object in the order of keys(). Json is the ordered variant of the library, which
// keeps keys as they were inserted, so the order of these lines is the order of the output; the
// plain variant would sort them by name. Reading and writing back is not an exact round trip,
// because "create_time_long", "update_time_long" and "pay_time_long" are dropped by the reader.
Json TransactionData::toJson() const {
    Json map = Json::object();
    map["id"] = records::valueOf(id);
    map["transaction_no"] = records::valueOf(transactionNo);
    map["transaction_type"] = records::valueOf(transactionType);
    map["channel_id"] = records::valueOf(channelId);
    map["channel_type"] = records::valueOf(channelType);
    map["channel_fee_rate"] = records::valueOf(channelFeeRate);
    map["channel_service_rate"] = records::valueOf(channelServiceRate);
    map["original_amount"] = records::valueOf(originalAmount);
    map["transaction_amount"] = records::valueOf(transactionAmount);
    map["fee_amount"] = records::valueOf(feeAmount);
    map["service_amount"] = records::valueOf(serviceAmount);
    map["send_money_pay_type"] = records::valueOf(sendMoneyPayType);
    map["send_money_user_id"] = records::valueOf(sendMoneyUserId);
    map["send_money_user_random_id"] = records::valueOf(sendMoneyUserRandomId);
    map["send_money_bank_id"] = records::valueOf(sendMoneyBankId);
    map["send_money_bank_number"] = records::valueOf(sendMoneyBankNumber);
    map["send_money_bank_code"] = records::valueOf(sendMoneyBankCode);
    map["send_money_bank_type"] = records::valueOf(sendMoneyBankType);
    map["send_money_real_name"] = records::valueOf(sendMoneyRealName);
    // "update_time" goes before "create_time" here, the reverse of the order in
    // ListElementMarketTrading and PreTrade.
    map["update_time"] = records::valueOf(updateTime);
    map["create_time"] = records::valueOf(createTime);
    // payTime is already JSON, so it is copied in as it stands without valueOf. In a transaction
    // built in code that doesn't set it, it is a default Json, which is written as null.
    map["pay_time"] = payTime;
    map["send_money_status"] = records::valueOf(sendMoneyStatus);
    map["status"] = records::valueOf(status);
    map["receive_money_status"] = records::valueOf(receiveMoneyStatus);
    map["receive_money_pay_type"] = records::valueOf(receiveMoneyPayType);
    map["receive_money_user_id"] = records::valueOf(receiveMoneyUserId);
    map["receive_money_bank_id"] = records::valueOf(receiveMoneyBankId);
    map["receive_money_user_random_id"] = records::valueOf(receiveMoneyUserRandomId);
    map["receive_money_bank_number"] = records::valueOf(receiveMoneyBankNumber);
    map["receive_money_bank_type"] = records::valueOf(receiveMoneyBankType);
    map["receive_money_bank_code"] = records::valueOf(receiveMoneyBankCode);
    map["receive_money_real_name"] = records::valueOf(receiveMoneyRealName);
    map["matching_expire_time"] = records::valueOf(matchingExpireTime);
    map["transaction_picture_list"] = records::valueOf(transactionPictureList);
    map["transaction_pic_remark"] = records::valueOf(transactionPicRemark);
    map["send_money_bank_address"] = records::valueOf(sendMoneyBankAddress);
    map["receive_money_bank_address"] = records::valueOf(receiveMoneyBankAddress);
    map["source_type"] = records::valueOf(sourceType);
    map["gold_type"] = records::valueOf(goldType);
    map["pre_trade_id"] = records::valueOf(preTradeId);
    map["qrcode_info_id"] = records::valueOf(qrcodeInfoId);
    map["receive_money_pay_number"] = records::valueOf(receive_money_pay_number);
    map["receive_money_bank_name"] = records::valueOf(receive_money_bank_name);
    map["receive_money_image_url"] = records::valueOf(receive_money_image_url);
    map["send_money_pay_number"] = records::valueOf(send_money_pay_number);
    map["send_money_bank_name"] = records::valueOf(send_money_bank_name);
    map["send_money_image_url"] = records::valueOf(send_money_image_url);
    map["trade_type"] = records::valueOf(trade_type);
    map["trade_status"] = records::valueOf(trade_status);
    map["receive_expire_time"] = records::valueOf(receive_expire_time);
    map["review_amount"] = records::valueOf(review_amount);
    map["review_fee_amount"] = records::valueOf(review_fee_amount);
    map["review_service_amount"] = records::valueOf(review_service_amount);
    return map;
}

// Compares the text of the key, not the pointer, so a key built at run time works as well as a
// literal. The key must be a real terminated string, since strcmp may not be given null. The match
// is exact and case-sensitive: "fee_amount" gives feeAmount, while "feeAmount" falls through to
// the end.
std::optional<Money> TransactionData::amount(const char* key) const {
    if (std::strcmp(key, "original_amount") == 0) {
        return originalAmount;
    }
    if (std::strcmp(key, "transaction_amount") == 0) {
        return transactionAmount;
    }
    if (std::strcmp(key, "fee_amount") == 0) {
        return feeAmount;
    }
    if (std::strcmp(key, "service_amount") == 0) {
        return serviceAmount;
    }
    if (std::strcmp(key, "review_amount") == 0) {
        return review_amount;
    }
    if (std::strcmp(key, "review_fee_amount") == 0) {
        return review_fee_amount;
    }
    if (std::strcmp(key, "review_service_amount") == 0) {
        return review_service_amount;
    }
    // An unknown key ends here with the same empty result as a known key whose amount is absent. A
    // caller can't tell a misspelled key from a missing amount. A new Money member needs its own
    // branch above to be found.
    return std::nullopt;
}

// The page is filled in place by the inherited readPage, which gets the record's name and the rule
// for a missing list. Passing fails makes a history answer without "list" an error instead of an
// empty history; MarketTradingData chooses the other rule.
TransactionHistoryData TransactionHistoryData::fromJson(const Json& map) {
    TransactionHistoryData page;
    page.readPage(map, "TransactionHistoryData", records::MissingList::fails);
    return page;
}

ListElementMarketTrading ListElementMarketTrading::fromJson(const Json& map) {
    records::requireMap(map, "ListElementMarketTrading");
    ListElementMarketTrading order;
    order.id = records::intAt(map, "id");
    order.orderNo = records::textAt(map, "order_no");
    order.transactionType = records::intAt(map, "transaction_type");
    order.channelType = records::intAt(map, "channel_type");
    order.channelFeeRate = records::intAt(map, "channel_fee_rate");
    order.channelServiceRate = records::intAt(map, "channel_service_rate");
    order.originalAmount = records::amountAt(map, "original_amount");
    order.transactionAmount = records::amountAt(map, "transaction_amount");
    order.feeAmount = records::amountAt(map, "fee_amount");
    order.serviceAmount = records::amountAt(map, "service_amount");
    order.sendMoneyUserId = records::intAt(map, "send_money_user_id");
    // Text here, and so is the receiving side's payment type further down, while the two user ids
    // are whole numbers.
    order.sendMoneyPayType = records::textAt(map, "send_money_pay_type");
    // The sending side's array is kept as raw JSON, but the receiving side's is read into a list
    // of texts. The two members have different types, so code written for one does not fit the
    // other.
    order.sendMoneyPayTypeArray = records::rawAt(map, "send_money_pay_type_array");
    order.createTime = records::requiredDateTimeAt(map, "create_time");
    order.updateTime = records::requiredDateTimeAt(map, "update_time");
    order.transactionTime = records::rawAt(map, "transaction_time");
    order.status = records::intAt(map, "status");
    order.receiveMoneyUserId = records::intAt(map, "receive_money_user_id");
    order.receiveMoneyPayType = records::textAt(map, "receive_money_pay_type");
    order.receiveMoneyPayTypeArray = records::textsAt(map, "receive_money_pay_type_array");
    order.matchingExpireTime = records::intAt(map, "matching_expire_time");
    // Held as a whole number and not as a bool, so the value from the wire is written back
    // unchanged. The spelling of this key, like "nikename" below, is part of the wire format;
    // correcting it would make the lookup miss.
    order.isSplite = records::intAt(map, "is_splite");
    order.sendMoneyUserRandomId = records::textAt(map, "send_money_user_random_id");
    order.sendMoneyUserNikename = records::textAt(map, "send_money_user_nikename");
    order.sendMoneyUserAvatar = records::textAt(map, "send_money_user_avatar");
    order.receiveMoneyUserRandomId = records::textAt(map, "receive_money_user_random_id");
    order.receiveMoneyUserNikename = records::textAt(map, "receive_money_user_nikename");
    order.receiveMoneyUserAvatar = records::textAt(map, "receive_money_user_avatar");
    order.receiveMoneyBankAddress = records::textAt(map, "receive_money_bank_address");
    return order;
}

// Writes the keys in the order in which fromJson() reads them. Unlike TransactionData, this record
// has no separate key list to keep in step.
Json ListElementMarketTrading::toJson() const {
    Json map = Json::object();
    map["id"] = records::valueOf(id);
    map["order_no"] = records::valueOf(orderNo);
    map["transaction_type"] = records::valueOf(transactionType);
    map["channel_type"] = records::valueOf(channelType);
    map["channel_fee_rate"] = records::valueOf(channelFeeRate);
    map["channel_service_rate"] = records::valueOf(channelServiceRate);
    map["original_amount"] = records::valueOf(originalAmount);
    map["transaction_amount"] = records::valueOf(transactionAmount);
    map["fee_amount"] = records::valueOf(feeAmount);
    map["service_amount"] = records::valueOf(serviceAmount);
    map["send_money_user_id"] = records::valueOf(sendMoneyUserId);
    map["send_money_pay_type"] = records::valueOf(sendMoneyPayType);
    // This member and transactionTime are raw JSON and are assigned directly, so a null stays null
    // and an array keeps its elements as they came.
    map["send_money_pay_type_array"] = sendMoneyPayTypeArray;
    map["create_time"] = records::valueOf(createTime);
    map["update_time"] = records::valueOf(updateTime);
    map["transaction_time"] = transactionTime;
    map["status"] = records::valueOf(status);
    map["receive_money_user_id"] = records::valueOf(receiveMoneyUserId);
    map["receive_money_pay_type"] = records::valueOf(receiveMoneyPayType);
    map["receive_money_pay_type_array"] = records::valueOf(receiveMoneyPayTypeArray);
    map["matching_expire_time"] = records::valueOf(matchingExpireTime);
    map["is_splite"] = records::valueOf(isSplite);
    map["send_money_user_random_id"] = records::valueOf(sendMoneyUserRandomId);
    map["send_money_user_nikename"] = records::valueOf(sendMoneyUserNikename);
    map["send_money_user_avatar"] = records::valueOf(sendMoneyUserAvatar);
    map["receive_money_user_random_id"] = records::valueOf(receiveMoneyUserRandomId);
    map["receive_money_user_nikename"] = records::valueOf(receiveMoneyUserNikename);
    map["receive_money_user_avatar"] = records::valueOf(receiveMoneyUserAvatar);
    map["receive_money_bank_address"] = records::valueOf(receiveMoneyBankAddress);
    return map;
}

// With the empty rule, an answer without "list" becomes a page with no orders, so a market with
// nothing on offer needs no special case in the caller.
MarketTradingData MarketTradingData::fromJson(const Json& map) {
    MarketTradingData page;
    page.readPage(map, "MarketTradingData", records::MissingList::empty);
    return page;
}

// Reads the envelope first and then hands the inner object to the page reader. The status is
// stored but not judged: an answer that reports a refusal is still read in full, and it is up to
// the caller to look at status.
MarketTradingModel MarketTradingModel::fromJson(const Json& map) {
    records::requireMap(map, "MarketTradingModel");
    MarketTradingModel model;
    model.status = records::intAt(map, "status");
    model.msg = records::textAt(map, "msg");
    const Json* data = records::mapAt(map, "data");
    // A null pointer means there is no object to read, and it must be caught before the
    // dereference below. An answer such as {"status":1,"msg":"x"} therefore throws, even though
    // the same answer would be enough to fill status and msg.
    if (!data) {
        throw records::RecordFormatError("MarketTradingModel needs a \"data\"");
    }
    model.data = MarketTradingData::fromJson(*data);
    return model;
}

Json MarketTradingModel::toJson() const {
    Json map = Json::object();
    map["status"] = records::valueOf(status);
    map["msg"] = records::valueOf(msg);
    // data is a plain member and not an optional, so there is no null case as in
    // CollectionDetails; a model that was never read writes its default page.
    map["data"] = data.toJson();
    return map;
}

MarketTradingModel marketTradingModelFromJson(const QString& text) {
    // The last argument turns off the parser's own exceptions, so broken text gives a discarded
    // value instead of a library error. Callers then have one exception type to expect for bad
    // text and for a wrong shape.
    const Json decoded = Json::parse(text.toStdString(), nullptr, false);
    // Covers two cases: the text {"status": is cut short and comes back discarded, while [1] is
    // valid JSON but an array. Both end in the same RecordFormatError.
    if (decoded.is_discarded() || !decoded.is_object()) {
        throw records::RecordFormatError("the market answer is no JSON object");
    }
    return MarketTradingModel::fromJson(decoded);
}

// Reads one chat transfer. Its dates are optional even when read, unlike those of the market
// records, so a transfer without them is still accepted.
PreTrade PreTrade::fromJson(const Json& map) {
    records::requireMap(map, "PreTrade");
    PreTrade trade;
    trade.id = records::intAt(map, "id");
    trade.chatChannelName = records::textAt(map, "chat_channel_name");
    trade.chatType = records::intAt(map, "chat_type");
    trade.infoNo = records::textAt(map, "info_no");
    // incoming() compares this with 1. An absent value is not equal to 1, so a transfer without
    // "trade_type" counts as outgoing.
    trade.tradeType = records::intAt(map, "trade_type");
    trade.tradeAmount = records::amountAt(map, "trade_amount");
    trade.feeRate = records::intAt(map, "fee_rate");
    trade.serviceRate = records::intAt(map, "service_rate");
    trade.goldType = records::intAt(map, "gold_type");
    trade.status = records::intAt(map, "status");
    trade.userId = records::intAt(map, "user_id");
    trade.userType = records::intAt(map, "user_type");
    trade.paymentType = records::intAt(map, "payment_type");
    // Raw here, though the other two records read this key as a whole number. Equality of two
    // transfers compares the JSON itself, so 60 and "60" make them differ.
    trade.matchingExpireTime = records::rawAt(map, "matching_expire_time");
    trade.receiveUserId = records::intAt(map, "receive_user_id");
    trade.remark = records::textAt(map, "remark");
    trade.operatorId = records::intAt(map, "operator_id");
    trade.rLogId = records::intAt(map, "r_log_id");
    trade.feeAmount = records::amountAt(map, "fee_amount");
    trade.feeUserId = records::intAt(map, "fee_user_id");
    trade.finalAmount = records::amountAt(map, "final_amount");
    trade.serviceAmount = records::amountAt(map, "service_amount");
    trade.userAvatar = records::textAt(map, "user_avatar");
    trade.userNickname = records::textAt(map, "user_nickname");
    trade.createTime = records::dateTimeAt(map, "create_time");
    trade.updateTime = records::dateTimeAt(map, "update_time");
    // Presence is what counts: collected() asks only whether this member has a value and does not
    // look at status or at the time itself. Filling it with a placeholder would mark an open
    // transfer as collected.
    trade.transferTime = records::dateTimeAt(map, "transfer_time");
    return trade;
}

// matchingExpireTime is passed through as raw JSON; the other members go through valueOf. Whether
// a transfer is incoming or collected is not written, since both are worked out from "trade_type"
// and "transfer_time" after reading.
Json PreTrade::toJson() const {
    Json map = Json::object();
    map["id"] = records::valueOf(id);
    map["chat_channel_name"] = records::valueOf(chatChannelName);
    map["chat_type"] = records::valueOf(chatType);
    map["info_no"] = records::valueOf(infoNo);
    map["trade_type"] = records::valueOf(tradeType);
    map["trade_amount"] = records::valueOf(tradeAmount);
    map["fee_rate"] = records::valueOf(feeRate);
    map["service_rate"] = records::valueOf(serviceRate);
    map["gold_type"] = records::valueOf(goldType);
    map["status"] = records::valueOf(status);
    map["user_id"] = records::valueOf(userId);
    map["user_type"] = records::valueOf(userType);
    map["payment_type"] = records::valueOf(paymentType);
    map["matching_expire_time"] = matchingExpireTime;
    map["receive_user_id"] = records::valueOf(receiveUserId);
    map["remark"] = records::valueOf(remark);
    map["operator_id"] = records::valueOf(operatorId);
    map["r_log_id"] = records::valueOf(rLogId);
    map["fee_amount"] = records::valueOf(feeAmount);
    map["fee_user_id"] = records::valueOf(feeUserId);
    map["final_amount"] = records::valueOf(finalAmount);
    map["service_amount"] = records::valueOf(serviceAmount);
    map["user_avatar"] = records::valueOf(userAvatar);
    map["user_nickname"] = records::valueOf(userNickname);
    map["create_time"] = records::valueOf(createTime);
    map["update_time"] = records::valueOf(updateTime);
    map["transfer_time"] = records::valueOf(transferTime);
    return map;
}

CollectionDetailsData CollectionDetailsData::fromJson(const Json& map) {
    records::requireMap(map, "CollectionDetailsData");
    CollectionDetailsData data;
    // Unlike the "data" of a market answer, a missing order is no error here: the pointer is null,
    // the block is skipped and preTrade stays empty. An order that is present still has to pass
    // PreTrade's own checks.
    if (const Json* trade = records::mapAt(map, "pre_trade")) {
        data.preTrade = PreTrade::fromJson(*trade);
    }
    return data;
}

Json CollectionDetailsData::toJson() const {
    Json map = Json::object();
    // The key is written even without an order, as a default Json, which is null. The reader takes
    // that null as absent, so an empty record survives a round trip.
    map["pre_trade"] = preTrade ? preTrade->toJson() : Json();
    return map;
}

// Two levels can be empty, and the output shows which. Without data it holds "data":null; with
// data but no order it holds "data":{"pre_trade":null}.
Json CollectionDetails::toJson() const {
    Json map = Json::object();
    map["status"] = records::valueOf(status);
    map["msg"] = records::valueOf(msg);
    map["data"] = data ? data->toJson() : Json();
    return map;
}

// Flattens the two levels of optional into one, so callers need a single check. The result is a
// reference into this object: it must not be kept after the object is gone or its data has been
// replaced or reset.
const std::optional<PreTrade>& CollectionDetails::preTrade() const {
    // Static because the function returns a reference; a plain local would be gone by the time the
    // caller read it. It is const and shared by every holder without data.
    static const std::optional<PreTrade> none;
    return data ? data->preTrade : none;
}

// An empty status is not equal to either number, so it ends at null just as an unlisted status
// does. Callers must test for null before using the result as a text key. The keys returned are
// string literals, so they need no freeing and stay valid.
const char* orderDetailRefusalKey(std::optional<qint64> status) {
    constexpr qint64 balanceTooLow = 20004;
    constexpr qint64 noPermission = 90006;
    if (status == balanceTooLow) {
        return "wallet_balance_is_not_enough";
    }
    if (status == noPermission) {
        return "user_no_have_permission";
    }
    return nullptr;
}

} // namespace app
