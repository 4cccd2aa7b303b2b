/*
 * Exercises storing API replies and answering from them. A repository call passes through the
 * client, where the cache policy and the network status decide whether to read the store, send the
 * request or save the reply; the tests then look at the result, the requests the server saw and
 * the SQLite rows. One fixture uses a single database opened up front, the other a database file
 * for each user that opens and closes. The cache works only while it is open, and it takes its
 * user at the moment of opening.
 */
#include "http_fixture.h"

#include "app/service/database/database_tool.h"

#include <array>
#include <string>
#include <vector>

namespace {

using namespace http_tests;
using fakes::ApiAnswer;
using fakes::ApiRequest;
using Json = nlohmann::ordered_json;

class ResponseCacheTest : public HttpFixture {
protected:
    // Counts the rows of all users and keys together.
    int rowCount()
    {
        return database->execAndGet("SELECT COUNT(*) FROM request_cache").getInt();
    }
    // Has no filter and reads a single row, so it is meaningful only while the table holds exactly
    // one.
    QString storedText()
    {
        return QString::fromStdString(database->execAndGet("SELECT responseString FROM request_cache").getString());
    }
    // The name inside the payload marks which reply a later result came from.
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
        // The callback writes to a local through a reference, so the event loop must turn before
        // this function returns.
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
    // The stored copy is read before the new reply replaces it: the callback gets "first" while
    // the caller gets "second".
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
        // Called without a cache callback, so the failure of the network request is the only
        // outcome.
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
    // Connecting is treated like being offline: the store answers and the server is not asked.
    for (const app::NetworkStatus state : {app::NetworkStatus::notConnect, app::NetworkStatus::connecting}) {
        network = state;
        server.clearRequests();
        auto [reply, stored] = queryLines();
        EXPECT_EQ(reply.data["networklink"][0]["name"], "stored");
        EXPECT_EQ(stored["data"]["networklink"][0]["name"], "stored");
        EXPECT_TRUE(server.requests().isEmpty());

        // No stored copy for this body: a connection error at once, not repeated, nothing sent.
        retries = 3;
        // The retry count is copied into the client's options when it is built, so a new value
        // needs a new client. The cache and its rows are untouched.
        makeClient();
        // User 99 makes another body and therefore another key, so the stored row does not match.
        // With three retries allowed, an immediate failure shows that the miss is not repeated.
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
    // Only the reported status changes and the loopback server stays reachable, so the second
    // heartbeat arrives and makes two requests.
    network = app::NetworkStatus::notConnect;
    run(repository->pushHeartbeatRecord(QStringLiteral("p")));
    EXPECT_EQ(server.requestsTo(QStringLiteral("manage/heartbeat/record")).size(), 2);
}

TEST_F(ResponseCacheTest, TheStoredRowHoldsNoTokenAndBelongsToTheUserOfTheOpen)
{
    // The client asks for the token through a callback, so setting it here is enough without
    // building a new client.
    token = QStringLiteral("tok-SECRET-1");
    server.on(kLines, ApiAnswer::success(lines("x")));
    (void)queryLines();
    EXPECT_FALSE(storedText().contains(QStringLiteral("SECRET")));
    EXPECT_FALSE(storedText().contains(QStringLiteral("Authorization")));
    // Shows that headers are stored at all, so the missing Authorization above means it was left
    // out on purpose of storage and not lost with the rest.
    EXPECT_TRUE(storedText().contains(QStringLiteral("Device-Type")));
    EXPECT_EQ(database->execAndGet("SELECT userId FROM request_cache").getString(), "7");

    // Another user opening the cache does not see the first user's copy.
    userId = QStringLiteral("8");
    // Changing the id alone is not enough: the cache takes its user when it is initialised.
    cache->initCacheRequestManager();
    network = app::NetworkStatus::notConnect;
    // Path and body match the stored row, so only the row's user can make this lookup miss.
    EXPECT_THROW(run(repository->queryPubNetworkLinks(QStringLiteral("7"))),
                 app::ConnectionErrorException);
}

TEST_F(ResponseCacheTest, NothingIsReadOrWrittenWhileTheCacheIsClosed)
{
    server.on(kLines, ApiAnswer::success(lines("x")));
    cache->closeCacheRequestManager();
    (void)queryLines();
    // The call itself still succeeds over the network; only the saving is skipped.
    EXPECT_EQ(rowCount(), 0);

    databaseOpen = false; // the user's database itself is gone (signed out)
    cache->initCacheRequestManager();
    EXPECT_FALSE(cache->database().isOpenDataBase());
    // With no database behind it the cache does not throw: an insert reports zero and a query
    // gives an empty text.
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
    // The unreadable copy costs one log line and the callback is not called with it.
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
    // Path and body must equal those of the repository call above, because the key is made from
    // both; any difference would miss the stored row.
    options.data = Json::object({{"userId", 7}});
    // Posted through the client directly, so that the test can choose the policy itself.
    options.cachePolicy = app::RequestCachePolicy::ReturnCacheDataDontLoad;
    const app::ApiResponse reply =
        run(repository->callApiWithErrorParser(client->post(kLines, std::move(options))));
    EXPECT_EQ(reply.data["networklink"][0]["name"], "stored");
    EXPECT_TRUE(server.requests().isEmpty());
}

// The cache over the user's own database file: it stores while that database is open, opens and closes
// with it, and takes the user of each open.
class CacheInUserDatabase : public HttpFixture {
protected:
    void SetUp() override
    {
        HttpFixture::SetUp();
        users = std::make_unique<app::DataBaseTool>(folder.filePath(QStringLiteral("databases")),
                                                    [](const QString&) {});
        // Replaces the cache that the base set-up made and destroys the old one.
        cache = std::make_unique<app::CacheRequestManager>(
            app::CacheRequestDataBaseManager(
                app::CacheRequestDataBaseManager::ConnectionRunner(
                    [this](const std::function<void(SQLite::Database&)>& work) {
                        // The cache holds no connection of its own: each piece of work borrows the
                        // one of the user's database and waits for it to finish.
                        return users->useConnectionAndWait(work);
                    }),
                [this] { return userId; }),
            [this] { return network; }, [this](const QString& text) { log.error.append(text); });
        // From here the opening and closing of the user's database drives the cache, so these
        // tests do not initialise it by hand.
        cache->followDatabase(*users);
        // The client's options carry a raw pointer to the cache, and the one it was built with is
        // gone, so a new client is needed.
        makeClient();
        server.on(kApplyCount, ApiAnswer::success(Json{{"count", 2}}));
    }

