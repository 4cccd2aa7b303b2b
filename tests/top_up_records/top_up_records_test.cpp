// The top-up and withdraw records read and written as plain code: which answers each reader takes or
// refuses, the writers' keys and their order, the two date-time rules and the order-state words.
#include "app/service/records/top_up_members.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace {

using Json = nlohmann::ordered_json;
using app::records::RecordFormatError;

// The records' date-times are checked in a zone half an hour off the hour and far from UTC.
class TopUpRecordsTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite. tzset makes the C library take up the new TZ
    // value, and the expected texts below depend on it: the zone is UTC+5:30, so 10:00 UTC must
    // show as 15:30. An offset with a half hour also exposes code that shifts by whole hours only.
    static void SetUpTestSuite() {
        qputenv("TZ", "Asia/Kolkata");
        tzset();
    }
};

// Every key of an order, in the order the server's table lists them (not the wire order).
const char* const kTopUpFullOrder = R"({
    "id": 501, "chat_channel_name": "c-7-9", "chat_type": 1, "info_no": "PO2024", "trade_type": 1,
    "goods_amount": 3, "goods_unit": 1, "trade_amount": 1050, "fee_rate": 2, "service_rate": 15,
    "gold_type": 1, "fee_amount": 100, "service_amount": 16, "fee_user_id": 7, "final_amount": 1166,
    "review_amount": 0, "review_service_amount": 0, "status": 6, "user_id": 7, "user_type": 1,
    "th_club_id": 40, "th_club_random_id": 77, "th_club_name": "Lions", "payment_type": 1,
    "matching_expire_time": 900, "receive_user_id": 9, "th_user_id": 300, "th_user_random_id": 11,
    "th_user_name": "Ann", "real_name": "xxxx", "bank_ibam": "DE44", "bank_number": "6222",
    "bank_address": "Main St 1", "bank_name": "ICBC", "contact_info": "ann@example.org",
    "transfer_time": "2024-05-01 10:00:00", "remark": "r", "operator_id": 3, "r_log_id": 4,
    "create_time": "2024-05-01T10:00:00Z", "update_time": "2024-05-01T12:00:00.250+02:00",
    "user_avatar": "https://cdn.example/a.png", "user_nickname": "Ann N", "payment_role": 2,
    "min_amount": 500, "receive_expire_time": 1800, "bank_code": "ICBC01", "transaction_no": "T-1",
    "receive_money_image_url": "https://cdn.example/r.png", "image_url": "https://cdn.example/i.png",
    "user_random_no": "U11", "not_an_order_key": true})";

// The keys stand in exactly the reverse of the order the writer uses, so a writer that merely kept
// the order of its input would fail. The additional key "extra" must be ignored by the reader and
// be absent from the written record.
const char* const kTopUpMember = R"({
    "update_time": "2024-05-02 08:00:00", "create_time": "2024-05-01T10:00:00Z", "status": 1,
    "latest_operate": 2, "is_local": 1, "bank_code": "ICBC01", "bank_type": 1, "contact_info": "ann@example.org",
    "bank_name": "ICBC", "bank_address": "Main St 1", "bank_number": "6222", "bank_ibam": "DE44",
    "real_name": "Ann A", "th_user_avatar": "https://cdn.example/a.png", "th_user_name": "Ann",
    "th_user_random_id": 11, "th_user_id": 300, "friend_user_id": 9, "user_id": 7, "id": 1, "extra": 0})";

// Reversed against the writer's order like the member above. The null update_time checks that an
// explicit null is accepted and written back as null instead of being dropped.
const char* const kTopUpAccount = R"({
    "update_time": null, "create_time": "2024-05-01T10:00:00Z", "status": 1, "bank_code": "ICBC01",
    "bank_type": 1, "contact_info": "ann@example.org", "bank_name": "ICBC", "bank_address": "Main St 1",
    "bank_number": "6222", "bank_ibam": "DE44", "real_name": "Ann A", "th_user_name": "Ann",
    "th_user_random_id": 11, "th_user_id": 300, "friend_user_id": 9, "user_id": 7, "id": 3})";

// Keeps every key and replaces only the values, which tests a null sent for a key, a different
// case from the key being absent. The loop must take the values by reference, or the parsed map
// would stay unchanged.
Json topUpAllNull(const char* base) {
    Json map = Json::parse(base);
    for (Json& value : map) {
        value = nullptr;
    }
    return map;
}

