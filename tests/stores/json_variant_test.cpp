/*
 * Checks the conversion between QVariant and JSON in both directions, and from raw text to a
 * variant. Tables pair an input with the expected value and its exact type, since equal values can
 * still differ in kind. The round trip then joins both directions on one record. The rules at
 * stake are that integers beyond a double's precision stay exact, whole reals stay reals, and text
 * that cannot be parsed gives an invalid variant instead of an exception.
 */
#include "app/core/json_variant.h"

#include <QDateTime>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using app::jsonOfVariant;
using app::variantOfJson;
using app::variantOfJsonText;
using Json = nlohmann::ordered_json;

TEST(JsonVariantTest, VariantsBecomeTheJsonTheyHold) {
    struct Case {
        const char* name;
        QVariant value;
        const char* json; // the dump of the result
        // Compared besides the dump, because signed and unsigned numbers print alike.
        Json::value_t type;
    };
    const QDateTime noon(QDate(2026, 12, 17), QTime(10, 20, 30, 123), Qt::UTC);
    // 9007199254740993 is 2^53 + 1 and would turn into ...992 on a detour through double. JSON has
    // no form for NaN or infinity, so they become null, as does a type without a text form. The
    // malformed byte 0xFF is replaced by U+FFFD, the bytes EF BF BD, because dump throws on
    // invalid UTF-8. A QVariantHash has no fixed order, so sorted keys make its result repeatable.
    const Case cases[] = {
        {"invalid", QVariant(), "null", Json::value_t::null},
        {"null", QVariant::fromValue(nullptr), "null", Json::value_t::null},
        {"bool", true, "true", Json::value_t::boolean},
        {"int", 7, "7", Json::value_t::number_integer},
        {"negative", -7, "-7", Json::value_t::number_integer},
        {"above a double's exact range", qlonglong(9007199254740993LL), "9007199254740993",
         Json::value_t::number_integer},
        {"largest unsigned", std::numeric_limits<qulonglong>::max(), "18446744073709551615",
         Json::value_t::number_unsigned},
        {"whole real stays a real", 5.0, "5.0", Json::value_t::number_float},
        {"real", 0.1, "0.1", Json::value_t::number_float},
        {"not a number", std::nan(""), "null", Json::value_t::null},
        {"infinity", std::numeric_limits<double>::infinity(), "null", Json::value_t::null},
        {"text", QStringLiteral("héllo \"q\""), "\"héllo \\\"q\\\"\"", Json::value_t::string},
        {"empty text", QString(), "\"\"", Json::value_t::string},
        {"bytes", QByteArray("abc"), "\"abc\"", Json::value_t::string},
        {"malformed bytes", QByteArray("a\xff"), "\"a\xef\xbf\xbd\"", Json::value_t::string},
        {"texts", QStringList{QStringLiteral("b"), QStringLiteral("a")}, R"(["b","a"])",
         Json::value_t::array},
        {"list keeps its order", QVariantList{3, QStringLiteral("x"), QVariant(), false},
         R"([3,"x",null,false])", Json::value_t::array},
        {"map", QVariantMap{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QVariantList{1.5}}},
         R"({"a":[1.5],"b":1})", Json::value_t::object},
        {"nested",
         QVariantMap{{QStringLiteral("user"),
                      QVariantMap{{QStringLiteral("id"), qlonglong(1700000000000000001LL)},
                                  {QStringLiteral("tags"), QStringList{QStringLiteral("t")}}}}},
         R"({"user":{"id":1700000000000000001,"tags":["t"]}})", Json::value_t::object},
        {"hash in sorted order",
         QVariantHash{{QStringLiteral("z"), 1}, {QStringLiteral("m"), 2}, {QStringLiteral("a"), 3}},
         R"({"a":3,"m":2,"z":1})", Json::value_t::object},
        {"empty map", QVariantMap(), "{}", Json::value_t::object},
        {"date-time", noon, "\"2026-12-17T10:20:30.123Z\"", Json::value_t::string},
        {"invalid date-time", QDateTime(), "null", Json::value_t::null},
        {"address", QUrl(QStringLiteral("https://h.example/a b?q=1")), "\"https://h.example/a%20b?q=1\"",
         Json::value_t::string},
        {"no text form", QSize(2, 3), "null", Json::value_t::null},
    };
    for (const Case& c : cases) {
        const Json json = jsonOfVariant(c.value);
        EXPECT_EQ(json.dump(), c.json) << c.name;
        EXPECT_EQ(json.type(), c.type) << c.name;
    }
}

