/*
 * Reads the JSON of wallet transactions, market offers, transfer orders, balance changes and
 * account records into value types, and writes some of them back. TransactionData and
 * ListElementMarketTrading keep JSON and read an amount from it on request, while types such as
 * PreTrade and ChangeLogElement copy keys into typed fields once. Optional amounts held as Money
 * go through one helper and the balance through a stricter one; both refuse a malformed value by
 * throwing. The page types hand their map to readPage from their base. Nothing shared changes
 * after it is built, so records can be read in any order.
 */
#include "app/service/records/wallet_records.h"

namespace app {

using Json = nlohmann::ordered_json;

namespace {
// A required amount of hundredths.
Money walletRequiredAmount(const Json& map, const char* key) {
    // The balance has no fallback: 1250 becomes 12.50, while a missing key, null, the text "1250"
    // or 12.5 throws.
    const auto found = map.find(key);
    if (found == map.end() || !found->is_number_integer()) {
        throw records::RecordFormatError(std::string("\"") + key + "\" is no whole number of hundredths");
    }
    return Money::fromHundredths(found->get<qint64>());
}

// An optional amount of hundredths; another kind throws.
std::optional<Money> walletAmountAt(const Json& map, const char* key) {
    const auto found = map.find(key);
    // Absent and null mean the same here: no amount, and no error. Only a value that is present
    // can fail.
    if (found == map.end() || found->is_null()) {
        return std::nullopt;
    }
    // An empty result means the value could not be read as money; the message quotes it so the
    // error shows what was sent.
    std::optional<Money> value = Money::fromWire(*found);
    if (!value) {
        throw records::RecordFormatError(std::string("\"") + key + "\" is no amount: " + found->dump());
    }
    return value;
}

constexpr qint64 kRechargeMessageCode = 10001;
} // namespace

// Both the filter and the output order of TransactionData: a key left out here is dropped by
// fromJson, and amount() then finds nothing under it. The vector is a local static, built on the
// first call and alive until the program ends, so the returned reference stays valid.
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
    // Walks the key list and not the map, so fields follows the list's order however the map is
    // arranged: {"status": 1, "id": 7, "other": 0} becomes {"id": 7, "status": 1}. An absent key
    // stays absent, while a null is copied as null.
    for (const char* key : keys()) {
        if (const auto found = map.find(key); found != map.end()) {
            transaction.fields[key] = *found;
        }
    }
    return transaction;
}

// Checks the amount only when asked: fromJson accepts a malformed one, and the exception comes
// from here. A key outside keys() gives nothing, even if the server sent it.
std::optional<Money> TransactionData::amount(const char* key) const {
    return walletAmountAt(fields, key);
}

TransactionHistoryData TransactionHistoryData::fromJson(const Json& map) {
    TransactionHistoryData page;
    page.readPage(map, "TransactionHistoryData");
    return page;
}


Wallet Wallet::fromJson(const Json& map) {
    records::requireMap(map, "Wallet");
    Wallet wallet;
    wallet.gold = walletRequiredAmount(map, "gold");
    wallet.goldLock = walletRequiredAmount(map, "gold_lock");
    wallet.withdrawLimit = walletRequiredAmount(map, "withdraw_limit");
    // The coin type is no amount. It borrows the helper for its integer check, and hundredths()
    // takes the bare number back out.
    wallet.goldType = walletRequiredAmount(map, "gold_type").hundredths();
    return wallet;
}