// Compares whole texts, so a missing key, an additional key, a changed order or a different date
// format each fail. This works because ordered_json keeps keys in the order they were inserted.
TEST_F(TopUpRecordsTest, WritersGiveTheWireKeysInTheirOrder) {
    struct Case {
        const char* name;
        // A function rather than a finished record, so that one table can cover record types that
        // have nothing in common but their JSON output.
        std::function<Json()> written;
        const char* expected;
    };
    // The full order shows the time rule in its text: 10:00Z is written as 15:30:00.000,
    // 12:00:00.250+02:00 is the same hour and becomes 15:30:00.250, and the transfer time without
    // a zone stays 10:00. Member and account times keep their Z instead. In the order,
    // receive_expire_time and the two review amounts come last although they are sent earlier, and
    // not_an_order_key disappears. Fields without a value are written as null, not left out.
    const Case cases[] = {
        {"OrderItem", [] { return app::OrderItem::fromJson(Json::parse(kTopUpFullOrder)).toJson(); },
         R"({"id":501,"chat_channel_name":"c-7-9","chat_type":1,"info_no":"PO2024","trade_type":1,)"
         R"("goods_amount":3,"goods_unit":1,"trade_amount":1050,"fee_rate":2,"service_rate":15,"gold_type":1,)"
         R"("fee_amount":100,"service_amount":16,"fee_user_id":7,"final_amount":1166,"status":6,"user_id":7,)"
         R"("user_type":1,"th_club_id":40,"th_club_random_id":77,"th_club_name":"Lions","payment_type":1,)"
         R"("matching_expire_time":900,"receive_user_id":9,"th_user_id":300,"th_user_random_id":11,)"
         R"("th_user_name":"Ann","real_name":"xxxx","bank_ibam":"DE44","bank_number":"6222",)"
         R"("bank_address":"Main St 1","bank_name":"ICBC","contact_info":"ann@example.org",)"
         R"("transfer_time":"2024-05-01T10:00:00.000","remark":"r","operator_id":3,"r_log_id":4,)"
         R"("create_time":"2024-05-01T15:30:00.000","update_time":"2024-05-01T15:30:00.250",)"
         R"("user_avatar":"https://cdn.example/a.png","user_nickname":"Ann N","payment_role":2,"min_amount":500,)"
         R"("bank_code":"ICBC01","transaction_no":"T-1","receive_money_image_url":"https://cdn.example/r.png",)"
         R"("image_url":"https://cdn.example/i.png","user_random_no":"U11","receive_expire_time":1800,)"
         R"("review_amount":0,"review_service_amount":0})"},
        {"an order made locally", [] { return app::OrderItem{.id = 5, .tradeType = 2}.toJson(); },
         R"({"id":5,"chat_channel_name":null,"chat_type":null,"info_no":null,"trade_type":2,"goods_amount":null,)"
         R"("goods_unit":null,"trade_amount":null,"fee_rate":null,"service_rate":null,"gold_type":null,)"
         R"("fee_amount":null,"service_amount":null,"fee_user_id":null,"final_amount":null,"status":null,)"
         R"("user_id":null,"user_type":null,"th_club_id":null,"th_club_random_id":null,"th_club_name":null,)"
         R"("payment_type":null,"matching_expire_time":null,"receive_user_id":null,"th_user_id":null,)"
         R"("th_user_random_id":null,"th_user_name":null,"real_name":null,"bank_ibam":null,"bank_number":null,)"
         R"("bank_address":null,"bank_name":null,"contact_info":null,"transfer_time":null,"remark":null,)"
         R"("operator_id":null,"r_log_id":null,"create_time":null,"update_time":null,"user_avatar":null,)"
         R"("user_nickname":null,"payment_role":null,"min_amount":null,"bank_code":null,"transaction_no":null,)"
         R"("receive_money_image_url":null,"image_url":null,"user_random_no":null,"receive_expire_time":null,)"
         R"("review_amount":null,"review_service_amount":null})"},
        {"ClubMemberModel", [] { return app::ClubMemberModel::fromJson(Json::parse(kTopUpMember)).toJson(); },
         R"({"id":1,"user_id":7,"friend_user_id":9,"th_user_id":300,"th_user_random_id":11,"th_user_name":"Ann",)"
         R"("th_user_avatar":"https://cdn.example/a.png","real_name":"Ann A","bank_ibam":"DE44",)"
         R"("bank_number":"6222","bank_address":"Main St 1","bank_name":"ICBC","contact_info":"ann@example.org",)"
         R"("bank_type":1,"bank_code":"ICBC01","is_local":1,"latest_operate":2,"status":1,)"
         R"("create_time":"2024-05-01T10:00:00.000Z","update_time":"2024-05-02T08:00:00.000"})"},
        {"UserBankAccountModel",
         [] { return app::UserBankAccountModel::fromJson(Json::parse(kTopUpAccount)).toJson(); },
         R"({"id":3,"user_id":7,"friend_user_id":9,"th_user_id":300,"th_user_random_id":11,"th_user_name":"Ann",)"
         R"("real_name":"Ann A","bank_ibam":"DE44","bank_number":"6222","bank_address":"Main St 1",)"
         R"("bank_name":"ICBC","contact_info":"ann@example.org","bank_type":1,"bank_code":"ICBC01","status":1,)"
         R"("create_time":"2024-05-01T10:00:00.000Z","update_time":null})"},
        {"HandlingFeeModel",
         [] {
             // The keys are sent shuffled, with payment_role first, while the writer puts it last.
             return app::HandlingFeeModel::fromJson(Json::parse(
                                                        R"({"payment_role":2,"fee_amount":100,"min_amount":5000,
                                                            "min_fee_amount":50,"service_amount":15,"fee_type":10})"))
                 .toJson();
         },
         R"({"fee_type":10,"service_amount":15,"min_fee_amount":50,"min_amount":5000,"fee_amount":100,)"
         R"("payment_role":2})"},
        {"OrderInfo without an order",
         [] { return app::OrderInfo::fromJson(Json::parse(R"({"status":0,"pre_trade":null})")).toJson(); },
         R"({"status":0,"msg":null,"data":null})"},
        {"OrderInfo with an order",
         [] {
             // Reader and writer differ in shape: the reader finds pre_trade at the top level, but
             // the writer places it inside data.
             const Json written =
                 app::OrderInfo::fromJson(Json::parse(R"({"msg":"ok","pre_trade":{"id":8}})")).toJson();
             // A summary is compared because the nested order would write out all of its keys. The
             // id shows that the order arrived, and the size 1 shows that data holds nothing
             // besides pre_trade.
             return Json{{"keys", Json::array({"status", "msg", "data"})},
                         {"id", written.at("data").at("pre_trade").at("id")},
                         {"data keys", written.at("data").size()}};
         },
         R"({"keys":["status","msg","data"],"id":8,"data keys":1})"},
        {"OrderListModel", [] { return app::OrderListModel::fromJson(Json::parse(R"({"list":[]})")).toJson(); },
         R"({"pageNum":null,"pageSize":null,"total":null,"list":[]})"},
        {"ClubMemberListModel", [] { return app::ClubMemberListModel::fromJson(Json::object()).toJson(); },
         R"({"th_club_name":null,"th_club_id":null,"th_club_random_id":null,"list":[],"pageNum":null,)"
         R"("pageSize":null,"total":null})"},
        {"BankAccountListModel",
         [] { return app::BankAccountListModel::fromJson(Json::parse(R"({"total":0})")).toJson(); },
         R"({"list":[],"pageNum":null,"pageSize":null,"total":0})"},
        {"ClubMemberMessageModel",
         [] {
             // The trade_status sent here is not written back. Missing texts come out as empty
             // strings, whereas a missing handle_status comes out as null.
             return app::ClubMemberMessageModel::fromJsonStrict(Json::parse(R"({"trade_status":2,"user_id":"11"})"))
                 .toJson();
         },
         R"({"avatar":"","nick_name":"","user_id":"11","handle_status":null})"},
    };
    for (const Case& c : cases) {
        // The function is called inside the loop, and the case name is added because the long
        // texts alone don't say which record differs.
        EXPECT_EQ(c.written().dump(), c.expected) << c.name;
    }
}

