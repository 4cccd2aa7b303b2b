/*
 * Pins down how single JSON values are read and written, how date-times are parsed, and how money,
 * rates and fees are rounded and printed. Nearly all of it is table driven: a row holds an input
 * and the expected outcome, and small lambdas fold a RecordFormatError into a plain value so that
 * failures fit into the same table as results. The tests don't depend on each other, but the
 * expectations for local times rest on the time zone environment registered before they run.
 */
#include "app/service/money.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/record_json.h"
#include "tests/wallet_records/zone_fixture.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

namespace {

using app::Money;
using app::PerMille;
using app::ServiceFee;
using app::records::Json;
using app::records::RecordFormatError;
using app::records::WrittenDateTime;

// The registration runs during static initialization, so googletest sets the environment up before
// the first test. The pointer is kept only because a namespace-scope call needs a variable to
// initialize. Googletest owns the environment and deletes it, so it must not be deleted here.
[[maybe_unused]] testing::Environment* const kZone =
    testing::AddGlobalTestEnvironment(new wallet_records_test::BerlinZone);

// The value as JSON, nothing staying nothing.
template <typename T, typename F> std::optional<Json> jsonOf(const std::optional<T>& value, F&& write) {
    // An absent value stays std::nullopt and does not become JSON null. That lets outcome tell
    // "absent" from a value whose dump is "null".
    return value ? std::optional<Json>(write(*value)) : std::nullopt;
}

// Unwraps to plain integers, so a table can state the expected amount as a number or as nothing.
std::optional<qint64> hundredthsOf(std::optional<Money> money) {
    return money ? std::optional<qint64>(money->hundredths()) : std::nullopt;
}

// A null under the key counts as a missing key. The optional rules then give nothing and the
// required ones fail, while a value of the wrong kind fails both. The raw rule takes whatever is
// there.
TEST(WalletReadingRules, EachKindTakesOnlyItsOwnValues) {
    // What each rule makes of one value under "k": the read value's dump, "absent", or "fails".
    struct Case {
        const char* name;
        Json map;
        const char* integer;
        const char* requiredInteger;
        const char* text;
        const char* requiredText;
        const char* amount;
        // A missing key and a null both dump as "null" here, so this column can't tell them apart.
        const char* raw;
    };
    // Digits in a text are not converted: "10001" fails as an integer and as an amount. The last
    // row holds 18446744073709551615, above the qint64 maximum of 9223372036854775807, and has to
    // fail rather than wrap round to -1; the raw value keeps all its digits.
    const Case cases[] = {
        {"missing", Json::object(), "absent", "fails", "absent", "fails", "absent", "null"},
        {"null", {{"k", nullptr}}, "absent", "fails", "absent", "fails", "absent", "null"},
        {"integer", {{"k", 10001}}, "10001", "10001", "fails", "fails", "10001", "10001"},
        {"negative", {{"k", -5}}, "-5", "-5", "fails", "fails", "-5", "-5"},
        {"integer as text", {{"k", "10001"}}, "fails", "fails", "\"10001\"", "\"10001\"", "fails", "\"10001\""},
        {"fraction", {{"k", 1.5}}, "fails", "fails", "fails", "fails", "fails", "1.5"},
        {"flag", {{"k", true}}, "fails", "fails", "fails", "fails", "fails", "true"},
        {"empty text", {{"k", ""}}, "fails", "fails", "\"\"", "\"\"", "fails", "\"\""},
        {"list", {{"k", Json::array({1})}}, "fails", "fails", "fails", "fails", "fails", "[1]"},
        {"beyond the range", {{"k", std::numeric_limits<quint64>::max()}}, "fails", "fails", "fails", "fails", "fails",
         "18446744073709551615"},
    };
    const auto outcome = [](auto read) -> std::string {
        // Only RecordFormatError counts as "fails". Any other exception escapes and fails the
        // test, so a reader that throws the wrong type is noticed.
        try {
            const std::optional<Json> value = read();
            return value ? value->dump() : "absent";
        } catch (const RecordFormatError&) {
            return "fails";
        }
    };
    namespace records = app::records;
    for (const Case& c : cases) {
        const Json& m = c.map;
        EXPECT_EQ(outcome([&] { return jsonOf(records::intAt(m, "k"), [](qint64 v) { return Json(v); }); }),
                  c.integer)
            << c.name;
        EXPECT_EQ(outcome([&] { return std::optional<Json>(records::requiredIntAt(m, "k")); }), c.requiredInteger)
            << c.name;
        EXPECT_EQ(outcome([&] { return jsonOf(records::textAt(m, "k"), [](const QString& v) { return Json(v.toStdString()); }); }),
                  c.text)
            << c.name;
        EXPECT_EQ(outcome([&] { return std::optional<Json>(records::requiredTextAt(m, "k").toStdString()); }),
                  c.requiredText)
            << c.name;
        // The amount goes back through toWire, so this column checks reading and writing together:
        // 10001 hundredths must come out as the integer 10001.
        EXPECT_EQ(outcome([&] { return jsonOf(records::amountAt(m, "k"), [](Money v) { return v.toWire(); }); }),
                  c.amount)
            << c.name;
        EXPECT_EQ(records::rawAt(m, "k").dump(), c.raw) << c.name;
    }
}

// A minimal record for the list readers, which need a type with a static fromJson. It can fail in
// two ways, by not being a map and by lacking its id, and the table below has a row for each.
struct Entry {
    qint64 id = 0;
    static Entry fromJson(const Json& map) {
        // Checked before the id is looked up, so an element such as 7 is refused as a record.
        app::records::requireMap(map, "Entry");
        return Entry{app::records::requiredIntAt(map, "id")};
    }
};

TEST(WalletReadingRules, ListsFailOnOneBadElementAndTheMissingListIsPerRecord) {
    struct Case {
        const char* name;
        Json map;
        std::optional<std::size_t> required; // nothing: the reader fails
        std::optional<std::size_t> orEmpty;
        std::optional<std::size_t> texts;
    };
    const Json good = {{"id", 1}};
    // The three readers differ on a missing or null list: requiredItemsAt fails, while the other
    // two give an empty one. They agree that one bad element fails the whole list and is not
    // skipped, so {good, 7} gives nothing rather than a count of 1. The row of two good maps still
    // fails as texts, because maps are no texts.
    const Case cases[] = {
        {"missing", Json::object(), std::nullopt, 0, 0},
        {"null", {{"list", nullptr}}, std::nullopt, 0, 0},
        {"empty", {{"list", Json::array()}}, 0, 0, 0},
        {"two", {{"list", Json::array({good, good})}}, 2, 2, std::nullopt},
        {"one without id", {{"list", Json::array({good, Json::object()})}}, std::nullopt, std::nullopt, std::nullopt},
        {"an element that is no map", {{"list", Json::array({good, 7})}}, std::nullopt, std::nullopt, std::nullopt},
        {"no list", {{"list", Json::object()}}, std::nullopt, std::nullopt, std::nullopt},
        {"texts", {{"list", Json::array({"a", "b"})}}, std::nullopt, std::nullopt, 2},
        {"a number among texts", {{"list", Json::array({"a", 2})}}, std::nullopt, std::nullopt, std::nullopt},
    };
    // A count of 0 means an empty list was read, and nothing means the reader threw; the table
    // relies on that difference.
    const auto count = [](auto read) -> std::optional<std::size_t> {
        try {
            return read().size();
        } catch (const RecordFormatError&) {
            return std::nullopt;
        }
    };
    namespace records = app::records;
    for (const Case& c : cases) {
        EXPECT_EQ(count([&] { return records::requiredItemsAt<Entry>(c.map, "list"); }), c.required) << c.name;
        EXPECT_EQ(count([&] { return records::itemsOrEmptyAt<Entry>(c.map, "list"); }), c.orEmpty) << c.name;
        EXPECT_EQ(count([&] { return records::textsAt(c.map, "list"); }), c.texts) << c.name;
    }
}

TEST(WalletWritingRules, AbsentValuesAreNullAndKeysKeepTheirOrder) {
    namespace records = app::records;
    // The keys go in unsorted, z before a before m, so a map type that sorts its keys would give a
    // different dump and fail the comparison.
    Json map = Json::object();
    map["z"] = records::valueOf(std::optional<qint64>());
    map["a"] = records::valueOf(std::optional<QString>(QStringLiteral("x")));
    // Money is written as its whole number of hundredths: 2.50 becomes 250, neither a text nor a
    // fraction.
    map["m"] = records::valueOf(std::optional<Money>(Money::fromHundredths(250)));
    // A zone-less time is written with a "T" and three fraction digits, but without a "Z", which
    // would turn it into a UTC time for the next reader.
    map["d"] = records::valueOf(WrittenDateTime::parse(QStringLiteral("2024-05-06 07:08:09")));
    map["n"] = records::valueOf(std::optional<WrittenDateTime>());
    map["t"] = records::valueOf(std::vector<QString>{QStringLiteral("p"), QStringLiteral("q")});
    EXPECT_EQ(map.dump(), R"({"z":null,"a":"x","m":250,"d":"2024-05-06T07:08:09.000","n":null,"t":["p","q"]})");
}

TEST(WalletDateTimes, AsWrittenKeepsTheWallClockAndZonedTextsBecomeUtc) {
    struct Case {
        const char* text;
        const char* shown;   // nothing: no date-time
        const char* written; // the writer's ISO text
    };
    // An offset is taken off to reach UTC: 03:04:05.5 at +02:00 is 01:04:05.500Z, and 00:30 at
    // -0130 is 02:00Z. The written text has at least three fraction digits and keeps six where six
    // were given, while the shown text drops them. A date alone means midnight. 30 February is
    // refused and not rolled over into March, and a text of digits is not taken as seconds since
    // the epoch.
    const Case cases[] = {
        {"2024-01-02T03:04:05", "2024-01-02 03:04:05", "2024-01-02T03:04:05.000"},
        {"2024-01-02 03:04:05", "2024-01-02 03:04:05", "2024-01-02T03:04:05.000"},
        {"2024-07-02 03:04:05.123456", "2024-07-02 03:04:05", "2024-07-02T03:04:05.123456"},
        {"2024-01-02T03:04:05Z", "2024-01-02 03:04:05", "2024-01-02T03:04:05.000Z"},
        {"2024-01-02T03:04:05.5+02:00", "2024-01-02 01:04:05", "2024-01-02T01:04:05.500Z"},
        {"2024-01-02T00:30:00-0130", "2024-01-02 02:00:00", "2024-01-02T02:00:00.000Z"},
        // A wall-clock time that Berlin skips when summer time starts is still that time.
        {"2024-03-31 02:30:00", "2024-03-31 02:30:00", "2024-03-31T02:30:00.000"},
        {"2024-01-02", "2024-01-02 00:00:00", "2024-01-02T00:00:00.000"},
        {"2024-02-30 10:00:00", nullptr, nullptr},
        {"2024-01-02 25:00:00", nullptr, nullptr},
        {"yesterday", nullptr, nullptr},
        {"", nullptr, nullptr},
        {"1700000000", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<WrittenDateTime> time = WrittenDateTime::parse(QString::fromLatin1(c.text));
        // These rows must be refused by parse and must also throw through dateTimeAt. The continue
        // is needed because the checks below dereference time.
        if (!c.shown) {
            EXPECT_FALSE(time.has_value()) << c.text;
            EXPECT_THROW((void)app::records::dateTimeAt({{"t", c.text}}, "t"), RecordFormatError) << c.text;
            continue;
        }
        ASSERT_TRUE(time.has_value()) << c.text;
        EXPECT_EQ(time->shown(), QString::fromLatin1(c.shown)) << c.text;
        EXPECT_EQ(time->text(), QString::fromLatin1(c.written)) << c.text;
        // The written text must parse back to an equal value. For the rows with an offset this
        // means that the offset itself is not part of the value: 03:04:05.5+02:00 equals its own
        // 01:04:05.500Z.
        EXPECT_EQ(WrittenDateTime::parse(time->text()), time) << c.text;
    }
    // Null is absent for the optional reader and an error for the required one. A JSON number
    // fails even the optional reader, since it is present but of the wrong kind.
    EXPECT_EQ(app::records::dateTimeAt({{"t", nullptr}}, "t"), std::nullopt);
    EXPECT_THROW((void)app::records::requiredDateTimeAt({{"t", nullptr}}, "t"), RecordFormatError);
    EXPECT_THROW((void)app::records::requiredDateTimeAt(Json::object(), "t"), RecordFormatError);
    EXPECT_THROW((void)app::records::dateTimeAt({{"t", 1700000000}}, "t"), RecordFormatError);
}

TEST(WalletDateTimes, OrderTimesReadZoneLessAsLocalAndMoveZonedOnesIntoTheLocalZone) {
    using app::RecordDateTime;
    // Zone-less: local time. The order's writer keeps the "T".
    const RecordDateTime local = RecordDateTime::requiredAt({{"t", "2024-01-02 03:04:05.250"}}, "t");
    EXPECT_EQ(local.time.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local.isoText(), QStringLiteral("2024-01-02T03:04:05.250"));
    // Moving a time that is already local changes nothing.
    EXPECT_EQ(local.toLocal().isoText(), QStringLiteral("2024-01-02T03:04:05.250"));
    // "Z": UTC when read, the same instant in Berlin once moved.
    const RecordDateTime utc = RecordDateTime::requiredAt({{"t", "2024-01-02T03:04:05Z"}}, "t");
    EXPECT_EQ(utc.isoText(), QStringLiteral("2024-01-02T03:04:05.000Z"));
    const RecordDateTime moved = utc.toLocal();
    // Berlin is one hour ahead of UTC in January, so 03:04:05 becomes 04:04:05; the next check
    // shows that the instant has not moved.
    EXPECT_EQ(moved.isoText(), QStringLiteral("2024-01-02T04:04:05.000"));
    EXPECT_EQ(moved.time.toMSecsSinceEpoch(), utc.time.toMSecsSinceEpoch());
    // The moved text carries no zone and is therefore read as local time again. It gives an equal
    // value only while the process stays in the same time zone.
    EXPECT_EQ(RecordDateTime::parse(moved.isoText()), moved);
    // The same text as written stays in UTC.
    EXPECT_EQ(WrittenDateTime::parse(QStringLiteral("2024-01-02T03:04:05Z"))->shown(),
              QStringLiteral("2024-01-02 03:04:05"));
    EXPECT_EQ(RecordDateTime::at(Json::object(), "t"), std::nullopt);
    // Json() is null, so an absent time is written as null.
    EXPECT_EQ(RecordDateTime::isoValue(std::nullopt), Json());
    EXPECT_THROW((void)RecordDateTime::at({{"t", "soon"}}, "t"), RecordFormatError);
    EXPECT_THROW((void)RecordDateTime::requiredAt({{"t", nullptr}}, "t"), RecordFormatError);
}

TEST(WalletMoney, TypedAmountsRoundToTheNearestHundredthHalvesAwayFromZero) {
    struct Case {
        const char* text;
        std::optional<qint64> rounded;
        std::optional<qint64> truncated;
    };
    // The third decimal decides the rounding: 1.005 gives 101 and -1.005 gives -101, while
    // truncation moves towards zero and gives 100 and -100. The qint64 maximum is
    // 92233720368547758.07. Rounding .075 would need one hundredth more, so that text is refused,
    // though truncating it still fits. Spaces around a number are accepted; exponents, commas and
    // a second point are not.
    const Case cases[] = {
        {"1.005", 101, 100}, // a binary double holds 1.00499999...
        {"1.0049999", 100, 100},
        {"1.015", 102, 101},
        {"0.125", 13, 12},
        {"2.675", 268, 267},
        {"-1.005", -101, -100},
        {"-0.004", 0, 0},
        {"9.999", 1000, 999},
        {"12", 1200, 1200},
        {"12.3", 1230, 1230},
        {" 7.5 ", 750, 750},
        {"92233720368547758.07", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {"92233720368547758.075", std::nullopt, std::numeric_limits<qint64>::max()},
        {"abc", std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt},
        {"1,2", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"1.2.3", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(hundredthsOf(Money::parse(text, Money::ExtraDigits::round)), c.rounded) << c.text;
        EXPECT_EQ(hundredthsOf(Money::parse(text, Money::ExtraDigits::truncate)), c.truncated) << c.text;
    }
}

TEST(WalletMoney, TrimmedAndPercentageForms) {
    struct AmountCase {
        qint64 hundredths;
        const char* trimmed;
    };
    // Trailing zeros go, and the point with them when nothing follows it: 1000 gives "10" and 150
    // gives "1.5". The sign has to survive a whole part of 0, so -5 gives "-0.05".
    const AmountCase amounts[] = {
        {1000, "10"}, {5, "0.05"}, {150, "1.5"}, {1234, "12.34"}, {0, "0"}, {-1250, "-12.5"}, {-5, "-0.05"},
    };
    for (const AmountCase& c : amounts) {
        EXPECT_EQ(Money::fromHundredths(c.hundredths).toTrimmedText(), QString::fromLatin1(c.trimmed)) << c.hundredths;
    }
    struct RateCase {
        qint64 perMille;
        const char* shortest;
        const char* trimmed;
        qint64 rounded;
    };
    // One percent is ten per mille, so a single decimal is always exact: 15 is 1.5 %. The short
    // form keeps that decimal ("1.0") and the trimmed form drops a zero ("1"). The whole percent
    // rounds halves away from zero, so 15 gives 2, -15 gives -2 and 14 gives 1.
    const RateCase rates[] = {
        {15, "1.5", "1.5", 2}, {14, "1.4", "1.4", 1}, {10, "1.0", "1", 1}, {0, "0.0", "0", 0},
        {5, "0.5", "0.5", 1},  {4, "0.4", "0.4", 0},  {-15, "-1.5", "-1.5", -2}, {1000, "100.0", "100", 100},
    };
    for (const RateCase& c : rates) {
        EXPECT_EQ(PerMille::percentShortText(c.perMille), QString::fromLatin1(c.shortest)) << c.perMille;
        EXPECT_EQ(PerMille::percentTrimmedText(c.perMille), QString::fromLatin1(c.trimmed)) << c.perMille;
        EXPECT_EQ(PerMille::percentRounded(c.perMille), c.rounded) << c.perMille;
    }
}

TEST(WalletMoney, ServiceFeeIsExactAndRoundsHalvesAwayFromZero) {
    struct Case {
        qint64 amount; // hundredths
        qint64 rate;   // per-mille
        const char* exact;
        qint64 rounded;
        const char* twoDecimals;
    };
    // Amount times rate is the fee in thousandths of a hundredth: 333 × 15 = 4995, which is
    // 0.04995 and rounds to 5 hundredths. One hundredth at 500 gives exactly half and rounds to 1;
    // at 499 it rounds to 0. In the last row the product with 1000 is far beyond qint64 while the
    // fee itself still fits, so a plain 64-bit multiplication could not pass it.
    const Case cases[] = {
        {10000, 15, "1.5", 150, "1.50"},        // 100.00 at 1.5 %
        {1, 500, "0.005", 1, "0.01"},           // exactly half a hundredth
        {1, 499, "0.00499", 0, "0.00"},
        {333, 15, "0.04995", 5, "0.05"},
        {100500, 1, "1.005", 101, "1.01"},      // 1005.00 at 0.1 %: 1.005, where doubles give 1.00
        {0, 15, "0.0", 0, "0.00"},
        {12345, 0, "0.0", 0, "0.00"},
        {-10050, 100, "-10.05", -1005, "-10.05"},
        {-1, 500, "-0.005", -1, "-0.01"},
        {std::numeric_limits<qint64>::max(), 1000, "92233720368547758.07", std::numeric_limits<qint64>::max(),
         "92233720368547758.07"},
    };
    for (const Case& c : cases) {
        const ServiceFee fee = ServiceFee::of(Money::fromHundredths(c.amount), c.rate);
        // The short text is the exact fee with at least one decimal, so a zero fee reads "0.0".
        // The two-decimal text below follows the rounded fee instead.
        EXPECT_EQ(fee.toShortText(), QString::fromLatin1(c.exact)) << c.amount << " at " << c.rate;
        EXPECT_EQ(fee.rounded().hundredths(), c.rounded) << c.amount << " at " << c.rate;
        EXPECT_EQ(fee.toText(), QString::fromLatin1(c.twoDecimals)) << c.amount << " at " << c.rate;
    }
}

} // namespace
