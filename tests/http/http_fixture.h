#pragma once

#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/http/response_cache.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/support/test_support.h"

#include <QStringList>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <optional>

namespace http_tests {

// QCoro's blocking wait never returns when the task ends with an exception, so failures are caught inside
// a wrapper task and rethrown here.
template <typename T>
QCoro::Task<> captureInto(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}

template <typename T> T run(QCoro::Task<T>&& task)
{
    std::optional<T> result;
    std::exception_ptr error;
    testing_support::await(captureInto(std::move(task), &result, &error));
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

// Everything one client writes: app log, console debug and console error, in order.
struct CapturedLog {
    QStringList appLog;
    QStringList debug;
    QStringList error;

    [[nodiscard]] QStringList all() const { return appLog + debug + error; }
    [[nodiscard]] bool anyContains(const QString& text) const
    {
        for (const QString& line : all()) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }
    [[nodiscard]] int appLogCount(const QString& text) const
    {
        int count = 0;
        for (const QString& line : appLog) {
            count += line.contains(text) ? 1 : 0;
        }
        return count;
    }
};

// The real client against the fake API over HTTPS on loopback, with the response cache in a SQLite file of
// a temporary folder. Repeats are off unless a test turns them on, and intervals are short.
class HttpFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        database = std::make_unique<SQLite::Database>((folder.path() + QStringLiteral("/user.db")).toStdString(),
                                                      SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        cache = std::make_unique<app::CacheRequestManager>(
            app::CacheRequestDataBaseManager([this] { return databaseOpen ? database.get() : nullptr; },
                                             [this] { return userId; }),
            [this] { return network; }, [this](const QString& text) { log.error.append(text); });
        cache->initCacheRequestManager();
        makeClient();
    }

    void makeClient()
    {
        app::ApiClientOptions options;
        options.baseUrl = server.baseUrl();
        options.sslConfiguration = server.clientConfiguration();
        options.timeout = timeout;
        options.uploadTimeout = timeout;
        options.retries = retries;
        options.retryInterval = retryInterval;
        options.cache = cache.get();
        options.token = [this] { return token; };
        options.country = [this] { return country; };
        if (clock) {
            options.clock = clock;
        }
        options.log.appLog = [this](const QString& text) { log.appLog.append(text); };
        options.log.debug = [this](const QString& text) { log.debug.append(text); };
        options.log.error = [this](const QString& text) { log.error.append(text); };
        client = std::make_unique<app::ApiClientProvider>(options);
        repository = std::make_unique<app::RepositoryImpl>(
            *client, [this] { return app::HttpSession{[this] { return token; }, [this] { return userId; }}; },
            [this](const QString& text) { log.appLog.append(text); });
    }

    // Runs a task and hands back the failure it ends with (or fails the test when it succeeds).
    template <typename T> std::exception_ptr failureOf(QCoro::Task<T>&& task)
    {
        try {
            run(std::move(task));
        } catch (...) {
            return std::current_exception();
        }
        ADD_FAILURE() << "the call succeeded";
        return nullptr;
    }

    QTemporaryDir folder;
    std::unique_ptr<SQLite::Database> database;
    bool databaseOpen = true;
    fakes::FakeApiServer server;
    std::unique_ptr<app::CacheRequestManager> cache;
    std::unique_ptr<app::ApiClientProvider> client;
    std::unique_ptr<app::RepositoryImpl> repository;
    CapturedLog log;

    QString token;
    QString userId = QStringLiteral("7");
    QString country = QStringLiteral("US");
    app::NetworkStatus network = app::NetworkStatus::connected;
    std::chrono::milliseconds timeout{5000};
    int retries = 0;
    std::chrono::milliseconds retryInterval{50};
    app::MillisClock clock;
};

} // namespace http_tests