// Checks only whether a reader accepts an answer; the values it reads are checked in the next
// test. A refusal has to be a RecordFormatError, so an exception from the JSON library that
// slipped through would fail.
TEST_F(TopUpRecordsTest, ReadersTakeOrRefuseWholeAnswers) {
    using Read = std::function<void(const Json&)>;
    // Each reader is wrapped in the same signature so that the table can name it. The result is
    // discarded, as only the throwing matters.
    const Read order = [](const Json& map) { (void)app::OrderItem::fromJson(map); };
    const Read info = [](const Json& map) { (void)app::OrderInfo::fromJson(map); };
    const Read orders = [](const Json& map) { (void)app::OrderListModel::fromJson(map); };
    const Read member = [](const Json& map) { (void)app::ClubMemberModel::fromJson(map); };
    const Read members = [](const Json& map) { (void)app::ClubMemberListModel::fromJson(map); };
    const Read account = [](const Json& map) { (void)app::UserBankAccountModel::fromJson(map); };
    const Read accounts = [](const Json& map) { (void)app::BankAccountListModel::fromJson(map); };
    const Read fee = [](const Json& map) { (void)app::HandlingFeeModel::fromJson(map); };
    // Unlike the plain fee reader, this one expects the fee nested under fee_data and refuses an
    // answer without that key.
    const Read feeConfig = [](const Json& map) { (void)app::HandlingFeeModel::fromFeeConfig(map); };
    const Read messageMember = [](const Json& map) { (void)app::ClubMemberMessageModel::fromJsonStrict(map); };
    struct Case {
        const char* name;
        // Refers to one of the readers above, which live until the end of the test and so outlast
        // the table.
        const Read& read;
        Json input;
        // True when the reader must accept the input, false when it must throw.
        bool reads;
    };
    // Types are strict: neither the text "100" nor the fraction 10.5 passes as an amount, and a
    // time must be a text that names a real date, so month 13 is refused. Absent and null fields
    // are accepted. Lists differ by record: an order page must have its list, while a member or
    // account page may send null. One bad entry refuses the whole page instead of being skipped. A
    // text trade_status is refused in a message member even though the writer leaves that key out.
    const Case cases[] = {
        {"an order's amount as text", order, Json{{"trade_amount", "100"}}, false},
        {"an order's amount as a fraction", order, Json{{"trade_amount", 10.5}}, false},
        {"an order without amount", order, Json{{"id", 1}}, true},
        {"an order's status as text", order, Json{{"status", "4"}}, false},
        {"an order's name as a number", order, Json{{"th_user_name", 5}}, false},
        {"an order's time that is no date-time", order, Json{{"create_time", "yesterday"}}, false},
        {"an order's time as a number", order, Json{{"create_time", 1714557600}}, false},
        {"an order that is no map", order, Json::array(), false},
        {"an order with every key null", order, topUpAllNull(kTopUpFullOrder), true},
        {"an order detail without an order", info, Json{{"status", 1}}, true},
        {"an order detail whose order fails", info, Json{{"pre_trade", {{"trade_amount", "100"}}}}, false},
        {"an order detail whose order is a list", info, Json{{"pre_trade", Json::array()}}, false},
        {"an order page with a null list", orders, Json{{"list", nullptr}}, false},
        {"an order page without a list", orders, Json{{"total", 0}}, false},
        {"an order page with one bad order", orders,
         Json{{"list", Json::array({Json{{"id", 1}}, Json{{"trade_amount", "100"}}})}}, false},
        {"an order page with a list element that is no map", orders, Json{{"list", Json::array({1})}}, false},
        {"a member's public id as text", member, Json{{"th_user_random_id", "12"}}, false},
        {"a member's time that is no date-time", member, Json{{"update_time", "2024-13-01 00:00:00"}}, false},
        {"a member page with a null list", members, Json{{"list", nullptr}}, true},
        {"a member page whose list is a map", members, Json{{"list", Json::object()}}, false},
        {"a member page with one bad member", members,
         Json{{"list", Json::array({Json{{"id", 1}}, Json{{"is_local", "1"}}})}}, false},
        {"a member page's club id as text", members, Json{{"th_club_random_id", "77"}}, false},
        {"an account's status as text", account, Json{{"status", "1"}}, false},
        {"an account page with a null list", accounts, Json{{"list", nullptr}}, true},
        {"an account page with one bad account", accounts, Json{{"list", Json::array({Json{{"id", "3"}}})}}, false},
        {"a fee whose threshold is text", fee, Json{{"min_amount", "5000"}}, false},
        {"a fee with nothing", fee, Json::object(), true},
        {"a fee query without fee_data", feeConfig, Json{{"fee", Json::object()}}, false},
        {"a fee query with fee_data", feeConfig, Json{{"fee_data", {{"fee_type", 11}}}}, true},
        {"a message member with a text trade_status", messageMember, Json{{"trade_status", "1"}}, false},
        {"a message member with trade_status 2", messageMember, Json{{"trade_status", 2}}, true},
        {"a message member with a text handle_status", messageMember, Json{{"handle_status", "1"}}, false},
        {"a message member with a numeric user id", messageMember, Json{{"user_id", 11}}, false},
        {"a message member that is no map", messageMember, Json("Ann"), false},
    };
    for (const Case& c : cases) {
        // Both directions are needed: without the accepting cases, a reader that refused
        // everything would pass.
        if (c.reads) {
            EXPECT_NO_THROW(c.read(c.input)) << c.name;
        } else {
            EXPECT_THROW(c.read(c.input), RecordFormatError) << c.name;
        }
    }
}

