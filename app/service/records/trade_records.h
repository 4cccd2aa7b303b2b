#pragma once

#include "app/service/money.h"
#include "app/service/records/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// The records of the wallet's trades: market transactions, market orders and transfers inside a chat.
// Amounts are hundredths held as Money, rates per-mille.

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

} // namespace app
