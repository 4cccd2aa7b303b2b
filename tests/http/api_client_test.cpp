/*
 * Checks how calls made through the repository become HTTP requests, and how replies and failures
 * come back as responses or exceptions. A test scripts an answer for a path on the fixture's
 * server, runs the coroutine, then looks at the requests received, the captured log lines or the
 * exception caught. Settings such as timeout and clock are fixture fields that are assigned before
 * makeClient, while token and country are changed between calls on one client. The derived
 * fixtures add repeats after a failure, or replace the process-wide reply actions with recorders.
 */
#include "http_fixture.h"

#include "app/service/http/base_remote_source.h"

#include <QDateTime>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

using namespace http_tests;
using namespace std::chrono_literals;
using fakes::ApiAnswer;
using fakes::ApiRequest;
using Json = nlohmann::ordered_json;

constexpr char kPath[] = "manage/chat/list";

// Starts from an object and not from null, so an empty list gives {}. Entries keep the order they
// were written in, and a repeated key keeps its last value.
Json body(std::initializer_list<std::pair<const char*, Json>> entries)
{
    Json map = Json::object();
    for (const auto& [key, value] : entries) {
        map[key] = value;
    }
    return map;
}

// Runs one call with an optional body and its own texts for chosen statuses. The repository is
// taken by reference and must outlive the task; data and dedicated are moved into the call.
QCoro::Task<app::ApiResponse> callPath(app::RepositoryImpl& repository, const QString& path, Json data = Json::object(),
                                       app::DedicatedErrors dedicated = {})
{
    app::RepositoryImpl::Call call{path, std::move(data)};
    call.dedicatedError = std::move(dedicated);
    co_return co_await repository.call(std::move(call));
}

class ApiClientTest : public HttpFixture {};

// ---- headers and what reaches logs ----

TEST_F(ApiClientTest, SendsTheApiHeadersAndTheTokenOnlyWhenThereIsOne)
{
    struct Case {
        QString token;
        QString country;
        const char* language;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("US"), "1"},
        {QStringLiteral("tok-123"), QStringLiteral("TW"), "2"},
        {QStringLiteral("tok-123"), QStringLiteral("CN"), "3"},
        {QStringLiteral("tok-123"), QStringLiteral("RU"), "4"},
        {QStringLiteral("tok-123"), QStringLiteral("VN"), ""},
        {QStringLiteral("tok-123"), QString(), ""},
    };
    server.on(kPath, ApiAnswer::success());
    for (const Case& c : cases) {
        token = c.token;
        country = c.country;
        // Without this the size check below would also count the requests of earlier cases.
        server.clearRequests();
        run(callPath(*repository, kPath));
        // Fatal, because taking the first element of an empty list is not allowed.
        ASSERT_EQ(server.requests().size(), 1);
        const ApiRequest& sent = server.requests().first();
        EXPECT_EQ(sent.hasHeader("Authorization"), !c.token.isEmpty()) << c.country.toStdString();
        if (!c.token.isEmpty()) {
            EXPECT_EQ(sent.header("Authorization"), c.token.toUtf8()); // the token itself, no scheme word
        }
        EXPECT_EQ(sent.header("Device-Type"), "4");
        EXPECT_TRUE(sent.hasHeader("Language"));
        EXPECT_EQ(sent.header("Language"), QByteArray(c.language)) << c.country.toStdString();
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        // toLongLong reports failure for missing as well as non-numeric text, so one flag checks
        // both presence and form.
        bool stamped = false;
        sent.header("requestSecond").toLongLong(&stamped);
        EXPECT_TRUE(stamped);
    }
}

