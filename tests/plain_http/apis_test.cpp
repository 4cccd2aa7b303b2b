/*
 * Runs the app's API operations against a fake server and checks what goes over the wire, what the
 * caller gets back and which toasts, printed lines and overlay calls come with it. Two tests walk
 * the table from operations(), whose results outcomeOf() brings into one shape so that operations
 * returning bool and those returning optional data can be compared alike. The later tests use
 * smaller tables or single calls for status codes, the offline copy, cache keys, multipart forms
 * and broken connections. The usual order is to register an answer, await the call and then read
 * what was recorded. Records pile up within a test, so loops clear the ones they are about to
 * count or compare.
 */
#include "tests/plain_http/plain_http_fixture.h"

#include "app/service/http/md5_util.h"

#include <QCryptographicHash>
#include <QFile>

#include <functional>
#include <vector>

namespace plain_http_tests {
namespace {

using testing_support::await;
using OptionalJson = std::optional<Json>;

class ApisTest : public PlainHttpFixture {};

// The outcome of one operation reduced to what its table promises: the data, true or false, or nothing.
struct Outcome {
    // For an operation that returns bool this equals the result itself, so a false result counts
    // as nothing given.
    bool present = false;
    Json value;
};

// Takes the task by value and moves it into the await, so the coroutine frame owns it for as long
// as it runs. The branch has to be chosen at compile time, because has_value() would not compile
// for a bool.
template <typename T> QCoro::Task<Outcome> outcomeOf(QCoro::Task<T> task)
{
    T result = co_await std::move(task);
    if constexpr (std::is_same_v<T, bool>) {
        co_return Outcome{result, Json(result)};
    } else {
        // An empty optional becomes a null Json, so value can be read without checking present
        // first.
        co_return Outcome{result.has_value(), result.value_or(Json())};
    }
}

// One row of the operations table. The call is held as a function rather than a started task, so a
// test can register the server's answer first and the same row can be built again for another
// test.
struct OperationCase {
    const char* name;
    std::function<QCoro::Task<Outcome>()> call;
    QString path;
    QByteArray body; // exactly as sent: keys in order, ids as integers
    bool plain;      // the plain way (hand-set headers) rather than the older client's chain
    bool givesData;  // the data of the reply rather than true
};

// Ids are passed in as text but expected as integers: "7" must leave as 7 and "900" as 900. The
// bodies also hold fields that no argument supplies, such as pageSize 20, confirm_match 1 or an
// empty card_number, so a changed default shows up here. Since the bodies are compared as bytes,
// reordering fields fails as well.
std::vector<OperationCase> operations()
{
    return {
        {"getPayments", [] { return outcomeOf(app::Apis::getPayments(2)); }, "payment/channel/payment_list",
         R"({"gold_type":2})", true, true},
        {"getTradingMarketList",
         [] { return outcomeOf(app::Apis::getTradingMarketList(Json(100), Json(5000), Json(1), Json(3), 2)); },
         "payment/market/order/list",
         R"({"start_price":100,"end_price":5000,"is_split":1,"payment_type":3,"pageNum":2,"pageSize":20})", true,
         true},
        {"verifyAccount",
         [] { return outcomeOf(app::Apis::verifyAccount(QStringLiteral("7"), QStringLiteral("Ann Lee"))); },
         "payment/user/add_verification",
         R"({"user_id":7,"real_name":"Ann Lee","card_number":"","image_url_array":[]})", true, false},
        {"getChangeLogList",
         [] { return outcomeOf(app::Apis::getChangeLogList(QStringLiteral("7"), 3, {})); },
         "payment/wallet/wallet_change_log", R"({"user_id":7,"pageNum":3,"pageSize":20})", false, true},
        {"paymentMethods", [] { return outcomeOf(app::Apis::paymentMethods(QStringLiteral("7"), 2)); },
         "payment/pay/pay_info_list",
         R"({"user_id":7,"payment_type":2,"gold_type":1,"pageNum":0,"status":1,"pageSize":20})", false, true},
        {"confirmRejectTransaction",
         [] {
             return outcomeOf(app::Apis::confirmRejectTransaction(QStringLiteral("7"), QStringLiteral("900"), 2,
                                                                  Json::array({"a.png"}), QStringLiteral("late")));
         },
         "payment/trade/order/confirm_pay",
         R"({"user_id":7,"transaction_id":900,"confirm_pay":2,"file_path":["a.png"],"remark":"late"})", false,
         false},
        {"confirmMatching",
         [] { return outcomeOf(app::Apis::confirmMatching(QStringLiteral("7"), QStringLiteral("900"))); },
         "payment/trade/order/confirm_match", R"({"user_id":7,"transaction_id":900,"confirm_match":1,"remark":""})",
         false, false},
    };
}

// Each operation sends its path and exact body with the headers of its way, and gives the reply's data
// (or true) on status 0.
TEST_F(ApisTest, OperationsSendTheirPathBodyAndHeaders)
{
    // The same reply serves all rows. An operation that gives data must return exactly this
    // object, while the others must ignore it and return true.
    const Json data = {{"list", Json::array({1, 2})}, {"total", 2}};
    for (const OperationCase& c : operations()) {
        SCOPED_TRACE(c.name);
        // Requests from the previous row would otherwise break the count of one and make first()
        // return the wrong request.
        server().clearRequests();
        server().on(c.path, ApiAnswer::success(data));
        const Outcome outcome = await(c.call());
        // Stops the test here on a mismatch, because first() on an empty list is not allowed.
        ASSERT_EQ(server().requests().size(), 1);
        const fakes::ApiRequest& sent = server().requests().first();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.header("Authorization"), token.toUtf8());
        // Compared whole, so a charset suffix added by the client would fail.
        EXPECT_EQ(sent.header("Content-Type"), "application/json");
        // Only the older client's chain adds the API's common headers.
        EXPECT_EQ(sent.hasHeader("Device-Type"), !c.plain);
        EXPECT_TRUE(outcome.present);
        EXPECT_EQ(outcome.value, c.givesData ? data : Json(true));
        // Toasts are not cleared in this loop, so a toast raised by one row also fails the rows
        // after it; the first failing trace names the culprit.
        EXPECT_TRUE(toasts.isEmpty());
    }
    // Checked once after the loop, so it covers the lines left by all the operations, each of
    // which sent the token in a header.
    EXPECT_FALSE(anyLineContains(token));
}

// A failed envelope never throws: the plain way toasts "operation_failure", the older client's way the
// envelope's msg, and both give nothing or false.
TEST_F(ApisTest, FailedEnvelopeToastsAndGivesNothing)
{
    for (const OperationCase& c : operations()) {
        SCOPED_TRACE(c.name);
        // The comparison below is against a list of exactly one toast, so the previous row's toast
        // has to go first.
        toasts.clear();
        server().on(c.path, ApiAnswer::failure(7, QStringLiteral("card refused")));
        const Outcome outcome = await(c.call());
        EXPECT_FALSE(outcome.present);
        // The message "card refused" differs from the fixed text on purpose: it tells a toast that
        // repeats the server's words from one that ignores them.
        EXPECT_EQ(toasts, QStringList{c.plain ? QStringLiteral("operation_failure") : QStringLiteral("card refused")});
    }
}

// The plain way reads a status sent as text like one sent as a number.
TEST_F(ApisTest, PlainWayReadsTheStatusAsText)
{
    // The envelope is written out by hand because the status has to be the string "0" instead of a
    // number.
    server().on(QStringLiteral("payment/channel/payment_list"),
                ApiAnswer::json(Json{{"status", "0"}, {"msg", "ok"}, {"data", Json::array({"bank"})}}));
    const OptionalJson payments = await(app::Apis::getPayments(1));
    ASSERT_TRUE(payments);
    EXPECT_EQ(*payments, Json::array({"bank"}));
}

// An HTTP 500 does not throw on the plain way. getPayments() gives an empty optional and
// verifyAccount() gives false, so the printed reason is the only trace of the failure. The
// multipart operations differ: they throw on the same status.
TEST_F(ApisTest, PlainWayOnHttpFailurePrintsTheReasonWithoutToast)
{
    server().on(QStringLiteral("payment/channel/payment_list"), ApiAnswer::http(500, "down"));
    EXPECT_FALSE(await(app::Apis::getPayments(1)));
    EXPECT_TRUE(toasts.isEmpty());
    // contains() on a string list matches whole entries, so the reason must be a printed line of
    // its own and not part of a longer one.
    EXPECT_TRUE(console.contains(QStringLiteral("Internal Server Error")));

    server().on(QStringLiteral("payment/user/add_verification"), ApiAnswer::http(500, "down"));
    EXPECT_FALSE(await(app::Apis::verifyAccount(QStringLiteral("7"), QStringLiteral("Ann"))));
    EXPECT_TRUE(toasts.isEmpty());
}

// Checks how the reply's status decides the result and the toast. The overlay must be shown once
// and dismissed once whatever the status, or it would stay on screen after a refusal.
TEST_F(ApisTest, VerifyAccountStatusesAndItsLoadingOverlay)
{
    struct Case {
        qint64 status;
        bool result;
        QStringList toasts;
    };
    // Status 90008 has its own text, while 90009 falls under the general one. Both give false.
    const std::vector<Case> cases = {
        {0, true, {}},
        {90008, false, {QStringLiteral("you_have_pending_order")}},
        {90009, false, {QStringLiteral("operation_failure")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        toasts.clear();
        loadingShown = 0;
        dismissed = 0;
        // failure() is used for status 0 too, so the true result in the first case must come from
        // the status number and not from the message "m".
        server().on(QStringLiteral("payment/user/add_verification"), ApiAnswer::failure(c.status, QStringLiteral("m")));
        EXPECT_EQ(await(app::Apis::verifyAccount(QStringLiteral("7"), QStringLiteral("Ann"))), c.result);
        EXPECT_EQ(toasts, c.toasts);
        EXPECT_EQ(loadingShown, 1);
        EXPECT_EQ(dismissed, 1);
    }
}

// The text "9x" cannot become an integer id. The error comes out of the await, and the empty
// request list shows that the conversion happens before anything is sent.
TEST_F(ApisTest, IdsThatAreNoNumbersFailBeforeSending)
{
    EXPECT_ANY_THROW(await(app::Apis::confirmMatching(QStringLiteral("7"), QStringLiteral("9x"))));
    EXPECT_TRUE(server().requests().isEmpty());
}

// Online the change log's reply is stored; offline the stored page answers without a request and the
// callback receives the stored page's data (not the whole envelope).
TEST_F(ApisTest, ChangeLogIsAnsweredFromTheStoredCopyOffline)
{
    const Json page = {{"list", Json::array({Json{{"amount", 1250}}})}, {"pageNum", 1}};
    server().on(QStringLiteral("payment/wallet/wallet_change_log"), ApiAnswer::success(page));
    std::vector<Json> stored;
    // Captures stored by reference, so that vector has to outlive the calls that may still run
    // this callback.
    const auto keep = [&stored](const Json& data) { stored.push_back(data); };

    EXPECT_EQ(await(app::Apis::getChangeLogList(QStringLiteral("7"), 1, keep)), page);
    // Gives a callback that arrives late the chance to run; without it the emptiness check could
    // pass too early.
    testing_support::spin();
    EXPECT_TRUE(stored.empty()) << "nothing was stored before the first reply";

    // Must follow the online call, since that call is what puts page 1 into the store.
    network = app::NetworkStatus::notConnect;
    // Drops the online request, so an empty list below proves that the offline call sent nothing.
    server().clearRequests();
    EXPECT_EQ(await(app::Apis::getChangeLogList(QStringLiteral("7"), 1, keep)), page);
    EXPECT_TRUE(server().requests().isEmpty());
    // The callback may run after the call has returned, hence the wait. It is an ASSERT because
    // front() on an empty vector is undefined.
    ASSERT_TRUE(testing_support::waitUntil([&stored] { return !stored.empty(); }));
    EXPECT_EQ(stored.front(), page);

    // Another page has no stored copy: offline it fails as the store does.
    EXPECT_ANY_THROW(await(app::Apis::getChangeLogList(QStringLiteral("7"), 2, keep)));
}

// Fixes the exact text that is hashed, since a change to it would make existing cache entries
// impossible to find. The base URL is put in front even though the address is already absolute,
// the entries keep their order (user_id before name, so not sorted), and the space in "a b" is not
// percent-encoded.
TEST_F(ApisTest, OlderCacheKeyIsTheDigestOfBaseUrlAndEntries)
{
    const QString url = QStringLiteral("https://h/api/payment/wallet/wallet_change_log");
    const Json body = {{"user_id", 7}, {"name", "a b"}};
    const QString text = app::Config::defaultUrl() + url + QStringLiteral("?user_id=7&name=a b");
    EXPECT_EQ(app::Http::cacheKeyOf(url, body),
              QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex()));
    // With no entries the text ends at the address, without a trailing "?".
    EXPECT_EQ(app::Http::cacheKeyOf(url, Json::object()),
              app::MD5Util::generateMd5(app::Config::defaultUrl() + url));
}

// Multipart operations post their form to their path with "Authorization" and "Device-type" 1, the form
// keeping its multipart type, and give the envelope whatever its status.
TEST_F(ApisTest, MultipartOperationsSendTheirForms)
{
    const QString picture = folder.filePath(QStringLiteral("receipt.png"));
    {
        // The inner scope destroys the file object, which closes and flushes it, so the upload
        // reads all of "PNGDATA".
        QFile file(picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PNGDATA");
    }
    // The form's id is left unset and is still expected as a part with an empty value, not left
    // out.
    app::Apis::PaymentMethodForm method;
    method.userId = QStringLiteral("7");
    method.paymentType = 2;
    method.realName = QStringLiteral("Ann");
    method.bankName = QStringLiteral("Bank");
    method.payNumber = QStringLiteral("6222");
    method.goldType = 1;

    struct Case {
        const char* name;
        std::function<QCoro::Task<app::ApiResponse>()> call;
        QString path;
        std::vector<QByteArray> parts; // name="field" then the value
    };
    // The line break after a value pins its end: the user_id part ending in "7" and a break would
    // not match a value of 70.
    const std::vector<Case> cases = {
        {"addPaymentMethod", [method] { return app::Apis::addPaymentMethod(method); }, "payment/pay/add_pay_info",
         {"name=\"user_id\"\r\n\r\n7\r\n", "name=\"payment_type\"\r\n\r\n2\r\n", "name=\"real_name\"\r\n\r\nAnn\r\n",
          "name=\"bank_name\"\r\n\r\nBank\r\n", "name=\"pay_number\"\r\n\r\n6222\r\n", "name=\"id\"\r\n\r\n\r\n",
          "name=\"gold_type\"\r\n\r\n1\r\n"}},
        {"uploadImagesWallet",
         [picture] { return app::Apis::uploadImagesWallet(QStringLiteral("7"), picture); }, "imoss/upload/image",
         {"name=\"file\"; filename=\"receipt.png\"", "PNGDATA", "name=\"userId\"\r\n\r\n7\r\n",
          "name=\"channelName\"\r\n\r\nwallet\r\n", "name=\"fileType\"\r\n\r\n1\r\n",
          "name=\"upload_type\"\r\n\r\n2\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server().clearRequests();
        // Makes console.first() below belong to this call.
        console.clear();
        server().on(c.path, ApiAnswer::failure(12, QStringLiteral("duplicate")));
        const app::ApiResponse envelope = await(c.call());
        EXPECT_EQ(envelope.status, 12);
        EXPECT_EQ(envelope.msg, QStringLiteral("duplicate"));
        ASSERT_EQ(server().requests().size(), 1);
        const fakes::ApiRequest& sent = server().requests().first();
        // Only the start is compared, because the boundary after it is not fixed by the test.
        EXPECT_TRUE(sent.header("Content-Type").startsWith("multipart/form-data; boundary="));
        EXPECT_EQ(sent.header("Authorization"), token.toUtf8());
        EXPECT_EQ(sent.header("Device-type"), "1");
        for (const QByteArray& part : c.parts) {
            EXPECT_TRUE(sent.body.contains(part)) << part.toStdString();
        }
        ASSERT_FALSE(console.isEmpty());
        EXPECT_TRUE(console.first().startsWith(QStringLiteral("Response body: ")));
    }
    EXPECT_FALSE(anyLineContains(token));
}

// A 201 reply still hands its envelope to the caller, who sees success, although "Upload failed"
// is printed as the only line. A 500 instead throws.
TEST_F(ApisTest, MultipartRepliesOtherThan200)
{
    server().on(QStringLiteral("payment/pay/add_pay_info"), ApiAnswer::json(Json{{"status", 0}, {"msg", "made"}}, 201));
    const app::ApiResponse created = await(app::Apis::addPaymentMethod({QStringLiteral("7")}));
    EXPECT_TRUE(created.isSuccess());
    EXPECT_EQ(console, QStringList{QStringLiteral("Upload failed")});

    // A failing status reaches the caller as the transport failure it is.
    server().on(QStringLiteral("payment/pay/add_pay_info"), ApiAnswer::http(500, "down"));
    // The failure is caught by hand because its kind has to be read. ADD_FAILURE covers the case
    // where nothing is thrown, which would otherwise pass unnoticed.
    try {
        await(app::Apis::addPaymentMethod({QStringLiteral("7")}));
        ADD_FAILURE() << "the upload succeeded";
    } catch (const app::TransportError& failure) {
        EXPECT_EQ(failure.kind(), app::TransportErrorKind::badResponse);
    }
}

// A connection that ends after the server read the request and before it answered: the confirmations and
// creations of every way reach the server once, on a fresh connection and on one kept alive alike, and the
// caller gets the connection failure.
TEST_F(ApisTest, ConfirmationsAndCreationsReachTheServerOnceWhenTheConnectionEndsUnanswered)
{
    // Turns tasks of different result types into one type that fits the table. The task is a
    // by-value parameter, so it lives in the coroutine frame; the lambda captures nothing, so the
    // frame does not depend on the closure.
    const auto discard = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> call;
        QString path;
    };
    const std::vector<Case> cases = {
        {"verifyAccount",
         [&] { return discard(app::Apis::verifyAccount(QStringLiteral("7"), QStringLiteral("Ann"))); },
         "payment/user/add_verification"},
        {"confirmRejectTransaction",
         [&] {
             return discard(app::Apis::confirmRejectTransaction(QStringLiteral("7"), QStringLiteral("900"), 1,
                                                                Json::array(), QString()));
         },
         "payment/trade/order/confirm_pay"},
        {"confirmMatching",
         [&] { return discard(app::Apis::confirmMatching(QStringLiteral("7"), QStringLiteral("900"))); },
         "payment/trade/order/confirm_match"},
        {"addPaymentMethod", [&] { return discard(app::Apis::addPaymentMethod({QStringLiteral("7")})); },
         "payment/pay/add_pay_info"},
    };
    struct Fault {
        const char* name;
        ApiAnswer answer;
    };
    // With four operations, two ways of ending the connection and two connection states, the loops
    // make 16 runs.
    const std::vector<Fault> faults = {{"closed in good order", ApiAnswer::close()},
                                       {"broken off", ApiAnswer::drop()}};
    const QString read = QStringLiteral("payment/channel/payment_list");
    server().on(read, ApiAnswer::success());
    for (const Case& c : cases) {
        for (const Fault& fault : faults) {
            for (const bool keptAlive : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", " + fault.name + (keptAlive ? ", kept alive" : ""));
                // Repeated for each combination, so that a run meant for a fresh connection does
                // not build on what the run before left behind.
                install();
                if (keptAlive) {
                    // A harmless read that opens the connection the next call can reuse. It comes
                    // before clearRequests() and uses another path, so it does not disturb the
                    // count.
                    await(app::Apis::getPayments(1));
                }
                server().on(c.path, fault.answer);
                server().clearRequests();
                try {
                    await(c.call());
                    ADD_FAILURE() << "the call succeeded";
                } catch (const app::TransportError& failure) {
                    EXPECT_EQ(failure.kind(), app::TransportErrorKind::connectionError);
                }
                // A client that silently repeated the request after losing the connection would
                // give 2 here, which for these operations could mean confirming or creating twice.
                EXPECT_EQ(server().requestsTo(c.path).size(), 1);
            }
        }
    }
}

} // namespace
} // namespace plain_http_tests
