#pragma once

#include "app/service/money.h"
#include "app/service/records/record_json.h"

#include <QString>

#include <optional>
#include <vector>

namespace app {

// The records of the wallet itself: the balance, the notices, the bank list, the fee configuration, the
// payment channels and the saved payment methods. Each reader is strict (record_json.h): a value of the
// wrong kind or a missing required key fails it and builds nothing; amounts are hundredths held as Money,
// rates per-mille.

// The signed-in user's balance. A wallet not loaded yet is all zero.
struct Wallet {
    Money gold;          // available
    Money goldLock;      // frozen by pending orders and transfers; the total is gold + goldLock
    Money withdrawLimit; // as the server sends it
    qint64 goldType = 0; // the currency kind, sent back in fee, channel and range queries

    // The four keys are required integers.
    [[nodiscard]] static Wallet fromJson(const records::Json& map);
    friend bool operator==(const Wallet&, const Wallet&) = default;
};

// One wallet notice: a top-up or withdraw order's news.
struct WalletMessage {
    // Whether the order behind a notice was handled: shown "processed", "audit" or, with none, "view".
    enum class Processing { none, notProcessed, processed };

    qint64 id = 0;
    bool recharge = false; // "message_code" the integer 10001 (a top-up); anything else is a withdraw
    QString title;         // "" when missing
    QString content;       // "" when missing
    records::WrittenDateTime createTime;
    qint64 extraId = -1; // the transaction the notice is about
    bool read = true;    // "is_read" 2, or no "is_read" at all
    Processing processing = Processing::none;
    qint64 channelType = 1;

    // "id" and "create_time" are required; the others fall back as above. The processing state: for
    // "channel_type" 1 or 2, "processed" 1 is not processed and anything else processed; for other channels
    // "processed" 2 is processed and anything else none (both count as 1 when missing).
    [[nodiscard]] static WalletMessage fromJson(const records::Json& map);
    friend bool operator==(const WalletMessage&, const WalletMessage&) = default;
};

// One entry of the bank list the add-account forms offer: its name and code (empty when absent), not
// selected when read. The entry's other keys are checked for their kind but not kept; "id" must be an
// integer.
struct BankCard {
    QString bankName;
    QString bankCode;
    bool selected = false; // set by a picker on the chosen entry

    [[nodiscard]] static BankCard fromJson(const records::Json& map);
    friend bool operator==(const BankCard&, const BankCard&) = default;
};

// The fee configuration of one kind of trade: the handling fee in hundredths and the service rate in
// per-mille of the amount. The rate's wire key is "service_amount"; the name keeps it apart from the service
// fees in hundredths of the trade records.
struct FeeData {
    qint64 feeType = 0;
    Money feeAmount;
    qint64 serviceRatePerMille = 0;

    // The three keys are required integers.
    [[nodiscard]] static FeeData fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const FeeData&, const FeeData&) = default;
};

struct FeeChargeModel {
    std::optional<FeeData> feeData; // "fee_data"

    [[nodiscard]] static FeeChargeModel fromJson(const records::Json& map);
    // "fee_data" null when absent.
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const FeeChargeModel&, const FeeChargeModel&) = default;
};

// One payment channel the trading and top-up pages offer.
struct ListElementPayment {
    std::optional<qint64> id;
    std::optional<qint64> paymentType; // the payment-method kind it serves (1 bank card)
    std::optional<qint64> status;
    std::optional<QString> description;
    std::optional<records::WrittenDateTime> createTime; // required when read
    std::optional<records::WrittenDateTime> updateTime; // required when read
    std::optional<qint64> psort; // the server's sort value; the list keeps the order received

    [[nodiscard]] static ListElementPayment fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const ListElementPayment&, const ListElementPayment&) = default;
};

// A page of payment channels; "list" is required (one not loaded yet has none).
struct DataPayment : records::Page<ListElementPayment> {
    [[nodiscard]] static DataPayment fromJson(const Json& map);
    [[nodiscard]] Json toJson() const { return pageJson(records::ListFirst::yes); }
};

// The whole answer of the payment-channel list; "data" is required.
struct PaymentTypeModel {
    std::optional<qint64> status;
    std::optional<QString> msg;
    DataPayment data;

    [[nodiscard]] static PaymentTypeModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const PaymentTypeModel&, const PaymentTypeModel&) = default;
};

// PaymentTypeModel::fromJson of a decoded answer body.
[[nodiscard]] PaymentTypeModel paymentTypeModelFromJson(const records::Json& map);

// One saved payment method (a bank account or a payment-app account) of the user.
struct PaymentListElement {
    std::optional<qint64> id; // sent as "pay_info_id" when the method is deleted
    std::optional<qint64> paymentType; // 1 bank card, the only kind with bank fields
    std::optional<qint64> userId;
    std::optional<QString> realName;
    std::optional<qint64> bankType;
    std::optional<QString> bankName;
    std::optional<QString> bankCode;
    std::optional<QString> bankAddress;
    std::optional<qint64> status; // 1: in use
    std::optional<records::WrittenDateTime> createTime; // required when read
    std::optional<records::WrittenDateTime> updateTime; // required when read
    std::optional<QString> imageUrl; // the payment-code picture of payment-app kinds
    std::optional<QString> payNumber;

    [[nodiscard]] static PaymentListElement fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const PaymentListElement&, const PaymentListElement&) = default;
};

// A page of the user's saved payment methods; "list" is required (one not loaded yet has none).
struct PaymentData : records::Page<PaymentListElement> {
    [[nodiscard]] static PaymentData fromJson(const Json& map);
    [[nodiscard]] Json toJson() const { return pageJson(records::ListFirst::yes); }
};

// The trading and desktop wallet controllers hold one and reset it to a fresh one to redraw their channel
// parts; it carries nothing. (It has no equality, so every reset tells the watchers.)
struct ChannelList {};

} // namespace app