// Plants the marker SECRET in six places: the token, a reply field, an error body and three
// request fields. One substring search then covers them all, and the numbers 91 to 96 tell which
// one leaked.
TEST_F(ApiClientTest, NoSecretReachesALogOrADump)
{
    const QString secretToken = QStringLiteral("tok-SECRET-91");
    token = secretToken;
    server.on(kPath, ApiAnswer::json(body({{"status", 0}, {"msg", "ok"}, {"data", body({{"token", "tok-SECRET-92"}})}})));
    server.on(QStringLiteral("fails"), ApiAnswer::http(500, R"({"message":"no","password":"pw-SECRET-93"})",
                                                      "application/json"));

    run(
        callPath(*repository, kPath, body({{"password", "pw-SECRET-94"}, {"pay_password", "pw-SECRET-95"}})));
    (void)failureOf(callPath(*repository, QStringLiteral("fails"), body({{"lock_code", "pw-SECRET-96"}})));

    // With empty logs the loop below would pass without looking at anything, so both levels must
    // have written something first.
    EXPECT_FALSE(log.debug.isEmpty());
    EXPECT_FALSE(log.error.isEmpty());
    for (const QString& line : log.all()) {
        EXPECT_FALSE(line.contains(QStringLiteral("SECRET"))) << line.toStdString();
    }
    // The stored request headers of the cache hold no token either (checked in the cache tests); here the
    // request dump still names the path and the harmless headers.
    EXPECT_TRUE(log.debug.join(QString()).contains(QStringLiteral("Device-Type")));
}

// Uses one path for both halves: a successful heartbeat must leave no trace in the debug log,
// while a failing one must be named in both the error log and the app log.
TEST_F(ApiClientTest, PollingPathsAreNotDumpedUnlessTheyFail)
{
    const QString heartbeat = QStringLiteral("manage/heartbeat/record");
    server.on(heartbeat, ApiAnswer::success());
    run(repository->pushHeartbeatRecord(QStringLiteral("push")));
    EXPECT_FALSE(log.debug.join(QString()).contains(heartbeat));

    server.on(heartbeat, ApiAnswer::http(500));
    (void)failureOf(repository->pushHeartbeatRecord(QStringLiteral("push")));
    EXPECT_TRUE(log.error.join(QString()).contains(heartbeat));
    EXPECT_TRUE(log.appLog.join(QString()).contains(heartbeat));
}

// Both limits are exclusive: 3000 ms and 60000 ms are not logged, 3001 ms and 59999 ms are.
TEST_F(ApiClientTest, SlowRepliesAreLoggedStrictlyBetweenThreeAndSixtySeconds)
{
    struct Case {
        qint64 elapsed;
        bool logged;
    };
    const Case cases[] = {{3000, false}, {3001, true}, {59999, true}, {60000, false}};
    qint64 now = 1'000'000;
    // The clock has to be in place before makeClient. It reads a local variable, so the test
    // controls elapsed time and never really waits.
    clock = [&now] { return now; };
    makeClient();
    qint64 elapsed = 0;
    // Moves the clock while the request is being answered, that is, between its start and its end.
    // The second case starts at 1003000 and ends at 1006001, which makes 3001 ms.
    server.on(kPath, [&](const ApiRequest&) {
        now += elapsed; // the reply "takes" this long on the injected clock
        return ApiAnswer::success();
    });
    for (const Case& c : cases) {
        elapsed = c.elapsed;
        log.appLog.clear();
        run(callPath(*repository, kPath));
        EXPECT_EQ(log.appLogCount(QStringLiteral("网络请求慢")), c.logged ? 1 : 0) << c.elapsed;
    }
}

// ---- the envelope and the failure family ----

