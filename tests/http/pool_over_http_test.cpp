/*
 * Puts the request pool on top of the real repository and client, with a local server that holds
 * its answers until told to release them. The pool starts repository calls, the held count shows
 * when they have really arrived, and the released answers travel back as exceptions to the error
 * callbacks.
 */
#include "http_fixture.h"

#include "app/service/http/concurrent_pool.h"

namespace {

using namespace http_tests;
using fakes::ApiAnswer;
using Json = nlohmann::ordered_json;

class PoolOverHttp : public HttpFixture {};

// Pooled requests held by the server, the pool cleared meanwhile, then answered with failures: every
// running request ends once, through its error callback, and the limit of four holds throughout.
TEST_F(PoolOverHttp, HeldRequestsClearedAndFailedEndCleanly)
{
    const QString path = QStringLiteral("manage/chatfile/get/history/latest/unread/count/v2");
    server.on(path, ApiAnswer::hold());
    app::ConcurrentPool pool([](const QString&) {});
    QStringList succeeded;
    QStringList failed;
    auto put = [&](int n) {
        // A different channel name for each call keeps the waiting ones from collapsing as equal.
        Json params{{"chat_channel_name", QStringLiteral("ch%1").arg(n).toStdString()}};
        pool.putDataServicePool(
            QStringLiteral("unread"),
            [this](Json body, app::CancelTokenPtr token) { return repository->getUnReadCount(std::move(body), token); },
            app::CancelToken::create(), [&, n](const app::ApiResponse&, const Json&) { succeeded.append(QString::number(n)); },
            params, [&, n](std::exception_ptr) { failed.append(QString::number(n)); });
    };
    for (int n = 0; n < 6; ++n) {
        put(n);
    }
    // The pool counts a request as soon as it starts, so only the server's count shows that all
    // four are there to be released.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 4; }));
    EXPECT_EQ(pool.inFlight(), 4);
    pool.clear();
    // Retries are zero in the fixture, so one 503 ends a call and no repeat adds to the request
    // count.
    server.releaseHeld(ApiAnswer::http(503, "down"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return failed.size() == 4; }));
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(pool.inFlight(), 0);
    EXPECT_TRUE(succeeded.isEmpty());
    EXPECT_EQ(server.requestsTo(path).size(), 4) << "the two cleared ones never went out";
}

} // namespace