// Follows values from their wire keys into the fields, which the written texts alone could not
// prove if reader and writer swapped two keys in the same way.
TEST_F(TopUpRecordsTest, ReadFieldsHoldTheValuesSent) {
    const app::OrderItem order = app::OrderItem::fromJson(Json::parse(kTopUpFullOrder));
    // Amounts on the wire are whole hundredths, so 1050 is 10.50.
    EXPECT_EQ(order.tradeAmount, app::Money::fromHundredths(1050));
    // A zero that was sent stays a value. An empty field would not equal a Money of zero, so this
    // separates "0" from "nothing sent".
    EXPECT_EQ(order.review_amount, app::Money::fromHundredths(0));
    EXPECT_EQ(order.clubRandomId, 77);
    EXPECT_EQ(order.bankIbam, QStringLiteral("DE44"));
    EXPECT_EQ(order.user_random_no, QStringLiteral("U11"));
    // The counterpart to the zero above: a null amount leaves the field empty.
    EXPECT_FALSE(app::OrderItem::fromJson(Json{{"trade_amount", nullptr}}).tradeAmount.has_value());

    const app::OrderListModel page = app::OrderListModel::fromJson(
        Json{{"pageNum", 0}, {"total", 2}, {"list", Json::array({Json{{"id", 1}}, Json{{"id", 2}}})}});
    // An ASSERT, because the index below would be out of range if the list were shorter.
    ASSERT_EQ(page.list.size(), 2u);
    EXPECT_EQ(page.list[1].id, 2);
    EXPECT_EQ(page.total, 2);

    const app::ClubMemberListModel club = app::ClubMemberListModel::fromJson(
        Json{{"th_club_random_id", 77}, {"th_club_name", "Lions"}, {"list", Json::array({Json::parse(kTopUpMember)})}});
    EXPECT_EQ(club.clubRandomId, 77);
    ASSERT_EQ(club.list.size(), 1u);
    EXPECT_EQ(club.list[0].thUserName, QStringLiteral("Ann"));
    EXPECT_EQ(club.list[0].isLocal, 1);

    // The reader unwraps fee_data itself. The minimum fee becomes a Money, while the service
    // amount stays a plain number because it is a rate; the fee amount was not sent and remains
    // empty.
    const app::HandlingFeeModel fee =
        app::HandlingFeeModel::fromFeeConfig(Json{{"fee_data", {{"min_fee_amount", 50}, {"service_amount", 15}}}});
    EXPECT_EQ(fee.minFeeAmount, app::Money::fromHundredths(50));
    EXPECT_EQ(fee.serviceAmount, 15);
    EXPECT_FALSE(fee.feeAmount.has_value());
}