TEST_F(ApiClientTest, EnvelopesAndHttpRepliesMapToResultsOrTheFailureFamily)
{
    // success means a returned response; the rest name the exception kind. app is an AppException
    // outside the BaseApiException branch.
    enum class Expect { success, app, notFound, unavailable, api };
    struct Case {
        const char* name;
        ApiAnswer answer;
        app::DedicatedErrors dedicated;
        Expect expect;
        qint64 status;
        QString message;
    };
    // Message sources in order of precedence: for 90008 the call's own text wins, then the mapped
    // text "unreal", and the server's msg is ignored. 12345 has no mapping, so its msg passes
    // through. An object without a status counts as -1, while a list has no envelope and fails
    // with the HTTP status 200 and its own JSON as the message. Among HTTP errors, 503 has a fixed
    // text, and 404 and 500 use the body's message when it is a string.
    const Case cases[] = {
        {"status 0, null data", ApiAnswer::json(body({{"status", 0}, {"msg", nullptr}, {"data", nullptr}})), {},
         Expect::success, 0, {}},
        {"no status", ApiAnswer::json(body({{"msg", "some_key"}})), {}, Expect::app, -1, QStringLiteral("some_key")},
        {"mapped status", ApiAnswer::failure(90008, QStringLiteral("ignored")), {}, Expect::app, 90008,
         QStringLiteral("unreal")},
        {"dedicated text wins for its status", ApiAnswer::failure(90008, QStringLiteral("ignored")),
         {{90008, QStringLiteral("own text")}}, Expect::app, 90008, QStringLiteral("own text")},
        {"dedicated text only for its own status", ApiAnswer::failure(90001, QStringLiteral("x")),
         {{90008, QStringLiteral("own text")}}, Expect::app, 90001, QStringLiteral("operation_error")},
        {"unmapped status uses msg", ApiAnswer::failure(12345, QStringLiteral("server_said")), {}, Expect::app, 12345,
         QStringLiteral("server_said")},
        {"list body", ApiAnswer::json(Json::array({1, 2})), {}, Expect::app, 200, QStringLiteral("[1,2]")},
        {"HTTP 503 whatever the body", ApiAnswer::json(body({{"message", "other"}}), 503), {}, Expect::unavailable,
         503, QStringLiteral("Service Temporarily Unavailable")},
        {"HTTP 404 with message", ApiAnswer::json(body({{"message", "gone"}}), 404), {}, Expect::notFound, 404,
         QStringLiteral("gone")},
        {"HTTP 404 without body", ApiAnswer::http(404), {}, Expect::notFound, 404,
         QStringLiteral("Something went wrong. Please try again later.")},
        {"HTTP 500 with message", ApiAnswer::json(body({{"message", "boom"}}), 500), {}, Expect::api, 500,
         QStringLiteral("boom")},
        {"HTTP 500 with a wrongly typed message", ApiAnswer::json(body({{"message", 5}}), 500), {}, Expect::api, 500,
         QStringLiteral("Something went wrong. Please try again later.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kPath, c.answer);
        if (c.expect == Expect::success) {
            const app::ApiResponse reply = run(callPath(*repository, kPath, Json::object(), c.dedicated));
            EXPECT_EQ(reply.status, 0);
            EXPECT_TRUE(reply.data.is_null());
            continue;
        }
        try {
            run(callPath(*repository, kPath, Json::object(), c.dedicated));
            // Without this line a call that wrongly succeeds would skip the catch block and the
            // case would pass unnoticed.
            ADD_FAILURE() << "succeeded";
        } catch (const app::AppException& error) {
            EXPECT_EQ(error.status(), c.status);
            EXPECT_EQ(error.message(), c.message);
            switch (c.expect) {
            case Expect::notFound:
                EXPECT_NE(dynamic_cast<const app::NotFoundException*>(&error), nullptr);
                break;
            case Expect::unavailable:
                EXPECT_NE(dynamic_cast<const app::ServiceUnavailableException*>(&error), nullptr);
                break;
            case Expect::api:
                EXPECT_NE(dynamic_cast<const app::ApiException*>(&error), nullptr);
                // Rules out the more specific 404 kind, which the check above alone might let
                // through.
                EXPECT_EQ(dynamic_cast<const app::NotFoundException*>(&error), nullptr);
                break;
            default:
                // Only app arrives here, since success has already left through continue.
                EXPECT_EQ(dynamic_cast<const app::BaseApiException*>(&error), nullptr);
            }
        }
    }
}

// A listener that accepts connections and never speaks: the TLS handshake never completes.
class SilentServer {
public:
    // Port 0 lets the system choose a free port, which baseUrl reads back afterwards.
    SilentServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // One signal may cover several waiting connections, so the queue is drained. The
            // sockets remain children of the server and are deleted with it; held merely keeps
            // their pointers.
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                held.append(socket);
            }
        });
    }
    // The scheme is https on purpose: the client opens the handshake and waits for an answer that
    // never comes.
    QString baseUrl() const { return QStringLiteral("https://127.0.0.1:%1/api/").arg(server.serverPort()); }
    QTcpServer server;
    QList<QTcpSocket*> held;
};