// Integers become LongLong as long as they fit, and ULongLong from 2^63 on: 9223372036854775807 is
// the last signed value and the next one is unsigned. A decimal point or an exponent makes a
// Double even for a whole number, so 1e3 does not come back as an integer.
TEST(JsonVariantTest, JsonBecomesTheVariantCallersRead) {
    struct Case {
        const char* json;
        QVariant value;
        QMetaType::Type type;
    };
    const Case cases[] = {
        {"null", QVariant::fromValue(nullptr), QMetaType::Nullptr},
        {"false", false, QMetaType::Bool},
        {"5", qlonglong(5), QMetaType::LongLong},
        {"-5", qlonglong(-5), QMetaType::LongLong},
        {"9223372036854775807", std::numeric_limits<qlonglong>::max(), QMetaType::LongLong},
        {"9223372036854775808", qulonglong(9223372036854775808ULL), QMetaType::ULongLong},
        {"18446744073709551615", std::numeric_limits<qulonglong>::max(), QMetaType::ULongLong},
        {"5.0", 5.0, QMetaType::Double},
        {"1e3", 1000.0, QMetaType::Double},
        {R"("ünï")", QStringLiteral("ünï"), QMetaType::QString},
        {R"([2,"a",[true]])", QVariantList{qlonglong(2), QStringLiteral("a"), QVariantList{true}},
         QMetaType::QVariantList},
        {R"({"b":{"c":null},"a":1.25})",
         QVariantMap{{QStringLiteral("a"), 1.25},
                     {QStringLiteral("b"), QVariantMap{{QStringLiteral("c"), QVariant::fromValue(nullptr)}}}},
         QMetaType::QVariantMap},
    };
    for (const Case& c : cases) {
        const QVariant value = variantOfJson(Json::parse(c.json));
        // The type is checked on its own, since QVariant compares numbers of different types by
        // value: 5 and 5.0 would pass as equal.
        EXPECT_EQ(value.typeId(), c.type) << c.json;
        EXPECT_EQ(value, c.value) << c.json;
    }
}

// The id lies beyond 2^53 and seq beyond the signed range, so a step through double or qint64
// would change them. The pair type 2 and whole 3.0 shows that integers and reals are not merged on
// the way.
TEST(JsonVariantTest, ARoundTripKeepsNumbersExactAndKindsApart) {
    // Keys in sorted order: a QVariantMap keeps its keys so, an array keeps its order.
    const Json record = Json::parse(R"({"amount":12.5,"flag":true,"id":1700000000000000123,"list":[3,1,2],)"
                                    R"("none":null,"seq":18446744073709551615,"type":2,"whole":3.0})");
    const QVariant value = variantOfJson(record);
    const Json back = jsonOfVariant(value);
    EXPECT_EQ(back.dump(), record.dump());
    EXPECT_TRUE(back["type"].is_number_integer());
    EXPECT_TRUE(back["whole"].is_number_float());
    EXPECT_EQ(back["id"].get<qint64>(), 1700000000000000123LL);
    EXPECT_EQ(value.toMap().value(QStringLiteral("id")).toLongLong(), 1700000000000000123LL);
}

// Any complete JSON value counts, a bare number or text included, and spaces around it are
// allowed. Single quotes, an unclosed brace or anything left over after the value make the whole
// text invalid; no part of it is returned.
TEST(JsonVariantTest, TextsThatAreNoJsonGiveAnInvalidVariant) {
    struct Case {
        const char* text;
        bool valid;
        QMetaType::Type type;
    };
    const Case cases[] = {
        {R"( {"route": "/x", "n": 1} )", true, QMetaType::QVariantMap},
        {"[1, 2]", true, QMetaType::QVariantList},
        {"42", true, QMetaType::LongLong},
        {R"("text")", true, QMetaType::QString},
        {"", false, QMetaType::UnknownType},
        {"{", false, QMetaType::UnknownType},
        {"{'a': 1}", false, QMetaType::UnknownType},
        {"group-7", false, QMetaType::UnknownType},
        {"[1] trailing", false, QMetaType::UnknownType},
    };
    for (const Case& c : cases) {
        const QVariant value = variantOfJsonText(QString::fromUtf8(c.text));
        EXPECT_EQ(value.isValid(), c.valid) << c.text;
        EXPECT_EQ(value.typeId(), c.type) << c.text;
    }

    // A nesting beyond any argument map is refused rather than converted level by level.
    const auto nested = [](int depth) {
        // Builds nothing but brackets: a depth of 3 gives [[[]]].
        return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
    };
    // Conversion that descends one call per level could exhaust the stack on 200000 levels, so
    // such a text has to come back invalid. A depth of 100 must still convert, which leaves the
    // exact limit open between the two.
    EXPECT_EQ(variantOfJsonText(nested(100)).typeId(), QMetaType::QVariantList);
    EXPECT_FALSE(variantOfJsonText(nested(200000)).isValid());
}
