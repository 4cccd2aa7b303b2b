/*
 * Each test gets a fresh SQLite file, cache manager and HTTP client, while the fake server and its
 * address stay shared. SetUp puts the session, the hooks and then the client in place; TearDown
 * takes them away before the members they point at are destroyed. The session and hook callbacks
 * capture the fixture, so a test may change the token or the network status midway and the next
 * call sees it. The timeout is different: it is copied when the client is built, so a change needs
 * another install().
 */
#pragma once

#include "app/core/config.h"
#include "app/service/http/apis.h"
#include "app/service/http/http_session.h"
#include "app/service/http/plain_http.h"
#include "app/service/http/response_cache.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/support/test_support.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <memory>

namespace plain_http_tests {

using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;

// The older client against the fake API over HTTPS on loopback, its response cache in a SQLite file of a
// temporary folder, and every toast, console line and overlay dismissal captured. The server lives for
// the whole program, because the operations' address is fixed at its first use.
class PlainHttpFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        (void)server();
        // The setting takes host and port without the scheme, which is why only the authority of
        // the base URL is passed.
        app::Config::setSelectedDomain(QUrl(server().baseUrl()).authority());
    }

    // One server for the whole program, left to the end of the process.
    static fakes::FakeApiServer& server()
    {
        static auto* shared = new fakes::FakeApiServer();
        return *shared;
    }

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        database = std::make_unique<SQLite::Database>((folder.path() + QStringLiteral("/user.db")).toStdString(),
                                                      SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The callback hands out a raw pointer to the database, so the database must exist first
        // and outlive the cache manager.
        cache = std::make_unique<app::CacheRequestManager>(
            app::CacheRequestDataBaseManager([this] { return database.get(); }, [] { return QStringLiteral("7"); }),
            [this] { return network; });
        cache->initCacheRequestManager();
        app::setHttpSession(app::HttpSession{[this] { return token; }, [] { return QStringLiteral("7"); }});
        app::setPlainHttpHooks(app::PlainHttpHooks{
            [this] { ++loadingShown; },
            [this] { ++dismissed; },
            [this](const QString& text) { toasts.append(text); },
            [this](const QString& text) { console.append(text); },
            [this] { return network; },
        });
        // The server is shared, so requests logged by an earlier test would otherwise count in
        // this one.
        server().clearRequests();
        server().setFallback([](const fakes::ApiRequest&) { return ApiAnswer::http(404, "no such operation"); });
        install();
    }

    void TearDown() override
    {
        // Requests a test left held are answered while their client still exists, so none stays
        // held on the shared server.
        server().releaseHeld(ApiAnswer::http(500));
        app::Http::install(nullptr);
        app::setPlainHttpHooks({});
        app::setHttpSession(app::HttpSession{[] { return QString(); }, [] { return QString(); }});
    }

    void install()
    {
        app::HttpOptions options;
        options.sslConfiguration = server().clientConfiguration();
        options.timeout = timeout;
        options.uploadTimeout = timeout;
        options.cache = cache.get();
        options.country = [] { return QStringLiteral("US"); };
        options.log.appLog = [this](const QString& text) { log.append(text); };
        options.log.debug = [this](const QString& text) { log.append(text); };
        options.log.error = [this](const QString& text) { log.append(text); };
        app::Http::install(std::make_unique<app::Http>(options));
    }

    [[nodiscard]] bool anyLineContains(const QString& text) const
    {
        for (const QString& line : console + log + toasts) {
            if (line.contains(text)) {
                return true;
            }
        }
        return false;
    }

    // Destruction runs upwards from here: the cache goes before the database, and the database
    // closes before its folder is removed.
    QTemporaryDir folder;
    std::unique_ptr<SQLite::Database> database;
    std::unique_ptr<app::CacheRequestManager> cache;
    app::NetworkStatus network = app::NetworkStatus::connected;
    std::chrono::milliseconds timeout{5000};
    QString token = QStringLiteral("tok-secret-42");

    int loadingShown = 0;
    int dismissed = 0;
    QStringList toasts;
    QStringList console;
    QStringList log;
};

} // namespace plain_http_tests
