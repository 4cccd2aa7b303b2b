/*
 * Pins down how a request becomes its cache key: the body is written as text, appended to the path
 * and the word post, and the whole is digested with MD5. Stored replies are looked up by this key,
 * so a change to any step makes existing entries unreachable.
 */
#include "app/service/http/api_client_provider.h"
#include "app/service/http/md5_util.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

TEST(RequestKeys, Md5FeedsTheLowByteOfEachUtf16Unit)
{
    struct Case {
        QString text;
        const char* digest;
    };
    const Case cases[] = {
        {QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        // U+4E2D keeps only 0x2D ("-"); UTF-8 would digest three bytes and give another key.
        {QString(QChar(0x4E2D)), "336d5ebc5436534e61d16e63ddfca327"},
        {QStringLiteral("-"), "336d5ebc5436534e61d16e63ddfca327"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::MD5Util::generateMd5(c.text), QLatin1String(c.digest)) << c.text.toStdString();
    }
}

TEST(RequestKeys, TextFormKeepsInsertionOrderAndLeavesTextsUnquoted)
{
    Json body = Json::object();
    body["zeta"] = 1;
    body["alpha"] = Json::array({"x", 2, nullptr});
    body["nested"] = Json::object({{"ok", true}});
    // The order zeta, alpha, nested relies on ordered_json; a plain nlohmann::json object would
    // sort the keys and so change the digest.
    EXPECT_EQ(app::keyTextForm(body), QStringLiteral("{zeta: 1, alpha: [x, 2, null], nested: {ok: true}}"));
}

TEST(RequestKeys, CacheKeyIsTheDigestOfPathPostAndBody)
{
    Json body = Json::object();
    body["userId"] = 7;
    // The three parts are joined without separators, as the literal shows.
    EXPECT_EQ(app::ApiClientProvider::getMd5CacheKey(QStringLiteral("manage/config/networklink"), body),
              app::MD5Util::generateMd5(QStringLiteral("manage/config/networklinkpost{userId: 7}")));

    Json other = Json::object();
    other["userId"] = 8;
    EXPECT_NE(app::ApiClientProvider::getMd5CacheKey(QStringLiteral("manage/config/networklink"), body),
              app::ApiClientProvider::getMd5CacheKey(QStringLiteral("manage/config/networklink"), other));
}

} // namespace
