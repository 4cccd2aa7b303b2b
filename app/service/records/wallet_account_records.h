#pragma once

#include "app/service/money.h"
#include "app/service/records/record_json.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// The records of the wallet itself: balance, notices, banks, fees, payment channels and saved methods.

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

} // namespace app
