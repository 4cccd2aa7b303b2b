#pragma once

#include "app/service/money.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/record_json.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <optional>
#include <vector>

namespace app {

// The records of a club top-up or withdraw: the orders, the club's members and their payment accounts, the
// fee configuration and the members of a request message. Each reader builds the whole record or throws
// records::RecordFormatError; each writer gives exactly the keys its reader takes, in the wire order, with
// absent values as null. Amounts are hundredths held as Money, rates are per-mille integers.

// One pre-pay order. Aggregate: an order made locally names the fields it knows
// (OrderItem{.id = 5, .tradeType = 1}) and leaves every other one absent. The three date-times are local
// times of the instant the server wrote.
struct OrderItem {
    std::optional<qint64> id;
    std::optional<QString> chatChannelName;
    std::optional<qint64> chatType;
    std::optional<QString> infoNo;
    std::optional<qint64> tradeType; // 1 top-up, 2 withdraw
    std::optional<qint64> goodsAmount;
    std::optional<qint64> goodsUnit; // 1 "UC", else "GC"
    std::optional<Money> tradeAmount;
    std::optional<qint64> feeRate;
    std::optional<qint64> serviceRate; // per-mille
    std::optional<qint64> goldType;
    std::optional<Money> feeAmount;
    std::optional<Money> serviceAmount;
    std::optional<qint64> feeUserId;
    std::optional<Money> finalAmount;
    std::optional<Money> review_amount; // fixed on review; absent or 0 when not reviewed
    std::optional<Money> review_service_amount;
    std::optional<qint64> status;
    std::optional<qint64> userId;
    std::optional<qint64> userType;
    std::optional<qint64> clubId;       // "th_club_id", internal
    std::optional<qint64> clubRandomId; // "th_club_random_id", public
    std::optional<QString> clubName;
    std::optional<qint64> paymentType; // 1 bank card, 2 WeChat, else Alipay
    std::optional<qint64> matchingExpireTime;
    std::optional<qint64> receiveUserId;
    std::optional<qint64> thUserId;
    std::optional<qint64> thUserRandomId;
    std::optional<QString> thUserName;
    std::optional<QString> realName; // "xxxx": withheld
    std::optional<QString> bankIbam;
    std::optional<QString> bankNumber;
    std::optional<QString> bankAddress;
    std::optional<QString> bankName;
    std::optional<QString> contactInfo;
    std::optional<RecordDateTime> transferTime;
    std::optional<QString> remark;
    std::optional<qint64> operatorId;
    std::optional<qint64> rLogId;
    std::optional<RecordDateTime> createTime;
    std::optional<RecordDateTime> updateTime;
    std::optional<QString> userAvatar;
    std::optional<QString> userNickname;
    std::optional<qint64> paymentRole; // 2: the fee is paid by the user
    std::optional<Money> minAmount;
    std::optional<qint64> receive_expire_time;
    std::optional<QString> bank_code;
    std::optional<QString> transaction_no;
    std::optional<QString> receive_money_image_url;
    std::optional<QString> image_url;
    std::optional<QString> user_random_no;

    [[nodiscard]] static OrderItem fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const OrderItem&, const OrderItem&) = default;
};

// "UC" for goods unit 1, "GC" for any other or none.
[[nodiscard]] QString goodsUnitText(std::optional<qint64> goodsUnit);

// How the order pages word an order's state: a translation key and, for a completed order, the unit text
// as its one argument.
struct OrderStateText {
    QString key;
    QStringList arguments;
    friend bool operator==(const OrderStateText&, const OrderStateText&) = default;
};

// The first matching row: rejected (4 without a review amount), abnormal (7 with one), in progress (at most
// 5, or none), completed (6 or 8), else failed; top-up words for trade type 1, withdraw words otherwise.
[[nodiscard]] OrderStateText orderStateText(const OrderItem& order);

