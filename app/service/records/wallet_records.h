#pragma once

#include "app/service/money.h"
#include "app/service/records/record_json.h"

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

// The wallet account's verification state; "user_verification" stays the server's map.
struct VerifyData {
    records::Json userVerification;

    [[nodiscard]] static VerifyData fromJson(const records::Json& map);
};

// One top-up or withdraw order, the server's map.
struct OrderItem {
    records::Json fields = records::Json::object();

    [[nodiscard]] static OrderItem fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const { return fields; }
};

struct OrderInfo {
    std::optional<OrderItem> preTrade; // "pre_trade"
    std::optional<qint64> status;
    std::optional<QString> msg;

    [[nodiscard]] static OrderInfo fromJson(const records::Json& map);
};

struct OrderListModel : records::Page<OrderItem> {
    [[nodiscard]] static OrderListModel fromJson(const Json& map);
};

} // namespace app
