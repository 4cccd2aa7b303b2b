/*
 * Reads and writes the JSON of top-up and withdraw orders, club members, payment accounts and
 * fees, and builds the messages that carry a request. The flat records go through tables of key
 * and member pointer, where the member's type picks the reader or writer; a new field goes into
 * the struct and its table. The members of a request message have two readers, a lenient one for
 * drawing and a strict one for sending on. Malformed records throw records::RecordFormatError,
 * while the lenient readers and topUpWithdrawClubId fall back to empty values.
 */
#include "app/service/records/top_up_members.h"

#include <array>
#include <string>
#include <variant>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// ---- One field list per record: the reader and the writer walk the same list, so they take and give the
// same keys in the same order.

template <typename Record> struct TopUpField {
    using Member = std::variant<std::optional<qint64> Record::*, std::optional<QString> Record::*,
                                std::optional<Money> Record::*, std::optional<RecordDateTime> Record::*,
                                std::optional<records::WrittenDateTime> Record::*>;
    // Not owned: it must point at text that outlives the table, as the string literals below do.
    const char* key;
    // Holds which field to fill as well as its type; a field of a type outside the five
    // alternatives does not compile into a table.
    Member member;
};

// Joins several lambdas into one callable whose overloads are chosen by argument type, which lets
// std::visit run the lambda that fits the member pointer it finds.
template <typename... Visitors> struct TopUpVisit : Visitors... { using Visitors::operator()...; };
// Spelled out for compilers without class template argument deduction for aggregates (clang before 17).
template <typename... Visitors> TopUpVisit(Visitors...) -> TopUpVisit<Visitors...>;

// An order's date-time: the instant the server wrote ("T" or a blank; a zone-less text a local time), shown
// in local time.
std::optional<RecordDateTime> topUpLocalTimeAt(const Json& map, const char* key) {
    const std::optional<RecordDateTime> written = RecordDateTime::at(map, key);
    // An absent time stays absent; only a present one is converted.
    return written ? std::optional<RecordDateTime>(written->toLocal()) : std::nullopt;
}

// Sets each listed member of the record from its key. Record and N are deduced from the table, so
// a table of another record type cannot be passed by mistake.
template <typename Record, std::size_t N>
void readTopUpFields(Record& record, const Json& map, const std::array<TopUpField<Record>, N>& fields) {
    for (const TopUpField<Record>& field : fields) {
        // For {"trade_type", &OrderItem::tradeType} the variant holds a pointer to an optional
        // qint64, so the first lambda runs and assigns records::intAt(map, "trade_type").
        std::visit(TopUpVisit{
                       [&](std::optional<qint64> Record::*member) {
                           record.*member = records::intAt(map, field.key);
                       },
                       [&](std::optional<QString> Record::*member) {
                           record.*member = records::textAt(map, field.key);
                       },
                       [&](std::optional<Money> Record::*member) {
                           record.*member = records::amountAt(map, field.key);
                       },
                       [&](std::optional<RecordDateTime> Record::*member) {
                           record.*member = topUpLocalTimeAt(map, field.key);
                       },
                       [&](std::optional<records::WrittenDateTime> Record::*member) {
                           // Kept as written, with no move to local time, unlike the
                           // RecordDateTime case above. Members and accounts use this type, orders
                           // the other.
                           record.*member = records::dateTimeAt(map, field.key);
                       },
                   },
                   field.member);
    }
}

// Counterpart of readTopUpFields. std::visit needs one common return type, so a lambda for a new
// field type must return the same type as the others.
template <typename Record, std::size_t N>
void writeTopUpFields(const Record& record, Json& map, const std::array<TopUpField<Record>, N>& fields) {
    for (const TopUpField<Record>& field : fields) {
        // The ordered object appends a key on first use, so the table's order becomes the order of
        // the output.
        map[field.key] = std::visit(
            TopUpVisit{
                [&](std::optional<qint64> Record::*member) { return records::valueOf(record.*member); },
                [&](std::optional<QString> Record::*member) { return records::valueOf(record.*member); },
                [&](std::optional<Money> Record::*member) { return records::valueOf(record.*member); },
                [&](std::optional<RecordDateTime> Record::*member) {
                    return RecordDateTime::isoValue(record.*member);
                },
                [&](std::optional<records::WrittenDateTime> Record::*member) {
                    return records::valueOf(record.*member);
                },
            },
            field.member);
    }
}

