/*
 * Feeds small JSON maps to the wallet, notice, bank card, fee and payment records and checks what
 * comes out. One test compares the fields of notices, one lists maps that must read or fail, one
 * turns hundredths and per-mille rates into shown text, and one writes records and reads them
 * back. The tests share a constant notice map and otherwise build their own maps, so they can run
 * in any order. A variant is mostly made by laying changed keys over a base map that reads, which
 * ties a failure to the changed key.
 */
#include "app/service/records/wallet_account_records.h"
#include "tests/wallet_records/record_cases.h"

#include <gtest/gtest.h>

namespace {

using app::Money;
using app::records::Json;
using wallet_records_test::readsOrFails;
using wallet_records_test::with;

// The smallest notice that reads: further down, a notice without id or without create_time is
// refused. A key added here would stop the "bare" case from showing the defaults.
const Json kAccountNotice = {{"id", 3}, {"create_time", "2024-05-06 07:08:09"}};

// Pins three derived fields. recharge is true for the number 10001 but false for the text "10001".
// processing comes from channel_type and processed together: with channel 3 a missing processed
// gives none, while a notice without channel_type gives notProcessed. read is true without is_read
// and for 2, but false for both 0 and 1.
TEST(WalletAccountRecords, NoticesTakeTheirDefaultsAndTheThreeProcessingStates) {
    using Processing = app::WalletMessage::Processing;
    struct Case {
        const char* name;
        Json map;
        bool recharge;
        Processing processing;
        qint64 extraId;
        bool read;
    };
    // A row also states the fields that its keys should leave alone, so a key that changes a
    // neighbouring field fails too.
    const Case cases[] = {
        {"bare", kAccountNotice, false, Processing::notProcessed, -1, true},
        {"top-up", with(kAccountNotice, {{"message_code", 10001}}), true, Processing::notProcessed, -1, true},
        {"code as text", with(kAccountNotice, {{"message_code", "10001"}}), false, Processing::notProcessed, -1, true},
        {"other code", with(kAccountNotice, {{"message_code", 10002}}), false, Processing::notProcessed, -1, true},
        {"channel 1 processed 2", with(kAccountNotice, {{"channel_type", 1}, {"processed", 2}}), false,
         Processing::processed, -1, true},
        {"channel 2 processed 1", with(kAccountNotice, {{"channel_type", 2}, {"processed", 1}}), false,
         Processing::notProcessed, -1, true},
        {"channel 3 without processed", with(kAccountNotice, {{"channel_type", 3}}), false, Processing::none, -1, true},
        {"channel 3 processed 2", with(kAccountNotice, {{"channel_type", 3}, {"processed", 2}}), false,
         Processing::processed, -1, true},
        {"channel null processed null", with(kAccountNotice, {{"channel_type", nullptr}, {"processed", nullptr}}), false,
         Processing::notProcessed, -1, true},
        {"extra id", with(kAccountNotice, {{"extra_id", 55}}), false, Processing::notProcessed, 55, true},
        {"unread 1", with(kAccountNotice, {{"is_read", 1}}), false, Processing::notProcessed, -1, false},
        {"unread 0", with(kAccountNotice, {{"is_read", 0}}), false, Processing::notProcessed, -1, false},
        {"read 2", with(kAccountNotice, {{"is_read", 2}}), false, Processing::notProcessed, -1, true},
    };
    for (const Case& c : cases) {
        const app::WalletMessage message = app::WalletMessage::fromJson(c.map);
        EXPECT_EQ(message.id, 3) << c.name;
        EXPECT_EQ(message.recharge, c.recharge) << c.name;
        EXPECT_EQ(message.processing, c.processing) << c.name;
        EXPECT_EQ(message.extraId, c.extraId) << c.name;
        EXPECT_EQ(message.read, c.read) << c.name;
        // No map here holds a title or content, so both must come out as empty strings without
        // failing the read.
        EXPECT_EQ(message.title, QString()) << c.name;
        EXPECT_EQ(message.content, QString()) << c.name;
        // The time has no offset and must be shown with the same clock reading, not shifted by the
        // local zone.
        EXPECT_EQ(message.createTime.shown(), QStringLiteral("2024-05-06 07:08:09")) << c.name;
    }
}

// The last member of a case says whether the read must succeed. The true rows prove that the base
// maps read; without them the false rows would say nothing about the key they change. A wrong type
// is refused even where the text holds a number, such as "1050" for gold.
TEST(WalletAccountRecords, EachReaderFailsOnWhatItsKeysForbid) {
    // The row without an id leaves out bank_code too, but the next test reads a card with no
    // bank_code, so the missing id is what fails.
    const Json bank = {{"id", 1}, {"bank_name", "North Bank"}, {"bank_code", "NB"}};
    const Json fee = {{"fee_type", 1}, {"fee_amount", 250}, {"service_amount", 15}};
    // The two dates are spelt differently, one with a space and no zone, one with T and Z, and the
    // "channel page" row needs both to be accepted.
    const Json channel = {{"id", 1}, {"payment_type", 1}, {"create_time", "2024-01-01 00:00:00"},
                          {"update_time", "2024-01-02T00:00:00Z"}};
    const Json method = {{"id", 4}, {"payment_type", 1}, {"user_id", 7}, {"create_time", "2024-01-01 00:00:00"},
                         {"update_time", "2024-01-01 00:00:00"}};
    // Amounts are whole hundredths, so 1050 is 10.50, and the fraction 10.5 is refused rather than
    // rounded.
    const Json wallet = {{"gold", 1050}, {"gold_lock", 0}, {"withdraw_limit", 0}, {"gold_type", 6}};
    using app::BankCard;
    using app::DataPayment;
    using app::FeeChargeModel;
    using app::PaymentData;
    using app::PaymentTypeModel;
    using app::Wallet;
    using app::WalletMessage;
    // A fee answer without fee_data reads, but fee_data that is present must be a map with its
    // service_amount. Both page types need a list, and the channel answer shows that it may be
    // empty. One bad element, such as the 4 beside a good method, fails the whole page.
    const wallet_records_test::ReaderCase cases[] = {
        {"wallet", readsOrFails<Wallet>(wallet), true},
        {"wallet without gold_lock", readsOrFails<Wallet>(with(wallet, {{"gold_lock", nullptr}})), false},
        {"wallet with a text gold", readsOrFails<Wallet>(with(wallet, {{"gold", "1050"}})), false},
        {"wallet with a fraction", readsOrFails<Wallet>(with(wallet, {{"gold", 10.5}})), false},
        {"notice without id", readsOrFails<WalletMessage>(Json{{"create_time", "2024-01-01 00:00:00"}}), false},
        {"notice with a text id", readsOrFails<WalletMessage>(with(kAccountNotice, {{"id", "3"}})), false},
        {"notice without create_time", readsOrFails<WalletMessage>(Json{{"id", 3}}), false},
        {"notice with a bad create_time", readsOrFails<WalletMessage>(with(kAccountNotice, {{"create_time", "May"}})), false},
        {"notice with a text channel_type", readsOrFails<WalletMessage>(with(kAccountNotice, {{"channel_type", "1"}})),
         false},
        {"bank", readsOrFails<BankCard>(bank), true},
        {"bank without id", readsOrFails<BankCard>(Json{{"bank_name", "North Bank"}}), false},
        {"bank with a null id", readsOrFails<BankCard>(with(bank, {{"id", nullptr}})), false},
        {"bank with a text id", readsOrFails<BankCard>(with(bank, {{"id", "1"}})), false},
        {"bank with a numeric bank_number", readsOrFails<BankCard>(with(bank, {{"bank_number", 6222}})), false},
        {"bank with a text status", readsOrFails<BankCard>(with(bank, {{"status", "1"}})), false},
        {"fee answer without fee_data", readsOrFails<FeeChargeModel>(Json::object()), true},
        {"fee", readsOrFails<FeeChargeModel>(Json{{"fee_data", fee}}), true},
        {"fee without service_amount", readsOrFails<FeeChargeModel>(Json{{"fee_data", with(fee, {{"service_amount", nullptr}})}}),
         false},
        {"fee with a text fee_amount", readsOrFails<FeeChargeModel>(Json{{"fee_data", with(fee, {{"fee_amount", "250"}})}}),
         false},
        {"fee_data that is no map", readsOrFails<FeeChargeModel>(Json{{"fee_data", Json::array()}}), false},
        {"channel page", readsOrFails<DataPayment>(Json{{"list", Json::array({channel})}}), true},
        {"channel page without list", readsOrFails<DataPayment>(Json{{"total", 0}}), false},
        {"channel without update_time", readsOrFails<DataPayment>(Json{{"list", Json::array({with(channel, {{"update_time", nullptr}})})}}),
         false},
        {"channel answer without data", readsOrFails<PaymentTypeModel>(Json{{"status", 0}}), false},
        {"channel answer", readsOrFails<PaymentTypeModel>(Json{{"status", 0}, {"msg", "ok"}, {"data", Json{{"list", Json::array()}}}}),
         true},
        {"method page", readsOrFails<PaymentData>(Json{{"list", Json::array({method})}}), true},
        {"method page without list", readsOrFails<PaymentData>(Json::object()), false},
        {"method with a text user_id", readsOrFails<PaymentData>(Json{{"list", Json::array({with(method, {{"user_id", "7"}})})}}),
         false},
        {"method list with one element that is no map", readsOrFails<PaymentData>(Json{{"list", Json::array({method, 4})}}),
         false},
    };
    wallet_records_test::expectReaders(cases);
}

TEST(WalletAccountRecords, FeesShowTheirHandlingFeeRateAndServiceFee) {
    const app::FeeChargeModel model = app::FeeChargeModel::fromJson(
        {{"fee_data", {{"fee_type", 1}, {"fee_amount", 250}, {"service_amount", 15}}}});
    ASSERT_TRUE(model.feeData.has_value());
    EXPECT_EQ(model.feeData->feeAmount.toText(), QStringLiteral("2.50"));
    // 15 per mille is 1.5 percent: the rate is divided by 10 for show, not by 100 like an amount.
    EXPECT_EQ(app::PerMille::percentShortText(model.feeData->serviceRatePerMille), QStringLiteral("1.5"));
    // 100.00 at 15 per mille is 10000 * 15 / 1000 = 150 hundredths, shown as 1.50.
    EXPECT_EQ(app::ServiceFee::of(Money::fromHundredths(10000), model.feeData->serviceRatePerMille).toText(),
              QStringLiteral("1.50"));
    const app::Wallet wallet = app::Wallet::fromJson({{"gold", 1050}, {"gold_lock", 250}, {"withdraw_limit", 9}, {"gold_type", 6}});
    // The free and the locked gold are read into separate amounts: 1050 + 250 = 1300.
    EXPECT_EQ((wallet.gold.hundredths() + wallet.goldLock.hundredths()), 1300);
    EXPECT_EQ(app::Wallet{}, (app::Wallet{Money(), Money(), Money(), 0}));
    EXPECT_EQ(app::BankCard::fromJson({{"id", 1}, {"bank_name", "North Bank"}}).selected, false);
}

// Equality after a round trip catches a value lost on the way. The dumped texts catch a changed
// key order or date form, which equality can't see.
TEST(WalletAccountRecords, WrittenRecordsReadBackEqualWithTheirKeysInOrder) {
    // The key "unknown" must be ignored on reading and be gone on writing. The +02:00 in
    // update_time makes the conversion to UTC visible.
    const Json channel = {{"id", 1}, {"payment_type", 1}, {"status", 1}, {"description", "card"},
                          {"create_time", "2024-01-01 08:00:00"}, {"update_time", "2024-01-02T00:00:00+02:00"},
                          {"psort", 2}, {"unknown", true}};
    const Json method = {{"id", 4}, {"payment_type", 1}, {"user_id", 7}, {"real_name", "Ada"}, {"bank_type", 1},
                         {"bank_name", "North Bank"}, {"bank_code", "NB"}, {"bank_address", "Street 1"},
                         {"status", 1}, {"create_time", "2024-01-01 00:00:00.5"}, {"update_time", "2024-01-01 00:00:00"},
                         {"image_url", "https://x/p.png"}, {"pay_number", "6222"}};
    const app::DataPayment channels = app::DataPayment::fromJson({{"list", Json::array({channel})}, {"total", 1}});
    EXPECT_EQ(app::DataPayment::fromJson(channels.toJson()), channels);
    // Midnight at +02:00 is 22:00 UTC of the day before. create_time came without a zone, so it is
    // written without Z and keeps its clock reading. pageNum and pageSize were not given and are
    // written as null instead of being left out.
    EXPECT_EQ(channels.toJson().dump(),
              R"({"list":[{"id":1,"payment_type":1,"status":1,"description":"card","create_time":"2024-01-01T08:00:00.000",)"
              R"("update_time":"2024-01-01T22:00:00.000Z","psort":2}],"pageNum":null,"pageSize":null,"total":1})");
    const app::PaymentTypeModel answer = app::paymentTypeModelFromJson({{"status", 0}, {"data", channels.toJson()}});
    EXPECT_EQ(app::PaymentTypeModel::fromJson(answer.toJson()), answer);
    EXPECT_EQ(answer.toJson().begin().key(), "status");
    const app::PaymentData methods = app::PaymentData::fromJson({{"list", Json::array({method})}});
    EXPECT_EQ(app::PaymentData::fromJson(methods.toJson()), methods);
    // Compares the keys alone, in the order in which method lists them; the values are covered by
    // the equality above.
    EXPECT_EQ(wallet_records_test::keysOf(methods.list->front().toJson()), wallet_records_test::keysOf(method));
    // The input keys run in the reverse of the written order, so the text below shows the writer's
    // own order and not an echo of the input.
    const app::FeeChargeModel fee = app::FeeChargeModel::fromJson(
        {{"fee_data", {{"service_amount", 8}, {"fee_amount", 500}, {"fee_type", 2}}}});
    EXPECT_EQ(fee.toJson().dump(), R"({"fee_data":{"fee_type":2,"fee_amount":500,"service_amount":8}})");
    EXPECT_EQ(app::FeeChargeModel::fromJson(fee.toJson()), fee);
    // A missing fee is written as an explicit null, and that null must read back as no fee and not
    // as a malformed one.
    EXPECT_EQ(app::FeeChargeModel{}.toJson().dump(), R"({"fee_data":null})");
    EXPECT_EQ(app::FeeChargeModel::fromJson(app::FeeChargeModel{}.toJson()), app::FeeChargeModel{});
}

} // namespace
