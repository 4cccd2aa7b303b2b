/*
 * Exercises the rules that sit between a web page and the app. An address prefix picks an action,
 * an origin check decides whether the request is heard, query values are decoded, and JSON becomes
 * user and order records. The way back is covered as well: values become script literals and
 * records are written to JSON again. The tests pass literal inputs to functions and compare
 * results, so they need no window or event loop, share no state and can run in any order. Table
 * rows stream their input after the expectation, which names the row that failed.
 */
#include "app/web/web_bridge.h"
#include "app/web/web_profiles.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using app::BridgeAction;

struct PrefixCase {
    const char* url;
    BridgeAction action;
};

TEST(BridgeActions, EachPrefixDecidesInItsOrder) {
    const PrefixCase cases[] = {
        {"sw://close", BridgeAction::close},
        {"sw://closeAll?x=1", BridgeAction::close}, // anything that begins with it
        {"sw://login/success?token=t", BridgeAction::loginSuccess},
        {"sw://im/binding?userModel=%7B%7D", BridgeAction::imBinding},
        {"sw://im/order?order=%7B%7D", BridgeAction::imOrder},
        {"sw://cms/login/success?token=t", BridgeAction::cmsLoginSuccess},
        {"sw://cms/loginOut", BridgeAction::cmsLoginOut},
        {"sw://cms/isSave?data=1", BridgeAction::cmsIsSave},
        {"sw://cms/saveName?data=n", BridgeAction::cmsSaveName},
        {"sw://cms/language?data=en", BridgeAction::cmsLanguage},
        {"sw://cms/other", BridgeAction::none},
        {"sw://login", BridgeAction::none},
        {"https://web.murvel.app/sw://close", BridgeAction::none},
        {"SW://close", BridgeAction::none},
    };
    for (const PrefixCase& entry : cases) {
        EXPECT_EQ(app::bridgeActionOf(QString::fromLatin1(entry.url)), entry.action) << entry.url;
    }
}

// The tag starts the query with a question mark when there is none yet and joins an existing one
// with an ampersand. Language and country fall back separately.
TEST(BridgeLanguage, TagIsAppendedWithTheRightSeparator) {
    EXPECT_EQ(
        app::languageTaggedUrl(QStringLiteral("https://w/page"), QStringLiteral("zh"), QStringLiteral("TW")),
        QStringLiteral("https://w/page?lang=zh_TW"));
    EXPECT_EQ(app::languageTaggedUrl(QStringLiteral("https://w/page?a=1"), QStringLiteral("ru"),
                                     QStringLiteral("RU")),
              QStringLiteral("https://w/page?a=1&lang=ru_RU"));
    EXPECT_EQ(app::languageTaggedUrl(QStringLiteral("https://w/page"), QString(), QString()),
              QStringLiteral("https://w/page?lang=en_US"));
    // The language stays vi and just the empty country becomes US, which gives vi_US.
    EXPECT_EQ(app::languageTaggedUrl(QStringLiteral("https://w/"), QStringLiteral("vi"), QString()),
              QStringLiteral("https://w/?lang=vi_US"));
}

// The page is the address the request comes from; the host is the configured web service, written
// with its port when that is not the https default.
struct OriginCase {
    const char* request;
    bool mainFrame;
    const char* page;
    const char* host;
    bool allowed;
};

// The conditions hold together: an sw request, the main frame, an https page, and the configured
// host with its port. The last row comes from the right page but is an ordinary address, so this
// check answers false for it.
TEST(BridgeOrigin, OnlyTheMainFrameOfAnHttpsWebServicePageIsHeard) {
    const OriginCase cases[] = {
        {"sw://close", true, "https://web.murvel.app/cs", "web.murvel.app", true},
        {"sw://close", true, "https://WEB.murvel.app/cs?x=1", "web.murvel.app", true},
        {"sw://close", true, "https://web.murvel.app:443/cs", "web.murvel.app", true},
        {"sw://close", true, "https://127.0.0.1:8443/cs", "127.0.0.1:8443", true},
        {"sw://close", false, "https://web.murvel.app/cs", "web.murvel.app", false}, // sub-frame
        {"sw://close", true, "http://web.murvel.app/cs", "web.murvel.app", false},   // not https
        {"sw://close", true, "https://evil.example/cs", "web.murvel.app", false},
        {"sw://close", true, "https://web.murvel.app.evil.example/", "web.murvel.app", false},
        {"sw://close", true, "https://web.murvel.app:8443/cs", "web.murvel.app", false}, // other port
        {"sw://close", true, "https://127.0.0.1:9000/cs", "127.0.0.1:8443", false},
        {"sw://close", true, "data:text/html,<a>", "web.murvel.app", false},
        {"sw://close", true, "file:///tmp/page.html", "web.murvel.app", false},
        {"sw://close", true, "https://web.murvel.app/cs", "", false}, // no host configured
        {"https://web.murvel.app/next", true, "https://web.murvel.app/cs", "web.murvel.app", false},
    };
    for (const OriginCase& entry : cases) {
        // QUrl lower-cases the host while parsing but keeps an explicit :443, so the comparison
        // itself has to treat 443 as equal to no port.
        EXPECT_EQ(app::isBridgeRequestAllowed(QUrl(QString::fromLatin1(entry.request)), entry.mainFrame,
                                              QUrl(QString::fromLatin1(entry.page)),
                                              QString::fromLatin1(entry.host)),
                  entry.allowed)
            << entry.request << " from " << entry.page << " (host " << entry.host << ")";
    }
}

