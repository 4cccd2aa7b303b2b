#pragma once

#include "app/service/money.h"
#include "app/service/records/record_json.h"

#include <QString>

#include <optional>
#include <vector>

namespace app {

// The fee configuration of the trading market: the handling fee in hundredths and the service rate in
// parts per thousand of the amount. The rate shares its wire key ("service_amount") with the service fee in
// hundredths of an order; the names keep the two apart.
struct FeeData {
    qint64 feeType = 0;
    Money feeAmount;
    qint64 serviceRatePerMille = 0;

    // Absent keys read as 0; an amount that is no whole number of hundredths throws RecordFormatError.
    [[nodiscard]] static FeeData fromJson(const records::Json& map);
    friend bool operator==(const FeeData&, const FeeData&) = default;
};

struct FeeChargeModel {
    std::optional<FeeData> feeData; // "fee_data"

    [[nodiscard]] static FeeChargeModel fromJson(const records::Json& map);
    friend bool operator==(const FeeChargeModel&, const FeeChargeModel&) = default;
};

// The service fee of an amount: amount × rate / 1000, rounded half away from zero to a hundredth.
[[nodiscard]] Money serviceFeeOf(Money amount, qint64 serviceRatePerMille);

// One payment channel of the market.
struct ListElementPayment {
    std::optional<qint64> id;
    std::optional<qint64> paymentType; // "payment_type"
    std::optional<qint64> status;
    std::optional<QString> description;
    std::optional<qint64> psort;

    [[nodiscard]] static ListElementPayment fromJson(const records::Json& map);
    friend bool operator==(const ListElementPayment&, const ListElementPayment&) = default;
};

// The channels of a coin type or of an amount. The server answers a map with "list" or the list itself;
// "no list" (nothing loaded) and an empty list differ.
struct DataPayment {
    std::optional<std::vector<ListElementPayment>> list;

    [[nodiscard]] static DataPayment fromJson(const records::Json& data);
    friend bool operator==(const DataPayment&, const DataPayment&) = default;
};

// One customer-service agent.
struct CustomerServiceAgent {
    std::optional<QString> imAvatarUrl;
    std::optional<QString> imUuid;
    std::optional<QString> serviceBeginTime;
    std::optional<QString> serviceEndTime;

    [[nodiscard]] static CustomerServiceAgent fromJson(const records::Json& map);
    friend bool operator==(const CustomerServiceAgent&, const CustomerServiceAgent&) = default;
};

struct CustomerServiceData : records::Page<CustomerServiceAgent> {
    [[nodiscard]] static CustomerServiceData fromJson(const Json& map);
};

} // namespace app