TEST_F(ApiClientTest, TransportFailuresMapToTheirKinds)
{
    // Keeps the two time-out cases short. It is set before makeClient so that the new client picks
    // it up.
    timeout = 300ms;
    makeClient();

    // Connection refused: a port with nobody listening.
    quint16 closedPort = 0;
    {
        // Listening briefly yields a port number that was free a moment ago. The end of the block
        // closes the probe, so a connection to that port is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    client->init(QStringLiteral("https://127.0.0.1:%1/api/").arg(closedPort));
    EXPECT_THROW(run(callPath(*repository, kPath)), app::ConnectionErrorException);

    // Connect time-out: the secure channel never comes up.
    SilentServer silent;
    makeClient();
    client->init(silent.baseUrl());
    try {
        run(callPath(*repository, kPath));
        ADD_FAILURE() << "succeeded";
    } catch (const app::AppException& error) {
        // A connect time-out carries status 0 because no HTTP reply ever existed.
        EXPECT_EQ(error.status(), 0);
        EXPECT_EQ(error.message(), QStringLiteral("Connection timeout with API server"));
    }

    // Receive time-out: connected, the reply never comes.
    makeClient();
    // The server takes the request and withholds the answer, so the connection is up and the wait
    // for the reply is what runs out.
    server.on(kPath, ApiAnswer::hold());
    try {
        run(callPath(*repository, kPath));
        ADD_FAILURE() << "succeeded";
    } catch (const app::RequestTimeoutException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Receive timeout in connection with API server"));
    }

    // A server this client does not trust.
    app::ApiClientOptions untrusting;
    // A client built by hand, with no certificate for the test server among the options set here.
    // The server is scripted to succeed, so the expected exception has to come from the
    // certificate check. Zero retries keeps it to a single attempt.
    untrusting.baseUrl = server.baseUrl();
    untrusting.cache = cache.get();
    untrusting.retries = 0;
    untrusting.timeout = std::chrono::seconds(2);
    untrusting.log.appLog = [](const QString&) {};
    untrusting.log.debug = [](const QString&) {};
    untrusting.log.error = [](const QString&) {};
    // Declared before the repository that uses it, so it is destroyed after it.
    app::ApiClientProvider stranger(untrusting);
    app::RepositoryImpl strangerRepository(stranger, {}, [](const QString&) {});
    server.on(kPath, ApiAnswer::success());
    EXPECT_THROW(run(callPath(strangerRepository, kPath)), app::BadCertificateException);
}

// The token list is how a running upload can be stopped from outside: the upload adds its token
// when it starts, and cancelling that token makes the waiting call fail with status 5.
TEST_F(ApiClientTest, CancelledUploadFailsWithStatusFiveAndKeepsItsToken)
{
    server.on(QStringLiteral("imoss/upload/image"), ApiAnswer::hold());
    app::MultipartForm form;
    form.fields.emplace_back(QStringLiteral("type"), QStringLiteral("1"));
    auto pending = repository->callApiWithErrorParser(
        client->upload(QStringLiteral("imoss/upload/image"), app::ApiClientProvider::UploadBody(form)));
    // The token must be there as soon as the call is made, before the test waits for anything. The
    // check is fatal because front() on an empty list is undefined.
    ASSERT_EQ(client->uploadCancelTokens().size(), 1U);
    // Waits until the server holds the request, so the cancel strikes an upload under way and not
    // one still unsent.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    client->uploadCancelTokens().front()->cancel();
    try {
        run(std::move(pending));
        ADD_FAILURE() << "succeeded";
    } catch (const app::AppException& error) {
        EXPECT_EQ(error.status(), 5);
        EXPECT_EQ(error.message(), QStringLiteral("Request to API server was cancelled"));
    }
    EXPECT_EQ(client->uploadCancelTokens().size(), 1U); // a failed upload leaves its token
}

// The counterpart of the cancelled upload: once a reply arrives, the token is gone from the list.
TEST_F(ApiClientTest, MultipartUploadKeepsItsOwnContentTypeAndDropsItsTokenOnReply)
{
    server.on(QStringLiteral("imoss/upload/image"), ApiAnswer::success(body({{"fileUrl", "u"}})));
    app::MultipartForm form;
    form.fields.emplace_back(QStringLiteral("type"), QStringLiteral("1"));
    form.files.push_back({QStringLiteral("file"), QStringLiteral("a.png"), QStringLiteral("image/png"), "PNGDATA", {}});
    app::ApiUploadOptions options;
    const app::ApiResponse reply = run(repository->callApiWithErrorParser(
        client->upload(QStringLiteral("imoss/upload/image"), app::ApiClientProvider::UploadBody(form), options)));
    EXPECT_EQ(reply.status, 0);
    EXPECT_TRUE(client->uploadCancelTokens().empty());
    const ApiRequest sent = server.requests().last();
    // Only the prefix is compared, as the boundary after it is generated. The point is that the
    // JSON content type of ordinary calls does not replace it.
    EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_TRUE(sent.body.contains("PNGDATA"));
    EXPECT_TRUE(sent.body.contains("filename=\"a.png\""));
}

// The limit is inclusive: 20479 bytes are decoded in place and 20480 on a worker. The wrapping
// {"k":""} takes 8 bytes, so the two values are 20471 and 20472 characters long. Comparing the
// value's length shows that both routes deliver it whole.
TEST(ReplyDecoding, LongRepliesAreDecodedOnAWorkerWithTheSameValue)
{
    struct Case {
        qsizetype length;
        bool onWorker;
    };
    for (const Case& c : {Case{20479, false}, Case{20480, true}}) {
        // {"k":"xxx..."} padded to exactly the length.
        const QByteArray text = "{\"k\":\"" + QByteArray(c.length - 8, 'x') + "\"}";
        ASSERT_EQ(text.size(), c.length);
        const auto decoded = http_tests::run(app::ApiClientProvider::decodeReplyBody(text));
        EXPECT_EQ(decoded.onWorker, c.onWorker) << c.length;
        EXPECT_EQ(decoded.value["k"].get<std::string>().size(), static_cast<std::size_t>(c.length - 8));
    }
}

// The page literal is split after \xe9 because a hex escape takes in every hex digit that follows,
// and the c of "chec" would be one.
TEST(ReplyDecoding, AReplyThatIsNoJsonBecomesTextThatCanBeWrittenOut)
{
    // A proxy's error page in Latin-1: its bytes are no UTF-8, and the logs write every body as JSON text.
    const QByteArray page = "<html>\xe9" "chec 502</html>";
    const auto decoded = http_tests::run(app::ApiClientProvider::decodeReplyBody(page));
    ASSERT_TRUE(decoded.value.is_string());
    // fromUtf8 puts a replacement character where the invalid byte stood, and the decoded text
    // must hold the same.
    EXPECT_EQ(QString::fromStdString(decoded.value.get<std::string>()), QString::fromUtf8(page));
    // dump throws on invalid UTF-8 by default, so this would fail if the raw byte had been kept.
    EXPECT_NO_THROW((void)decoded.value.dump());
    // An empty body is null and not an empty text.
    EXPECT_TRUE(http_tests::run(app::ApiClientProvider::decodeReplyBody(QByteArray())).value.is_null());
}

// ---- repeats ----

class RetryTest : public HttpFixture {
protected:
    // The count is set before the base SetUp, so that a client built there already has it. Three
    // retries mean at most four sends per call.
    void SetUp() override
    {
        retries = 3;
        HttpFixture::SetUp();
    }
};

// Numbers each failure, so the message shows which attempt the caller hears about: "fail-1", not
// "fail-4".
TEST_F(RetryTest, AReadFailingFourTimesIsSentFourTimesApartAndReportsTheFirstFailure)
{
    int attempt = 0;
    server.on(kPath, [&](const ApiRequest&) {
        ++attempt;
        return ApiAnswer::json(body({{"message", QStringLiteral("fail-%1").arg(attempt).toStdString()}}), 500);
    });
    try {
        run(callPath(*repository, kPath));
        ADD_FAILURE() << "succeeded";
    } catch (const app::ApiException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("fail-1"));
    }
    const auto sent = server.requestsTo(kPath);
    ASSERT_EQ(sent.size(), 4);
    // Qt's coarse timers may fire up to 5 % early, and the two clocks round to whole milliseconds.
    const auto leastGap = retryInterval.count() * 95 / 100 - 1;
    // Four requests leave three gaps. With an interval of 100 ms, for example, each has to be at
    // least 100 * 95 / 100 - 1 = 94 ms. There is no upper bound, so a slow machine does not break
    // the test.
    for (qsizetype i = 1; i < sent.size(); ++i) {
        EXPECT_GE(sent[i].receivedAtMs - sent[i - 1].receivedAtMs, leastGap);
    }
}

