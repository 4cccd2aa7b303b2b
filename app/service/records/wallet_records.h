#pragma once

#include "app/service/money.h"
#include "app/service/records/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// The wallet's records as the transaction and order operations return them. Each keeps the keys it reads,
// in the server's order, as the server sent them; amounts are read through Money, never as a floating
// value. The pages that show them pick their fields.

// One wallet transaction.
struct TransactionData {
    records::Json fields = records::Json::object();

    // The keys read, in this order.
    static const std::vector<const char*>& keys();
    [[nodiscard]] static TransactionData fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const { return fields; }

    // An amount key ("original_amount", "transaction_amount", "fee_amount", "service_amount"); nothing
    // when absent, throws RecordFormatError when it is no whole number of hundredths.
    [[nodiscard]] std::optional<Money> amount(const char* key) const;
};

struct TransactionHistoryData : records::Page<TransactionData> {
    [[nodiscard]] static TransactionHistoryData fromJson(const Json& map);
};

// The signed-in user's balance, amounts in hundredths. A wallet not loaded yet is all zero.
struct Wallet {
    Money gold;          // available
    Money goldLock;      // frozen by pending orders and transfers
    Money withdrawLimit; // as the server sends it
    qint64 goldType = 0; // the coin type

    // The four keys are required integers; anything else throws RecordFormatError.
    [[nodiscard]] static Wallet fromJson(const records::Json& map);
    friend bool operator==(const Wallet&, const Wallet&) = default;
};

// One wallet notice: a recharge or withdraw order's news.
struct WalletMessage {
    // Whether the order behind a notice was handled: "processed", "audit" or, with none, "view".
    enum class Processing { none, notProcessed, processed };

    qint64 id = 0;
    bool recharge = false; // "message_code" the integer 10001
    QString title;
    QString content;
    QDateTime createTime;
    QString createTimeText; // as the server wrote it
    qint64 extraId = -1;    // the order the notice is about
    bool read = true;       // "is_read" 2, or no "is_read" at all
    Processing processing = Processing::none;
    qint64 channelType = 1;

    // "id" and "create_time" are required; the others fall back as above. The processing state: for
    // "channel_type" 1 or 2, "processed" 1 is not processed and anything else processed; for other channels
    // "processed" 2 is processed and anything else none (both count as 1 when missing).
    [[nodiscard]] static WalletMessage fromJson(const records::Json& map);
    friend bool operator==(const WalletMessage&, const WalletMessage&) = default;
};

// A payment channel of the trading panes, kept as the server's map.
struct ChannelList {
    std::vector<records::Json> list;

    [[nodiscard]] static ChannelList fromJson(const records::Json& map);
    friend bool operator==(const ChannelList&, const ChannelList&) = default;
};

// One saved payment method.
struct PaymentListElement {
    std::optional<qint64> id;
    std::optional<qint64> paymentType;
    std::optional<qint64> userId;
    std::optional<QString> realName;
    std::optional<qint64> bankType;
    std::optional<QString> bankName;
    std::optional<QString> bankCode;
    std::optional<QString> bankAddress;
    std::optional<qint64> status; // 1: in use
    std::optional<QString> createTime;
    std::optional<QString> updateTime;
    std::optional<QString> imageUrl;
    std::optional<QString> payNumber;

    [[nodiscard]] static PaymentListElement fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const PaymentListElement&, const PaymentListElement&) = default;
};

struct PaymentData : records::Page<PaymentListElement> {
    [[nodiscard]] static PaymentData fromJson(const Json& map);
};

// One offer of the trading market, the server's map; its amounts are read through Money.
struct ListElementMarketTrading {
    records::Json fields = records::Json::object();

    [[nodiscard]] static ListElementMarketTrading fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const { return fields; }
    // "original_amount"; nothing when absent, throws RecordFormatError when it is no amount.
    [[nodiscard]] std::optional<Money> originalAmount() const;
    friend bool operator==(const ListElementMarketTrading&, const ListElementMarketTrading&) = default;
};

struct MarketTradingData : records::Page<ListElementMarketTrading> {
    [[nodiscard]] static MarketTradingData fromJson(const Json& map);
};

// A transfer order of the bill details ("pre_trade"), typed.
struct PreTrade {
    std::optional<QString> infoNo;
    std::optional<qint64> tradeType;
    std::optional<Money> tradeAmount;
    std::optional<qint64> serviceRate; // tenths of a percent
    std::optional<qint64> status;
    std::optional<qint64> paymentType;
    std::optional<Money> feeAmount;
    std::optional<qint64> feeUserId;
    std::optional<Money> finalAmount;
    std::optional<Money> serviceAmount;
    std::optional<QString> userAvatar;
    std::optional<QString> userNickname;
    std::optional<QString> createTime;
    std::optional<QString> transferTime;

    [[nodiscard]] static PreTrade fromJson(const records::Json& map);
    friend bool operator==(const PreTrade&, const PreTrade&) = default;
};

// The answer of a bill's detail: {"status", "msg", "data": {"pre_trade"}}.
struct CollectionDetails {
    std::optional<qint64> status;
    std::optional<QString> msg;
    std::optional<PreTrade> preTrade;

    // Reads an answer's data map (the envelope's status and message are given apart).
    [[nodiscard]] static CollectionDetails fromData(const records::Json& data, std::optional<qint64> status = {},
                                                    std::optional<QString> msg = {});
    friend bool operator==(const CollectionDetails&, const CollectionDetails&) = default;
};

// The wallet account's verification state; "user_verification" stays the server's map.
struct VerifyData {
    records::Json userVerification;

    [[nodiscard]] static VerifyData fromJson(const records::Json& map);
};

// One change of the balance in the change log. The shown fields are typed; amounts in hundredths.
struct ChangeLogElement {
    std::optional<qint64> id;
    std::optional<qint64> goldBefore;
    std::optional<qint64> goldChange; // signed
    std::optional<qint64> goldAfter;
    std::optional<QString> opCode;
    std::optional<QString> orderNo;
    std::optional<QString> srcUserName;
    std::optional<QString> createTime;

    [[nodiscard]] static ChangeLogElement fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const ChangeLogElement&, const ChangeLogElement&) = default;
};

// One page of the balance change log; an absent list reads as an empty one.
struct ChangeLogData : records::Page<ChangeLogElement> {
    [[nodiscard]] static ChangeLogData fromJson(const Json& map);
};

} // namespace app
