#include "app/core/redaction.h"

#include <gtest/gtest.h>

using app::isSecretKey;
using app::redactJson;
using app::redactText;

TEST(RedactionTest, SecretKeysAreRecognisedInEverySpelling)
{
    struct Case {
        const char* key;
        bool secret;
    };
    const Case cases[] = {
        {"token", true},          {"Authorization", true},     {"service_token", true},  {"cmsToken", true},
        {"password", true},       {"oldPassWord", true},       {"new_pwd", true},        {"pay_password", true},
        {"payPassword", true},    {"screen_lock_code", true},  {"lockCode", true},       {"check_code", true},
        {"checkCode", true},      {"sign", true},              {"signature", true},      {"pin", true},
        {"cipherKey", true},      {"voice_token", true},       {"verify_code", true},    {"secret", true},
        {"timeToken", false},     {"sendTimeToken", false},    {"time_token", false},    {"userId", false},
        {"text", false},          {"area_code", false},        {"country_code", false},  {"pinned", false},
        {"sign_in_time", false},  {"mType", false},            {"channel", false},       {"", false},
        {"ciphertext", true},     {"pass_word", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSecretKey(QString::fromLatin1(c.key)), c.secret) << c.key;
    }
}

TEST(RedactionTest, JsonIsMaskedAtAnyDepthAndOtherValuesStay)
{
    const auto input = nlohmann::ordered_json::parse(R"({
        "userId": 7, "token": "T1",
        "data": {"list": [{"password": "P1", "name": "n"}, {"pay_password": 123456}]},
        "headers": {"Authorization": "Bearer T1", "Device-Type": 4},
        "body": "{\"check_code\":\"C1\",\"file\":\"a.png\"}",
        "timeToken": "17000000000000000", "empty": null, "pwd": null
    })");
    const auto out = redactJson(input);
    EXPECT_EQ(out["token"], "***");
    EXPECT_EQ(out["data"]["list"][0]["password"], "***");
    EXPECT_EQ(out["data"]["list"][0]["name"], "n");
    EXPECT_EQ(out["data"]["list"][1]["pay_password"], "***");
    EXPECT_EQ(out["headers"]["Authorization"], "***");
    EXPECT_EQ(out["headers"]["Device-Type"], 4);
    EXPECT_EQ(out["timeToken"], "17000000000000000");
    EXPECT_EQ(out["userId"], 7);
    EXPECT_TRUE(out["pwd"].is_null());
    const std::string body = out["body"].get<std::string>();
    EXPECT_EQ(body.find("C1"), std::string::npos) << body;
    EXPECT_NE(body.find("a.png"), std::string::npos) << body;
    // Key order is kept.
    EXPECT_EQ(out.begin().key(), "userId");
}

TEST(RedactionTest, FreeTextsLoseTheirSecretsAndKeepTheRest)
{
    struct Case {
        const char* text;
        const char* secret;
        const char* kept;
    };
    const Case cases[] = {
        {R"(request body: {"phone":"555","password":"hunter2"})", "hunter2", "555"},
        {R"(reply {token: abc.def, userId: 9})", "abc.def", "userId: 9"},
        {"GET https://h/api/x?token=abc123&page=2", "abc123", "page=2"},
        {"headers:\nAuthorization: Bearer zzz.yyy\nDevice-Type: 4", "zzz.yyy", "Device-Type: 4"},
        {R"(publish {\"text\":\"hi\",\"lock_code\":\"9911\"})", "9911", "hi"},
        {R"(["a", {"sign": "S1"}])", "S1", "\"a\""},
        {"screen_lock_code=4455;payPassword=778899", "778899", "***"},
        {"plain text without secrets", nullptr, "plain text without secrets"},
    };
    for (const auto& c : cases) {
        const QString out = redactText(QString::fromUtf8(c.text));
        if (c.secret) {
            EXPECT_FALSE(out.contains(QString::fromUtf8(c.secret))) << c.text << " -> " << out.toStdString();
        }
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.kept))) << c.text << " -> " << out.toStdString();
    }
    EXPECT_FALSE(redactText(QStringLiteral("screen_lock_code=4455;x=1")).contains(QLatin1String("4455")));
}
