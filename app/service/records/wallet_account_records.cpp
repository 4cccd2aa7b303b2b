/*
 * Turns server JSON into the wallet's typed records: balance, notices, payment channels and saved
 * payment methods. Each fromJson takes one map and either gives back a filled value or throws, so
 * a caller never gets a half-read record. Required keys end the reading when they are missing,
 * while optional ones become defaults or empty optionals. The functions share no changing state
 * and can run in any order; toJson writes a saved method back under the keys it was read from.
 */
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
    // Not an amount, so it is read as a plain integer and not as Money.
    wallet.goldType = records::requiredIntAt(map, "gold_type");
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
    // The type test comes before get, so a code sent as the text "10001" gives false instead of
    // matching.
    message.recharge = code != map.end() && code->is_number_integer() && code->get<qint64>() == kRechargeMessageCode;
    message.title = records::textAt(map, "message_title").value_or(QString());
    message.content = records::textAt(map, "message_content").value_or(QString());
    const std::optional<QString> created = records::textAt(map, "create_time");
    const QDateTime createTime = created ? QDateTime::fromString(*created, Qt::ISODateWithMs) : QDateTime();
    // Missing and unreadable dates both arrive here as an invalid QDateTime and are refused
    // together. Past this point created must hold text, which the later dereference relies on.
    if (!createTime.isValid()) {
        throw records::RecordFormatError("WalletMessage needs a \"create_time\"");
    }
    message.createTime = createTime;
    message.createTimeText = *created;
    message.extraId = records::intAt(map, "extra_id").value_or(-1);
    const std::optional<qint64> isRead = records::intAt(map, "is_read");
    message.read = !isRead || *isRead == 2;
    message.channelType = records::intAt(map, "channel_type").value_or(1);
    // A notice with neither key counts as channel type 1 with processed 1, so it ends as
    // notProcessed; channel type 3 with processed 1 ends as none.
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
            // One bad entry gives up the whole list rather than being skipped.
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
    // The keys come out in this order, and a key is written even when its field is empty.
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

} // namespace app
