#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/http/response_cache.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/support/test_support.h"
#include "tools/dev_server/dev_world.h"

#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;
using testing_support::await;

// One seeded account's client of the development server's world, on the API fake over HTTPS.
struct SeededClient {
    SeededClient(const fakes::FakeApiServer& server, QString userId)
        : userId(std::move(userId)) {
        database =
            std::make_unique<SQLite::Database>(folder.filePath(QStringLiteral("cache.db")).toStdString(),
                                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        cache = std::make_unique<app::CacheRequestManager>(
            app::CacheRequestDataBaseManager([this] { return database.get(); },
                                             [this] { return this->userId; }),
            [] { return app::NetworkStatus::connected; }, [](const QString&) {});
        cache->initCacheRequestManager();
        app::ApiClientOptions options;
        options.baseUrl = server.baseUrl();
        options.sslConfiguration = server.clientConfiguration();
        options.retries = 0;
        options.cache = cache.get();
        const QString token = QStringLiteral("dev-token-") + this->userId;
        options.token = [token] { return token; };
        client = std::make_unique<app::ApiClientProvider>(options);
        repository = std::make_unique<app::RepositoryImpl>(
            *client,
            [this, token] {
                return app::HttpSession{[token] { return token; }, [this] { return this->userId; }};
            },
            [](const QString&) {});
    }

    template <typename T> T run(QCoro::Task<T> task) {
        std::optional<T> result;
        await([](QCoro::Task<T> inner, std::optional<T>* out) -> QCoro::Task<> {
            out->emplace(co_await std::move(inner));
        }(std::move(task), &result));
        return std::move(*result);
    }

    QString userId;
    QTemporaryDir folder;
    std::unique_ptr<SQLite::Database> database;
    std::unique_ptr<app::CacheRequestManager> cache;
    std::unique_ptr<app::ApiClientProvider> client;
    std::unique_ptr<app::RepositoryImpl> repository;
};

class DevDetailsTest : public ::testing::Test {
protected:
    void SetUp() override { world.install(server); }

    devserver::DevWorld world = devserver::DevWorld::fromFile(QStringLiteral(MURVEL_DEV_SEED_FILE));
    fakes::FakeApiServer server;
    SeededClient ada{server, QStringLiteral("10001")};
};

TEST_F(DevDetailsTest, RequestsReachTheReceiverAndASecondOneWaits) {
    SeededClient barbara(server, QStringLiteral("10042"));
    const qint64 before = barbara.run(barbara.repository->getNewFriends(QStringLiteral("10042")))
                              .list.value_or(std::vector<app::FriendList>{})
                              .size();
    ada.run(ada.repository->applyAddFriends(QStringLiteral("10001"), QStringLiteral("10042"),
                                            QStringLiteral("Hi"), {}));
    const app::FriendsModel requests =
        barbara.run(barbara.repository->getNewFriends(QStringLiteral("10042")));
    ASSERT_TRUE(requests.list.has_value());
    ASSERT_EQ(qint64(requests.list->size()), before + 1);
    EXPECT_EQ(requests.list->back().desc, QStringLiteral("Hi"));
    EXPECT_THROW(ada.run(ada.repository->applyAddFriends(QStringLiteral("10001"), QStringLiteral("10042"),
                                                         QStringLiteral("Again"), {})),
                 app::AppException);
}

TEST_F(DevDetailsTest, ARemovedFriendLeavesTheListAndIsFoundByNumberAsAStranger) {
    const auto friendIds = [this] {
        QList<qint64> ids;
        for (const app::FriendList& one :
             ada.run(ada.repository->getFriendList(QStringLiteral("10001"), 0, 200))
                 .list.value_or(std::vector<app::FriendList>{})) {
            ids << one.userId.value_or(0);
        }
        return ids;
    };
    ASSERT_TRUE(friendIds().contains(10002));
    ada.run(ada.repository->deleteChannel(QStringLiteral("10001"), 10002));
    EXPECT_FALSE(friendIds().contains(10002));
    const app::ApiResponse found =
        ada.run(ada.repository->searchFriendUserIM(QStringLiteral("10001"), QStringLiteral("100002")));
    EXPECT_EQ(found.data.value("is_friend", -1), 0);
    const app::ApiResponse nobody =
        ada.run(ada.repository->searchFriendUserIM(QStringLiteral("10001"), QStringLiteral("999")));
    EXPECT_TRUE(nobody.data.is_null());
}

TEST_F(DevDetailsTest, FollowsAreKeptPerViewer) {
    const auto followState = [](SeededClient& who, qint64 serviceId) {
        const Json page = who.run(who.repository->getServiceList(who.userId, 0));
        for (const Json& service : page["list"]) {
            if (service.value("id", 0) == serviceId) {
                return service.value("is_friend", -1);
            }
        }
        return -1;
    };
    EXPECT_EQ(followState(ada, 301), 1);
    EXPECT_EQ(followState(ada, 302), 0);
    ada.run(ada.repository->followServiceMethod(302, QStringLiteral("1")));
    EXPECT_EQ(followState(ada, 302), 1);
    SeededClient grace(server, QStringLiteral("10002"));
    EXPECT_EQ(followState(grace, 302), 0);
    const app::ApiResponse service =
        ada.run(ada.repository->searchFriendUserIM(QStringLiteral("10001"), QStringLiteral("sn302")));
    EXPECT_EQ(service.data.value("chatChannelName", ""), "chsndev302");
}

} // namespace
