/*
 * Drives the wallet repository against a fake server and checks how a bad answer surfaces and that
 * good answers arrive as typed records. Each test registers an answer for a path with server.on,
 * then starts the repository call and lets run carry the coroutine to its end. The first test
 * reduces each call to a text through failureText, so that one table can hold operations with
 * different results. The second reads the returned records field by field.
 */
#include "app/service/records/verification_records.h"
#include "app/service/records/wallet_records.h"
#include "tests/http/http_fixture.h"

#include <gtest/gtest.h>

namespace {

using app::Money;
using fakes::ApiAnswer;
using http_tests::run;
using app::records::Json;

// One time has a space and no zone, the other a "T" and a "Z", so a single entry covers both
// readings. Rows that need a bad record change a copy of this map.
const Json kOperationsTransaction = {{"id", 5}, {"transaction_amount", 123456}, {"create_time", "2024-05-01 13:45:10"},
                           {"update_time", "2024-05-01T13:50:00Z"}};

// The real client and repository against the fake API over HTTPS on loopback: the operations that return
// wallet records hand them over read, and a record the server got wrong fails the call.
class WalletRecordOperations : public http_tests::HttpFixture {
protected:
    // The failure a call ends with, as the callers see it; empty when it succeeds.
    template <typename T> QString failureText(QCoro::Task<T>&& task) {
        // Only AppException becomes a text. An exception of another type passes through and fails
        // the test, so it can't be taken for an ordinary failed request.
        try {
            (void)run(std::move(task));
            return {};
        } catch (const app::AppException& error) {
            return QStringLiteral("AppException ") + QString::number(error.status());
        }
    }
};

TEST_F(WalletRecordOperations, AMalformedRecordFailsTheCallLikeAnyFailedRequest) {
    struct Case {
        const char* name;
        const char* path;
        Json data;
        std::function<QCoro::Task<bool>()> call;
        bool fails;
    };
    // The lambda is itself a coroutine, so the captured this lives in the closure object and not
    // in the coroutine frame. The copy of the closure held in cases outlives the call, because
    // failureText runs the task to its end. The repository's result is dropped and true returned,
    // which gives the three lambdas one task type.
    const auto history = [this]() -> QCoro::Task<bool> {
        (void)co_await repository->getTransactionsHistoryList(QStringLiteral("7"));
        co_return true;
    };
    const auto detail = [this]() -> QCoro::Task<bool> {
        (void)co_await repository->getTransactionDetail(QStringLiteral("7"), 5);
        co_return true;
    };
    const auto verification = [this]() -> QCoro::Task<bool> {
        (void)co_await repository->getVerifyWallet();
        co_return true;
    };
    const char* const kHistory = "payment/exchange/transaction_list";
    const char* const kDetail = "payment/exchange/transaction_detail";
    const char* const kVerification = "payment/user/get_verification";
    const Case cases[] = {
        {"a page", kHistory, {{"list", {kOperationsTransaction, kOperationsTransaction}}, {"total", 2}}, history, false},
        {"a page without list", kHistory, {{"total", 0}}, history, true},
        {"a page with one entry without create_time", kHistory,
         {{"list", {kOperationsTransaction, {{"id", 6}, {"update_time", "2024-05-01 13:45:10"}}}}}, history, true},
        {"a page whose entry is no map", kHistory, {{"list", {kOperationsTransaction, 6}}}, history, true},
        {"a detail", kDetail, kOperationsTransaction, detail, false},
        {"a detail with a text amount", kDetail, [] {
             // The digits alone would make a valid amount; it is the JSON text kind that has to
             // fail the detail.
             Json map = kOperationsTransaction;
             map["fee_amount"] = "250";
             return map;
         }(), detail, true},
        {"a detail whose picture is no text", kDetail, [] {
             Json map = kOperationsTransaction;
             map["transaction_picture_list"] = Json::array({7});
             return map;
         }(), detail, true},
        {"no verification yet", kVerification, Json::object(), verification, false},
        {"a verification with a text status", kVerification, {{"user_verification", {{"status", "2"}}}}, verification,
         true},
    };
    for (const Case& c : cases) {
        // The answer must be registered before c.call() starts the request. Rows that share a path
        // each register their own answer again.
        server.on(QString::fromLatin1(c.path), ApiAnswer::success(c.data));
        // Each row is answered with success, so the expected status -1 comes from reading the
        // record and not from a status sent by the server.
        EXPECT_EQ(failureText(c.call()), c.fails ? QStringLiteral("AppException -1") : QString()) << c.name;
    }
}

TEST_F(WalletRecordOperations, TheRecordsArriveWithTheirTypedFields) {
    server.on(QStringLiteral("payment/exchange/transaction_list"),
              ApiAnswer::success({{"pageNum", 0}, {"pageSize", 20}, {"total", 1}, {"list", {kOperationsTransaction}}}));
    const app::TransactionHistoryData page = run(repository->getTransactionsHistoryList(QStringLiteral("7")));
    // An ASSERT, since front() on an empty list would be undefined behaviour.
    ASSERT_EQ(page.list->size(), 1u);
    const app::TransactionData& entry = page.list->front();
    EXPECT_EQ(entry.id, 5);
    EXPECT_EQ(entry.transactionAmount, Money::fromHundredths(123456));
    EXPECT_EQ(entry.createTime->shown(), QStringLiteral("2024-05-01 13:45:10"));
    // The "Z" time is shown as its UTC wall clock, without the "T" and the "Z".
    EXPECT_EQ(entry.updateTime->shown(), QStringLiteral("2024-05-01 13:50:00"));
    EXPECT_EQ(page.total, 1);

    server.on(QStringLiteral("payment/user/get_verification"),
              ApiAnswer::success({{"user_verification", {{"status", 3}, {"real_name", "Ada"}}}}));
    const app::VerifyData verification = run(repository->getVerifyWallet());
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    EXPECT_STREQ(verification.stateWord(), "rejected");
    EXPECT_EQ(verification.userVerification->realName, QStringLiteral("Ada"));
}

} // namespace