// Feeds the same text to an order, a member and an account, and checks the instant separately from
// the way it is held. Both kinds must name the same moment; only the order is turned into the
// user's local time.
TEST_F(TopUpRecordsTest, OrderTimesBecomeLocalWhileMemberTimesStayAsWritten) {
    struct Case {
        const char* text;
        qint64 utcSeconds;      // the instant, seconds since 2024-05-01T00:00:00Z
        const char* localClock; // the order's time, as the user's clock shows it
        bool memberUtc;         // the member's time stays a UTC time
    };
    // A text without a zone is read as local time. The zone is 5.5 hours ahead, which is 19800
    // seconds, so 10:00 local is 36000 - 19800 = 16200 seconds after midnight UTC, or 04:30. The
    // text with +02:00 is 12:00 less two hours, again 36000, and the member holds it as UTC
    // although it was sent with another offset. A space in place of the T makes no difference.
    const Case cases[] = {
        {"2024-05-01T10:00:00Z", 36000, "15:30:00.000", true},
        {"2024-05-01 10:00:00Z", 36000, "15:30:00.000", true},
        {"2024-05-01T12:00:00.250+02:00", 36000, "15:30:00.250", true},
        {"2024-05-01T10:00:00", 36000 - 19800, "10:00:00.000", false},
        {"2024-05-01 10:00:00", 36000 - 19800, "10:00:00.000", false},
    };
    // The reference point is fixed in UTC, so the second counts don't depend on the zone set for
    // the suite.
    const QDateTime midnight(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC);
    for (const Case& c : cases) {
        // Adds the text to every failure message in this turn, since the checks themselves would
        // not show which case they belong to.
        SCOPED_TRACE(c.text);
        const app::OrderItem order = app::OrderItem::fromJson(Json{{"create_time", c.text}});
        ASSERT_TRUE(order.createTime.has_value());
        EXPECT_EQ(order.createTime->time.timeSpec(), Qt::LocalTime);
        // secsTo drops the fraction, so the case with .250 still gives 36000; the clock text below
        // checks the milliseconds.
        EXPECT_EQ(midnight.secsTo(order.createTime->time), c.utcSeconds);
        EXPECT_EQ(order.createTime->time.toString(QStringLiteral("HH:mm:ss.zzz")), QString::fromLatin1(c.localClock));

        const app::ClubMemberModel member = app::ClubMemberModel::fromJson(Json{{"create_time", c.text}});
        ASSERT_TRUE(member.createTime.has_value());
        // Compared with a flag instead of a fixed value: texts with a zone must give a UTC time,
        // and those without one must not.
        EXPECT_EQ(member.createTime->time.timeSpec() == Qt::UTC, c.memberUtc);
        EXPECT_EQ(midnight.secsTo(member.createTime->time), c.utcSeconds);
        // Reads update_time rather than create_time, so the other time field is covered as well.
        const app::UserBankAccountModel account = app::UserBankAccountModel::fromJson(Json{{"update_time", c.text}});
        ASSERT_TRUE(account.updateTime.has_value());
        EXPECT_EQ(account.updateTime->time.timeSpec() == Qt::UTC, c.memberUtc);
    }
}

