/*
 * Builds a complete store for each test from real parts and replaces only the outer services with
 * fakes. SetUp opens the storage in a temporary folder, stacks cache, API client and repository on
 * it, hands them to MessageManagementService as callbacks, and then installs the messaging parts
 * that point into that store. The real-time client is left out until startRealtime, which links it
 * with the store and the sender. Log lines, toasts and page changes end up in members that tests
 * read, and TearDown undoes the global installations.
 */
#pragma once

#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/pub_service.h"
#include "app/service/database/database_tool.h"
#include "app/service/document_store_manager.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/http/response_cache.h"
#include "app/service/local_files.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/time_labels.h"
#include "framework/task.h"
#include "realtime/scheduler.h"
#include "tests/fakes/await_task.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/random_keys.h"
#include "tests/fakes/tls_certificate.h"
#include "tests/support/database_settle.h"
#include "tests/support/test_support.h"

#include <QStringList>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <memory>

namespace store_test {

using fakes::ApiAnswer;
using fakes::ApiRequest;
using Json = nlohmann::ordered_json;
using testing_support::await;
using testing_support::waitUntil;

inline const QString kOwnChannel = QStringLiteral("chown0001");
inline const QString kOwnUuid = QStringLiteral("own-uuid");
// Tests also write this id out as 1001, in a stored mention and in the friend removal notices, so
// the values must change together.
inline const QString kOwnUserId = QStringLiteral("1001");
inline const QString kToken = QStringLiteral("login-token-secret");

struct FullApp final : app::CommonFuncationStrategy {
    void initBinding() override {}
};

// Publishes through the real-time client, as the send path does for control messages.
struct PublishingSender final : app::SendPathLink {
    // Not owned. It stays null until startRealtime sets it, and control messages are dropped
    // silently while it is null.
    app::PubService* pub = nullptr;
    QCoro::Task<> sendReadMessage(QString, qint64, int) override { co_return; }
    QCoro::Task<> sendControlMessage(QString channel, app::MessageMap message) override {
        if (!pub) {
            co_return;
        }
        auto item = std::make_shared<app::ChatMessage>(app::nowTimeToken(),
                                                       std::make_shared<app::MessageMap>(std::move(message)),
                                                       QString(), QString(), 4);
        // The result is discarded, so a send that reports failure through it looks the same to the
        // caller as one that worked.
        auto sending = pub->sendMessage(channel, item, false);
        (void)co_await sending;
    }
};

// A friend or group as the API sends it.
inline Json friendMap(qint64 userId, const QString& channel, qint64 status = 1) {
    return Json{{"userId", userId},
                {"userUUid", "uuid-" + std::to_string(userId)},
                {"nickName", "Friend " + std::to_string(userId)},
                {"chatChannelName", channel.toStdString()},
                {"status", status}};
}
inline Json groupMap(qint64 id, const QString& channel, qint64 status = 1) {
    return Json{{"id", id},
                {"chatGroupName", "Group " + std::to_string(id)},
                {"groupChannelName", channel.toStdString()},
                {"status", status}};
}
// total is the number of entries passed in, not a count over several pages.
inline Json page(const Json& list, qint64 pageNum = 1, qint64 pageSize = 0) {
    return Json{{"pageNum", pageNum}, {"pageSize", pageSize}, {"total", list.size()}, {"list", list}};
}

// Both stores over the real parts: the API client against the fake API over HTTPS on loopback, the per-user
// database and the document store in a temporary folder, the real-time client against the fake service.
class StoreTest : public ::testing::Test {
protected:
    // The order matters: folders and user data come first, then the storage, then the client and
    // repository that use it, and last the store. A failed assertion here skips the test body, but
    // TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        app::LocalFiles::setDocumentsFolder(dir.filePath(QStringLiteral("documents")));
        app::FileUtils::setStore({[this](const QString& text) { logLines << text; }, [] {}});
        app::UserNotices::install(
            {[this](const QString& text) { toasts << text; }, [this] { ++dismissals; }, [] {}});
        app::CommonFuncation::instance().setStrategy(std::make_unique<FullApp>());
        ASSERT_TRUE(app::PreferencesStore::instance().load(dir.filePath(QStringLiteral("preferences.json"))));
        user.setUuid(kOwnUuid);
        user.setUserId(kOwnUserId);
        user.setUserChannel(kOwnChannel);
        user.setToken(kToken);
        user.setNickName(QStringLiteral("Me"));

        documents.setFolder(dir.filePath(QStringLiteral("documents-db")));
        documents.openDataBase();
        database = std::make_unique<app::DataBaseTool>(dir.filePath(QStringLiteral("db")),
                                                       [this](const QString& text) { logLines << text; });
        await(database->openDataBase(kOwnChannel, kOwnUserId));
        ASSERT_TRUE(database->isDataBaseOpen());