// The path stays, so a log line still tells which action was asked for.
TEST(BridgeLog, AddressesLoseTheirQueryAndFragment) {
    const QString logged = app::bridgeUrlForLog(QUrl(QStringLiteral("sw://login/success?token=SECRET#frag")));
    EXPECT_EQ(logged, QStringLiteral("sw://login/success"));
    // The password stands before the host, so cutting the address at the question mark would not
    // remove it.
    EXPECT_FALSE(app::bridgeUrlForLog(QUrl(QStringLiteral("https://u:pw@h/p?token=SECRET")))
                     .contains(QStringLiteral("pw")));
}

// Pairs have to be split before they are decoded. Decoding first would turn M%26M into M&M and end
// the value at the first M.
TEST(BridgeQuery, ValuesArePercentAndPlusDecoded) {
    const QUrl url(QStringLiteral("sw://cms/saveName?data=J%C3%BCrgen+M%26M&empty="));
    EXPECT_EQ(app::bridgeQueryValue(url, QStringLiteral("data")), QStringLiteral("Jürgen M&M"));
    // A key with an empty value yields an empty text, while a missing key yields no value; callers
    // can tell the two apart.
    EXPECT_EQ(app::bridgeQueryValue(url, QStringLiteral("empty")), QString());
    EXPECT_FALSE(app::bridgeQueryValue(url, QStringLiteral("token")).has_value());
}

// The ciphertext and sign are percent-coded once more inside the JSON, so a%2Bb%3D is read as
// a+b=.
TEST(BridgeRecords, UserModelKeepsItsFieldsAndDecodesTheSignedOnes) {
    const auto user = app::ClubUserModel::fromJsonText(QStringLiteral(
        R"({"area":"86","nickname":"Ann","status":2,"club_id":7,"ciphertext":"a%2Bb%3D","sign":"s%20t"})"));
    EXPECT_EQ(user.area, QStringLiteral("86"));
    EXPECT_EQ(user.nickname, QStringLiteral("Ann"));
    EXPECT_EQ(user.status, 2);
    EXPECT_FALSE(user.clubId.has_value()); // a number where a text belongs counts as absent
    EXPECT_EQ(user.ciphertext, QStringLiteral("a+b="));
    EXPECT_EQ(user.sign, QStringLiteral("s t"));
}

TEST(BridgeRecords, OrderModelReadsNumbers) {
    const auto order = app::OrderModel::fromJsonText(
        QStringLiteral(R"({"order_no":"N1","amount":12.5,"order_type":1,"ciphertext":"c","sign":"s"})"));
    EXPECT_EQ(order.orderNo, QStringLiteral("N1"));
    EXPECT_EQ(order.amount, 12.5);
    EXPECT_EQ(order.orderType, 1);
    const auto floatType =
        app::OrderModel::fromJsonText(QStringLiteral(R"({"order_type":2.0,"ciphertext":"c","sign":"s"})"));
    EXPECT_EQ(floatType.orderType, 2);
    // A fraction, a number beyond the range of int and a text each leave the field absent without
    // refusing the record. The range must be checked before converting, because casting 1e300 to
    // int is undefined.
    for (const char* type : {"1.5", "1e300", "\"1\""}) {
        const auto odd =
            app::OrderModel::fromJsonText(QStringLiteral(R"({"order_type":%1,"ciphertext":"c","sign":"s"})")
                                              .arg(QString::fromLatin1(type)));
        EXPECT_FALSE(odd.orderType.has_value()) << type;
    }
}

// A usable record is a JSON object with both signed fields as texts. Malformed JSON must surface
// as BridgeValueError too, not as the parser's own exception.
TEST(BridgeRecords, UnusableValuesAreRefused) {
    const char* bad[] = {
        "", "not json", "[1,2]", R"({"sign":"s"})", R"({"ciphertext":"c"})", R"({"ciphertext":1,"sign":"s"})",
    };
    for (const char* text : bad) {
        EXPECT_THROW(app::ClubUserModel::fromJsonText(QString::fromLatin1(text)), app::BridgeValueError)
            << text;
        EXPECT_THROW(app::OrderModel::fromJsonText(QString::fromLatin1(text)), app::BridgeValueError) << text;
    }
}

