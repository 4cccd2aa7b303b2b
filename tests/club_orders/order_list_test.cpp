/*
 * Opens the top-up order list against a fake server and compares the cards on the page with the
 * page numbers that were requested. The fixture's handler makes its answers from the requested
 * page number, so a test steers the outcome by how often it pulls and by which pages it puts into
 * the shared set of failures. Requests run asynchronously, so the helpers settle after opening and
 * pulling before a test looks at the page. The last two tests need no list: they build single
 * cards from JSON and read their texts and colour.
 */
#include "tests/club_orders/club_orders_fixture.h"

#include <memory>

namespace {

using namespace club_orders_tests;

// The ids run from first to first + count - 1: orderPage(21, 20) holds 21 to 40, and a count of 0
// gives an empty list. The pageNum and total in the body stay 0 and 45 whichever page was asked
// for, so a test cannot read the page from the answer.
Json orderPage(qint64 first, qint64 count)
{
    Json list = Json::array();
    for (qint64 id = first; id < first + count; ++id) {
        list.push_back(clubOrder(id));
    }
    return Json{{"list", std::move(list)}, {"pageNum", 0}, {"pageSize", 20}, {"total", 45}};
}

class OrderListTest : public ClubOrdersFixture {
protected:
    void SetUp() override
    {
        ClubOrdersFixture::SetUp();
        // Page n holds the orders 20 n + 1 to 20 n + 20; a page named in failing fails once.
        failing = std::make_shared<std::set<qint64>>();
        // The handler holds its own copy of the shared pointer, so a page that a test inserts
        // after SetUp still reaches it.
        server.on(kOrderListPath, [failing = failing](const fakes::ApiRequest& request) {
            const qint64 page = request.json().value("pageNum", qint64(0));
            // erase returns how many entries it removed. The first request for a named page
            // therefore fails and uses up the entry, and the repeat is answered normally.
            if (failing->erase(page) > 0) {
                return ApiAnswer::failure(500, QStringLiteral("busy"));
            }
            // Page 0 gives orders 1 to 20 and page 1 gives 21 to 40. From page 2 on the answer is
            // a success with an empty list, which is a different case from a failure.
            return ApiAnswer::success(page >= 2 ? orderPage(0, 0) : orderPage(page * 20 + 1, 20));
        });
    }

    app::TopUpOrderListPage* openList()
    {
        auto* page = openPage<app::TopUpOrderListPage>(QStringLiteral("/TopUpOrderList"));
        // The request has to be seen before settling, so that its answer can be worked in.
        // EXPECT_TRUE records a timeout but does not stop, so the page is returned either way.
        EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kOrderListPath).isEmpty(); }));
        settle();
        return page;
    }

    app::TopUpOrderListController& list()
    {
        // The result of tryFind is dereferenced directly, so call this only while the controller
        // is registered, as it is once the list page is open.
        return *framework::Registry::instance().tryFind<app::TopUpOrderListController>();
    }

    QList<qint64> pagesAsked() const
    {
        QList<qint64> pages;
        for (const fakes::ApiRequest& request : server.requestsTo(kOrderListPath)) {
            // The fallback is -1 here but 0 in the handler, so a request without a pageNum shows
            // up in the comparison instead of passing for page 0.
            pages << request.json().value("pageNum", qint64(-1));
        }
        return pages;
    }

    void pullUpAndSettle(app::TopUpOrderListPage* page)
    {
        page->pullUp();
        settle();
    }

    std::shared_ptr<std::set<qint64>> failing;
};