// The wire order: the table's, with "status" after "final_amount", "receive_expire_time" after
// "user_random_no" and the two review amounts last.
const std::array<TopUpField<OrderItem>, 51> kOrderFields{{
    {"id", &OrderItem::id},
    {"chat_channel_name", &OrderItem::chatChannelName},
    {"chat_type", &OrderItem::chatType},
    {"info_no", &OrderItem::infoNo},
    {"trade_type", &OrderItem::tradeType},
    {"goods_amount", &OrderItem::goodsAmount},
    {"goods_unit", &OrderItem::goodsUnit},
    {"trade_amount", &OrderItem::tradeAmount},
    {"fee_rate", &OrderItem::feeRate},
    {"service_rate", &OrderItem::serviceRate},
    {"gold_type", &OrderItem::goldType},
    {"fee_amount", &OrderItem::feeAmount},
    {"service_amount", &OrderItem::serviceAmount},
    {"fee_user_id", &OrderItem::feeUserId},
    {"final_amount", &OrderItem::finalAmount},
    {"status", &OrderItem::status},
    {"user_id", &OrderItem::userId},
    {"user_type", &OrderItem::userType},
    {"th_club_id", &OrderItem::clubId},
    {"th_club_random_id", &OrderItem::clubRandomId},
    {"th_club_name", &OrderItem::clubName},
    {"payment_type", &OrderItem::paymentType},
    {"matching_expire_time", &OrderItem::matchingExpireTime},
    {"receive_user_id", &OrderItem::receiveUserId},
    {"th_user_id", &OrderItem::thUserId},
    {"th_user_random_id", &OrderItem::thUserRandomId},
    {"th_user_name", &OrderItem::thUserName},
    {"real_name", &OrderItem::realName},
    {"bank_ibam", &OrderItem::bankIbam},
    {"bank_number", &OrderItem::bankNumber},
    {"bank_address", &OrderItem::bankAddress},
    {"bank_name", &OrderItem::bankName},
    {"contact_info", &OrderItem::contactInfo},
    {"transfer_time", &OrderItem::transferTime},
    {"remark", &OrderItem::remark},
    {"operator_id", &OrderItem::operatorId},
    {"r_log_id", &OrderItem::rLogId},
    {"create_time", &OrderItem::createTime},
    {"update_time", &OrderItem::updateTime},
    {"user_avatar", &OrderItem::userAvatar},
    {"user_nickname", &OrderItem::userNickname},
    {"payment_role", &OrderItem::paymentRole},
    {"min_amount", &OrderItem::minAmount},
    {"bank_code", &OrderItem::bank_code},
    {"transaction_no", &OrderItem::transaction_no},
    {"receive_money_image_url", &OrderItem::receive_money_image_url},
    {"image_url", &OrderItem::image_url},
    {"user_random_no", &OrderItem::user_random_no},
    {"receive_expire_time", &OrderItem::receive_expire_time},
    {"review_amount", &OrderItem::review_amount},
    {"review_service_amount", &OrderItem::review_service_amount},
}};

// The stated size has to equal the number of rows. Too many rows do not compile, but a size left
// too large does, and fills the end with rows whose key and member pointer are null.
const std::array<TopUpField<ClubMemberModel>, 20> kMemberFields{{
    {"id", &ClubMemberModel::id},
    {"user_id", &ClubMemberModel::userId},
    {"friend_user_id", &ClubMemberModel::friendUserId},
    {"th_user_id", &ClubMemberModel::thUserId},
    {"th_user_random_id", &ClubMemberModel::thUserRandomId},
    {"th_user_name", &ClubMemberModel::thUserName},
    {"th_user_avatar", &ClubMemberModel::thUserAvatar},
    {"real_name", &ClubMemberModel::realName},
    {"bank_ibam", &ClubMemberModel::bankIbam},
    {"bank_number", &ClubMemberModel::bankNumber},
    {"bank_address", &ClubMemberModel::bankAddress},
    {"bank_name", &ClubMemberModel::bankName},
    {"contact_info", &ClubMemberModel::contactInfo},
    {"bank_type", &ClubMemberModel::bankType},
    {"bank_code", &ClubMemberModel::bankCode},
    {"is_local", &ClubMemberModel::isLocal},
    {"latest_operate", &ClubMemberModel::latestOperate},
    {"status", &ClubMemberModel::status},
    {"create_time", &ClubMemberModel::createTime},
    {"update_time", &ClubMemberModel::updateTime},
}};