        cacheDb = std::make_unique<SQLite::Database>(dir.filePath(QStringLiteral("cache.db")).toStdString(),
                                                     SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        cache = std::make_unique<app::CacheRequestManager>(
            app::CacheRequestDataBaseManager([this] { return cacheDb.get(); }, [] { return kOwnUserId; }),
            [] { return app::NetworkStatus::connected; }, [](const QString&) {});
        cache->initCacheRequestManager();
        app::ApiClientOptions options;
        options.baseUrl = api.baseUrl();
        options.sslConfiguration = api.clientConfiguration();
        // Without retries, a scripted error reaches the caller on the first answer and requests
        // aren't counted twice.
        options.retries = 0;
        options.cache = cache.get();
        options.token = [] { return kToken; };
        client = std::make_unique<app::ApiClientProvider>(options);
        repository = std::make_unique<app::RepositoryImpl>(
            *client,
            [] {
                return app::HttpSession{[] { return kToken; }, [] { return kOwnUserId; }};
            },
            [this](const QString& text) { logLines << text; });
        // Whatever a test does not script answers an empty success.
        api.setFallback([](const ApiRequest&) { return ApiAnswer::success(Json::object()); });

        // The callbacks capture the fixture and read its members when they are called, so the
        // repository, database, documents and user must outlive the store.
        app::StoreServices services;
        services.repository = [this]() -> const app::RepositoryImpl& { return *repository; };
        services.database = [this]() -> app::DataBaseTool& { return *database; };
        services.documents = [this]() -> app::DocumentStoreManager& { return documents; };
        services.user = [this]() -> app::UserData& { return user; };
        services.nowMs = [this] { return nowMs; };
        services.serverLoadDelay = std::chrono::milliseconds(0);
        services.showContactsLoading = [this] {
            ++overlayShown;
            overlayUp = true;
        };
        services.dismissContactsLoading = [this] { overlayUp = false; };
        services.replacePage = [this](const QString& route, const QVariantMap& arguments) {
            pages.append(route);
            pageArguments = arguments;
        };
        store = std::make_unique<app::MessageManagementService>(std::move(services));

        // Holds raw pointers into the store, the sender and the database, so it can be filled only
        // once they exist.
        app::MessagingParts parts;
        parts.store = &store->storeLink();
        parts.contacts = &store->contacts();
        parts.sender = &sender;
        parts.database = database.get();
        parts.ownUuid = [] { return kOwnUuid; };
        app::installMessagingParts(std::move(parts));
    }

    // Database work is settled while all parts are still alive. The real-time client goes before
    // the store, which it was given by reference. The global hooks are then replaced with empty
    // ones, because their lambdas capture this fixture and would dangle in the next test.
    void TearDown() override {
        settle();
        pub.reset();
        store.reset();
        app::installMessagingParts({});
        app::CommonFuncation::instance().setStrategy(nullptr);
        app::UserNotices::install({});
        app::FileUtils::setStore({});
        documents.close();
        app::PreferencesStore::instance().unload();
        app::LocalFiles::setDocumentsFolder(QString());
    }

    // The real-time client against the fake service, subscribed to the own channel.
    void startRealtime() {
        app::PubServiceSettings settings;
        // The fake service was built with the same subscribe and publish keys, so the client and
        // the service agree on them.
        settings.subscribeKey = keys.subscribeKey;
        settings.publishKey = keys.publishKey;
        settings.cipherKeyBase64 = keys.cipherKeyBase64;
        settings.defaultOrigin = realtime.origin();
        settings.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        pub = std::make_unique<app::PubService>(settings, *store, user, realtime::SystemScheduler::shared());
        // The store and the sender each keep their own pointer to the client, so both have to be
        // set before it starts.
        store->setPubService(pub.get());
        sender.pub = pub.get();
        fakes::awaitTask(pub->init(true));
    }

    // What the fake service holds on a channel, decrypted.
    std::vector<Json> publishedOn(const QString& channel) const {
        std::vector<Json> maps;
        for (const auto& entry : realtime.published(channel)) {
            // Each payload is expected to be an encrypted string, and decrypting needs pub, so
            // startRealtime must have run before.
            maps.push_back(Json::parse(
                pub->decrypt(QString::fromStdString(entry.payload.get<std::string>())).toStdString()));
        }
        return maps;
    }

    void settle() {
        // The database is null when SetUp stopped early, and TearDown calls this even then.
        if (database) {
            testing_support::settleDatabase(*database);
        }
    }

    app::ContactManageSevice& contacts() { return store->contacts(); }

    template <typename T> T run(QCoro::Task<T> task) {
        std::optional<T> result;
        // Wraps a task that returns a value in one that returns nothing, which await can drive.
        // The optional lets T do without a default constructor. Task and result pointer are
        // parameters and not captures, so they live in the coroutine frame.
        await([](QCoro::Task<T> inner, std::optional<T>* out) -> QCoro::Task<> {
            out->emplace(co_await std::move(inner));
        }(std::move(task), &result));
        return std::move(*result);
    }

    // Declared first and so destroyed last: the folder is removed only after the members with
    // files in it are gone.
    QTemporaryDir dir;
    QStringList logLines;
    QStringList toasts;
    int dismissals = 0;
    int overlayShown = 0;
    bool overlayUp = false;
    QStringList pages;
    QVariantMap pageArguments;
    // Read once when the fixture is made. The store's clock stands still unless a test changes
    // this value.
    qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    app::UserData user;
    app::DocumentStoreManager documents;
    std::unique_ptr<app::DataBaseTool> database;
    fakes::FakeApiServer api;
    std::unique_ptr<SQLite::Database> cacheDb;
    std::unique_ptr<app::CacheRequestManager> cache;
    std::unique_ptr<app::ApiClientProvider> client;
    std::unique_ptr<app::RepositoryImpl> repository;
    // Must stay above realtime, whose initializer reads these keys; members are initialized in the
    // order of declaration.
    fakes::RandomKeys keys = fakes::RandomKeys::make();
    fakes::FakeRealtimeServer realtime{keys.subscribeKey, keys.publishKey};
    PublishingSender sender;
    // Declared after the parts it uses and before pub, so that even without TearDown the members
    // would be destroyed in the right order: client, store, then the parts.
    std::unique_ptr<app::MessageManagementService> store;
    std::unique_ptr<app::PubService> pub;
};

} // namespace store_test
