#pragma once

#include "app/service/money.h"
#include "app/service/records/change_log_records.h"
#include "app/service/records/record_json.h"
#include "app/service/records/trade_records.h"
#include "app/service/records/verification_records.h"
#include "app/service/records/wallet_account_records.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// The wallet's records as the transaction and order operations return them, with the top-up and withdraw
// orders. The pages that show them pick their fields.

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