// Much like the member table, but without "th_user_avatar", "is_local" and "latest_operate"; a
// bank field added to one table does not reach the other.
const std::array<TopUpField<UserBankAccountModel>, 17> kAccountFields{{
    {"id", &UserBankAccountModel::id},
    {"user_id", &UserBankAccountModel::userId},
    {"friend_user_id", &UserBankAccountModel::friendUserId},
    {"th_user_id", &UserBankAccountModel::thUserId},
    {"th_user_random_id", &UserBankAccountModel::thUserRandomId},
    {"th_user_name", &UserBankAccountModel::thUserName},
    {"real_name", &UserBankAccountModel::realName},
    {"bank_ibam", &UserBankAccountModel::bankIbam},
    {"bank_number", &UserBankAccountModel::bankNumber},
    {"bank_address", &UserBankAccountModel::bankAddress},
    {"bank_name", &UserBankAccountModel::bankName},
    {"contact_info", &UserBankAccountModel::contactInfo},
    {"bank_type", &UserBankAccountModel::bankType},
    {"bank_code", &UserBankAccountModel::bankCode},
    {"status", &UserBankAccountModel::status},
    {"create_time", &UserBankAccountModel::createTime},
    {"update_time", &UserBankAccountModel::updateTime},
}};

// Here "service_amount" is an integer rate, while the same key in an order is a Money amount. The
// struct's member type alone decides which reader runs.
const std::array<TopUpField<HandlingFeeModel>, 6> kFeeFields{{
    {"fee_type", &HandlingFeeModel::feeType},
    {"service_amount", &HandlingFeeModel::serviceAmount},
    {"min_fee_amount", &HandlingFeeModel::minFeeAmount},
    {"min_amount", &HandlingFeeModel::minAmount},
    {"fee_amount", &HandlingFeeModel::feeAmount},
    {"payment_role", &HandlingFeeModel::paymentRole},
}};

// The map check comes first, so the field readers can count on an object. The record is returned
// only once all fields are read; a throw from any of them discards it.
template <typename Record, std::size_t N>
Record readTopUpRecord(const Json& map, const char* name, const std::array<TopUpField<Record>, N>& fields) {
    records::requireMap(map, name);
    Record record;
    readTopUpFields(record, map, fields);
    return record;
}

// Takes no record name, since there is no input to refuse: each row of the table yields a key,
// whether or not its field is set.
template <typename Record, std::size_t N>
Json writeTopUpRecord(const Record& record, const std::array<TopUpField<Record>, N>& fields) {
    Json map = Json::object();
    writeTopUpFields(record, map, fields);
    return map;
}

// ---- The request message's members, read leniently for the cards.

QString memberText(const Json& map, const char* key, bool digitsToo) {
    // On a Json that is no object, find gives end(), so such input reads as empty text instead of
    // throwing.
    const auto found = map.find(key);
    if (found == map.end()) {
        return QString();
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>());
    }
    // With digitsToo, 1024 reads as "1024". A fraction such as 10.5 is no integer and falls
    // through to the empty text, as do null, booleans and lists.
    if (digitsToo && found->is_number_integer()) {
        return QString::number(found->get<qint64>());
    }
    return QString();
}

// A whole number or a text of one; anything else gives no state.
int handleStatusOf(const Json& map) {
    // Like memberText, this does not throw on input that is no object: nothing is found and the
    // state is kNoStatus.
    const auto found = map.find("handle_status");
    if (found == map.end()) {
        return ClubMemberMessageModel::kNoStatus;
    }
    if (found->is_number_integer()) {
        return static_cast<int>(found->get<qint64>());
    }
    if (found->is_string()) {
        bool ok = false;
        const int value = QString::fromStdString(found->get<std::string>()).toInt(&ok);
        // toInt gives 0 on failure, and 0 means "not handled", so the flag has to decide: "2"
        // gives 2, while "abc" or an empty text gives kNoStatus.
        return ok ? value : ClubMemberMessageModel::kNoStatus;
    }
    return ClubMemberMessageModel::kNoStatus;
}

} // namespace

// ---- Orders

OrderItem OrderItem::fromJson(const Json& map) {
    return readTopUpRecord(map, "OrderItem", kOrderFields);
}

