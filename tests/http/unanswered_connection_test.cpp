#include "http_fixture.h"

#include "app/service/http/app_exception.h"

#include <QFile>
#include <QMap>

#include <functional>
#include <vector>

// A connection that ends after the server read a request and before it answered: the server may have
// done the request's work. Work that must not be done twice (payments, orders, creations) reaches the
// server once, whatever the transport would do on its own; reads are repeated by the client's own rule.

namespace {

using namespace http_tests;
using namespace std::chrono_literals;
using fakes::ApiAnswer;
using fakes::ApiRequest;
using Json = nlohmann::ordered_json;

constexpr char kReadPath[] = "manage/chat/list";

struct Fault {
    const char* name;
    ApiAnswer answer;
};

std::vector<Fault> faults()
{
    return {{"closed in good order", ApiAnswer::close()}, {"broken off", ApiAnswer::drop()}};
}

// Operations the client never repeats, one through the repository's post and one through the upload way.
struct Operation {
    const char* name;
    QString path;
    std::function<QCoro::Task<app::ApiResponse>(app::RepositoryImpl&)> call;
    QByteArray body; // exactly as sent
};

std::vector<Operation> operations()
{
    return {
        {"collectionGold", QStringLiteral("payment/trade/chat/confirm/order"),
         [](app::RepositoryImpl& repository) { return repository.collectionGold(QStringLiteral("ch-1"), 5); },
         R"({"pre_trade_id":5,"chat_channel_name":"ch-1","chat_type":1,"status":2})"},
        {"feedback", QStringLiteral("manage/chatfile/app/report"),
         [](app::RepositoryImpl& repository) {
             return repository.feedback(QStringLiteral("slow"), QStringLiteral("it hangs"),
                                        QStringLiteral("7"));
         },
         R"({"user_id":7,"description":"it hangs","log_url":"fileUrl","content":"slow"})"},
        {"innerBindWallet", QStringLiteral("payment/trade/inner/bind/wallet"),
         [](app::RepositoryImpl& repository) {
             return repository.innerBindWallet(QStringLiteral("800042"), QStringLiteral("123456"), QString(),
                                               QStringLiteral("c+1="), QStringLiteral("s 1"));
         },
         R"({"random_id":"800042","pass_word":"123456","store_id":"","ciphertext":"c+1=","sign":"s 1"})"},
        {"innerTransaction", QStringLiteral("payment/trade/inner/transaction"),
         [](app::RepositoryImpl& repository) {
             return repository.innerTransaction(QStringLiteral("uuid-42"), QStringLiteral("654321"),
                                                QStringLiteral("store-9"), QStringLiteral("c"), QStringLiteral("s"));
         },
         R"({"send_uuid":"uuid-42","pass_word":"654321","store_id":"store-9","ciphertext":"c","sign":"s"})"},
    };
}

QCoro::Task<app::ApiResponse> read(app::RepositoryImpl& repository)
{
    co_return co_await repository.call(app::RepositoryImpl::Call{QString::fromLatin1(kReadPath)});
}

class UnansweredConnectionTest : public HttpFixture {
protected:
    void SetUp() override {
        retries = 3;
        HttpFixture::SetUp();
    }
};

// On a fresh connection and on one kept alive from an earlier reply alike, the server sees the request
// once and the caller gets the connection failure.
TEST_F(UnansweredConnectionTest, WorkThatMustNotBeDoneTwiceReachesTheServerOnce)
{
    server.on(kReadPath, ApiAnswer::success());
    for (const Operation& operation : operations()) {
        for (const Fault& fault : faults()) {
            for (const bool keptAlive : {false, true}) {
                SCOPED_TRACE(std::string(operation.name) + ", " + fault.name +
                             (keptAlive ? ", kept alive" : ""));
                makeClient();
                if (keptAlive) {
                    run(read(*repository));
                }
                server.on(operation.path, fault.answer);
                server.clearRequests();
                EXPECT_THROW(run(operation.call(*repository)), app::ConnectionErrorException);
                EXPECT_EQ(server.requestsTo(operation.path).size(), 1);
            }
        }
    }
}

// The same requests, answered, go out whole: first on a new connection, then on the kept-alive one, then
// on a new one after the server closed the idle connection.
TEST_F(UnansweredConnectionTest, WorkThatMustNotBeDoneTwiceStillGoesOutWholeWhenAnswered)
{
    for (const Operation& operation : operations()) {
        SCOPED_TRACE(operation.name);
        makeClient();
        server.on(operation.path, ApiAnswer::success(Json{{"done", true}}));
        server.clearRequests();
        struct Moment {
            const char* name;
            bool serverClosedTheIdleConnection;
        };
        for (const Moment& moment : {Moment{"new connection", false}, Moment{"kept alive", false},
                                     Moment{"after the server closed the idle one", true}}) {
            SCOPED_TRACE(moment.name);
            if (moment.serverClosedTheIdleConnection) {
                server.closeIdleConnections();
                testing_support::spin(200ms);
            }
            const app::ApiResponse reply = run(operation.call(*repository));
            EXPECT_EQ(reply.status, 0);
            EXPECT_EQ(reply.data, Json({{"done", true}}));
        }
        const QList<ApiRequest> sent = server.requestsTo(operation.path);
        ASSERT_EQ(sent.size(), 3);
        for (const ApiRequest& request : sent) {
            EXPECT_EQ(request.body, operation.body);
            EXPECT_EQ(request.header("Content-Length"), QByteArray::number(operation.body.size()));
            EXPECT_EQ(request.header("Content-Type"), "application/json");
        }
    }
}

// A form that must go out once is written by the client itself rather than by Qt (whose forms can always
// be sent again); it is laid out byte for byte as Qt lays out the same form, so the server reads both alike.
TEST_F(UnansweredConnectionTest, AFormThatMustGoOutOnceIsLaidOutAsQtLaysItOut)
{
    const QString onDisk = folder.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(onDisk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("FROM DISK");
    }
    app::MultipartForm form;
    form.fields = {{QStringLiteral("userId"), QStringLiteral("7")},
                   {QStringLiteral("note"), QStringLiteral("a b ü")}};
    form.files.push_back(
        {QStringLiteral("file"), QStringLiteral("a.png"), QStringLiteral("image/png"), "PNGDATA", {}});
    form.files.push_back({QStringLiteral("log"), QStringLiteral("notes.txt"), QString(), {}, onDisk});
    const QString path = QStringLiteral("payment/pay/add_pay_info");
    server.on(path, ApiAnswer::success());
    for (const bool idempotent : {true, false}) {
        app::ApiUploadOptions options;
        options.idempotent = idempotent;
        const app::ApiResponse reply = run(repository->callApiWithErrorParser(
            client->upload(path, app::ApiClientProvider::UploadBody(form), options)));
        EXPECT_EQ(reply.status, 0);
    }
    const QList<ApiRequest> sent = server.requestsTo(path);
    ASSERT_EQ(sent.size(), 2);
    const auto withoutBoundary = [](const ApiRequest& request) {
        const QByteArray type = request.header("Content-Type");
        const qsizetype at = type.indexOf("boundary=");
        EXPECT_TRUE(type.startsWith("multipart/form-data; boundary=")) << type.toStdString();
        QByteArray boundary = type.mid(at + 9);
        if (boundary.startsWith('"') && boundary.endsWith('"')) {
            boundary = boundary.mid(1, boundary.size() - 2);
        }
        EXPECT_GE(boundary.size(), 16);
        return QByteArray(request.body).replace(boundary, "BOUNDARY");
    };
    EXPECT_EQ(withoutBoundary(sent[1]), withoutBoundary(sent[0]));
    EXPECT_TRUE(sent[1].body.contains("FROM DISK"));
}

// A read meeting the same fault is repeated by the client three times, a second apart, and then fails
// as a connection failure. Qt may also resend each attempt silently at once (harmless for a read), so the
// attempts are told apart by their "requestSecond" stamp, which each run of the chain sets anew.
TEST_F(UnansweredConnectionTest, AReadIsRepeatedThreeTimesASecondApart)
{
    retryInterval = 1000ms;
    for (const Fault& fault : faults()) {
        SCOPED_TRACE(fault.name);
        makeClient();
        server.on(kReadPath, fault.answer);
        server.clearRequests();
        EXPECT_THROW(run(read(*repository)), app::ConnectionErrorException);

        QMap<qint64, qint64> firstArrivalOfAttempt; // stamp -> first arrival in ms
        for (const ApiRequest& request : server.requestsTo(kReadPath)) {
            const qint64 stamp = request.header("requestSecond").toLongLong();
            if (!firstArrivalOfAttempt.contains(stamp)) {
                firstArrivalOfAttempt.insert(stamp, request.receivedAtMs);
            }
        }
        ASSERT_EQ(firstArrivalOfAttempt.size(), 4);
        const QList<qint64> arrivals = firstArrivalOfAttempt.values();
        for (qsizetype i = 1; i < arrivals.size(); ++i) {
            EXPECT_GE(arrivals[i] - arrivals[i - 1], 900) << "attempt " << i;
        }
    }
}

} // namespace