    void openAs(const QString& user)
    {
        // Set before the database opens, because the cache asks for the user during that step.
        userId = user;
        testing_support::await(users->openDataBase(QStringLiteral("ch") + user, user));
        ASSERT_TRUE(users->isDataBaseOpen());
    }

    // The rows of the user's file as (cacheKey, userId, responseString), read through a connection of
    // the test's own.
    std::vector<std::array<std::string, 3>> rowsOf(const QString& user)
    {
        // The name matches the one given on opening: user 7 has ch7.db. Opened read-only, the
        // connection sees what was committed and throws if the file does not exist.
        SQLite::Database file(folder.filePath(QStringLiteral("databases/ch%1.db").arg(user)).toStdString(),
                              SQLite::OPEN_READONLY);
        SQLite::Statement query(file, "SELECT cacheKey, userId, responseString FROM request_cache");
        std::vector<std::array<std::string, 3>> rows;
        while (query.executeStep()) {
            rows.push_back({query.getColumn(0).getString(), query.getColumn(1).getString(),
                            query.getColumn(2).getString()});
        }
        return rows;
    }

    std::optional<qint64> applyCount(const QString& user)
    {
        return run(repository->getNewFriendsNum(user, {})).count;
    }

    static inline const QString kApplyCount = QStringLiteral("manage/friend/apply_count");
    std::unique_ptr<app::DataBaseTool> users;
};

TEST_F(CacheInUserDatabase, StoresWhileTheDatabaseIsOpenAndAFailureKeepsTheGoodCopy)
{
    // Before the user's database opens nothing is kept: offline there is nothing to answer with.
    EXPECT_EQ(applyCount(QStringLiteral("7")), 2);
    network = app::NetworkStatus::notConnect;
    EXPECT_THROW(applyCount(QStringLiteral("7")), app::ConnectionErrorException);
    network = app::NetworkStatus::connected;

    openAs(QStringLiteral("7"));
    EXPECT_EQ(applyCount(QStringLiteral("7")), 2);
    const auto stored = rowsOf(QStringLiteral("7"));
    // Stops the test here on a wrong count, since the first row is read next.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0][0].empty()) << "stored under the request's key";
    EXPECT_EQ(stored[0][1], "7");
    const Json reply = Json::parse(stored[0][2]);
    EXPECT_EQ(reply["requestOptions"]["path"], kApplyCount.toStdString());
    // The row wraps the whole reply: the outer data is the API envelope, and the data inside it is
    // the payload.
    EXPECT_EQ(reply["data"]["data"]["count"], 2);

    // The failures come from three layers: a refusal inside a good HTTP reply, an HTTP error
    // status and a connection that breaks.
    const struct {
        const char* name;
        ApiAnswer answer;
    } failures[] = {
        {"refused envelope", ApiAnswer::failure(90001, QStringLiteral("busy"))},
        {"server error", ApiAnswer::http(500, "down")},
        {"broken connection", ApiAnswer::drop()},
    };
    for (const auto& failure : failures) {
        SCOPED_TRACE(failure.name);
        server.on(kApplyCount, failure.answer);
        EXPECT_THROW(applyCount(QStringLiteral("7")), app::BaseException);
        // Compares key, user and text, so even a rewrite of the row with other content is noticed.
        EXPECT_EQ(rowsOf(QStringLiteral("7")), stored) << "the good copy stays as it was";

        // The device goes offline: the stored copy answers and nothing is sent.
        network = app::NetworkStatus::notConnect;
        server.clearRequests();
        EXPECT_EQ(applyCount(QStringLiteral("7")), 2);
        EXPECT_TRUE(server.requestsTo(kApplyCount).isEmpty());
        // Back online for the next round; otherwise its request would be answered from the store
        // and never meet the failure.
        network = app::NetworkStatus::connected;
    }
}

TEST_F(CacheInUserDatabase, ClosesWithTheDatabaseAndFollowsTheNextUser)
{
    openAs(QStringLiteral("7"));
    EXPECT_EQ(applyCount(QStringLiteral("7")), 2);

    // Signed out: the database closes and the cache with it; the row stays in the file.
    testing_support::await(users->closeDataBase());
    EXPECT_FALSE(cache->database().isOpenDataBase());
    network = app::NetworkStatus::notConnect;
    EXPECT_THROW(applyCount(QStringLiteral("7")), app::ConnectionErrorException);
    // The test's own connection can read the file although the user's database is closed.
    EXPECT_EQ(rowsOf(QStringLiteral("7")).size(), 1u);

    // Another user signs in: their own file, their own rows.
    openAs(QStringLiteral("8"));
    // Asks for exactly what user 7 had stored; the open file is now that of user 8, so nothing is
    // found.
    EXPECT_THROW(applyCount(QStringLiteral("7")), app::ConnectionErrorException);
    network = app::NetworkStatus::connected;
    EXPECT_EQ(applyCount(QStringLiteral("8")), 2);
    const auto rows = rowsOf(QStringLiteral("8"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][1], "8");

    // The first user again: their copy answers offline.
    openAs(QStringLiteral("7"));
    network = app::NetworkStatus::notConnect;
    // User 8's database was not closed first: opening as user 7 switches both the file and the
    // cache, and the earlier row is still there.
    EXPECT_EQ(applyCount(QStringLiteral("7")), 2);
}

} // namespace