Json OrderItem::toJson() const {
    return writeTopUpRecord(*this, kOrderFields);
}

// An empty optional never equals 1, so a missing unit takes the "GC" branch without a separate
// test.
QString goodsUnitText(std::optional<qint64> goodsUnit) {
    return goodsUnit == 1 ? QStringLiteral("UC") : QStringLiteral("GC");
}

// The tests run in order and the first match wins, so moving one changes results: the test for "at
// most 5" would swallow a rejected order if it came before the test for 4.
OrderStateText orderStateText(const OrderItem& order) {
    // A missing trade type is not equal to 1 and so gets the withdraw words.
    const bool topUp = order.tradeType == 1;
    const auto pick = [topUp](const char* topUpKey, const char* withdrawKey) {
        return QString::fromLatin1(topUp ? topUpKey : withdrawKey);
    };
    // An absent review amount and one of 0 are treated alike. The comparison is in hundredths, so
    // an amount of 2.50 counts as 250.
    const qint64 review = order.review_amount ? order.review_amount->hundredths() : 0;
    // Status 4 with a review amount of 250 hundredths does not match here; it drops to the "at
    // most 5" test and is shown as in progress.
    if (order.status == 4 && review == 0) {
        return {pick("top_up_rejected", "withdraw_rejected"), {}};
    }
    // The same key serves both directions. Status 7 without a review amount passes on to the last
    // return and reads as failed.
    if (order.status == 7 && review > 0) {
        return {QStringLiteral("abormal_transact"), {}};
    }
    // The test for a missing status has to stand before the dereference, and it also guarantees
    // the tests below that a status is there.
    if (!order.status || *order.status <= 5) {
        return {pick("await_top_up_2", "await_withdraw_1"), {}};
    }
    // The only result with an argument: an order with goods unit 1 passes "UC" to the translation.
    if (*order.status == 6 || *order.status == 8) {
        return {pick("await_top_up_success", "await_withdraw_success"), {goodsUnitText(order.goodsUnit)}};
    }
    // Left for status 7 without a positive review amount and for anything above 8.
    return {pick("await_top_up_fail", "await_withdraw_fail"), {}};
}

OrderInfo OrderInfo::fromJson(const Json& map) {
    records::requireMap(map, "OrderInfo");
    OrderInfo order;
    order.status = records::intAt(map, "status");
    order.msg = records::textAt(map, "msg");
    // A null pointer means no order to read and leaves preTrade absent. An order that is there but
    // malformed throws out of the whole reader.
    if (const Json* item = records::mapAt(map, "pre_trade")) {
        order.preTrade = OrderItem::fromJson(*item);
    }
    return order;
}

// Not the mirror of fromJson, which looks for "pre_trade" at the top level: the order has to be
// taken out of "data" before it can be read again.
Json OrderInfo::toJson() const {
    Json map = Json::object();
    map["status"] = records::valueOf(status);
    map["msg"] = records::valueOf(msg);
    // The inner braces hold a text and a value, which the JSON library takes as a key and its
    // value, so this builds an object; Json() is null.
    map["data"] = preTrade ? Json{{"pre_trade", preTrade->toJson()}} : Json();
    return map;
}

OrderListModel OrderListModel::fromJson(const Json& map) {
    OrderListModel page;
    // The policy is named because account pages choose the opposite: here a missing list is an
    // error, not an empty page.
    page.readPage(map, "OrderListModel", records::MissingList::fails);
    return page;
}

// ---- Members

QString ClubMemberModel::idString() const {
    // ofMember sends this text on as the user id, so a member with no public id goes out as "0",
    // not as an empty text.
    return thUserRandomId ? QString::number(*thUserRandomId) : QStringLiteral("0");
}

ClubMemberModel ClubMemberModel::fromJson(const Json& map) {
    return readTopUpRecord(map, "ClubMemberModel", kMemberFields);
}

Json ClubMemberModel::toJson() const {
    return writeTopUpRecord(*this, kMemberFields);
}