TEST_F(RetryTest, AFailureFollowedBySuccessReachesTheCallerAsSuccess)
{
    int attempt = 0;
    // The first attempt gets 502 and later ones succeed. Two requests in total show that repeating
    // stops at the first success.
    server.on(kPath, [&](const ApiRequest&) { return ++attempt == 1 ? ApiAnswer::http(502) : ApiAnswer::success(); });
    const app::ApiResponse reply = run(callPath(*repository, kPath));
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(server.requestsTo(kPath).size(), 2);
}

// Adding a message twice would create it twice. After an HTTP error or a receive time-out the
// server may already have acted, so those requests go out once; a refused connection can't have
// delivered anything and may be repeated.
TEST_F(RetryTest, NonIdempotentRequestsRepeatOnlyWhenTheyCannotHaveArrived)
{
    const QString create = QStringLiteral("manage/chat/add/often/message");
    struct Case {
        const char* name;
        ApiAnswer answer;
    };
    timeout = 300ms;
    makeClient();
    for (const Case& c : {Case{"HTTP error", ApiAnswer::http(500)}, Case{"receive time-out", ApiAnswer::hold()}}) {
        server.clearRequests();
        server.on(create, c.answer);
        (void)failureOf(repository->requestAddUsefulExpressions(QStringLiteral("hi")));
        EXPECT_EQ(server.requestsTo(create).size(), 1) << c.name;
    }

    // Refused connections never reached a server: those repeat.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    client->init(QStringLiteral("https://127.0.0.1:%1/api/").arg(closedPort));
    log.appLog.clear();
    EXPECT_THROW(run(repository->requestAddUsefulExpressions(QStringLiteral("hi"))),
                 app::ConnectionErrorException);
    // No server sees these attempts, so they are counted by their log lines: the first one plus
    // three repeats.
    EXPECT_EQ(log.appLogCount(QStringLiteral("- ERRORTYPE: connectionError")), 4);
}