WalletMessage WalletMessage::fromJson(const Json& map) {
    records::requireMap(map, "WalletMessage");
    WalletMessage message;
    const std::optional<qint64> id = records::intAt(map, "id");
    if (!id) {
        throw records::RecordFormatError("WalletMessage needs an \"id\"");
    }
    message.id = *id;
    const auto code = map.find("message_code");
    // The tests run left to right: the key exists, it holds an integer, and only then is the value
    // compared. The text "10001" therefore gives false and no exception.
    message.recharge = code != map.end() && code->is_number_integer() && code->get<qint64>() == kRechargeMessageCode;
    message.title = records::textAt(map, "message_title").value_or(QString());
    message.content = records::textAt(map, "message_content").value_or(QString());
    const std::optional<QString> created = records::textAt(map, "create_time");
    // A missing text gives a null QDateTime, which is as invalid as one from unparsable text, so
    // the check below covers both and created holds text after it.
    const QDateTime createTime = created ? QDateTime::fromString(*created, Qt::ISODateWithMs) : QDateTime();
    if (!createTime.isValid()) {
        throw records::RecordFormatError("WalletMessage needs a \"create_time\"");
    }
    message.createTime = createTime;
    message.createTimeText = *created;
    message.extraId = records::intAt(map, "extra_id").value_or(-1);
    const std::optional<qint64> isRead = records::intAt(map, "is_read");
    message.read = !isRead || *isRead == 2;
    message.channelType = records::intAt(map, "channel_type").value_or(1);
    // The default of 1 reads differently by channel: under channel type 1 or 2 it gives
    // notProcessed, under type 3 it gives none. With both keys missing the channel type is 1, so
    // the notice ends as notProcessed.
    const qint64 processed = records::intAt(map, "processed").value_or(1);
    if (message.channelType == 1 || message.channelType == 2) {
        message.processing = processed == 1 ? Processing::notProcessed : Processing::processed;
    } else {
        message.processing = processed == 2 ? Processing::processed : Processing::none;
    }
    return message;
}

ChannelList ChannelList::fromJson(const Json& map) {
    records::requireMap(map, "ChannelList");
    ChannelList channels;
    if (const Json* list = records::listAt(map, "list")) {
        for (const Json& element : *list) {
            // Checked before the copy, so the list holds maps only; one entry of another kind
            // fails the whole reading.
            records::requireMap(element, "ChannelList entry");
            channels.list.push_back(element);
        }
    }
    return channels;
}

PaymentListElement PaymentListElement::fromJson(const Json& map) {
    records::requireMap(map, "PaymentListElement");
    PaymentListElement method;
    method.id = records::intAt(map, "id");
    method.paymentType = records::intAt(map, "payment_type");
    method.userId = records::idAt(map, "user_id");
    method.realName = records::textAt(map, "real_name");
    method.bankType = records::intAt(map, "bank_type");
    method.bankName = records::textAt(map, "bank_name");
    method.bankCode = records::textAt(map, "bank_code");
    method.bankAddress = records::textAt(map, "bank_address");
    method.status = records::intAt(map, "status");
    method.createTime = records::textAt(map, "create_time");
    method.updateTime = records::textAt(map, "update_time");
    method.imageUrl = records::textAt(map, "image_url");
    method.payNumber = records::textAt(map, "pay_number");
    return method;
}

Json PaymentListElement::toJson() const {
    using records::valueOf;
    // Each inner brace is a pair starting with a string, which is why nlohmann builds an object
    // and not an array. Empty fields keep their key.
    return Json{{"id", valueOf(id)},
                {"payment_type", valueOf(paymentType)},
                {"user_id", valueOf(userId)},
                {"real_name", valueOf(realName)},
                {"bank_type", valueOf(bankType)},
                {"bank_name", valueOf(bankName)},
                {"bank_code", valueOf(bankCode)},
                {"bank_address", valueOf(bankAddress)},
                {"status", valueOf(status)},
                {"create_time", valueOf(createTime)},
                {"update_time", valueOf(updateTime)},
                {"image_url", valueOf(imageUrl)},
                {"pay_number", valueOf(payNumber)}};
}

PaymentData PaymentData::fromJson(const Json& map) {
    PaymentData page;
    page.readPage(map, "PaymentData");
    return page;
}

ListElementMarketTrading ListElementMarketTrading::fromJson(const Json& map) {
    // Needed before the copy below: find on a JSON array just gives end(), so without this check
    // an array would pass as an offer with no amount.
    records::requireMap(map, "ListElementMarketTrading");
    // Copies the whole map, unlike TransactionData, so toJson also gives back keys this code
    // doesn't know.
    ListElementMarketTrading offer{map};
    (void)offer.originalAmount(); // a malformed amount fails the reading, not a later page
    return offer;
}

std::optional<Money> ListElementMarketTrading::originalAmount() const {
    return walletAmountAt(fields, "original_amount");
}