TEST_F(OrderListTest, PageZeroShowsTwentyCardsAndAPullUpAppendsTheNextPage)
{
    auto* page = openList();
    ASSERT_EQ(page->cards().size(), 20);
    EXPECT_EQ(server.requestsTo(kOrderListPath).front().json(),
              (Json{{"user_id", 42}, {"pageNum", 0}, {"pageSize", 20}}));
    EXPECT_FALSE(page->showsNoData());
    EXPECT_NE(page->footer(), nullptr);
    EXPECT_TRUE(page->footer()->isVisibleTo(window.get()));
    pullUpAndSettle(page);
    ASSERT_EQ(page->cards().size(), 40);
    // Index 20 is the first order of the second page, id 21, so this checks that the new orders
    // follow the old ones.
    EXPECT_EQ(list().orders.value().at(20).infoNo, QStringLiteral("CT202621"));
    EXPECT_EQ(pagesAsked(), (QList<qint64>{0, 1}));
}

TEST_F(OrderListTest, TheIndicatorsEndAsSoonAsTheRequestIsSent)
{
    // The held answer replaces the fixture's handler. No answer can arrive, so a completed state
    // can only come from the sending itself.
    server.on(kOrderListPath, ApiAnswer::hold());
    auto* page = openPage<app::TopUpOrderListPage>(QStringLiteral("/TopUpOrderList"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(list().refreshState.value(), app::RefreshLoadControl::Refresh::completed);
    list().onLoading();
    EXPECT_EQ(list().loadState.value(), app::RefreshLoadControl::Load::completed);
}

TEST_F(OrderListTest, AFailedPullUpAsksForTheSamePageNextAndKeepsTheOrders)
{
    auto* page = openList();
    // Page 0 is already loaded, so the entry hits the first pull-up; the second one finds the set
    // empty and gets orders 21 to 40.
    failing->insert(1);
    pullUpAndSettle(page);
    EXPECT_EQ(page->cards().size(), 20);
    // The page number moves on only with a successful answer. It is still 0 here, which is why the
    // next pull-up asks for 1 again.
    EXPECT_EQ(list().page, 0);
    pullUpAndSettle(page);
    EXPECT_EQ(page->cards().size(), 40);
    EXPECT_EQ(pagesAsked(), (QList<qint64>{0, 1, 1}));
}

TEST_F(OrderListTest, AnEmptyPageChangesNothingAndTheNextPullUpAsksForThePageAfterIt)
{
    auto* page = openList();
    pullUpAndSettle(page);
    // This pull-up gets the empty page 2. Unlike a failure it advances the page number, so the one
    // after it asks for 3.
    pullUpAndSettle(page);
    EXPECT_EQ(page->cards().size(), 40);
    pullUpAndSettle(page);
    EXPECT_EQ(page->cards().size(), 40);
    EXPECT_EQ(pagesAsked(), (QList<qint64>{0, 1, 2, 3}));
}

TEST_F(OrderListTest, AFailedFirstLoadShowsNoDataAndAPullDownStartsOverFromPageZero)
{
    // Opening the page sends the first request, so the failure has to be in place before that.
    failing->insert(0);
    auto* page = openList();
    EXPECT_TRUE(page->showsNoData());
    EXPECT_TRUE(page->cards().isEmpty());
    EXPECT_EQ(list().page, 0);
    list().onRefresh();
    settle();
    EXPECT_EQ(page->cards().size(), 20);
    pullUpAndSettle(page);
    page->pullDown();
    settle();
    // The 40 cards loaded so far are replaced; appending would have given 60.
    EXPECT_EQ(page->cards().size(), 20);
    EXPECT_EQ(pagesAsked(), (QList<qint64>{0, 0, 1, 0}));
}

TEST_F(OrderListTest, ReturningFromTheDetailReplacesTheListWithAFreshPageZero)
{
    auto* page = openList();
    pullUpAndSettle(page);
    ASSERT_EQ(page->cards().size(), 40);
    // The detail answer is set before the tap, because the tap leads to the detail request.
    answerDetail(clubOrder(3));
    // Page 0 starts at id 1, so the card at index 2 is order 3, the id expected in the detail
    // request.
    tap(page->cards().at(2)->findChild<QWidget*>(QStringLiteral("orderCardTap")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/TopUpOrderDetail")));
    settle();
    EXPECT_EQ(server.requestsTo(kOrderDetailPath).back().json(), (Json{{"pre_trade_id", 3}}));
    navigator->maybeBack();
    ASSERT_TRUE(waitForRoute(QStringLiteral("/TopUpOrderList")));
    settle();
    // The page is looked up again in the window, so the check does not rest on the pointer from
    // before the navigation.
    auto* shownPage = window->findChild<app::TopUpOrderListPage*>();
    ASSERT_NE(shownPage, nullptr);
    EXPECT_EQ(shownPage->cards().size(), 20);
    EXPECT_EQ(pagesAsked(), (QList<qint64>{0, 1, 0}));
}

TEST_F(OrderListTest, TheChipSaysTheStateInItsColourAndARejectedOrderReadsAsRejected)
{
    const QColor green(0xFF17B26A);
    const QColor purple(0xFF6715FF);
    struct Case {
        const char* name;
        Json fields;
        QString text;
        QColor colour;
    };
    // Status 4 depends on review_amount: 500 reads as waiting for payment, while 0 or no amount
    // set here reads as rejected. A trade_type of 2 turns the top-up wording into the withdrawal
    // wording without touching the colour.
    const std::vector<Case> cases{
        {"8 top-up", Json{{"status", 8}}, shown("top_up_success"), green},
        {"6 withdraw", Json{{"status", 6}, {"trade_type", 2}}, shown("withdraw_success"), green},
        {"7 top-up", Json{{"status", 7}}, shown("top_up_fail"), purple},
        {"7 withdraw", Json{{"status", 7}, {"trade_type", 2}}, shown("withdraw_fail"), purple},
        {"3", Json{{"status", 3}}, shown("waiting_paid"), purple},
        {"4 without a review", Json{{"status", 4}, {"review_amount", 0}}, shown("top_up_rejected"), purple},
        {"4 withdraw without a review", Json{{"status", 4}, {"trade_type", 2}}, shown("withdraw_rejected"), purple},
        {"4 with a review", Json{{"status", 4}, {"review_amount", 500}}, shown("waiting_paid"), purple},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const app::OrderItem order = app::OrderItem::fromJson(clubOrder(1, each.fields));
        app::OrderCard card(order, [] {});
        EXPECT_EQ(card.stateText(), each.text);
        EXPECT_EQ(card.stateColor(), each.colour);
    }
}

TEST_F(OrderListTest, TheAmountIsFollowedByItsCurrencyCode)
{
    struct Case {
        const char* name;
        Json fields;
        QString amount;
    };
    // Amounts arrive in hundredths: 1234 becomes 12.34, and 2500 becomes 25.0 with one decimal
    // kept. A gold_type without a code leaves the bare number, and a null amount gives an empty
    // text without any currency.
    const std::vector<Case> cases{
        {"VND", Json{{"trade_amount", 2500}, {"gold_type", 6}}, QStringLiteral("25.0") + shown("VND")},
        {"USD", Json{{"trade_amount", 1234}, {"gold_type", 1}}, QStringLiteral("12.34") + shown("USD")},
        {"no code", Json{{"trade_amount", 1234}, {"gold_type", 42}}, QStringLiteral("12.34")},
        {"no amount", Json{{"trade_amount", nullptr}}, QString()},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        app::OrderCard card(app::OrderItem::fromJson(clubOrder(1, each.fields)), [] {});
        EXPECT_EQ(card.amountText(), each.amount);
    }
    // The expected time is eight hours ahead of the UTC input, 02:03:04 against 10:03:04, so the
    // check depends on the time being shown at UTC+8.
    app::OrderCard card(app::OrderItem::fromJson(clubOrder(1, Json{{"create_time", "2026-12-01T02:03:04Z"}})), [] {});
    EXPECT_EQ(card.startTimeText(), QStringLiteral("2026/12/01 10:03:04"));
}

} // namespace
