/*
 * Exercises the HTTP layer beneath the API operations: decoding of replies, time-outs, the
 * overlay's closing, the bookkeeping of cancel tokens and the wording of offline errors. Most
 * tests set an answer on the fake server, call one or more entry points with a full URL and check
 * the envelope or the kind of TransportError that comes back. The last test needs no server, as it
 * calls the error mapping directly.
 */
#include "tests/plain_http/plain_http_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace plain_http_tests {
namespace {

using testing_support::await;

class OlderClientTest : public PlainHttpFixture {
protected:
    // The entry points called directly here take a full address, so the base is added to the path.
    [[nodiscard]] static QString urlOf(const QString& path) { return app::Apis::defaultUrl() + path; }
};

// Reply texts on either side of the worker threshold decode to the same value, through each way.
TEST_F(OlderClientTest, ShortAndLongRepliesDecodeAlike)
{
    const QString path = QStringLiteral("payment/channel/payment_list");
    // 30000 characters make a reply text far longer than 10 do, which is what sends the two rounds
    // down different decoding routes.
    for (const std::size_t size : {std::size_t{10}, std::size_t{30000}}) {
        SCOPED_TRACE(size);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold: it would come back as
        // 9007199254740992. The comparison therefore fails if either route passes integers through
        // floating point.
        const Json data = {{"note", std::string(size, 'x')}, {"big", 9007199254740993LL}};
        server().on(path, ApiAnswer::success(data));

        const Json body = await(app::Http::instance().post(urlOf(path), {}, std::nullopt, Json{{"gold_type", 1}}));
        // A missing "data" gives null here, so it shows as a failed comparison and not as an
        // exception.
        EXPECT_EQ(body.value("data", Json()), data);
        const app::Http::PlainReply plain = await(app::Http::instance().plainPost(urlOf(path), Json::object()));
        EXPECT_EQ(plain.statusCode, 200);
        EXPECT_EQ(plain.body.value("data", Json()), data);
    }
}

// A request the server never answers ends with a receive time-out through every way, so that the
// screen's loading overlay does not stay up.
TEST_F(OlderClientTest, StalledRequestsEndAfterTheTimeOut)
{
    // Set before install(), so that the client is set up with it. The short limit keeps the four
    // stalled calls to a little over a second in total.
    timeout = std::chrono::milliseconds(300);
    install();
    const QString path = QStringLiteral("payment/market/order/list");
    server().on(path, ApiAnswer::hold());

    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> call;
    };
    // Drops the differing result types so that all four entry points fit one table.
    const auto discard = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
    const std::vector<Case> cases = {
        {"Http.post", [&] { return discard(app::Http::instance().post(urlOf(path), {}, std::nullopt, Json::object())); }},
        {"HttpUtils.post", [&] { return discard(app::HttpUtils::post(urlOf(path), Json::object())); }},
        {"plain", [&] { return discard(app::Apis::getTradingMarketList(Json(1), Json(2), Json(0), Json(1), 1)); }},
        {"multipart", [&] { return discard(app::Http::instance().multipartPost(urlOf(path), app::MultipartForm{})); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            await(c.call());
            ADD_FAILURE() << "the stalled request completed";
        } catch (const app::TransportError& failure) {
            EXPECT_EQ(failure.kind(), app::TransportErrorKind::receiveTimeout);
        }
    }
}

// Counts how often the overlay is dismissed, with and without showDialog, for a refused envelope
// (status 3 in a normal reply) and for an HTTP 500. Only the second throws; the first is returned
// to the caller to judge.
TEST_F(OlderClientTest, HttpUtilsClosesTheOverlayOnlyWhenItShowsOne)
{
    const QString good = QStringLiteral("payment/pay/pay_info_list");
    const QString bad = QStringLiteral("payment/trade/order/confirm_pay");
    server().on(good, ApiAnswer::failure(3, QStringLiteral("nope")));
    server().on(bad, ApiAnswer::http(500));

    struct Case {
        QString path;
        bool showDialog;
        bool fails;
        int dismissals;
    };
    const std::vector<Case> cases = {
        {good, true, false, 1},
        {good, false, false, 0},
        // The failure closes it in the chain's error hook and again when the call ends.
        {bad, true, true, 2},
        {bad, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.showDialog ? " shown" : " none"));
        dismissed = 0;
        console.clear();
        app::HttpUtilsOptions options;
        options.showDialog = c.showDialog;
        // Kept outside the try block, so that both an unexpected throw and a missing one are
        // caught by the same check against c.fails.
        bool failed = false;
        try {
            const app::ApiResponse envelope = await(app::HttpUtils::post(urlOf(c.path), Json{{"a", 1}}, options));
            // A failed envelope is handed back, not thrown.
            EXPECT_EQ(envelope.status, 3);
        } catch (const app::TransportError& failure) {
            failed = true;
            EXPECT_EQ(failure.kind(), app::TransportErrorKind::badResponse);
        }
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(dismissed, c.dismissals);
        // filter() matches parts of lines, so this counts lines containing the marker. Exactly one
        // is expected per failure, which would reveal an error hook that ran twice.
        EXPECT_EQ(console.filter(QStringLiteral("网络请求出错====222> ")).size(), c.fails ? 1 : 0);
        EXPECT_EQ(console.filter(QStringLiteral("error ====>")).size(), c.fails ? 1 : 0);
    }
}