// The answer of an order's detail. The writer nests the order one level deeper than the reader takes it:
// {"status", "msg", "data": {"pre_trade": order}}, "data" null without an order.
struct OrderInfo {
    std::optional<qint64> status;
    std::optional<QString> msg;
    std::optional<OrderItem> preTrade; // "pre_trade"

    [[nodiscard]] static OrderInfo fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const OrderInfo&, const OrderInfo&) = default;
};

// One page of the user's pre-pay orders; an answer without "list" fails, so a read page always has one.
struct OrderListModel : records::Page<OrderItem> {
    [[nodiscard]] static OrderListModel fromJson(const Json& map);
    [[nodiscard]] Json toJson() const { return pageJson(records::ListFirst::no); }
};

// One club member as the member picker lists him. A record made locally (no member chosen) has every
// field absent. Its two date-times are kept as the server wrote them.
struct ClubMemberModel {
    std::optional<qint64> id;
    std::optional<qint64> userId;
    std::optional<qint64> friendUserId;
    std::optional<qint64> thUserId;       // the picker tells members apart by it
    std::optional<qint64> thUserRandomId; // the public id, shown as "ID:" and sent in orders
    std::optional<QString> thUserName;
    std::optional<QString> thUserAvatar;
    std::optional<QString> realName;
    std::optional<QString> bankIbam;
    std::optional<QString> bankNumber;
    std::optional<QString> bankAddress;
    std::optional<QString> bankName;
    std::optional<QString> contactInfo;
    std::optional<qint64> bankType;
    std::optional<QString> bankCode;
    std::optional<qint64> isLocal; // 1: the user may switch him on and off; 2 on the first: the full list
    std::optional<qint64> latestOperate;
    std::optional<qint64> status; // 2 disabled, anything else enabled
    std::optional<records::WrittenDateTime> createTime;
    std::optional<records::WrittenDateTime> updateTime;

    // The public id as text, "0" when unknown.
    [[nodiscard]] QString idString() const;

    [[nodiscard]] static ClubMemberModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const ClubMemberModel&, const ClubMemberModel&) = default;
};

// A club's members as the member picker asks for them; a missing member list is empty.
struct ClubMemberListModel {
    std::optional<QString> clubName;    // "th_club_name"
    std::optional<qint64> clubId;       // "th_club_id"
    std::optional<qint64> clubRandomId; // "th_club_random_id": what later steps pass on as the club id
    std::vector<ClubMemberModel> list;
    std::optional<qint64> pageNum;
    std::optional<qint64> pageSize;
    std::optional<qint64> total;

    [[nodiscard]] static ClubMemberListModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const ClubMemberListModel&, const ClubMemberListModel&) = default;
};

// A member of a sent top-up or withdraw request, as the request message carries him ("avatar",
// "nick_name", "user_id", "handle_status"); handleStatus 0 not handled, 1 confirmed, 2 expired.
struct ClubMemberMessageModel {
    // What a member without a readable "handle_status" holds.
    static constexpr int kNoStatus = -1;

    QString avatar;
    QString nickName;
    QString userId;
    int handleStatus = 0;
    bool operator==(const ClubMemberMessageModel&) const = default;

    // The member a request names for a picked club member: not handled yet, his public id as the user id.
    [[nodiscard]] static ClubMemberMessageModel ofMember(const ClubMemberModel& member);

    // For drawing a card from a peer's text: a value that is no text reads as empty, except a numeric user
    // id, which reads as its digits; "trade_status" is read and dropped.
    [[nodiscard]] static ClubMemberMessageModel fromJson(const records::Json& map);
    // For what is sent on to the peers: the three texts are texts or absent (absent reads as empty),
    // "handle_status" an integer or absent (kNoStatus), "trade_status" an integer, null or missing, dropped;
    // anything else throws records::RecordFormatError.
    [[nodiscard]] static ClubMemberMessageModel fromJsonStrict(const records::Json& map);
    // The four keys, kNoStatus as null.
    [[nodiscard]] records::Json toJson() const;
};

