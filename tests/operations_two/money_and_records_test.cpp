/*
 * Checks how amounts and contact records change between text, JSON and their C++ form, without
 * server or repository. Money holds whole hundredths in a qint64, so the tables look for exact
 * values, limits and rejected input in both directions. The record tests read server JSON, write
 * it back as a row and read that again, because a stored row must give the same record as the
 * reply it came from.
 */
#include "app/service/money.h"
#include "app/service/records/contact_records.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using app::Money;
using Json = nlohmann::ordered_json;

// Each text is parsed twice: strictly, where digits beyond the second decimal are refused unless
// they are zeros, and with truncate, which cuts them off towards zero. So "1.230" is 123 both
// ways, while "-1.239" is refused strictly and gives -123 when cut. The text ending in .07 is
// exactly the largest qint64 in hundredths; one hundredth more must be refused and not wrap
// around.
TEST(Money, TextBecomesExactHundredths) {
    struct Case {
        const char* text;
        std::optional<qint64> exact;     // server text
        std::optional<qint64> truncated; // typed text
    };
    const Case cases[] = {
        {"12", 1200, 1200},
        {"12.3", 1230, 1230},
        {"12.34", 1234, 1234},
        {"0.29", 29, 29}, // 0.29 * 100 is 28.999... as a double
        {"1.1", 110, 110},
        {"  7. ", 700, 700},
        {".5", 50, 50},
        {"-0.05", -5, -5},
        {"+3", 300, 300},
        {"1.230", 123, 123},
        {"1.239", std::nullopt, 123},
        {"-1.239", std::nullopt, -123},
        {"92233720368547758.07", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {"92233720368547758.08", std::nullopt, std::nullopt},
        {"100000000000000000", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"1,000", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"12a", std::nullopt, std::nullopt},
        {"１２", std::nullopt, std::nullopt}, // full-width digits are no amount
    };
    // Turns the result into a plain optional number, so that a refused text and an amount can be
    // compared with the table in one way.
    const auto hundredths = [](std::optional<Money> money) {
        return money ? std::optional<qint64>(money->hundredths()) : std::nullopt;
    };
    for (const Case& c : cases) {
        // The table holds UTF-8, which matters for the full-width digits; read as Latin-1 they
        // would be other characters and the case would test something else.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(hundredths(Money::parse(text)), c.exact) << c.text;
        EXPECT_EQ(hundredths(Money::parse(text, Money::ExtraDigits::truncate)), c.truncated) << c.text;
    }
}

// On the wire an amount is an integer or a text of an integer, already in hundredths: 1234 means
// 12.34. No decimals and no surrounding spaces are accepted here, unlike in parse. The largest
// quint64 does not fit into qint64 and must be refused, not turned negative.
TEST(Money, WireValuesAreWholeHundredths) {
    struct Case {
        Json value;
        std::optional<qint64> hundredths;
    };
    const Case cases[] = {
        {Json(1234), 1234},
        {Json(-5), -5},
        {Json("250"), 250},
        {Json("-250"), -250},
        {Json(std::numeric_limits<quint64>::max()), std::nullopt},
        {Json(12.5), std::nullopt},
        {Json("12.5"), std::nullopt},
        {Json(" 12"), std::nullopt},
        {Json(""), std::nullopt},
        {Json(), std::nullopt},
        {Json(true), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Money> money = Money::fromWire(c.value);
        EXPECT_EQ(money ? std::optional<qint64>(money->hundredths()) : std::nullopt, c.hundredths)
            << c.value.dump();
    }
    // The amount goes out as a bare number, without quotes or a decimal point.
    EXPECT_EQ(Money::fromHundredths(1050).toWire().dump(), "1050");
}

// The short form drops a second decimal that is zero but keeps the first, so 100000 gives
// "1000.0". Whole units are rounded with halves going away from zero: 250 gives 3, -250 gives -3,
// and 249 gives 2.
TEST(Money, HundredthsBecomeText) {
    struct Case {
        qint64 hundredths;
        const char* twoDecimals;
        const char* shortest;
        qint64 units;
    };
    const Case cases[] = {
        {0, "0.00", "0.0", 0},
        {1, "0.01", "0.01", 0},
        {5, "0.05", "0.05", 0},
        {50, "0.50", "0.5", 1},
        {150, "1.50", "1.5", 2},
        {249, "2.49", "2.49", 2},
        {250, "2.50", "2.5", 3},
        {-250, "-2.50", "-2.5", -3},
        {-5, "-0.05", "-0.05", 0},
        {100000, "1000.00", "1000.0", 1000},
        {123456, "1234.56", "1234.56", 1235},
        {std::numeric_limits<qint64>::min(), "-92233720368547758.08", "-92233720368547758.08",
         -92233720368547758},
    };
    for (const Case& c : cases) {
        const Money money = Money::fromHundredths(c.hundredths);
        EXPECT_EQ(money.toText(), QString::fromLatin1(c.twoDecimals)) << c.hundredths;
        EXPECT_EQ(money.toShortText(), QString::fromLatin1(c.shortest)) << c.hundredths;
        EXPECT_EQ(money.roundedUnits(), c.units) << c.hundredths;
        // The smallest qint64 is left out of the way back: its size without the sign is one more
        // than the largest qint64.
        if (c.hundredths != std::numeric_limits<qint64>::min()) {
            EXPECT_EQ(Money::parse(money.toText()), money) << c.hundredths;
        }
    }
}

// Keys missing from the reply take defaults such as an empty desc and 0 for isFriend, and the row
// is written with all 24 columns. The key is_voice is not part of it. The time token is odd and
// above 2^53, so passing it through a double would change it.
TEST(ContactRecords, AFriendRowReadsBackTheSameValues) {
    const Json server = {{"userId", 9},
                         {"id", 3},
                         {"nickName", "Ann"},
                         {"isBlackState", 1},
                         {"isBlackStatedBy", 0},
                         {"isCancelAccount", 1},
                         {"latestTimeToken", 17000000000000001LL},
                         {"createTime", "2024-01-02 03:04:05.000"},
                         {"is_voice", 2}};
    const app::FriendList contact = app::FriendList::fromJson(server);
    EXPECT_EQ(contact.desc, QString());
    EXPECT_EQ(contact.isFriend, 0);
    const Json row = contact.toJson();
    EXPECT_EQ(row.size(), 24u);
    EXPECT_FALSE(row.contains("is_voice"));
    // Flags are true or false in the record but 1 or 0 in the row.
    EXPECT_EQ(row["isBlackState"], 1);
    EXPECT_EQ(row["isBlackStatedBy"], 0);
    const app::FriendList again = app::FriendList::fromJson(row);
    EXPECT_TRUE(again.isBlackState);
    EXPECT_FALSE(again.isBlackStatedBy);
    EXPECT_TRUE(again.isCancelAccount);
    EXPECT_EQ(again.latestTimeToken, 17000000000000001LL);
    EXPECT_EQ(again.createTime, contact.createTime);
    EXPECT_EQ(again.toJson(), row);
}

// Reading a friend stops quietly at the first value of the wrong kind. Here sex is a text, so
// userId and nickName are kept, while randomNo stays unset although its own value is fine.
TEST(ContactRecords, AFriendWithAValueOfTheWrongKindKeepsWhatCameBefore) {
    const app::FriendList contact = app::FriendList::fromJson(
        {{"userId", 9}, {"nickName", "Ann"}, {"sex", "female"}, {"randomNo", "im1"}});
    EXPECT_EQ(contact.userId, 9);
    EXPECT_EQ(contact.nickName, QStringLiteral("Ann"));
    EXPECT_FALSE(contact.sex.has_value());
    EXPECT_FALSE(contact.randomNo.has_value());
    // A group is not forgiving.
    EXPECT_THROW((void)app::GroupModel::fromJson({{"id", "300"}}), app::records::RecordFormatError);
}

TEST(ContactRecords, AGroupRowKeepsItsMembersAsTextAndNoPassword) {
    struct Case {
        const char* name;
        Json list;
        std::optional<std::size_t> members;
    };
    const Json member = {{"id", "m1"}, {"userId", 4}, {"nickName", "Bo"}};
    // Members can arrive as a JSON list or as text holding one. The text "null" has to mean no
    // list, which is not the same as an empty list.
    const Case cases[] = {
        {"absent", Json(), std::nullopt},
        {"text null", Json("null"), std::nullopt},
        {"text of a list", Json(Json::array({member}).dump()), 1},
        {"list", Json::array({member, member}), 2},
    };
    for (const Case& c : cases) {
        Json map = {{"id", 300}, {"groupPwd", "secret"}, {"groupAvatar", ""}};
        // A null in the table means that the key is left out of the map altogether.
        if (!c.list.is_null()) {
            map["list"] = c.list;
        }
        const app::GroupModel group = app::GroupModel::fromJson(map);
        EXPECT_EQ(group.list ? std::optional<std::size_t>(group.list->size()) : std::nullopt, c.members)
            << c.name;
        EXPECT_FALSE(group.groupAvatar.has_value()) << c.name;
        const Json row = group.toDatabaseJson();
        // The password was present in the input, but it must not reach the stored row.
        EXPECT_TRUE(row["groupPwd"].is_null()) << c.name;
        // The list column is text even when the group has no list, and reading that text back must
        // again give no list.
        ASSERT_TRUE(row["list"].is_string()) << c.name;
        const app::GroupModel back = app::GroupModel::fromJson(row);
        EXPECT_EQ(back.list ? std::optional<std::size_t>(back.list->size()) : std::nullopt, c.members)
            << c.name;
        if (back.list && !back.list->empty()) {
            EXPECT_EQ(back.list->front().nickName, QStringLiteral("Bo")) << c.name;
        }
    }
}

} // namespace
