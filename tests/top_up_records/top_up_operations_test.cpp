// The order operations hand back the top-up records, read from the fake API's answers over HTTPS on
// loopback; an answer the records refuse fails the call like any failed request.
#include "tests/http/http_fixture.h"

#include "app/service/http/app_exception.h"

namespace {

using fakes::ApiAnswer;
using http_tests::run;
using Json = nlohmann::ordered_json;

class TopUpOperationsTest : public http_tests::HttpFixture {
protected:
    // The message of the failure the call ends with.
    template <typename T> QString topUpFailure(QCoro::Task<T>&& task) {
        // The failure arrives as an exception pointer and is rethrown to reach its type and
        // message. A call that succeeds gives an empty text, so callers must check for content.
        const std::exception_ptr failure = failureOf(std::move(task));
        try {
            if (failure) {
                std::rethrow_exception(failure);
            }
        } catch (const app::AppException& error) {
            return error.message();
        } catch (...) {
            // Another exception type marks the test as failed here, and the empty text is returned
            // as well.
            ADD_FAILURE() << "not a failed request";
        }
        return {};
    }
};

const QString kTopUpDetail = QStringLiteral("payment/trade/chat/pre_pay_order/detail");
const QString kTopUpList = QStringLiteral("payment/trade/chat/pre_pay_order/list");

TEST_F(TopUpOperationsTest, OrderDetailAndListComeBackAsRecords) {
    // The outer status 1 and the order's own status 6 differ on purpose of the checks below:
    // reading one in place of the other would fail them.
    server.on(kTopUpDetail, ApiAnswer::success(Json::parse(R"({"status":1,"msg":null,"pre_trade":{
        "id":77,"trade_type":1,"trade_amount":20000,"status":6,"goods_unit":1,"th_club_random_id":40,
        "create_time":"2024-05-01T10:00:00Z"}})")));
    const app::OrderInfo detail = run(repository->getClubTopUpOrderDetail(77));
    // The body is compared byte for byte, so an extra key or an id sent as text would fail.
    EXPECT_EQ(server.requests().last().body, QByteArray(R"({"pre_trade_id":77})"));
    EXPECT_EQ(detail.status, 1);
    ASSERT_TRUE(detail.preTrade.has_value());
    EXPECT_EQ(detail.preTrade->id, 77);
    EXPECT_EQ(detail.preTrade->tradeAmount, app::Money::fromHundredths(20000));
    EXPECT_EQ(detail.preTrade->clubRandomId, 40);
    ASSERT_TRUE(detail.preTrade->createTime.has_value());
    // The time was sent with a Z, yet the order holds it as local time.
    EXPECT_EQ(detail.preTrade->createTime->time.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(app::orderStateText(*detail.preTrade).key, QStringLiteral("await_top_up_success"));

    // The second answer for the same route replaces the first. Without pre_trade the call still
    // succeeds, and the record has no order, which the writer gives as a null data.
    server.on(kTopUpDetail, ApiAnswer::success(Json{{"status", 0}}));
    const app::OrderInfo none = run(repository->getClubTopUpOrderDetail(78));
    EXPECT_FALSE(none.preTrade.has_value());
    EXPECT_TRUE(none.toJson().at("data").is_null());

    // Orders may be sparse: the first has only an id and still counts as a full entry of the page.
    server.on(kTopUpList, ApiAnswer::success(Json::parse(
                              R"({"pageNum":0,"pageSize":20,"total":2,"list":[{"id":1},{"id":2,"trade_type":2}]})")));
    const app::OrderListModel page = run(repository->getClubTopUpOrderList(0, QStringLiteral("7")));
    ASSERT_EQ(page.list.size(), 2u);
    EXPECT_EQ(page.list[1].tradeType, 2);
    EXPECT_EQ(page.total, 2);
}

TEST_F(TopUpOperationsTest, AnAnswerTheRecordsRefuseFailsTheCall) {
    struct Case {
        const char* name;
        const QString& path;
        Json data;
        // Selects the operation to call: the order detail when true, the order list otherwise.
        bool detail;
    };
    const Case cases[] = {
        {"an order amount as text", kTopUpDetail, Json{{"pre_trade", {{"trade_amount", "100"}}}}, true},
        {"an order time that is no date-time", kTopUpDetail, Json{{"pre_trade", {{"update_time", "soon"}}}}, true},
        {"a page without its list", kTopUpList, Json{{"total", 0}, {"list", nullptr}}, false},
        {"a page with one malformed order", kTopUpList,
         Json{{"list", Json::array({Json{{"id", 1}}, Json{{"id", "2"}}})}}, false},
    };
    for (const Case& c : cases) {
        server.on(c.path, ApiAnswer::success(c.data));
        const QString message = c.detail ? topUpFailure(repository->getClubTopUpOrderDetail(1))
                                         : topUpFailure(repository->getClubTopUpOrderList(0, QStringLiteral("7")));
        // Only the start of the message is fixed. A call that wrongly succeeds gives an empty text
        // and fails here too, and the case name tells which answer it was.
        EXPECT_TRUE(message.startsWith(QStringLiteral("type error"))) << c.name << ": " << message.toStdString();
    }
}

} // namespace
