#pragma once

#include "tests/fakes/fake_api_server.h"

#include <nlohmann/json.hpp>

#include <QtGlobal>

#include <optional>

namespace devserver {

// The club top-up and withdraw answers that share a path with other wallet pages (dev_top_up.cpp).
// Fee configuration 10 (top-up) or 11 (withdraw), as the fee query's data.
[[nodiscard]] nlohmann::ordered_json topUpFeeConfig(qint64 feeType);
// What a club order of an amount (hundredths) costs under a fee configuration's data: its rate (tenths of a
// percent), handling fee and service charge (hundredths).
struct TopUpCharge {
    qint64 rate = 0;
    qint64 fee = 0;
    qint64 service = 0;
};
[[nodiscard]] TopUpCharge topUpCharge(const nlohmann::ordered_json& fees, qint64 amount);
// The amount limits of club orders (trade type 2), in hundredths.
[[nodiscard]] nlohmann::ordered_json topUpAmountLimit(qint64 transactionType);
// The receipt confirmation of a club withdrawal (source type 7); none for any other source.
[[nodiscard]] std::optional<fakes::ApiAnswer> topUpReceipt(const nlohmann::ordered_json& body);

} // namespace devserver