// Reading what a writer produced must give an equal record. This catches a field that one side
// knows and the other forgets, as long as the sample sets that field.
TEST_F(TopUpRecordsTest, WrittenRecordsReadBackEqual) {
    const app::OrderItem order = app::OrderItem::fromJson(Json::parse(kTopUpFullOrder));
    // The order's times are written as local time without a zone mark, for example 15:30:00.000,
    // and such a text is read as local again. The round trip therefore keeps the instant only
    // while both steps run in the same zone.
    EXPECT_EQ(app::OrderItem::fromJson(order.toJson()), order);
    // Writing the second record must also give the same JSON, so nothing shifts with repeated
    // passes; a time converted twice would show here.
    EXPECT_EQ(app::OrderItem::fromJson(order.toJson()).toJson(), order.toJson());
    const app::OrderInfo info{1, QStringLiteral("ok"), order};
    const Json infoWritten = info.toJson();
    // The writer nests the order under "data"; the detail's reader takes it from there.
    Json infoAnswer = infoWritten.at("data");
    // The writer puts status and msg beside data, but the reader looks for them beside pre_trade,
    // so they are copied over before reading.
    infoAnswer["status"] = infoWritten.at("status");
    infoAnswer["msg"] = infoWritten.at("msg");
    EXPECT_EQ(app::OrderInfo::fromJson(infoAnswer), info);
    // The values are matched by position, and the page records don't agree on where the list goes:
    // last here, in the middle for the club's members and first for the accounts. Moving a field
    // in a record changes what these lines mean.
    const app::OrderListModel orders{0, 20, 1, {order}};
    EXPECT_EQ(app::OrderListModel::fromJson(orders.toJson()), orders);

    const app::ClubMemberModel member = app::ClubMemberModel::fromJson(Json::parse(kTopUpMember));
    EXPECT_EQ(app::ClubMemberModel::fromJson(member.toJson()), member);
    EXPECT_EQ(app::ClubMemberModel::fromJson(member.toJson()).toJson(), member.toJson());
    // The second member is default-made, so a record without any values must also survive being
    // written as nulls and read back.
    const app::ClubMemberListModel club{QStringLiteral("Lions"), 40, 77, {member, app::ClubMemberModel{}}, 0, 20, 2};
    EXPECT_EQ(app::ClubMemberListModel::fromJson(club.toJson()), club);

    const app::UserBankAccountModel account = app::UserBankAccountModel::fromJson(Json::parse(kTopUpAccount));
    EXPECT_EQ(app::UserBankAccountModel::fromJson(account.toJson()), account);
    const app::BankAccountListModel accounts{{account}, 0, 100, 1};
    EXPECT_EQ(app::BankAccountListModel::fromJson(accounts.toJson()), accounts);

    // The empty fourth value must come back empty. A writer or reader that turned a missing amount
    // into zero would fail the comparison.
    const app::HandlingFeeModel fee{11, 15, app::Money::fromHundredths(50), {}, app::Money::fromHundredths(100), 2};
    EXPECT_EQ(app::HandlingFeeModel::fromJson(fee.toJson()), fee);

    // One member has a status and one has none. The missing status is written as null and must
    // return as kNoStatus, and null strings are written as "" and still compare equal, because
    // QString treats null and empty as equal.
    for (const app::ClubMemberMessageModel& messageMember :
         {app::ClubMemberMessageModel{QStringLiteral("a"), QStringLiteral("Ann"), QStringLiteral("11"), 1},
          app::ClubMemberMessageModel{{}, {}, {}, app::ClubMemberMessageModel::kNoStatus}}) {
        EXPECT_EQ(app::ClubMemberMessageModel::fromJsonStrict(messageMember.toJson()), messageMember);
    }
}

