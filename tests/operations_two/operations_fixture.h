#pragma once

#include "tests/http/http_fixture.h"

#include "framework/translations.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <vector>

namespace operations_two {

using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;

// The user id the operations of the tables are called for.
inline const QString kUser7 = QStringLiteral("7");

template <typename T> QCoro::Task<> discard(QCoro::Task<T> task) {
    co_await std::move(task);
}

// One operation as its family's table lists it: what it sends and how the client treats it.
struct OperationCase {
    const char* name;
    std::function<QCoro::Task<>()> call;
    QString path;
    QByteArray body;         // exactly as sent: keys in the API's order, ids as integers
    bool cacheFirst = false; // answered from the stored reply while offline
    bool idempotent = true;  // repeated after a failed reply
    Json data = Json::object();
};

// The real client and repository against the fake API over HTTPS on loopback.
class OperationsFixture : public http_tests::HttpFixture {
protected:
    // For each operation: a failing reply is repeated only when it may be; the request has its path and
    // exact body; offline, a cache-first operation answers from the stored reply without sending.
    void checkOperations(const std::vector<OperationCase>& cases) {
        for (const OperationCase& c : cases) {
            SCOPED_TRACE(c.name);
            retries = 3;
            makeClient();
            server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::http(500, "down"); });
            server.clearRequests();
            EXPECT_FALSE(succeeds(c.call())) << "a failed reply";
            EXPECT_EQ(server.requests().size(), c.idempotent ? 4 : 1) << "repeats";
            retries = 0;
            makeClient();

            const Json data = c.data;
            server.setFallback([data](const fakes::ApiRequest&) { return ApiAnswer::success(data); });
            server.clearRequests();
            ASSERT_TRUE(succeeds(c.call()));
            ASSERT_EQ(server.requests().size(), 1);
            EXPECT_EQ(server.requests().first().path, c.path);
            EXPECT_EQ(server.requests().first().body, c.body);

            network = app::NetworkStatus::notConnect;
            server.clearRequests();
            EXPECT_TRUE(succeeds(c.call())) << "offline";
            EXPECT_EQ(server.requests().size(), c.cacheFirst ? 0 : 1) << "offline";
            network = app::NetworkStatus::connected;
        }
    }

    // Runs an operation to its end; false when it fails with a member of the failure family.
    static bool succeeds(QCoro::Task<>&& task) {
        try {
            testing_support::await(std::move(task));
            return true;
        } catch (const app::BaseException&) {
            return false;
        }
    }

    // The message of the failure an operation ends with.
    template <typename T> QString failureMessage(QCoro::Task<T>&& task) {
        try {
            http_tests::run(std::move(task));
        } catch (const app::BaseException& failure) {
            return failure.message();
        } catch (...) {
            ADD_FAILURE() << "not a failure of the family";
            return {};
        }
        ADD_FAILURE() << "the call succeeded";
        return {};
    }

    static QString tr(const char* key) { return framework::translate(QString::fromLatin1(key)); }
};

} // namespace operations_two
