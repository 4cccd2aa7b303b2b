/*
 * Builds a whole HTTP client for one account: a SQLite cache in a temporary folder, the cache
 * manager over it, the API client and the repository on top. The constructor creates them in that
 * order because each uses the one before, and run() then drives a single coroutine to its result.
 */
#pragma once

#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/http/response_cache.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/support/test_support.h"

#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <memory>
#include <optional>

namespace details_test {

// One seeded account's client of the development server's world, on the API fake over HTTPS.
struct SeededClient {
    SeededClient(const fakes::FakeApiServer& server, QString userId)
        : userId(std::move(userId)) {
        database =
            std::make_unique<SQLite::Database>(folder.filePath(QStringLiteral("cache.db")).toStdString(),
                                               SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // These lambdas keep this, so the object has to stay at its address for as long as the
        // client is used.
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
        // this-> is needed because the parameter of the same name was moved from in the
        // initializer list. A userId of "7" gives "dev-token-7".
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

    // The task and the result pointer go in as parameters, which live in the coroutine's frame;
    // captures would die with the temporary lambda.
    template <typename T> T run(QCoro::Task<T> task) {
        std::optional<T> result;
        testing_support::await([](QCoro::Task<T> inner, std::optional<T>* out) -> QCoro::Task<> {
            out->emplace(co_await std::move(inner));
        }(std::move(task), &result));
        return std::move(*result);
    }

    QString userId;
    // Declared before the database, so the file is closed before the folder is removed.
    QTemporaryDir folder;
    std::unique_ptr<SQLite::Database> database;
    std::unique_ptr<app::CacheRequestManager> cache;
    std::unique_ptr<app::ApiClientProvider> client;
    std::unique_ptr<app::RepositoryImpl> repository;
};

} // namespace details_test