// The members of a "members" array for a card; entries that are no objects are skipped, anything but an
// array gives none.
[[nodiscard]] QList<ClubMemberMessageModel> clubMemberFromJson(const records::Json& list);
// The members of a "members" array for sending them on: anything but an array, an entry that is no object
// or an entry fromJsonStrict refuses throws records::RecordFormatError, so no member is dropped silently.
[[nodiscard]] QList<ClubMemberMessageModel> clubMemberFromJsonStrict(const records::Json& list);

// One payment account of a club member. Its two date-times are kept as the server wrote them.
struct UserBankAccountModel {
    std::optional<qint64> id;
    std::optional<qint64> userId;
    std::optional<qint64> friendUserId;
    std::optional<qint64> thUserId;
    std::optional<qint64> thUserRandomId;
    std::optional<QString> thUserName;
    std::optional<QString> realName;
    std::optional<QString> bankIbam;
    std::optional<QString> bankNumber;
    std::optional<QString> bankAddress;
    std::optional<QString> bankName;
    std::optional<QString> contactInfo;
    std::optional<qint64> bankType;
    std::optional<QString> bankCode;
    std::optional<qint64> status;
    std::optional<records::WrittenDateTime> createTime;
    std::optional<records::WrittenDateTime> updateTime;

    [[nodiscard]] static UserBankAccountModel fromJson(const records::Json& map);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const UserBankAccountModel&, const UserBankAccountModel&) = default;
};

// One page of a member's payment accounts; a missing list reads as empty, so a read page always has one.
struct BankAccountListModel : records::Page<UserBankAccountModel> {
    [[nodiscard]] static BankAccountListModel fromJson(const Json& map);
    [[nodiscard]] Json toJson() const { return pageJson(records::ListFirst::yes); }
};

// The fee configuration of one direction ("fee_data" of the fee query).
struct HandlingFeeModel {
    std::optional<qint64> feeType;       // 10 top-up, 11 withdraw
    std::optional<qint64> serviceAmount; // the service-charge rate, per-mille
    std::optional<Money> minFeeAmount;   // the charge instead of the rate for amounts up to minAmount
    std::optional<Money> minAmount;
    std::optional<Money> feeAmount; // fixed per order
    std::optional<qint64> paymentRole; // 2: the fee is paid by the user

    [[nodiscard]] static HandlingFeeModel fromJson(const records::Json& map);
    // The fee query's data: its "fee_data" map, which must be there.
    [[nodiscard]] static HandlingFeeModel fromFeeConfig(const records::Json& data);
    [[nodiscard]] records::Json toJson() const;
    friend bool operator==(const HandlingFeeModel&, const HandlingFeeModel&) = default;
};

// Which way a request moves the members' gold: isIncrease 1 for a top-up, 2 for a withdraw.
enum class TransactionType { topup, withdraw };

// "TransactionType.topup", "TransactionType.withdraw": the route argument "transactionType".
[[nodiscard]] QString transactionTypeText(TransactionType type);
[[nodiscard]] std::optional<TransactionType> transactionTypeFromText(const QString& text);

// The "text" of a top-up or withdraw request: gold_type 1, the club's public id as an integer (null when
// unknown) and one member object per picked member (the message member's four keys and trade_status 1).
[[nodiscard]] records::Json topUpWithdrawRequestText(std::optional<qint64> clubId,
                                                     const QList<ClubMemberModel>& members);
// The "handleTransaction" message that marks members of a request handled: the whole member list (each with
// trade_status 2), the request's time token as text and the handled member's public id as an integer.
[[nodiscard]] records::Json handleTransactionMessage(const QList<ClubMemberMessageModel>& members,
                                                     const QString& requestTimeToken, qint64 memberUserId);
// The club's public id of a request's decoded text: an integer, or a text holding one as this client
// wrote it before; nothing when absent or unreadable.
[[nodiscard]] std::optional<qint64> topUpWithdrawClubId(const records::Json& text);

} // namespace app
