#pragma once

#include "app/service/money.h"
#include "app/service/records/record_json.h"

#include <QString>

#include <optional>
#include <vector>

namespace app {

// The records of the wallet's trades: market transactions, market sell orders and transfers inside a chat.
// Readers are strict (record_json.h); amounts are hundredths held as Money, rates per-mille; date-times
// as the server wrote them.

// One market transaction (a top-up or a withdraw) with both parties' payment details. Every field is
// absent by default, so a transaction is built by naming the fields it has:
// TransactionData{.id = 5, .sourceType = 4}. The desktop wallet holds an empty one.
struct TransactionData {
    std::optional<qint64> id;
    std::optional<QString> transactionNo;
    std::optional<qint64> transactionType;
    std::optional<qint64> channelId;
    std::optional<qint64> channelType;
    std::optional<qint64> channelFeeRate;
    std::optional<qint64> channelServiceRate;
    std::optional<Money> originalAmount; // hundredths
    std::optional<Money> transactionAmount; // hundredths
    std::optional<Money> feeAmount; // hundredths
    std::optional<Money> serviceAmount; // hundredths
    std::optional<qint64> sendMoneyPayType;
    std::optional<qint64> sendMoneyUserId;
    std::optional<QString> sendMoneyUserRandomId;
    std::optional<qint64> sendMoneyBankId;
    std::optional<QString> sendMoneyBankNumber;
    std::optional<QString> sendMoneyBankCode;
    std::optional<qint64> sendMoneyBankType;
    std::optional<QString> sendMoneyRealName;
    std::optional<records::WrittenDateTime> updateTime; // required when read
    std::optional<records::WrittenDateTime> createTime; // required when read
    records::Json payTime; // as received, null included
    std::optional<qint64> sendMoneyStatus;
    std::optional<qint64> status;
    std::optional<qint64> receiveMoneyStatus;
    std::optional<qint64> receiveMoneyPayType;
    std::optional<qint64> receiveMoneyUserId;
    std::optional<qint64> receiveMoneyBankId;
    std::optional<QString> receiveMoneyUserRandomId;
    std::optional<QString> receiveMoneyBankNumber;
    std::optional<qint64> receiveMoneyBankType;
    std::optional<QString> receiveMoneyBankCode;
    std::optional<QString> receiveMoneyRealName;
    std::optional<qint64> matchingExpireTime;
    std::vector<QString> transactionPictureList;
    std::optional<QString> transactionPicRemark;
    std::optional<QString> sendMoneyBankAddress;
    std::optional<QString> receiveMoneyBankAddress;
    std::optional<qint64> sourceType;
    std::optional<qint64> goldType;
    std::optional<qint64> preTradeId;
    std::optional<qint64> qrcodeInfoId;
    std::optional<QString> receive_money_pay_number;
    std::optional<QString> receive_money_bank_name;
    std::optional<QString> receive_money_image_url;
    std::optional<QString> send_money_pay_number;
    std::optional<QString> send_money_bank_name;
    std::optional<QString> send_money_image_url;
    std::optional<qint64> trade_type;
    std::optional<qint64> trade_status;
    std::optional<qint64> receive_expire_time;
    std::optional<Money> review_amount; // hundredths
    std::optional<Money> review_fee_amount; // hundredths
    std::optional<Money> review_service_amount; // hundredths

    // The wire keys, in reader and writer order.
    static const std::vector<const char*>& keys();
    // "create_time" and "update_time" are required; "create_time_long", "update_time_long" and
    // "pay_time_long" are checked for their kind and dropped.
    [[nodiscard]] static TransactionData fromJson(const records::Json& map);
    // The 54 keys.
    [[nodiscard]] records::Json toJson() const;
    // An amount key ("original_amount", "transaction_amount", "fee_amount", "service_amount",
    // "review_amount", "review_fee_amount", "review_service_amount"); nothing for another key.
    [[nodiscard]] std::optional<Money> amount(const char* key) const;
};

// A page of transactions; "list" is required.
struct TransactionHistoryData : records::Page<TransactionData> {
    [[nodiscard]] static TransactionHistoryData fromJson(const Json& map);
    [[nodiscard]] Json toJson() const { return pageJson(records::ListFirst::no); }
};

// One sell order offered on the trading market; a controller that has chosen none holds an empty one.
struct ListElementMarketTrading {
    std::optional<qint64> id;
    std::optional<QString> orderNo;
    std::optional<qint64> transactionType;
    std::optional<qint64> channelType;
    std::optional<qint64> channelFeeRate;
    std::optional<qint64> channelServiceRate;
    std::optional<Money> originalAmount; // hundredths
    std::optional<Money> transactionAmount; // hundredths
    std::optional<Money> feeAmount; // hundredths
    std::optional<Money> serviceAmount; // hundredths
    std::optional<qint64> sendMoneyUserId;
    std::optional<QString> sendMoneyPayType;
    records::Json sendMoneyPayTypeArray; // as received, null included
    std::optional<records::WrittenDateTime> createTime; // required when read
    std::optional<records::WrittenDateTime> updateTime; // required when read
    records::Json transactionTime; // as received, null included
    std::optional<qint64> status;
    std::optional<qint64> receiveMoneyUserId;
    std::optional<QString> receiveMoneyPayType;
    std::vector<QString> receiveMoneyPayTypeArray;
    std::optional<qint64> matchingExpireTime;
    std::optional<qint64> isSplite;
    std::optional<QString> sendMoneyUserRandomId;
    std::optional<QString> sendMoneyUserNikename;
    std::optional<QString> sendMoneyUserAvatar;
    std::optional<QString> receiveMoneyUserRandomId;
    std::optional<QString> receiveMoneyUserNikename;
    std::optional<QString> receiveMoneyUserAvatar;
    std::optional<QString> receiveMoneyBankAddress;