TEST_F(RetryTest, ACancelledRequestIsNotRepeated)
{
    server.on(kPath, ApiAnswer::hold());
    // Built by hand because callPath has no way to pass a cancel token.
    app::RequestOptions request;
    request.baseUrl = server.baseUrl();
    request.path = kPath;
    request.data = Json::object();
    request.cancelToken = app::CancelToken::create();
    auto pending = repository->callApiWithErrorParser(client->fetch(request));
    // The request must have arrived before it is cancelled, otherwise the count of one at the end
    // would not hold.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    request.cancelToken->cancel();
    try {
        run(std::move(pending));
        ADD_FAILURE() << "succeeded";
    } catch (const app::AppException& error) {
        EXPECT_EQ(error.status(), 5);
    }
    // A repeat would be due after one interval, so waiting for three gives a wrong one time to
    // show up.
    testing_support::spin(retryInterval * 3);
    EXPECT_EQ(server.requestsTo(kPath).size(), 1);
}

// ---- statuses that act on the whole app ----

class AppWideStatusTest : public HttpFixture {
protected:
    void SetUp() override
    {
        HttpFixture::SetUp();
        // Replaces the app's real reactions with recorders. The route is read afresh on each
        // query, so a test can change it between calls. A sign-out without a device is noted as
        // "-", and the confirm callback is kept so that a test can play the user's click.
        app::setReplyActions({[this] { return route; },
                              [this](std::optional<QString> device) { logouts.append(device.value_or(QStringLiteral("-"))); },
                              [this](std::function<void()> onConfirm, QString window) {
                                  windows.append(window);
                                  confirm = std::move(onConfirm);
                              }});
    }
    // The actions are process-wide and the recorders capture this fixture, so they must be
    // replaced before it is destroyed.
    void TearDown() override
    {
        app::setReplyActions({[] { return QString(); }, [](std::optional<QString>) {},
                              [](std::function<void()>, QString) {}});
    }