// This answer carries club fields beside the page numbers and is not a records::Page, so the
// paging keys are read here one by one.
ClubMemberListModel ClubMemberListModel::fromJson(const Json& map) {
    records::requireMap(map, "ClubMemberListModel");
    ClubMemberListModel members;
    members.clubName = records::textAt(map, "th_club_name");
    members.clubId = records::intAt(map, "th_club_id");
    members.clubRandomId = records::intAt(map, "th_club_random_id");
    // A plain vector, so a missing list cannot be told from an empty one after reading.
    members.list = records::itemsOrEmptyAt<ClubMemberModel>(map, "list");
    members.pageNum = records::intAt(map, "pageNum");
    members.pageSize = records::intAt(map, "pageSize");
    members.total = records::intAt(map, "total");
    return members;
}

// Sets the keys in the order fromJson reads them, the club's three before the list.
Json ClubMemberListModel::toJson() const {
    Json map = Json::object();
    map["th_club_name"] = records::valueOf(clubName);
    map["th_club_id"] = records::valueOf(clubId);
    map["th_club_random_id"] = records::valueOf(clubRandomId);
    map["list"] = records::listOf(list);
    map["pageNum"] = records::valueOf(pageNum);
    map["pageSize"] = records::valueOf(pageSize);
    map["total"] = records::valueOf(total);
    return map;
}

// The values are matched by position to avatar, nickName, userId and handleStatus. The first three
// are all QString, so reordering those members in the struct would swap them without a compile
// error. A public id of 1024 becomes "1024"; the final 0 is "not handled".
ClubMemberMessageModel ClubMemberMessageModel::ofMember(const ClubMemberModel& member) {
    return {member.thUserAvatar.value_or(QString()), member.thUserName.value_or(QString()), member.idString(),
            0};
}

// There is no map check and nothing here refuses a wrong type, so one odd value in a peer's
// message blanks that field and the card can still be drawn.
ClubMemberMessageModel ClubMemberMessageModel::fromJson(const Json& map) {
    ClubMemberMessageModel member;
    member.avatar = memberText(map, "avatar", false);
    member.nickName = memberText(map, "nick_name", false);
    // Only the user id accepts digits; a number as avatar or name reads as empty.
    member.userId = memberText(map, "user_id", true);
    member.handleStatus = handleStatusOf(map);
    return member;
}

// Every field goes through the checking readers. "trade_status" is read only so that a wrong type
// throws; its value is discarded.
ClubMemberMessageModel ClubMemberMessageModel::fromJsonStrict(const Json& map) {
    records::requireMap(map, "ClubMemberMessageModel");
    ClubMemberMessageModel member;
    member.avatar = records::textAt(map, "avatar").value_or(QString());
    member.nickName = records::textAt(map, "nick_name").value_or(QString());
    member.userId = records::textAt(map, "user_id").value_or(QString());
    const std::optional<qint64> handled = records::intAt(map, "handle_status");
    // A missing state has to be set to kNoStatus explicitly, because the struct's default of 0
    // would claim "not handled".
    member.handleStatus = handled ? static_cast<int>(*handled) : kNoStatus;
    (void)records::intAt(map, "trade_status");
    return member;
}

// The marker -1 stays inside the program: it is written as null, which handleStatusOf reads back
// as kNoStatus.
Json ClubMemberMessageModel::toJson() const {
    return Json{{"avatar", avatar.toStdString()},
                {"nick_name", nickName.toStdString()},
                {"user_id", userId.toStdString()},
                {"handle_status", handleStatus == kNoStatus ? Json() : Json(handleStatus)}};
}

QList<ClubMemberMessageModel> clubMemberFromJson(const Json& list) {
    QList<ClubMemberMessageModel> members;
    if (!list.is_array()) {
        return members;
    }
    for (const Json& entry : list) {
        // Without this test a stray number or text in the list would become a member with all
        // texts empty, since fromJson accepts anything.
        if (entry.is_object()) {
            members.append(ClubMemberMessageModel::fromJson(entry));
        }
    }
    return members;
}

QList<ClubMemberMessageModel> clubMemberFromJsonStrict(const Json& list) {
    if (!list.is_array()) {
        // A missing list must not pass for "no members" here, because the result is sent on.
        throw records::RecordFormatError("\"members\" is not a list: " + list.dump());
    }
    QList<ClubMemberMessageModel> members;
    members.reserve(static_cast<qsizetype>(list.size()));
    for (const Json& entry : list) {
        // Entries need no object test of their own, as fromJsonStrict makes it. One refused entry
        // throws and the members read so far are discarded, so the result has as many members as
        // the list.
        members.append(ClubMemberMessageModel::fromJsonStrict(entry));
    }
    return members;
}