// The wording depends on the trade type, status, review amount and goods unit together, and
// several rows could fit one order, so the order in which they are tried matters.
TEST_F(TopUpRecordsTest, OrderStatesTakeTheFirstMatchingRow) {
    struct Case {
        std::optional<qint64> tradeType;
        std::optional<qint64> status;
        // The review amount in hundredths; left empty, the order has none at all, which must give
        // the same result as 0.
        std::optional<qint64> review;
        std::optional<qint64> goodsUnit;
        const char* key;
        QStringList arguments;
    };
    // A review amount above zero changes the outcome: type 1 with status 4 is rejected without it
    // but in progress with 10, and status 7 turns from failed into abormal_transact. Statuses 6
    // and 8 are successes and carry one argument, UC for goods unit 1 and GC for 2 or none.
    // Missing and unlisted statuses such as -1 fall back to the waiting text, whose key ends in 2
    // for a top-up and in 1 for a withdrawal.
    const Case cases[] = {
        {1, 4, {}, 1, "top_up_rejected", {}},
        {2, 4, 0, 1, "withdraw_rejected", {}},
        {1, 4, 10, 1, "await_top_up_2", {}}, // a reviewed 4 is still in progress
        {1, 7, 10, 1, "abormal_transact", {}},
        {2, 7, 10, 1, "abormal_transact", {}},
        {1, 7, 0, 1, "await_top_up_fail", {}},
        {2, 7, {}, 1, "await_withdraw_fail", {}},
        {1, {}, {}, 1, "await_top_up_2", {}},
        {2, 0, {}, 1, "await_withdraw_1", {}},
        {1, 5, {}, 1, "await_top_up_2", {}},
        {1, 6, {}, 1, "await_top_up_success", {QStringLiteral("UC")}},
        {1, 8, {}, 2, "await_top_up_success", {QStringLiteral("GC")}},
        {2, 6, {}, {}, "await_withdraw_success", {QStringLiteral("GC")}},
        {{}, 8, {}, 1, "await_withdraw_success", {QStringLiteral("UC")}}, // no trade type reads as withdraw
        {1, 9, {}, 1, "await_top_up_fail", {}},
        {2, -1, {}, 1, "await_withdraw_1", {}},
    };
    for (const Case& c : cases) {
        app::OrderItem order;
        order.tradeType = c.tradeType;
        order.status = c.status;
        order.goodsUnit = c.goodsUnit;
        // Assigned only when the case has an amount, so that an absent review stays distinct from
        // one of 0.
        if (c.review) {
            order.review_amount = app::Money::fromHundredths(*c.review);
        }
        // The arguments are compared along with the key. In the message -9 stands for an empty
        // value, as no case uses that number.
        EXPECT_EQ(app::orderStateText(order), (app::OrderStateText{QString::fromLatin1(c.key), c.arguments}))
            << c.tradeType.value_or(-9) << " " << c.status.value_or(-9) << " " << c.review.value_or(-9);
    }
}