    QString route = QStringLiteral("/pcmain");
    QStringList logouts;
    QStringList windows;
    // Empty until a window has been shown; calling it earlier throws std::bad_function_call.
    std::function<void()> confirm;
};

// The first five cases map old_device to the name passed on: 2 gives iOS, 1 Android, 9 Windows,
// and 0 or a missing field no name at all. In the last three nobody is signed out, twice because
// of the current route and once because of the requested path. The route with ?x=1 shows that a
// query string does not defeat the match.
TEST_F(AppWideStatusTest, SignedInElsewhereSignsOutNamingTheDevice)
{
    struct Case {
        Json topLevel;
        QString route;
        QString path;
        QStringList logouts;
    };
    const QString report = QStringLiteral("manage/chatfile/app/report_detail");
    const Case cases[] = {
        {body({{"old_device", 2}}), QStringLiteral("/pcmain"), kPath, {QStringLiteral("iOS")}},
        {body({{"old_device", 1}}), QStringLiteral("/pcmain"), kPath, {QStringLiteral("Android")}},
        {body({{"old_device", 9}}), QStringLiteral("/pcmain"), kPath, {QStringLiteral("Windows")}},
        {body({{"old_device", 0}}), QStringLiteral("/pcmain"), kPath, {QStringLiteral("-")}},
        {Json::object(), QStringLiteral("/pcmain"), kPath, {QStringLiteral("-")}},
        {body({{"old_device", 2}}), QStringLiteral("/scanlogin?x=1"), kPath, {}},
        {body({{"old_device", 2}}), QStringLiteral("/zavezozor-login"), kPath, {}},
        {body({{"old_device", 2}}), QStringLiteral("/pcmain"), report, {}},
    };
    for (const Case& c : cases) {
        logouts.clear();
        route = c.route;
        server.on(c.path, ApiAnswer::failure(2005, QStringLiteral("other_device"), c.topLevel));
        try {
            run(callPath(*repository, c.path));
            ADD_FAILURE() << "succeeded";
        } catch (const app::AppException& error) {
            EXPECT_EQ(error.status(), 2005); // the call still fails after the sign-out
        }
        // An empty expected list means that no sign-out took place, although the call itself
        // failed with 2005.
        EXPECT_EQ(logouts, c.logouts) << c.topLevel.dump() << " " << c.route.toStdString();
    }
}

TEST_F(AppWideStatusTest, ServiceStoppedShowsTheWindowInLocalTimeAndSignsOutOnConfirm)
{
    // Built from local time, so the expected text is the same in whatever time zone the test runs.
    // The end lies 3600 * 1000 ms later, which turns 22:30 into 23:30.
    const qint64 start = QDateTime(QDate(2026, 3, 1), QTime(22, 30)).toMSecsSinceEpoch();
    const qint64 end = start + 3600 * 1000;
    server.on(kPath, ApiAnswer::failure(5001, QStringLiteral("stopped"), body({{"start_time", start}, {"end_time", end}})));
    EXPECT_THROW(run(callPath(*repository, kPath)), app::AppException);
    // Fatal, because confirm() below needs the callback that was stored when the window was shown.
    ASSERT_EQ(windows, QStringList{QStringLiteral("2026/03/01 22:30-2026/03/01 23:30")});
    // Showing the window alone must not sign out; that waits for the confirmation.
    EXPECT_TRUE(logouts.isEmpty());
    confirm();
    EXPECT_EQ(logouts, QStringList{QStringLiteral("-")});

    // Without its end the reply shows nothing and fails with status -1 naming what is missing.
    windows.clear();
    server.on(kPath, ApiAnswer::failure(5001, QStringLiteral("stopped"), body({{"start_time", start}})));
    try {
        run(callPath(*repository, kPath));
        ADD_FAILURE() << "succeeded";
    } catch (const app::AppException& error) {
        EXPECT_EQ(error.status(), -1);
        EXPECT_TRUE(error.message().contains(QStringLiteral("end_time")));
    }
    EXPECT_TRUE(windows.isEmpty());
}

} // namespace