// ---- Payment accounts and fees

UserBankAccountModel UserBankAccountModel::fromJson(const Json& map) {
    return readTopUpRecord(map, "UserBankAccountModel", kAccountFields);
}

Json UserBankAccountModel::toJson() const {
    return writeTopUpRecord(*this, kAccountFields);
}

BankAccountListModel BankAccountListModel::fromJson(const Json& map) {
    BankAccountListModel accounts;
    // A member without accounts may come with no list at all, and this policy makes that an empty
    // page.
    accounts.readPage(map, "BankAccountListModel", records::MissingList::empty);
    return accounts;
}

HandlingFeeModel HandlingFeeModel::fromJson(const Json& map) {
    return readTopUpRecord(map, "HandlingFeeModel", kFeeFields);
}

// Two levels are checked: the data itself must be a map, and so must the "fee_data" inside it,
// which fromJson then reads.
HandlingFeeModel HandlingFeeModel::fromFeeConfig(const Json& data) {
    records::requireMap(data, "fee configuration");
    const Json* fees = records::mapAt(data, "fee_data");
    // Refused here, because a record with every fee absent would look like a valid configuration
    // without charges.
    if (!fees) {
        throw records::RecordFormatError("\"fee_data\" is missing");
    }
    return fromJson(*fees);
}

Json HandlingFeeModel::toJson() const {
    return writeTopUpRecord(*this, kFeeFields);
}

// ---- The direction and the request message

QString transactionTypeText(TransactionType type) {
    // Anything but topup gives the withdraw text, so a third direction would need its own case
    // here.
    return type == TransactionType::topup ? QStringLiteral("TransactionType.topup")
                                          : QStringLiteral("TransactionType.withdraw");
}

// Compares with the texts transactionTypeText produces, so the two functions cannot drift apart.
// The match is exact: "topup" without the prefix gives nothing. A new direction has to be added to
// this list as well.
std::optional<TransactionType> transactionTypeFromText(const QString& text) {
    for (const TransactionType type : {TransactionType::topup, TransactionType::withdraw}) {
        if (text == transactionTypeText(type)) {
            return type;
        }
    }
    return std::nullopt;
}

// Goes through ofMember, so each entry starts with handle_status 0. For a picked member with
// public id 1024 it holds "user_id" "1024", and for an empty list "members" is an empty array.
Json topUpWithdrawRequestText(std::optional<qint64> clubId, const QList<ClubMemberModel>& members) {
    Json list = Json::array();
    for (const ClubMemberModel& member : members) {
        Json entry = ClubMemberMessageModel::ofMember(member).toJson();
        // Added after toJson, which does not write this key, so it comes last in the entry.
        entry["trade_status"] = 1;
        list.push_back(std::move(entry));
    }
    return Json{{"gold_type", 1}, {"clubId", records::valueOf(clubId)}, {"members", std::move(list)}};
}

// Writes each member's handle_status as the caller passes it: the change has to be made in the
// list beforehand, and memberUserId is not used to look anyone up.
Json handleTransactionMessage(const QList<ClubMemberMessageModel>& members, const QString& requestTimeToken,
                              qint64 memberUserId) {
    Json list = Json::array();
    for (const ClubMemberMessageModel& member : members) {
        Json entry = member.toJson();
        entry["trade_status"] = 2;
        list.push_back(std::move(entry));
    }
    // Unlike the request's text this one has no "clubId". The value 2 for "trade_status" stands in
    // each member, in this text and in the message around it; keep the three alike.
    const Json text{{"gold_type", 1}, {"members", std::move(list)}, {"trade_status", 2}};
    // "text" is the JSON dumped to a string, not a nested object, so a reader has to parse it a
    // second time to reach the members.
    return Json{{"mType", "handleTransaction"},
                {"text", text.dump()},
                {"fUserId", memberUserId},
                {"timeToken", requestTimeToken.toStdString()},
                {"trade_status", 2}};
}

std::optional<qint64> topUpWithdrawClubId(const Json& text) {
    // Returns before idAt is called, so that call only ever sees an object.
    if (!text.is_object()) {
        return std::nullopt;
    }
    // Only a format error is turned into "no id"; any other exception still reaches the caller.
    try {
        return records::idAt(text, "clubId");
    } catch (const records::RecordFormatError&) {
        return std::nullopt;
    }
}

} // namespace app