// Covers the small conversions around a request: the id as text, the direction to text and back,
// the request that is sent, and reading the club id out of one.
TEST_F(TopUpRecordsTest, MemberIdsDirectionsAndTheRequestText) {
    // A member without a public id shows "0" rather than an empty text.
    EXPECT_EQ(app::ClubMemberModel{}.idString(), QStringLiteral("0"));
    EXPECT_EQ(app::ClubMemberModel{.thUserRandomId = 12345678}.idString(), QStringLiteral("12345678"));

    // Turning a direction into text and back must give the same direction, for both of them.
    for (const auto type : {app::TransactionType::topup, app::TransactionType::withdraw}) {
        EXPECT_EQ(app::transactionTypeFromText(app::transactionTypeText(type)), type);
    }
    EXPECT_EQ(app::transactionTypeText(app::TransactionType::withdraw), QStringLiteral("TransactionType.withdraw"));
    // Only the full form with the "TransactionType." prefix is accepted; the bare name gives no
    // value.
    EXPECT_FALSE(app::transactionTypeFromText(QStringLiteral("topup")).has_value());

    const app::ClubMemberModel ann{.thUserRandomId = 11, .thUserName = QStringLiteral("Ann")};
    // The club id is sent as a number, but the member's public id 11 as the text "11", the type
    // the strict message reader requires. The avatar that was never set becomes an empty string,
    // and the statuses start at 0 and 1.
    EXPECT_EQ(app::topUpWithdrawRequestText(77, {ann}).dump(),
              R"({"gold_type":1,"clubId":77,"members":[{"avatar":"","nick_name":"Ann","user_id":"11",)"
              R"("handle_status":0,"trade_status":1}]})");

    struct Case {
        Json text;
        std::optional<qint64> clubId;
    };
    // A number and a text of digits both give the id. Other text, null, a missing key and input
    // that is no object give no value instead of throwing, so callers must handle an empty result.
    const Case cases[] = {
        {Json{{"clubId", 77}}, 77},
        {Json{{"clubId", "77"}}, 77}, // as earlier requests of this client sent it
        {Json{{"clubId", "club-9"}}, std::nullopt},
        {Json{{"clubId", nullptr}}, std::nullopt},
        {Json::object(), std::nullopt},
        {Json::array(), std::nullopt},
    };
    for (const Case& c : cases) {
        // The input's own JSON text names the case when a check fails.
        EXPECT_EQ(app::topUpWithdrawClubId(c.text), c.clubId) << c.text.dump();
    }
}

// Two readers take the same member list: the strict one throws on the first thing it cannot
// accept, and the lenient one shows what it can. Each case runs through both, so a change that
// makes them behave alike is noticed.
TEST_F(TopUpRecordsTest, TheFailingMemberListRefusesWhatTheCardsReadLeniently) {
    struct Case {
        const char* name;
        Json list;
        std::size_t cardMembers; // what the lenient card reading shows
    };
    // The lenient reader drops an entry only if it is no map, so the list with "12" keeps one of
    // its two members. An entry with a field of the wrong type still counts, which leaves 2, 1 and
    // 1 members in the other lists. Input that is no list gives an empty result.
    const Case cases[] = {
        {"a text trade_status", Json::parse(R"([{"user_id":"11","trade_status":1},{"user_id":"12","trade_status":"1"}])"),
         2},
        {"an entry that is no map", Json::parse(R"([{"user_id":"11"},"12"])"), 1},
        {"a numeric user id", Json::parse(R"([{"user_id":11}])"), 1},
        {"a text handle_status", Json::parse(R"([{"user_id":"11","handle_status":"x"}])"), 1},
        {"no list at all", Json::object(), 0},
    };
    for (const Case& c : cases) {
        // In the first two cases just the second entry is bad, yet the strict reader must refuse
        // the whole list.
        EXPECT_THROW((void)app::clubMemberFromJsonStrict(c.list), RecordFormatError) << c.name;
        // QList reports a signed size, so it is cast before being compared with the unsigned
        // count.
        EXPECT_EQ(static_cast<std::size_t>(app::clubMemberFromJson(c.list).size()), c.cardMembers) << c.name;
    }
    // The first entry has every key and the second only a user id, so complete and sparse members
    // are both shown to be acceptable to the strict reader.
    const Json good = Json::parse(
        R"([{"avatar":"a","nick_name":"Ann","user_id":"11","handle_status":1,"trade_status":2},{"user_id":"12"}])");
    const QList<app::ClubMemberMessageModel> members = app::clubMemberFromJsonStrict(good);
    ASSERT_EQ(members.size(), 2);
    EXPECT_EQ(members[0], (app::ClubMemberMessageModel{QStringLiteral("a"), QStringLiteral("Ann"), QStringLiteral("11"), 1}));
    // A status that was not sent is kept as kNoStatus, which keeps it apart from one that was
    // sent.
    EXPECT_EQ(members[1].handleStatus, app::ClubMemberMessageModel::kNoStatus);
    // On a well-formed list both readers must agree, so they differ only in how they treat
    // malformed input.
    EXPECT_EQ(members, app::clubMemberFromJson(good));
}

} // namespace
