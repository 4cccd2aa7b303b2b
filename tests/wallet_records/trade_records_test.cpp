/*
 * Checks the trade records, which are transactions, market orders, transfers and the answers that
 * wrap them, on what they refuse and on what survives a round trip. The first test overlays small
 * valid maps with one change each and expects the reader to take or refuse the result. The others
 * read a map, write it with toJson and read that again. Several of them compare dumps, so the
 * order of the keys counts as well as their values.
 */
#include "app/service/records/trade_records.h"
#include "tests/wallet_records/record_cases.h"

#include <gtest/gtest.h>

namespace {

using app::Money;
using app::records::Json;
using wallet_records_test::keysOf;
using wallet_records_test::readsOrFails;
using wallet_records_test::with;

// Holds both times, because the table below expects a transaction without either of them to fail.
// Rows change one key of a copy, so the changed key alone explains a failure.
const Json kTradeTransaction = {{"id", 99}, {"create_time", "2024-05-01 13:45:10"}, {"update_time", "2024-05-01 13:50:00"}};
const Json kTradeOrder = {{"id", 9}, {"create_time", "2024-05-01 13:45:10"}, {"update_time", "2024-05-01 13:45:10"}};

// A transaction with every one of its keys set to a value of its kind.
Json fullTransaction() {
    Json map = Json::object();
    // Every key first gets 1, which suits the integer and amount keys, and the assignments below
    // replace it where another kind is needed. A text key added to keys() must therefore be added
    // to texts too, or the reader is handed a number for it.
    for (const char* key : app::TransactionData::keys()) {
        map[key] = 1;
    }
    const char* const texts[] = {"transaction_no", "send_money_user_random_id", "send_money_bank_number",
                                 "send_money_bank_code", "send_money_real_name", "receive_money_user_random_id",
                                 "receive_money_bank_number", "receive_money_bank_code", "receive_money_real_name",
                                 "transaction_pic_remark", "send_money_bank_address", "receive_money_bank_address",
                                 "receive_money_pay_number", "receive_money_bank_name", "receive_money_image_url",
                                 "send_money_pay_number", "send_money_bank_name", "send_money_image_url"};
    // Each text names its key, so the values differ. Two fields swapped on reading or writing can
    // then show up in the round trip, where equal values would hide the swap.
    for (const char* key : texts) {
        map[key] = std::string("text of ") + key;
    }
    // One time with a zone and a fraction and one without either, so that both written forms are
    // covered.
    map["update_time"] = "2024-05-01T13:50:00.250Z";
    map["create_time"] = "2024-05-01 13:45:10";
    map["pay_time"] = "2024-05-01 13:46:00"; // raw: kept as text
    map["transaction_picture_list"] = Json::array({"https://x/1.png", "https://x/2.png"});
    map["original_amount"] = 123456;
    return map;
}

TEST(TradeRecords, EachReaderFailsOnWhatItsKeysForbid) {
    using app::CollectionDetailsData;
    using app::ListElementMarketTrading;
    using app::MarketTradingData;
    using app::PreTrade;
    using app::TransactionData;
    using app::TransactionHistoryData;
    // The rows show where similar keys differ. A history must have its list, while a market page
    // may lack it. The order's send_money_pay_type must be a text, its send_money_pay_type_array
    // may hold anything, and its receive_money_pay_type_array takes texts only. Setting
    // create_time to null counts as leaving it out. A bad nested record fails the record around
    // it, as with pre_trade set to 5.
    const wallet_records_test::ReaderCase cases[] = {
        {"transaction", readsOrFails<TransactionData>(kTradeTransaction), true},
        {"every key", readsOrFails<TransactionData>(fullTransaction()), true},
        {"without create_time", readsOrFails<TransactionData>(with(kTradeTransaction, {{"create_time", nullptr}})), false},
        {"without update_time", readsOrFails<TransactionData>(Json{{"create_time", "2024-05-01 13:45:10"}}), false},
        {"an unreadable create_time", readsOrFails<TransactionData>(with(kTradeTransaction, {{"create_time", "13:45"}})),
         false},
        {"a text amount", readsOrFails<TransactionData>(with(kTradeTransaction, {{"transaction_amount", "100"}})), false},
        {"a text *_long", readsOrFails<TransactionData>(with(kTradeTransaction, {{"pay_time_long", "1"}})), false},
        {"any pay_time", readsOrFails<TransactionData>(with(kTradeTransaction, {{"pay_time", Json::array()}})), true},
        {"a picture that is no text",
         readsOrFails<TransactionData>(with(kTradeTransaction, {{"transaction_picture_list", Json::array({"a", 1})}})),
         false},
        {"history without list", readsOrFails<TransactionHistoryData>(Json{{"total", 0}}), false},
        {"history with one bad entry",
         readsOrFails<TransactionHistoryData>(Json{{"list", Json::array({kTradeTransaction, Json{{"id", 1}}})}}), false},
        {"history", readsOrFails<TransactionHistoryData>(Json{{"list", Json::array({kTradeTransaction})}}), true},
        {"market order", readsOrFails<ListElementMarketTrading>(kTradeOrder), true},
        {"market order without create_time", readsOrFails<ListElementMarketTrading>(Json{{"update_time", "2024-05-01 13:45:10"}}),
         false},
        {"send_money_pay_type as a number", readsOrFails<ListElementMarketTrading>(with(kTradeOrder, {{"send_money_pay_type", 1}})),
         false},
        {"send_money_pay_type as text", readsOrFails<ListElementMarketTrading>(with(kTradeOrder, {{"send_money_pay_type", "1,2"}})),
         true},
        {"any send_money_pay_type_array",
         readsOrFails<ListElementMarketTrading>(with(kTradeOrder, {{"send_money_pay_type_array", Json::array({1, "2"})}})), true},
        {"receive kinds with a number",
         readsOrFails<ListElementMarketTrading>(with(kTradeOrder, {{"receive_money_pay_type_array", Json::array({1})}})), false},
        {"market order with a text rate",
         readsOrFails<ListElementMarketTrading>(with(kTradeOrder, {{"channel_fee_rate", "5"}})), false},
        {"market order with a text amount",
         readsOrFails<ListElementMarketTrading>(with(kTradeOrder, {{"service_amount", "100"}})), false},
        {"market page without list", readsOrFails<MarketTradingData>(Json{{"total", 0}}), true},
        {"market page with a bad order", readsOrFails<MarketTradingData>(Json{{"list", Json::array({Json::object()})}}),
         false},
        {"transfer", readsOrFails<PreTrade>(Json{{"id", 1}, {"trade_amount", 1234}}), true},
        {"transfer with a text amount", readsOrFails<PreTrade>(Json{{"trade_amount", "1234"}}), false},
        {"transfer with a bad transfer_time", readsOrFails<PreTrade>(Json{{"transfer_time", "later"}}), false},
        {"transfer with a text fee_user_id", readsOrFails<PreTrade>(Json{{"fee_user_id", "7"}}), false},
        {"chat order detail without pre_trade", readsOrFails<CollectionDetailsData>(Json::object()), true},
        {"chat order detail with a bad pre_trade", readsOrFails<CollectionDetailsData>(Json{{"pre_trade", 5}}), false},
    };
    // The readers run here and not while the table is built, since readsOrFails only stores the
    // map in a callable.
    wallet_records_test::expectReaders(cases);
}

TEST(TradeRecords, ATransactionKeepsItsKeysInOrderAndReadsBackEqual) {
    const app::TransactionData full = app::TransactionData::fromJson(fullTransaction());
    const Json written = full.toJson();
    // An ASSERT on the number of keys, so a key added or dropped stops the test here before the
    // longer comparisons.
    ASSERT_EQ(written.size(), 54u);
    std::vector<std::string> expected(app::TransactionData::keys().begin(), app::TransactionData::keys().end());
    EXPECT_EQ(keysOf(written), expected);
    // Reading the written form and writing it again must give the same text. The first input can't
    // serve for this comparison, because its times are normalized on the way: "2024-05-01
    // 13:45:10" comes out with a "T" and ".000".
    EXPECT_EQ(app::TransactionData::fromJson(written).toJson().dump(), written.dump());
    EXPECT_EQ(written["update_time"], "2024-05-01T13:50:00.250Z");
    EXPECT_EQ(written["create_time"], "2024-05-01T13:45:10.000");
    // pay_time is kept raw, so it comes back exactly as it went in, with its space and without a
    // fraction.
    EXPECT_EQ(written["pay_time"], "2024-05-01 13:46:00");
    EXPECT_EQ(full.amount("original_amount"), Money::fromHundredths(123456));
    // The 1 set by the loop in fullTransaction, read as one hundredth.
    EXPECT_EQ(full.amount("review_service_amount"), Money::fromHundredths(1));
    // The key exists and holds 1, but it is not an amount, so the lookup by name gives nothing.
    EXPECT_EQ(full.amount("status"), std::nullopt);
    // A transaction built without arguments writes every key as null and no picture.
    const Json empty = app::TransactionData{}.toJson();
    EXPECT_EQ(keysOf(empty), expected);
    EXPECT_EQ(empty["transaction_picture_list"], Json::array());
    EXPECT_TRUE(empty["id"].is_null());
    // The *_long keys are checked and dropped; unknown keys are ignored.
    const app::TransactionData read = app::TransactionData::fromJson(
        with(kTradeTransaction, {{"create_time_long", 1714571110000}, {"unknown", "x"}}));
    // The expected record takes its two times from read itself, so this comparison is about the
    // other fields: nothing of create_time_long or unknown may reach the written form. The times
    // are checked on their own below.
    EXPECT_EQ(read.toJson().dump(), (app::TransactionData{.id = 99,
                                                          .updateTime = read.updateTime,
                                                          .createTime = read.createTime})
                                        .toJson()
                                        .dump());
    EXPECT_TRUE(read.transactionPictureList.empty());
    EXPECT_FALSE(read.toJson().contains("create_time_long"));
    // A zone-less time is that wall-clock time, not moved into the local zone (Berlin here).
    EXPECT_EQ(read.createTime->shown(), QStringLiteral("2024-05-01 13:45:10"));
}

TEST(TradeRecords, MarketPagesAndOrdersReadBackEqual) {
    // The spellings is_splite and nikename are the keys that the record writes, as the list below
    // shows, and must stay as they are here. transaction_time is null to show that an order can be
    // read without it.
    const Json order = with(kTradeOrder, {{"order_no", "M1"}, {"original_amount", 50000}, {"send_money_pay_type", "1,3"},
                                     {"send_money_pay_type_array", Json::array({1, 3})},
                                     {"transaction_time", nullptr}, {"receive_money_pay_type_array", Json::array({"2"})},
                                     {"is_splite", 1}, {"send_money_user_nikename", "Ada"}});
    // This entry point takes the whole answer as text, with the page under data, so the map is
    // dumped first.
    const app::MarketTradingModel model =
        app::marketTradingModelFromJson(QString::fromStdString(Json{{"status", 0}, {"data", {{"list", {order}}, {"total", 1}}}}.dump()));
    // Stops the test before front() could be called on an empty list.
    ASSERT_EQ(model.data.list->size(), 1u);
    const app::ListElementMarketTrading& read = model.data.list->front();
    EXPECT_EQ(read.originalAmount, Money::fromHundredths(50000));
    EXPECT_EQ(read.receiveMoneyPayTypeArray, std::vector<QString>{QStringLiteral("2")});
    // Both sides come from the model, so this checks that writing is stable; the field checks
    // above tie it to the input.
    EXPECT_EQ(app::MarketTradingModel::fromJson(model.toJson()).toJson().dump(), model.toJson().dump());
    // Every key is written in this fixed order, including those the input lacked, such as
    // channel_type. The extra parentheses keep the preprocessor from splitting the braced list
    // into macro arguments at its commas.
    EXPECT_EQ(keysOf(read.toJson()),
              (std::vector<std::string>{"id", "order_no", "transaction_type", "channel_type",
                                        "channel_fee_rate", "channel_service_rate", "original_amount",
                                        "transaction_amount", "fee_amount", "service_amount",
                                        "send_money_user_id", "send_money_pay_type",
                                        "send_money_pay_type_array", "create_time", "update_time",
                                        "transaction_time", "status", "receive_money_user_id",
                                        "receive_money_pay_type", "receive_money_pay_type_array",
                                        "matching_expire_time", "is_splite", "send_money_user_random_id",
                                        "send_money_user_nikename", "send_money_user_avatar",
                                        "receive_money_user_random_id", "receive_money_user_nikename",
                                        "receive_money_user_avatar", "receive_money_bank_address"}));
    // pageNum and pageSize were not in the answer and are written all the same.
    EXPECT_EQ(keysOf(model.data.toJson()), (std::vector<std::string>{"list", "pageNum", "pageSize", "total"}));
    // Missing lists are empty; a market answer needs data; the text must be a JSON object.
    EXPECT_TRUE(app::ListElementMarketTrading::fromJson(kTradeOrder).receiveMoneyPayTypeArray.empty());
    EXPECT_TRUE(app::MarketTradingData::fromJson(Json::object()).list->empty());
    // An object without data, a list and a text that can't be parsed all have to end in
    // RecordFormatError, so callers have one type to catch and the JSON parser's own exception
    // must not get through.
    EXPECT_THROW((void)app::marketTradingModelFromJson(QStringLiteral(R"({"status":0})")), app::records::RecordFormatError);
    EXPECT_THROW((void)app::marketTradingModelFromJson(QStringLiteral("[1]")), app::records::RecordFormatError);
    EXPECT_THROW((void)app::marketTradingModelFromJson(QStringLiteral("{not json")), app::records::RecordFormatError);
}

TEST(TradeRecords, TransfersShowTheirAmountDirectionAndCollection) {
    // matching_expire_time holds a word that is no date and is still accepted and written back
    // unchanged. transfer_time is stricter: the table above expects "later" to fail there.
    const Json map = {{"id", 7}, {"trade_type", 2}, {"trade_amount", 1234}, {"service_rate", 15},
                      {"matching_expire_time", "soon"}, {"create_time", "2024-05-01 13:45:10"}};
    const app::PreTrade trade = app::PreTrade::fromJson(map);
    // 1234 hundredths are 12.34.
    EXPECT_EQ(trade.tradeAmount->toText(), QStringLiteral("12.34"));
    // A trade_type of 2 is not incoming. The transfer is not collected either, because the map has
    // no transfer_time; the copy below gains one and counts as collected.
    EXPECT_FALSE(trade.incoming());
    EXPECT_FALSE(trade.collected());
    EXPECT_EQ(app::PreTrade::fromJson(trade.toJson()), trade);
    // The map sets six keys, but the record writes its full set of 27, so absent values show up as
    // well.
    EXPECT_EQ(trade.toJson().size(), 27u);
    EXPECT_EQ(trade.toJson()["matching_expire_time"], "soon");
    const app::PreTrade collected = app::PreTrade::fromJson(with(map, {{"transfer_time", "2024-05-02 09:00:00"}}));
    EXPECT_TRUE(collected.collected());

    const app::CollectionDetailsData data = app::CollectionDetailsData::fromJson({{"pre_trade", map}});
    // Compares the records themselves with ==, not their dumps.
    EXPECT_EQ(app::CollectionDetailsData::fromJson(data.toJson()), data);
    app::CollectionDetails holder;
    // A holder built without arguments writes its three keys as null, and preTrade() gives nothing
    // instead of failing on the missing data.
    EXPECT_EQ(holder.toJson().dump(), R"({"status":null,"msg":null,"data":null})");
    EXPECT_FALSE(holder.preTrade().has_value());
    holder = app::CollectionDetails{0, QStringLiteral("ok"), data};
    // preTrade() reaches through data to the nested transfer, which must equal the one read on its
    // own from the same map.
    EXPECT_EQ(holder.preTrade(), trade);
    EXPECT_EQ(holder.toJson()["data"]["pre_trade"]["id"], 7);
}

} // namespace