    // "create_time" and "update_time" are required.
    [[nodiscard]] static ListElementMarketTrading fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
};

// A page of market sell orders; a missing "list" is an empty one.
struct MarketTradingData : records::Page<ListElementMarketTrading> {
    [[nodiscard]] static MarketTradingData fromJson(const Json& map);
    [[nodiscard]] Json toJson() const { return pageJson(records::ListFirst::yes); }
};

// The whole answer of the trading-market list; "data" is required.
struct MarketTradingModel {
    std::optional<qint64> status;
    std::optional<QString> msg;
    MarketTradingData data;

    [[nodiscard]] static MarketTradingModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
};

// Decodes an answer body and reads it; a text that is no JSON object throws RecordFormatError.
[[nodiscard]] MarketTradingModel marketTradingModelFromJson(const QString& text);

// A transfer inside a chat (the order behind a "transfer" message) with its fees and state.
struct PreTrade {
    std::optional<qint64> id;
    std::optional<QString> chatChannelName;
    std::optional<qint64> chatType;
    std::optional<QString> infoNo;
    std::optional<qint64> tradeType;
    std::optional<Money> tradeAmount; // hundredths
    std::optional<qint64> feeRate;
    std::optional<qint64> serviceRate;
    std::optional<qint64> goldType;
    std::optional<qint64> status;
    std::optional<qint64> userId;
    std::optional<qint64> userType;
    std::optional<qint64> paymentType;
    records::Json matchingExpireTime; // as received, null included
    std::optional<qint64> receiveUserId;
    std::optional<QString> remark;
    std::optional<qint64> operatorId;
    std::optional<qint64> rLogId;
    std::optional<Money> feeAmount; // hundredths
    std::optional<qint64> feeUserId;
    std::optional<Money> finalAmount; // hundredths
    std::optional<Money> serviceAmount; // hundredths
    std::optional<QString> userAvatar;
    std::optional<QString> userNickname;
    std::optional<records::WrittenDateTime> createTime;
    std::optional<records::WrittenDateTime> updateTime;
    std::optional<records::WrittenDateTime> transferTime;

    [[nodiscard]] static PreTrade fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    // "trade_type" 1 is an incoming amount, any other an outgoing one.
    [[nodiscard]] bool incoming() const { return tradeType == 1; }
    // Collected once "transfer_time" is there.
    [[nodiscard]] bool collected() const { return transferTime.has_value(); }
    friend bool operator==(const PreTrade&, const PreTrade&) = default;
};

// The data of a chat order's detail: its "pre_trade", absent when missing or null.
struct CollectionDetailsData {
    std::optional<PreTrade> preTrade;

    [[nodiscard]] static CollectionDetailsData fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const CollectionDetailsData&, const CollectionDetailsData&) = default;
};

// A holder in the envelope's shape, which a page fills from one of the two detail answers; it has no
// reader. Its writer gives "data" null when absent.
struct CollectionDetails {
    std::optional<qint64> status;
    std::optional<QString> msg;
    std::optional<CollectionDetailsData> data;

    [[nodiscard]] records::Json toJson() const;
    // The chat order, when there is one.
    [[nodiscard]] const std::optional<PreTrade>& preTrade() const;
    friend bool operator==(const CollectionDetails&, const CollectionDetails&) = default;
};

// The text key of what a refused chat order detail tells the user, in the collection pane and in the bill
// details alike: "wallet_balance_is_not_enough" for status 20004, "user_no_have_permission" for 90006, null
// for any other status.
[[nodiscard]] const char* orderDetailRefusalKey(std::optional<qint64> status);

} // namespace app
