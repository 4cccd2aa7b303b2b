/*
 * Checks that JSON wallet records are read strictly and written back unchanged, for change logs,
 * customer service agents and user verification. One test feeds small malformed or incomplete
 * documents to the readers and compares success or failure with what is expected. The other two
 * build a full record, read it with fromJson, write it with toJson and compare the dumped text, so
 * key order, nulls and value types count as well as the values. They also pin the mapping from
 * operation codes to title keys and from verification status to state words. The tests share no
 * state and can run in any order.
 */
#include "app/service/records/change_log_records.h"
#include "app/service/records/customer_service_records.h"
#include "app/service/records/verification_records.h"
#include "tests/wallet_records/record_cases.h"

#include <gtest/gtest.h>

namespace {

using app::records::Json;
using wallet_records_test::keysOf;
using wallet_records_test::readsOrFails;

TEST(LogServiceVerificationRecords, OnlyWronglyTypedValuesFailAndMissingListsAreEmpty) {
    using app::ChangeLogData;
    using app::CustomerServiceData;
    using app::VerifyData;
    // The last field says whether the read should succeed. A missing list or user_verification is
    // accepted, while a present value of the wrong kind fails the read: gold_change as the text
    // "-500" is refused, though the number -500 is read in the next test. The create_time row
    // differs in that "x" is text, as expected, but not a timestamp.
    const wallet_records_test::ReaderCase cases[] = {
        {"change log without list", readsOrFails<ChangeLogData>(Json::object()), true},
        {"change log with a text gold_change", readsOrFails<ChangeLogData>(Json{{"list", {{{"gold_change", "-500"}}}}}),
         false},
        {"change log with a text gold_Lock_change",
         readsOrFails<ChangeLogData>(Json{{"list", {{{"gold_Lock_change", "1"}}}}}), false},
        {"change log whose list is no list", readsOrFails<ChangeLogData>(Json{{"list", Json::object()}}), false},
        {"change log with a bad create_time", readsOrFails<ChangeLogData>(Json{{"list", {{{"create_time", "x"}}}}}),
         false},
        {"agents without list", readsOrFails<CustomerServiceData>(Json{{"total", 0}}), true},
        {"agents with a numeric uuid", readsOrFails<CustomerServiceData>(Json{{"list", {{{"im_uuid", 5}}}}}), false},
        {"agents with a text im_user_id", readsOrFails<CustomerServiceData>(Json{{"list", {{{"im_user_id", "5"}}}}}),
         false},
        {"verification without user_verification", readsOrFails<VerifyData>(Json::object()), true},
        {"verification with a text status", readsOrFails<VerifyData>(Json{{"user_verification", {{"status", "2"}}}}),
         false},
        {"verification with pictures that are no list",
         readsOrFails<VerifyData>(Json{{"user_verification", {{"image_url_array", "a.png"}}}}), false},
    };
    wallet_records_test::expectReaders(cases);
    // Success alone would not show what a missing list turns into. Callers may dereference list
    // after a read without a check, because it is present and empty.
    EXPECT_EQ(ChangeLogData::fromJson(Json::object()).list->size(), 0u);
    EXPECT_EQ(CustomerServiceData::fromJson(Json::object()).list->size(), 0u);
}

TEST(LogServiceVerificationRecords, ChangeLogEntriesKeepTheirSignedChangesAndTitles) {
    // The keys stand in the order toJson writes them, since the dumps are compared as text further
    // down; moving a line here breaks that comparison. The capital L in gold_Lock_change is part
    // of the key. The amounts agree with each other: 1500 - 500 = 1000 available and 0 + 500 = 500
    // locked.
    const Json entry = {{"id", 1},
                        {"user_id", 7},
                        {"src_type", 2},
                        {"gold_type", 6},
                        {"gold_before", 1500},
                        {"gold_change", -500},
                        {"gold_after", 1000},
                        {"gold_lock_before", 0},
                        {"gold_Lock_change", 500},
                        {"gold_lock_after", 500},
                        {"op_id", 3},
                        {"op_code", "PREORDEDECREASEGOLD"},
                        {"create_time", "2024-05-01T13:45:10.000"},
                        {"update_time", nullptr},
                        {"change_id", 4},
                        {"order_no", "P1"},
                        {"src_user_name", "Ada"}};
    const app::ChangeLogData page = app::ChangeLogData::fromJson({{"pageNum", 0}, {"list", {entry}}});
    const app::change_log::ListElement& read = page.list->front();
    // Amounts travel as whole hundredths, so -500 is shown as -5.00 with its sign kept.
    EXPECT_EQ(read.goldChange->toText(), QStringLiteral("-5.00"));
    EXPECT_EQ(read.goldLockChange->hundredths(), 500);
    EXPECT_EQ(read.toJson().dump(), entry.dump());
    // The page was read without pageSize and total, so this checks that a second round trip adds
    // or drops nothing more.
    EXPECT_EQ(app::ChangeLogData::fromJson(page.toJson()).toJson().dump(), page.toJson().dump());
    // All four keys are written even though the input had just pageNum and list, and list comes
    // last.
    EXPECT_EQ(keysOf(page.toJson()), (std::vector<std::string>{"pageNum", "pageSize", "total", "list"}));
    EXPECT_EQ(app::ChangeLogData{}.toJson()["list"], Json::array());

    struct Code {
        const char* code;
        const char* title;
    };
    const Code codes[] = {
        {"MARKETORDERLOCKGOLD", "market_order_lock_gold"},  {"TRADEORDERDECREASEGOLD", "trade_order_sell_gold"},
        {"TRADEORDERINCREASEGOLD", "trade_order_buy_gold"}, {"MARKETORDERUNLOCKGOLD", "market_order_cancel"},
        {"PRETRADEUNLOCKGOLD", "transfer_rollback"},        {"PREORDEDECREASEGOLD", "transfer_transfer"},
        {"PREORDEINCREASEGOLD", "receive_come_from"},       {"PRETRADELOCKGOLD", "transfer_frozen"},
        {"QRCODEINFOLOCKGOLD", "scan_qrcode_decrease"},     {"TRADEORDERROLLBACKGOLD", "cancel_order_return_gold"},
    };
    for (const Code& c : codes) {
        const std::optional<const char*> title = app::change_log::titleKeyOf(QString::fromLatin1(c.code));
        // An assertion that ends the test is needed here, because the next line dereferences the
        // optional.
        ASSERT_TRUE(title.has_value()) << c.code;
        EXPECT_STREQ(*title, c.title) << c.code;
    }
    // Codes match by exact spelling and case. The table holds PREORDEDECREASEGOLD, so the form
    // with an extra R finds no title, and neither does the lower-case form.
    EXPECT_FALSE(app::change_log::titleKeyOf(QStringLiteral("PREORDERDECREASEGOLD")).has_value());
    EXPECT_FALSE(app::change_log::titleKeyOf(QStringLiteral("preordedecreasegold")).has_value());
}

TEST(LogServiceVerificationRecords, AgentsAndVerificationsReadBackEqual) {
    // im_random_no is the text "800" and im_user_id the number 800; the quotes in the dump would
    // reveal a reader or writer that mixed up the two types.
    const Json agent = {{"id", 1},
                        {"im_avatar_url", "https://x/a.png"},
                        {"im_nick_name", "Help"},
                        {"im_random_no", "800"},
                        {"im_user_id", 800},
                        {"status", 1},
                        {"service_begin_time", "09:00"},
                        {"service_end_time", "18:00"},
                        {"update_time", "2024-05-01T13:45:10.000"},
                        {"create_time", nullptr},
                        {"op_id", 2},
                        {"im_uuid", "u-800"}};
    const app::CustomerServiceData agents = app::CustomerServiceData::fromJson({{"list", {agent}}});
    EXPECT_EQ(agents.list->front().toJson().dump(), agent.dump());
    EXPECT_EQ(app::CustomerServiceData::fromJson(agents.toJson()).toJson().dump(), agents.toJson().dump());
    EXPECT_EQ(keysOf(agents.toJson()).front(), "list");

    struct State {
        Json data;
        const char* word;
    };
    // A missing, null or empty user_verification gives the same word as a status outside 1 to 4,
    // such as 5, so an unknown status falls back to not_certified instead of failing the read.
    const State states[] = {
        {Json::object(), "not_certified"},
        {{{"user_verification", nullptr}}, "not_certified"},
        {{{"user_verification", Json::object()}}, "not_certified"},
        {{{"user_verification", {{"status", 1}}}}, "wait_approve"},
        {{{"user_verification", {{"status", 2}}}}, "approved"},
        {{{"user_verification", {{"status", 3}}}}, "rejected"},
        {{{"user_verification", {{"status", 4}}}}, "forbid"},
        {{{"user_verification", {{"status", 5}}}}, "not_certified"},
    };
    for (const State& s : states) {
        EXPECT_STREQ(app::VerifyData::fromJson(s.data).stateWord(), s.word) << s.data.dump();
    }
    // Mixed forms are deliberate: create_time is text ending in Z, audit_time is a number, and
    // image_url_array holds a string beside a number. The dump must return them in the form they
    // came in.
    const Json verification = {{"id", 1},
                               {"user_id", 7},
                               {"real_name", "Ada Lovelace"},
                               {"card_number", "X1"},
                               {"status", 2},
                               {"description", nullptr},
                               {"create_time", "2024-05-01T13:45:10.000Z"},
                               {"update_time", nullptr},
                               {"image_url", nullptr},
                               {"audit_user_id", nullptr},
                               {"audit_name", "Bo"},
                               {"audit_time", 1714571110},
                               {"audit_remark", nullptr},
                               {"image_url_array", {"a.png", 3}}};
    const app::VerifyData data = app::VerifyData::fromJson({{"user_verification", verification}});
    EXPECT_EQ(data.toJson()["user_verification"].dump(), verification.dump());
    EXPECT_EQ(app::VerifyData::fromJson(data.toJson()), data);
    // An absent verification is written as an explicit null, unlike an absent change log list,
    // which becomes an empty array.
    EXPECT_EQ(app::VerifyData{}.toJson().dump(), R"({"user_verification":null})");
}

} // namespace