// A completed request removes its cancel token, while a failed one leaves it in the shared Http
// instance. The order matters: the empty list after the success is what makes the later count of 1
// belong to the failure alone.
TEST_F(OlderClientTest, AFailedRequestLeavesItsCancelToken)
{
    const QString path = QStringLiteral("payment/pay/pay_info_list");
    server().on(path, ApiAnswer::success());
    await(app::Http::instance().post(urlOf(path), {}, std::nullopt, Json::object()));
    EXPECT_TRUE(app::Http::instance().cancelTokens().empty());

    server().on(path, ApiAnswer::drop());
    EXPECT_THROW(await(app::Http::instance().post(urlOf(path), {}, std::nullopt, Json::object())),
                 app::TransportError);
    EXPECT_EQ(app::Http::instance().cancelTokens().size(), 1U);
}

// Only a failure of the unknown kind while offline gets the "net_unavailable" text.
TEST(ErrorInterceptorTest, OfflineUnknownFailuresSayTheNetworkIsUnavailable)
{
    // The flag replaced says whether the message is swapped; the kind must stay the same in either
    // case.
    struct Case {
        app::TransportErrorKind kind;
        app::NetworkStatus status;
        bool replaced;
    };
    // The state connecting counts as offline, just like notConnect. Failures of a known kind keep
    // their own message even when offline, as the last two rows show.
    const std::vector<Case> cases = {
        {app::TransportErrorKind::unknown, app::NetworkStatus::notConnect, true},
        {app::TransportErrorKind::unknown, app::NetworkStatus::connecting, true},
        {app::TransportErrorKind::unknown, app::NetworkStatus::connected, false},
        {app::TransportErrorKind::connectionError, app::NetworkStatus::notConnect, false},
        {app::TransportErrorKind::receiveTimeout, app::NetworkStatus::notConnect, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(app::transportErrorKindName(c.kind).toStdString());
        // "boom" stands out from the replacement text, so the check tells a kept message from a
        // swapped one.
        const app::TransportError original(c.kind, QStringLiteral("boom"), app::RequestOptions{});
        const app::TransportError mapped = app::ErrorInterceptor::offlineAware(original, c.status);
        EXPECT_EQ(mapped.kind(), c.kind);
        EXPECT_EQ(mapped.message(), c.replaced ? QStringLiteral("net_unavailable") : QStringLiteral("boom"));
    }
}

} // namespace
} // namespace plain_http_tests
