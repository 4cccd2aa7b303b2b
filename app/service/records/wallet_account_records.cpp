#include "app/service/records/wallet_account_records.h"

namespace app {

using Json = nlohmann::ordered_json;

namespace {
constexpr qint64 kRechargeMessageCode = 10001;
} // namespace

Wallet Wallet::fromJson(const Json& map) {
    records::requireMap(map, "Wallet");
    Wallet wallet;
    wallet.gold = records::requiredAmountAt(map, "gold");
    wallet.goldLock = records::requiredAmountAt(map, "gold_lock");
    wallet.withdrawLimit = records::requiredAmountAt(map, "withdraw_limit");
    wallet.goldType = records::requiredIntAt(map, "gold_type");
    return wallet;
}

WalletMessage WalletMessage::fromJson(const Json& map) {
    records::requireMap(map, "WalletMessage");
    WalletMessage message;
    message.id = records::requiredIntAt(map, "id");
    // Compared by value: the text "10001" is a withdraw notice.
    const auto code = map.find("message_code");
    message.recharge = code != map.end() && code->is_number_integer() && code->get<qint64>() == kRechargeMessageCode;
    message.title = records::textAt(map, "message_title").value_or(QString());
    message.content = records::textAt(map, "message_content").value_or(QString());
    message.createTime = records::requiredDateTimeAt(map, "create_time");
    message.channelType = records::intAt(map, "channel_type").value_or(1);
    const qint64 processed = records::intAt(map, "processed").value_or(1);
    if (message.channelType == 1 || message.channelType == 2) {
        message.processing = processed == 1 ? Processing::notProcessed : Processing::processed;
    } else {
        message.processing = processed == 2 ? Processing::processed : Processing::none;
    }
    message.extraId = records::intAt(map, "extra_id").value_or(-1);
    const std::optional<qint64> isRead = records::intAt(map, "is_read");
    message.read = !isRead || *isRead == 2;
    return message;
}

BankCard BankCard::fromJson(const Json& map) {
    records::requireMap(map, "BankCard");
    // Checked for their kind only.
    (void)records::textAt(map, "real_name");
    (void)records::textAt(map, "bank_address");
    (void)records::requiredIntAt(map, "id");
    (void)records::textAt(map, "bank_number");
    (void)records::intAt(map, "status");
    BankCard card;
    card.bankName = records::textAt(map, "bank_name").value_or(QString());
    card.bankCode = records::textAt(map, "bank_code").value_or(QString());
    return card;
}

FeeData FeeData::fromJson(const Json& map) {
    records::requireMap(map, "FeeData");
    FeeData fee;
    fee.feeType = records::requiredIntAt(map, "fee_type");
    fee.feeAmount = records::requiredAmountAt(map, "fee_amount");
    fee.serviceRatePerMille = records::requiredIntAt(map, "service_amount");
    return fee;
}

Json FeeData::toJson() const {
    Json map = Json::object();
    map["fee_type"] = feeType;
    map["fee_amount"] = records::valueOf(feeAmount);
    map["service_amount"] = serviceRatePerMille;
    return map;
}

FeeChargeModel FeeChargeModel::fromJson(const Json& map) {
    records::requireMap(map, "FeeChargeModel");
    FeeChargeModel model;
    if (const Json* data = records::mapAt(map, "fee_data")) {
        model.feeData = FeeData::fromJson(*data);
    }
    return model;
}

Json FeeChargeModel::toJson() const {
    Json map = Json::object();
    map["fee_data"] = feeData ? feeData->toJson() : Json();
    return map;
}

ListElementPayment ListElementPayment::fromJson(const Json& map) {
    records::requireMap(map, "ListElementPayment");
    ListElementPayment channel;
    channel.id = records::intAt(map, "id");
    channel.paymentType = records::intAt(map, "payment_type");
    channel.status = records::intAt(map, "status");
    channel.description = records::textAt(map, "description");
    channel.createTime = records::requiredDateTimeAt(map, "create_time");
    channel.updateTime = records::requiredDateTimeAt(map, "update_time");
    channel.psort = records::intAt(map, "psort");
    return channel;
}

Json ListElementPayment::toJson() const {
    using records::valueOf;
    Json map = Json::object();
    map["id"] = valueOf(id);
    map["payment_type"] = valueOf(paymentType);
    map["status"] = valueOf(status);
    map["description"] = valueOf(description);
    map["create_time"] = valueOf(createTime);
    map["update_time"] = valueOf(updateTime);
    map["psort"] = valueOf(psort);
    return map;
}

DataPayment DataPayment::fromJson(const Json& map) {
    DataPayment page;
    page.readPage(map, "DataPayment", records::MissingList::fails);
    return page;
}

PaymentTypeModel PaymentTypeModel::fromJson(const Json& map) {
    records::requireMap(map, "PaymentTypeModel");
    PaymentTypeModel model;
    model.status = records::intAt(map, "status");
    model.msg = records::textAt(map, "msg");
    const Json* data = records::mapAt(map, "data");
    if (!data) {
        throw records::RecordFormatError("PaymentTypeModel needs a \"data\"");
    }
    model.data = DataPayment::fromJson(*data);
    return model;
}

Json PaymentTypeModel::toJson() const {
    Json map = Json::object();
    map["status"] = records::valueOf(status);
    map["msg"] = records::valueOf(msg);
    map["data"] = data.toJson();
    return map;
}

PaymentTypeModel paymentTypeModelFromJson(const Json& map) {
    return PaymentTypeModel::fromJson(map);
}

PaymentListElement PaymentListElement::fromJson(const Json& map) {
    records::requireMap(map, "PaymentListElement");
    PaymentListElement method;
    method.id = records::intAt(map, "id");
    method.paymentType = records::intAt(map, "payment_type");
    method.userId = records::intAt(map, "user_id");
    method.realName = records::textAt(map, "real_name");
    method.bankType = records::intAt(map, "bank_type");
    method.bankName = records::textAt(map, "bank_name");
    method.bankCode = records::textAt(map, "bank_code");
    method.bankAddress = records::textAt(map, "bank_address");
    method.status = records::intAt(map, "status");
    method.createTime = records::requiredDateTimeAt(map, "create_time");
    method.updateTime = records::requiredDateTimeAt(map, "update_time");
    method.imageUrl = records::textAt(map, "image_url");
    method.payNumber = records::textAt(map, "pay_number");
    return method;
}

Json PaymentListElement::toJson() const {
    using records::valueOf;
    Json map = Json::object();
    map["id"] = valueOf(id);
    map["payment_type"] = valueOf(paymentType);
    map["user_id"] = valueOf(userId);
    map["real_name"] = valueOf(realName);
    map["bank_type"] = valueOf(bankType);
    map["bank_name"] = valueOf(bankName);
    map["bank_code"] = valueOf(bankCode);
    map["bank_address"] = valueOf(bankAddress);
    map["status"] = valueOf(status);
    map["create_time"] = valueOf(createTime);
    map["update_time"] = valueOf(updateTime);
    map["image_url"] = valueOf(imageUrl);
    map["pay_number"] = valueOf(payNumber);
    return map;
}

PaymentData PaymentData::fromJson(const Json& map) {
    PaymentData page;
    page.readPage(map, "PaymentData", records::MissingList::fails);
    return page;
}

} // namespace app