// The text holds a quote that would end a literal early, plus U+2028 and U+2029, which JSON
// permits raw but older JavaScript treats as line ends.
TEST(BridgeScripts, ValuesBecomeFullyEscapedStringLiterals) {
    const QString hostile = QStringLiteral("a\"); alert('x'); (\"\\\n\r\t</script>") + QChar(0x2028) +
                            QChar(0x2029) + QChar(0x01) + QStringLiteral("ü");
    const QString literal = app::scriptStringLiteral(hostile);
    // The quotes belong to the result, so a script builder inserts it without adding its own.
    ASSERT_TRUE(literal.startsWith(QLatin1Char('"')) && literal.endsWith(QLatin1Char('"')));
    // No raw line break or separator survives, and the literal reads back as the same text.
    for (const QChar c : {QChar(u'\n'), QChar(u'\r'), QChar(0x2028), QChar(0x2029), QChar(0x01)}) {
        EXPECT_FALSE(literal.contains(c));
    }
    const auto parsed = nlohmann::json::parse(literal.toStdString());
    EXPECT_EQ(QString::fromStdString(parsed.get<std::string>()), hostile);

    // The script ends with getItem, so running it yields the value just stored.
    const QString script = app::localStorageScript(QStringLiteral("im_user_uuid"), hostile);
    EXPECT_EQ(
        script,
        QStringLiteral("localStorage.setItem(\"im_user_uuid\", %1); localStorage.getItem(\"im_user_uuid\");")
            .arg(literal));
}

// The sw scheme is refused here as well: link pages do not get the bridge actions.
TEST(LinkPages, OnlyWebAddressesAreOpened) {
    EXPECT_TRUE(app::isLinkNavigationAllowed(QUrl(QStringLiteral("https://example.org/a"))));
    EXPECT_TRUE(app::isLinkNavigationAllowed(QUrl(QStringLiteral("http://example.org/a"))));
    for (const char* url : {"sw://close", "sw://login/success?token=t", "file:///etc/passwd", "mailto:a@b",
                            "javascript:alert(1)", "data:text/html,x"}) {
        EXPECT_FALSE(app::isLinkNavigationAllowed(QUrl(QString::fromLatin1(url)))) << url;
    }
}

} // namespace

// Reading decodes the signed fields and writing codes them again, so the page gets back a%2Bb
// although the record holds a+b.
TEST(BridgeRecords, SignedFieldsRoundTripThroughUrlCodingAndEveryKeyIsWritten) {
    const nlohmann::json page{{"nickname", "Ann"}, {"status", 3}, {"ciphertext", "a%2Bb"}, {"sign", "x%2Fy%3D"}};
    const auto user = app::ClubUserModel::fromJson(page);
    EXPECT_EQ(user.ciphertext, QStringLiteral("a+b"));
    EXPECT_EQ(user.sign, QStringLiteral("x/y="));
    const nlohmann::json written = user.toJson();
    EXPECT_EQ(written.at("ciphertext"), "a%2Bb");
    EXPECT_EQ(written.at("sign"), "x%2Fy%3D");
    EXPECT_EQ(written.at("nickname"), "Ann");
    EXPECT_EQ(written.at("status"), 3);
    EXPECT_TRUE(written.at("phone").is_null());
    // Four keys came in and fifteen go out, since a field without a value is written as null
    // instead of being left out.
    EXPECT_EQ(written.size(), 15u);

    // The page's amount goes back exactly as it came.
    const nlohmann::json order{{"order_no", "N7"}, {"amount", 0.1}, {"order_type", 2}, {"ciphertext", "c%20d"},
                               {"sign", "s"}};
    const nlohmann::json back = app::OrderModel::fromJson(order).toJson();
    // Comparing the dumped text catches a change of precision: 0.1 passed through a float would
    // print as 0.10000000149011612.
    EXPECT_EQ(back.at("amount").dump(), order.at("amount").dump());
    EXPECT_EQ(back.at("ciphertext"), "c%20d");
    EXPECT_EQ(back.size(), 9u);

    // Records without values write empty signed texts and nulls.
    const nlohmann::json empty = app::OrderModel{}.toJson();
    EXPECT_EQ(empty.at("ciphertext"), "");
    EXPECT_EQ(empty.at("sign"), "");
    EXPECT_TRUE(empty.at("amount").is_null());
    EXPECT_EQ(app::ClubUserModel{}.toJson().at("sign"), "");

    // Here the value is already parsed, so fromJson itself has to check the shape: no ciphertext,
    // a numeric sign, and an array in place of an object.
    for (const nlohmann::json& missing : {nlohmann::json{{"sign", "s"}}, nlohmann::json{{"ciphertext", "c"}, {"sign", 2}},
                                          nlohmann::json::array()}) {
        EXPECT_THROW(app::ClubUserModel::fromJson(missing), app::BridgeValueError) << missing.dump();
        EXPECT_THROW(app::OrderModel::fromJson(missing), app::BridgeValueError) << missing.dump();
    }
}
