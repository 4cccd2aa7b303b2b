/*
 * Turns the decoded JSON of the trading pages into records and works out the service fee. The fee
 * records replace absent numbers with zero, while a payment channel takes its fields as they are
 * read, leaving the fallback to the code that shows it. The container records build on the element
 * parsers, so an exception from one element ends the parse of the whole container.
 */
#include "app/wallet/trading_records.h"

namespace app {

namespace {
using Json = nlohmann::ordered_json;

// A missing key and a JSON null both read as zero, but a value that is present and cannot be read
// as money throws, with the key and the raw value in the message.
Money tradingAmountAt(const Json& map, const char* key)
{
    const auto found = map.find(key);
    if (found == map.end() || found->is_null()) {
        return Money::fromHundredths(0);
    }
    const std::optional<Money> value = Money::fromWire(*found);
    if (!value) {
        throw records::RecordFormatError(std::string("\"") + key + "\" is no amount: " + found->dump());
    }
    return *value;
}
} // namespace

FeeData FeeData::fromJson(const Json& map)
{
    records::requireMap(map, "FeeData");
    FeeData fee;
    fee.feeType = records::intAt(map, "fee_type").value_or(0);
    fee.feeAmount = tradingAmountAt(map, "fee_amount");
    fee.serviceRatePerMille = records::intAt(map, "service_amount").value_or(0);
    return fee;
}

FeeChargeModel FeeChargeModel::fromJson(const Json& map)
{
    records::requireMap(map, "FeeChargeModel");
    FeeChargeModel model;
    // Without "fee_data" the model keeps its default-constructed fee.
    if (const Json* data = records::mapAt(map, "fee_data")) {
        model.feeData = FeeData::fromJson(*data);
    }
    return model;
}

Money serviceFeeOf(Money amount, qint64 serviceRatePerMille)
{
    return ServiceFee::of(amount, serviceRatePerMille).rounded();
}

ListElementPayment ListElementPayment::fromJson(const Json& map)
{
    records::requireMap(map, "ListElementPayment");
    ListElementPayment channel;
    channel.id = records::intAt(map, "id");
    channel.paymentType = records::intAt(map, "payment_type");
    channel.status = records::intAt(map, "status");
    channel.description = records::textAt(map, "description");
    channel.psort = records::intAt(map, "psort");
    return channel;
}

DataPayment DataPayment::fromJson(const Json& data)
{
    DataPayment payments;
    // The channels may come as a bare array or as an object holding them under "list"; for other
    // JSON kinds the record is returned without a list.
    const Json* list = data.is_array() ? &data : data.is_object() ? records::listAt(data, "list") : nullptr;
    if (!list) {
        return payments;
    }
    std::vector<ListElementPayment> channels;
    for (const Json& entry : *list) {
        channels.push_back(ListElementPayment::fromJson(entry));
    }
    // Assigned even when the array was empty, so "no channels" stays distinct from "no list",
    // which channelIconRow checks for.
    payments.list = std::move(channels);
    return payments;
}

CustomerServiceAgent CustomerServiceAgent::fromJson(const Json& map)
{
    records::requireMap(map, "CustomerServiceAgent");
    CustomerServiceAgent agent;
    agent.imAvatarUrl = records::textAt(map, "im_avatar_url");
    agent.imUuid = records::textAt(map, "im_uuid");
    agent.serviceBeginTime = records::textAt(map, "service_begin_time");
    agent.serviceEndTime = records::textAt(map, "service_end_time");
    return agent;
}

CustomerServiceData CustomerServiceData::fromJson(const Json& map)
{
    CustomerServiceData page;
    page.readPage(map, "CustomerServiceData");
    return page;
}

} // namespace app
