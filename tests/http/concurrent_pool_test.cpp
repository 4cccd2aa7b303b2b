/*
 * Drives the request pool with requests that finish only on command, so a test decides which one
 * completes, when and how. A put hands the pool a coroutine factory with success and error
 * callbacks; once started, the coroutine records its name and suspends on that name's gate.
 * Finishing opens the gate and turns the event loop, which lets the pool report the result and
 * start waiting work. A gate does not remember a signal, so a request must have started before it
 * is finished.
 */
#include "http_fixture.h"

#include "app/service/http/concurrent_pool.h"

#include <qcoro/qcorosignal.h>

#include <map>

namespace {

using namespace http_tests;
using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;

// Completes a started request when the test says so.
class Gate final : public QObject {
    Q_OBJECT
public:
    void open(bool succeed) { Q_EMIT opened(succeed); }
Q_SIGNALS:
    void opened(bool succeed);
};

// Pooled requests that wait for the test: records which started and finishes them one by one.
class ScriptedRequests {
public:
    QStringList started;
    QStringList succeeded;
    QStringList failed;

    app::PoolData::Request request(const QString& name)
    {
        // The captures live in the closure and not in the coroutine frame, so the pool must keep
        // this function object until the task ends: the name is read again after the suspension.
        return [this, name](Json, app::CancelTokenPtr) -> QCoro::Task<app::ApiResponse> {
            // Recorded before the first suspension, so the list shows the order in which the pool
            // started requests, including those that never finish.
            started.append(name);
            // The map creates the gate on first use, in place, because a QObject cannot be copied
            // or moved. Map nodes keep their address, so this reference stays valid when other
            // requests add gates during the wait.
            Gate& gate = gates[name];
            const auto succeed = co_await qCoro(&gate, &Gate::opened);
            if (!succeed) {
                throw app::AppException(-1, name + QStringLiteral(" failed"));
            }
            app::ApiResponse reply;
            reply.status = 0;
            co_return reply;
        };
    }
    // All requests share one operation name, so the params tell two waiting requests apart.
    // Leaving them at the default makes waiting requests equal to each other.
    void put(app::ConcurrentPool& pool, const QString& name, Json params = Json::object())
    {
        pool.putDataServicePool(
            QStringLiteral("op"), request(name), app::CancelToken::create(),
            [this, name](const app::ApiResponse&, const Json&) { succeeded.append(name); }, params,
            [this, name](std::exception_ptr) { failed.append(name); });
    }
    void finish(const QString& name, bool succeed = true)
    {
        gates[name].open(succeed);
        testing_support::spin(); // the awaiting request resumes on the event loop
    }

private:
    std::map<QString, Gate> gates;
};

Json named(const QString& name) { return Json::object({{"id", name.toStdString()}}); }

// The log is declared before the pool because the pool's log callback appends to it and must not
// outlive it.
class ConcurrentPoolTest : public ::testing::Test {
protected:
    QStringList log;
    app::ConcurrentPool pool{[this](const QString& text) { log.append(text); }};
    ScriptedRequests requests;

    // Gives every filler its own id so that none collapse; a count of four takes all the places.
    void fill(int count)
    {
        for (int i = 0; i < count; ++i) {
            requests.put(pool, QStringLiteral("busy%1").arg(i), named(QStringLiteral("busy%1").arg(i)));
        }
    }
};

TEST_F(ConcurrentPoolTest, FourStartAtOnceInOrderAndTheFifthWhenOneCompletes)
{
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        requests.put(pool, QString::fromLatin1(name), named(QString::fromLatin1(name)));
    }
    EXPECT_EQ(requests.started, (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(pool.inFlight(), 4);
    // Finishing b, not the oldest, shows that whichever place comes free is given to the waiting
    // e.
    requests.finish(QStringLiteral("b"));
    EXPECT_EQ(requests.started, (QStringList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(requests.succeeded, QStringList{"b"});
}

TEST_F(ConcurrentPoolTest, WaitingRequestsRunNewestFirst)
{
    fill(4);
    for (const char* name : {"A", "B", "C"}) {
        requests.put(pool, QString::fromLatin1(name), named(QString::fromLatin1(name)));
    }
    for (int i = 0; i < 3; ++i) {
        // Each completion frees one place: busy0 lets C in, busy1 lets B in and busy2 lets A in.
        requests.finish(QStringLiteral("busy%1").arg(i));
    }
    EXPECT_EQ(requests.started.mid(4), (QStringList{"C", "B", "A"}));
}

TEST_F(ConcurrentPoolTest, EqualWaitingRequestsCollapseButOneEqualToARunningOneRunsAgain)
{
    requests.put(pool, QStringLiteral("x1"), named(QStringLiteral("same")));
    fill(3);
    // Equal to "x1", which is already running: not collapsed.
    requests.put(pool, QStringLiteral("x2"), named(QStringLiteral("same")));
    // Two equal requests while all four places are taken: one runs.
    requests.put(pool, QStringLiteral("y1"), named(QStringLiteral("other")));
    requests.put(pool, QStringLiteral("y2"), named(QStringLiteral("other")));
    for (const char* name : {"x1", "busy0", "busy1", "busy2"}) {
        requests.finish(QString::fromLatin1(name));
    }
    // The sum leaves open which of the two equal requests survives and requires only that exactly
    // one ran.
    EXPECT_EQ(requests.started.count(QStringLiteral("y1")) + requests.started.count(QStringLiteral("y2")), 1);
    EXPECT_TRUE(requests.started.contains(QStringLiteral("x2")));
}

TEST_F(ConcurrentPoolTest, AFailureFreesItsPlaceAndGoesToOnErrorOnly)
{
    fill(4);
    requests.put(pool, QStringLiteral("next"), named(QStringLiteral("next")));
    requests.finish(QStringLiteral("busy0"), false);
    EXPECT_EQ(requests.failed, QStringList{"busy0"});
    EXPECT_TRUE(requests.succeeded.isEmpty());
    EXPECT_TRUE(requests.started.contains(QStringLiteral("next")));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith(QStringLiteral("accessDataService.e----")));
}

TEST_F(ConcurrentPoolTest, ClearForgetsWaitingRequestsAndTheLimitHoldsAcrossIt)
{
    fill(4);
    requests.put(pool, QStringLiteral("w1"), named(QStringLiteral("w1")));
    requests.put(pool, QStringLiteral("w2"), named(QStringLiteral("w2")));
    pool.clear();
    EXPECT_EQ(pool.inFlight(), 4); // the running ones still count

    for (int i = 0; i < 4; ++i) {
        requests.put(pool, QStringLiteral("n%1").arg(i), named(QStringLiteral("n%1").arg(i)));
    }
    EXPECT_EQ(requests.started.size(), 4); // none of the new ones may start beside the four
    for (int i = 0; i < 4; ++i) {
        requests.finish(QStringLiteral("busy%1").arg(i));
    }
    EXPECT_EQ(pool.inFlight(), 4);
    EXPECT_FALSE(requests.started.contains(QStringLiteral("w1")));
    EXPECT_FALSE(requests.started.contains(QStringLiteral("w2")));
    // Clearing is silent: a dropped request gets neither its success nor its error callback.
    EXPECT_FALSE(requests.succeeded.contains(QStringLiteral("w1")));
    EXPECT_FALSE(requests.failed.contains(QStringLiteral("w2")));
}

} // namespace

#include "concurrent_pool_test.moc"
