/*
 * Checks what repository calls really put on the wire: each one runs through the client to the
 * fake server, and the received path and raw body are compared with literal text. Ids come in as
 * text but leave as JSON integers, so malformed ones have to throw before anything is sent. The
 * remaining tests need no request: they cover unwrapping a reply, the channel prefix rule and
 * registration.
 */
#include "http_fixture.h"

#include "framework/registry.h"

namespace {

using namespace http_tests;
using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;

class RepositoryTest : public HttpFixture {};

TEST_F(RepositoryTest, BodiesKeepTheApiKeyOrderAndSendIdsAsIntegers)
{
    struct Case {
        const char* name;
        // Kept as a function because a QCoro task starts as soon as it is created; this way the
        // request goes out only after the earlier ones are cleared.
        std::function<QCoro::Task<app::ApiResponse>()> call;
        QString path;
        // Compared byte for byte, so the key order matters as well as the values.
        QByteArray body;
    };
    const Case cases[] = {
        {"ids given as text",
         [&] {
             // The time token lies above 2^53, where a double no longer holds every integer, so it
             // has to stay an integer all the way. The last argument, 42, becomes the first key of
             // the body.
             return repository->inTopMessage(QStringLiteral("chgp5"), QStringLiteral("2"),
                                             QStringLiteral("17000000000000001"), QStringLiteral("42"));
         },
         QStringLiteral("manage/chatfile/save/top_message"),
         R"({"user_id":42,"chat_type":2,"time_token":17000000000000001,"chat_channel_name":"chgp5"})"},
        {"optional keys left out",
         [&] { return repository->requestEditUsefulExpressions(QStringLiteral("3")); },
         QStringLiteral("manage/chat/update/often/message"), R"({"often_message_id":3,"status":1})"},
        {"optional keys in table order",
         [&] {
             // The skipped argument leaves its key out altogether instead of sending null, while
             // the later 9 still arrives as sort_time.
             return repository->requestEditUsefulExpressions(QStringLiteral("3"), QStringLiteral("hi"), std::nullopt,
                                                             9);
         },
         QStringLiteral("manage/chat/update/often/message"),
         R"({"often_message_id":3,"status":1,"often_message":"hi","sort_time":9})"},
        {"own user id read at call time",
         [&] { return repository->pushHeartbeatRecord(QStringLiteral("push-1")); },
         QStringLiteral("manage/heartbeat/record"), R"({"device_type":3,"push_token":"push-1","user_id":7})"},
    };
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
    for (const Case& c : cases) {
        server.clearRequests();
        run(c.call());
        ASSERT_EQ(server.requests().size(), 1) << c.name;
        EXPECT_EQ(server.requests().first().path, c.path) << c.name;
        EXPECT_EQ(server.requests().first().body, c.body) << c.name;
    }
}

TEST_F(RepositoryTest, AMalformedIdFailsBeforeAnythingIsSent)
{
    // The bad ids are a trailing letter, a leading letter, an empty text, a leading space and a
    // number too large for 64 bits.
    const std::function<QCoro::Task<app::ApiResponse>()> calls[] = {
        [&] { return repository->queryPubNetworkLinks(QStringLiteral("12a")); },
        [&] { return repository->inTopMessage(QStringLiteral("ch1"), QStringLiteral("1"), QStringLiteral("t1"), QStringLiteral("4")); },
        [&] { return repository->inTopMessage(QStringLiteral("ch1"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("")); },
        [&] { return repository->requestEditUsefulExpressions(QStringLiteral(" 3")); },
        [&] { return repository->requestEditUsefulExpressions(QStringLiteral("99999999999999999999")); },
    };
    // With every path answered by success, a call that did send would return normally and fail the
    // check for an exception.
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
    for (const auto& call : calls) {
        EXPECT_THROW(run(call()), app::IdFormatException);
    }
    // The user's own id comes from the session when the call is made, and it is parsed as strictly
    // as an argument.
    userId = QStringLiteral("not-a-number");
    EXPECT_THROW(run(repository->pushHeartbeatRecord(QStringLiteral("p"))), app::IdFormatException);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RepositoryTest, DataMapFailsWhenTheEnvelopeCarriesNoMap)
{
    // Null, a list and a text are all refused even though the status reports success.
    for (const Json& data : {Json(), Json::array(), Json("text")}) {
        app::ApiResponse reply;
        reply.status = 0;
        reply.data = data;
        EXPECT_THROW((void)app::RepositoryImpl::dataMap(reply), app::AppException) << data.dump();
    }
    app::ApiResponse reply;
    reply.data = Json::object({{"a", 1}});
    EXPECT_EQ(app::RepositoryImpl::dataMap(reply)["a"], 1);
}

TEST(RepositoryFacade, ConversationKindFollowsTheChannelPrefix)
{
    EXPECT_EQ(app::RepositoryImpl::chatTypeOf(QStringLiteral("chgp12")), 2);
    EXPECT_EQ(app::RepositoryImpl::chatTypeOf(QStringLiteral("chsn3")), 3);
    // A channel with neither of the two longer prefixes falls back to 1.
    EXPECT_EQ(app::RepositoryImpl::chatTypeOf(QStringLiteral("ch1_2")), 1);
}

TEST(RepositoryFacade, IsRegisteredOnceUnderItsTag)
{
    framework::Registry registry;
    app::RepositoryImpl& first = app::RepositoryImpl::registerInstance(registry);
    app::RepositoryImpl& second = app::RepositoryImpl::registerInstance(registry);
    // The second registration returns the existing object, so references from the first stay
    // valid.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&registry.find<app::RepositoryImpl>(QStringLiteral("Repository")), &first);
}

} // namespace
