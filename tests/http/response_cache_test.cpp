#include "http_fixture.h"

namespace {

using namespace http_tests;
using fakes::ApiAnswer;
using fakes::ApiRequest;
using Json = nlohmann::ordered_json;

class ResponseCacheTest : public HttpFixture {
protected:
    int rowCount()
    {
        return database->execAndGet("SELECT COUNT(*) FROM request_cache").getInt();
    }
    QString storedText()
    {
        return QString::fromStdString(database->execAndGet("SELECT responseString FROM request_cache").getString());
    }
    Json lines(const char* name)
    {
        Json data = Json::object();
        data["networklink"] = Json::array({Json::object({{"name", name}})});
        return data;
    }
    // Runs the cache-first operation and hands back what its cache callback received (null: nothing).
    std::pair<app::ApiResponse, Json> queryLines(const QString& user = QStringLiteral("7"))
    {
        Json stored;
        app::ApiResponse reply = run(
            repository->queryPubNetworkLinks(user, [&stored](const Json& envelope) { stored = envelope; }));
        testing_support::spin(); // the stored copy is handed over on a later turn
        return {reply, stored};
    }
};

const QString kLines = QStringLiteral("manage/config/networklink");

TEST_F(ResponseCacheTest, OnlineCacheFirstStoresGoodRepliesAndHandsTheStoredCopyToTheCallback)
{
    server.on(kLines, ApiAnswer::success(lines("first")));
    auto [firstReply, firstStored] = queryLines();
    EXPECT_EQ(firstReply.data["networklink"][0]["name"], "first");
    EXPECT_TRUE(firstStored.is_null()); // nothing stored yet
    EXPECT_EQ(rowCount(), 1);

    server.on(kLines, ApiAnswer::success(lines("second")));
    auto [secondReply, secondStored] = queryLines();
    EXPECT_EQ(secondReply.data["networklink"][0]["name"], "second");
    EXPECT_EQ(secondStored["data"]["networklink"][0]["name"], "first");
    EXPECT_EQ(rowCount(), 1); // same path and body: one entry

    // Another body is another entry.
    (void)queryLines(QStringLiteral("8"));
    EXPECT_EQ(rowCount(), 2);
}

TEST_F(ResponseCacheTest, FailedEnvelopesAreNotStoredAndTheGoodCopyStays)
{
    server.on(kLines, ApiAnswer::success(lines("good")));
    (void)queryLines();
    for (const qint64 status : {90001, 2005}) {
        server.on(kLines, ApiAnswer::failure(status, QStringLiteral("no")));
        EXPECT_THROW(run(repository->queryPubNetworkLinks(QStringLiteral("7"))), app::AppException);
    }
    // Offline, the good copy answers; a stored 2005 would have replayed a sign-out with no server involved.
    network = app::NetworkStatus::notConnect;
    const app::ApiResponse offline = run(repository->queryPubNetworkLinks(QStringLiteral("7")));
    EXPECT_EQ(offline.status, 0);
    EXPECT_EQ(offline.data["networklink"][0]["name"], "good");
}

TEST_F(ResponseCacheTest, OfflineAndConnectingAnswerFromTheStoreOrFailAtOnce)
{
    server.on(kLines, ApiAnswer::success(lines("stored")));
    (void)queryLines();
    for (const app::NetworkStatus state : {app::NetworkStatus::notConnect, app::NetworkStatus::connecting}) {
        network = state;
        server.clearRequests();
        auto [reply, stored] = queryLines();
        EXPECT_EQ(reply.data["networklink"][0]["name"], "stored");
        EXPECT_EQ(stored["data"]["networklink"][0]["name"], "stored");
        EXPECT_TRUE(server.requests().isEmpty());

        // No stored copy for this body: a connection error at once, not repeated, nothing sent.
        retries = 3;
        makeClient();
        EXPECT_THROW(run(repository->queryPubNetworkLinks(QStringLiteral("99"))),
                     app::ConnectionErrorException);
        EXPECT_TRUE(server.requests().isEmpty());
        retries = 0;
        makeClient();
    }
}

TEST_F(ResponseCacheTest, NoCachePolicyNeitherReadsNorWritesAndOfflineGoesToTheNetwork)
{
    server.on(QStringLiteral("manage/heartbeat/record"), ApiAnswer::success());
    run(repository->pushHeartbeatRecord(QStringLiteral("p")));
    EXPECT_EQ(rowCount(), 0);
    network = app::NetworkStatus::notConnect;
    run(repository->pushHeartbeatRecord(QStringLiteral("p")));
    EXPECT_EQ(server.requestsTo(QStringLiteral("manage/heartbeat/record")).size(), 2);
}

TEST_F(ResponseCacheTest, TheStoredRowHoldsNoTokenAndBelongsToTheUserOfTheOpen)
{
    token = QStringLiteral("tok-SECRET-1");
    server.on(kLines, ApiAnswer::success(lines("x")));
    (void)queryLines();
    EXPECT_FALSE(storedText().contains(QStringLiteral("SECRET")));
    EXPECT_FALSE(storedText().contains(QStringLiteral("Authorization")));
    EXPECT_TRUE(storedText().contains(QStringLiteral("Device-Type")));
    EXPECT_EQ(database->execAndGet("SELECT userId FROM request_cache").getString(), "7");

    // Another user opening the cache does not see the first user's copy.
    userId = QStringLiteral("8");
    cache->initCacheRequestManager();
    network = app::NetworkStatus::notConnect;
    EXPECT_THROW(run(repository->queryPubNetworkLinks(QStringLiteral("7"))),
                 app::ConnectionErrorException);
}

TEST_F(ResponseCacheTest, NothingIsReadOrWrittenWhileTheCacheIsClosed)
{
    server.on(kLines, ApiAnswer::success(lines("x")));
    cache->closeCacheRequestManager();
    (void)queryLines();
    EXPECT_EQ(rowCount(), 0);

    databaseOpen = false; // the user's database itself is gone (signed out)
    cache->initCacheRequestManager();
    EXPECT_FALSE(cache->database().isOpenDataBase());
    EXPECT_EQ(cache->database().insertRequestCache(QStringLiteral("k"), QStringLiteral("{}")), 0);
    EXPECT_TRUE(cache->database().queryRequestCache(QStringLiteral("k")).isEmpty());
}

TEST_F(ResponseCacheTest, AStoredRowThatIsNoJsonOnlyLogsForTheCallbackAndFailsAnOfflineRead)
{
    server.on(kLines, ApiAnswer::success(lines("x")));
    (void)queryLines();
    database->exec("UPDATE request_cache SET responseString = 'not json'");

    auto [reply, stored] = queryLines();
    EXPECT_EQ(reply.status, 0); // the network request is unaffected
    EXPECT_TRUE(stored.is_null());
    EXPECT_EQ(log.appLogCount(QStringLiteral("获取缓存失败---")), 1);

    // The good reply replaced the row; broken again, an offline read fails.
    database->exec("UPDATE request_cache SET responseString = 'not json'");
    network = app::NetworkStatus::notConnect;
    EXPECT_THROW(run(repository->queryPubNetworkLinks(QStringLiteral("7"))), app::BaseException);
}

TEST_F(ResponseCacheTest, NeverLoadIsAnsweredFromTheStoreEvenOnline)
{
    server.on(kLines, ApiAnswer::success(lines("stored")));
    (void)queryLines();
    server.clearRequests();
    app::ApiPostOptions options;
    options.data = Json::object({{"userId", 7}});
    options.cachePolicy = app::RequestCachePolicy::ReturnCacheDataDontLoad;
    const app::ApiResponse reply =
        run(repository->callApiWithErrorParser(client->post(kLines, std::move(options))));
    EXPECT_EQ(reply.data["networklink"][0]["name"], "stored");
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