MarketTradingData MarketTradingData::fromJson(const Json& map) {
    MarketTradingData page;
    page.readPage(map, "MarketTradingData");
    return page;
}

// The four amounts go through walletAmountAt: an absent or null one leaves its field empty, but a
// malformed one throws and no PreTrade is returned.
PreTrade PreTrade::fromJson(const Json& map) {
    records::requireMap(map, "PreTrade");
    PreTrade trade;
    trade.infoNo = records::textAt(map, "info_no");
    trade.tradeType = records::intAt(map, "trade_type");
    trade.tradeAmount = walletAmountAt(map, "trade_amount");
    // A rate and not an amount, so it stays a plain integer: 15 stands for 1.5 percent.
    trade.serviceRate = records::intAt(map, "service_rate");
    trade.status = records::intAt(map, "status");
    trade.paymentType = records::intAt(map, "payment_type");
    trade.feeAmount = walletAmountAt(map, "fee_amount");
    trade.feeUserId = records::idAt(map, "fee_user_id");
    trade.finalAmount = walletAmountAt(map, "final_amount");
    trade.serviceAmount = walletAmountAt(map, "service_amount");
    trade.userAvatar = records::textAt(map, "user_avatar");
    trade.userNickname = records::textAt(map, "user_nickname");
    trade.createTime = records::textAt(map, "create_time");
    trade.transferTime = records::textAt(map, "transfer_time");
    return trade;
}

CollectionDetails CollectionDetails::fromData(const Json& data, std::optional<qint64> status,
                                              std::optional<QString> msg) {
    records::requireMap(data, "CollectionDetails");
    // The braces fill the fields in the order the struct declares them, so reordering the struct
    // means changing this line too. The trade starts empty and stays so without a "pre_trade" map.
    CollectionDetails details{status, std::move(msg), std::nullopt};
    if (const Json* trade = records::mapAt(data, "pre_trade")) {
        details.preTrade = PreTrade::fromJson(*trade);
    }
    return details;
}

VerifyData VerifyData::fromJson(const Json& map) {
    records::requireMap(map, "VerifyData");
    const Json* verification = records::mapAt(map, "user_verification");
    // Json() is null and not an empty object, so a caller can tell a missing verification from an
    // empty one.
    return VerifyData{verification ? *verification : Json()};
}

ChangeLogElement ChangeLogElement::fromJson(const Json& map) {
    records::requireMap(map, "ChangeLogElement");
    ChangeLogElement entry;
    entry.id = records::intAt(map, "id");
    // The gold amounts are plain integers of hundredths, stored as sent and not added up here:
    // 5000, -1200 and 3800 read as 50.00 less 12.00, leaving 38.00.
    entry.goldBefore = records::intAt(map, "gold_before");
    entry.goldChange = records::intAt(map, "gold_change");
    entry.goldAfter = records::intAt(map, "gold_after");
    entry.opCode = records::textAt(map, "op_code");
    entry.orderNo = records::textAt(map, "order_no");
    entry.srcUserName = records::textAt(map, "src_user_name");
    entry.createTime = records::textAt(map, "create_time");
    return entry;
}

Json ChangeLogElement::toJson() const {
    // An ordered_json keeps its keys in the order of insertion, so the assignments below set the
    // output order.
    Json map = Json::object();
    map["id"] = records::valueOf(id);
    map["gold_before"] = records::valueOf(goldBefore);
    map["gold_change"] = records::valueOf(goldChange);
    map["gold_after"] = records::valueOf(goldAfter);
    map["op_code"] = records::valueOf(opCode);
    map["order_no"] = records::valueOf(orderNo);
    map["src_user_name"] = records::valueOf(srcUserName);
    map["create_time"] = records::valueOf(createTime);
    return map;
}

ChangeLogData ChangeLogData::fromJson(const Json& map) {
    ChangeLogData page;
    page.readPage(map, "ChangeLogData");
    // The other pages keep the list as readPage left it. Here an absent one becomes a list with no
    // entries, so a reader of the log can go through it without testing for it first.
    if (!page.list) {
        page.list.emplace();
    }
    return page;
}

} // namespace app
