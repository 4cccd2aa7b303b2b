/*
 * Opens order details through the app's route with made-up orders and checks the status card, the
 * rows, the account data, copying, reloading and the count-down. The fake server's answer passes
 * through the detail controller to the page, and the tests read both, the controller for state and
 * the widgets for what is shown. Cases in a loop leave the page again before the next one opens.
 * The count-down depends on the manual clock, so creation times are worked out from it and the
 * time moves only when a test advances it.
 */
#include "tests/club_orders/club_orders_fixture.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

using namespace club_orders_tests;

class OrderDetailTest : public ClubOrdersFixture {};

// The status alone does not decide the text: the reviewed amount and the trade type count too, and
// each row of the table fixes one combination.
TEST_F(OrderDetailTest, TheStatusTextAndCardFollowTheStateReviewAndKind)
{
    // The background is the bare asset name, completed to a path below; open says whether the page
    // has a refresh button.
    struct Case {
        const char* name;
        Json fields;
        QString text;
        const char* background;
        bool open;
    };
    // Status 4 is a rejection without a reviewed amount but stays open with one; status 7 is
    // abnormal with one and failed without. A null replaces the default field, so the last row has
    // neither state nor kind and falls back to the withdraw text. In the finished rows, goods_unit
    // 1 gives UC and 2 gives GC.
    const std::vector<Case> cases{
        {"rejected top-up", Json{{"status", 4}, {"review_amount", nullptr}}, shown("top_up_rejected"), "card_red", true},
        {"rejected withdraw", Json{{"status", 4}, {"trade_type", 2}}, shown("withdraw_rejected"), "card_red", true},
        {"4 with a review stays open", Json{{"status", 4}, {"review_amount", 500}}, shown("await_top_up_2"), "card_red",
         true},
        {"abnormal", Json{{"status", 7}, {"review_amount", 300}}, shown("abormal_transact"), "card_red", false},
        {"7 without a review failed", Json{{"status", 7}, {"review_amount", 0}, {"trade_type", 2}},
         shown("await_withdraw_fail"), "card_red", false},
        {"open", Json{{"status", 3}}, shown("await_top_up_2"), "wallet_background", true},
        {"open with a review", Json{{"status", 2}, {"review_amount", 100}}, shown("await_top_up_2"), "card_red", true},
        {"done 8 in UC", Json{{"status", 8}, {"goods_unit", 1}},
         framework::translateArgs(QStringLiteral("await_top_up_success"), {QStringLiteral("UC")}), "card_green", false},
        {"done 6 in GC", Json{{"status", 6}, {"goods_unit", 2}, {"trade_type", 2}},
         framework::translateArgs(QStringLiteral("await_withdraw_success"), {QStringLiteral("GC")}), "card_green", false},
        {"no state, no kind", Json{{"status", nullptr}, {"trade_type", nullptr}}, shown("await_withdraw_1"),
         "wallet_background", true},
    };
    qint64 id = 100;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto* page = openDetail(clubOrder(++id, each.fields));
        ASSERT_NE(page, nullptr);
        // The text is checked in the controller and again in the label, so a page that does not
        // take it over fails too.
        EXPECT_EQ(detail().getStatusDetail(), each.text);
        auto* title = page->findChild<QLabel*>(QStringLiteral("orderStatusTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), each.text);
        auto* card = page->findChild<QWidget*>(QStringLiteral("orderStatusCard"));
        EXPECT_EQ(card->property("backgroundAsset").toString(),
                  QStringLiteral("assets/images/%1.png").arg(QString::fromLatin1(each.background)));
        // Looks for the widget's existence, not its visibility: a closed order must not have the
        // button at all.
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("refreshButton")) != nullptr, each.open);
        // Leaves the page, so the next case builds a new one and the searches by name cannot meet
        // old widgets.
        navigator->maybeBack();
        settle();
    }
}

// A finished order with a review shows the old value struck through and the reviewed one beside
// it.
TEST_F(OrderDetailTest, TheStatusRowsShowTrimmedAmountsTheRateAndReviewedValues)
{
    // Fee and service are shown as one sum, 200 + 50 = 250 hundredths, so 2.5. The reviewed side
    // is review_service_amount by itself, 150, so 1.5. Trailing zeros are dropped, which makes
    // 2500 read 25.
    auto* page = openDetail(clubOrder(7, Json{{"status", 8}, {"review_amount", 2000}, {"review_service_amount", 150},
                                              {"trade_amount", 2500}, {"fee_amount", 200}, {"service_amount", 50}}));
    const QList<app::OrderDetailRowView*> rows = page->statusRowViews();
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(rows.size(), 4);
    // The rate is in tenths of a percent, so the default 15 appears as 1.5%.
    EXPECT_EQ(labelsOf(rows), (QStringList{shown("top_up_account"), shown("recharge_amount_new"),
                                           framework::translateArgs(QStringLiteral("service_charge_%"),
                                                                    {QStringLiteral("1.5%")}),
                                           shown("payment_type")}));
    EXPECT_EQ(rows[0]->valueText(), QStringLiteral("Ada(ID:im20481)"));
    EXPECT_EQ(rows[1]->valueText(), QStringLiteral("25"));
    EXPECT_TRUE(rows[1]->struckThrough());
    EXPECT_NE(rows[1]->findChild<QLabel*>(QStringLiteral("orderRowArrow")), nullptr);
    EXPECT_EQ(rows[1]->reviewedText(), QStringLiteral("20"));
    auto* reviewed = rows[1]->findChild<QLabel*>(QStringLiteral("orderRowReviewed"));
    EXPECT_TRUE(reviewed->font().bold());
    EXPECT_EQ(reviewed->palette().color(QPalette::WindowText), QColor(0xFFE53935));
    EXPECT_EQ(rows[2]->valueText(), QStringLiteral("2.5"));
    EXPECT_EQ(rows[2]->reviewedText(), QStringLiteral("1.5"));
    EXPECT_EQ(rows[3]->valueText(), shown("wechat"));
}

// Each case differs from the reviewed order above in one respect: no reviewed amount, a status
// that is not a finished one, or state 1 with its shorter page.
TEST_F(OrderDetailTest, ReviewsCountOnlyWhenDoneAndTheRateAndStateOneChangeTheRows)
{
    struct Case {
        const char* name;
        Json fields;
        qsizetype statusRows;
        QString rateLabel;
        bool reviewed;
        bool accountCard;
    };
    const QString rate = QStringLiteral("service_charge_%");
    // In state 1 the payment row is missing, which leaves three rows, and the account card with
    // it. Rate 10 reads 1%, without a decimal.
    const std::vector<Case> cases{
        {"6 without a review", Json{{"status", 6}, {"review_amount", 0}}, 4,
         framework::translateArgs(rate, {QStringLiteral("1.5%")}), false, true},
        {"5 with a review is not shown as reviewed", Json{{"status", 5}, {"review_amount", 2000}}, 4,
         framework::translateArgs(rate, {QStringLiteral("1.5%")}), false, true},
        {"rate 10 and state 1: no payment row, no account card", Json{{"status", 1}, {"service_rate", 10}}, 3,
         framework::translateArgs(rate, {QStringLiteral("1%")}), false, false},
    };
    qint64 id = 200;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto* page = openDetail(clubOrder(++id, each.fields));
        const QList<app::OrderDetailRowView*> rows = page->statusRowViews();
        ASSERT_EQ(rows.size(), each.statusRows);
        // Index 2 holds for three and for four rows, since the row that drops out is the last one.
        EXPECT_EQ(rows[2]->labelText(), each.rateLabel);
        EXPECT_EQ(!rows[1]->reviewedText().isEmpty(), each.reviewed);
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("orderAccountCard")) != nullptr, each.accountCard);
        navigator->maybeBack();
        settle();
    }
}

// Which account rows appear depends on the payment type, and the wording of some labels on the
// gold type.
TEST_F(OrderDetailTest, TheAccountRowsFollowWithheldValuesThePaymentTypeAndTheGoldType)
{
    const QString name = shown("card_name");
    const QString account = shown("account_name");
    struct Case {
        const char* name;
        Json fields;
        QStringList labels;
    };
    // In the withheld case the bank name and the contact keep their default values, yet their rows
    // disappear with the masked ones; just the order number and the start time remain. Payment
    // type 1 shows the full bank data, while 2 and 3 show name and number alone. Gold type 6 says
    // card number where type 1 says account number.
    const std::vector<Case> cases{
        {"withheld", Json{{"real_name", "xxxx"}, {"bank_number", "xxxx"}, {"bank_address", "xxxx"}, {"payment_type", 1}},
         {shown("order_no"), shown("start_time")}},
        {"bank card of gold type 6", Json{{"payment_type", 1}, {"gold_type", 6}},
         {shown("order_no"), shown("start_time"), name, QStringLiteral("IBAN/") + shown("card_number"), shown("address"),
          shown("branch_bank"), shown("contact_information")}},
        {"bank card of gold type 1", Json{{"payment_type", 1}, {"gold_type", 1}},
         {shown("order_no"), shown("start_time"), name, QStringLiteral("IBAN/") + shown("account_number"),
          shown("address"), shown("branch_bank"), shown("contact_information")}},
        {"wallet app of gold type 6", Json{{"payment_type", 3}, {"gold_type", 6}},
         {shown("order_no"), shown("start_time"), name, QStringLiteral("IBAN/") + shown("card_number")}},
        {"wallet app", Json{{"payment_type", 2}},
         {shown("order_no"), shown("start_time"), account, QStringLiteral("IBAN/") + shown("account_number")}},
    };
    qint64 id = 300;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto* page = openDetail(clubOrder(++id, each.fields));
        // Compares the whole list, so a wrong order or an additional row fails as well.
        EXPECT_EQ(labelsOf(page->accountRowViews()), each.labels);
        navigator->maybeBack();
        settle();
    }
}

// The value decides how a row is drawn: a web address in the number field becomes a picture, while
// the name beside it stays text.
TEST_F(OrderDetailTest, AnAccountValueWithAWebAddressIsDrawnAsAPictureAndTheStartTimeIsLocal)
{
    auto* page = openDetail(clubOrder(9, Json{{"bank_number", "https://pay.example.test/code.png"},
                                              {"create_time", "2026-12-01T02:00:00Z"}}));
    const QList<app::OrderDetailRowView*> rows = page->accountRowViews();
    ASSERT_EQ(rows.size(), 4);
    // The creation time ends in Z and is therefore UTC; 02:00 becoming 10:00 needs a local zone
    // eight hours ahead.
    EXPECT_EQ(rows[1]->valueText(), QStringLiteral("2026/12/01 10:00:00"));
    // Rows 0 and 1 are the order number and the start time, 2 the name and 3 the bank number with
    // the address.
    EXPECT_TRUE(rows[3]->showsPicture());
    EXPECT_FALSE(rows[2]->showsPicture());
}

// The account card is filled for this withdraw, but copying must take the order number and none of
// the account values.
TEST_F(OrderDetailTest, AWithdrawCopiesOnlyTheOrderNumber)
{
    auto* page = openDetail(clubOrder(11, Json{{"trade_type", 2}, {"status", 6}}));
    EXPECT_EQ(page->titleText(), shown("withdraw_detail_page"));
    auto* card = page->findChild<QWidget*>(QStringLiteral("orderAccountCard"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->property("titleKey").toString(), QStringLiteral("receiving_account_information"));
    // A known text first, so a copy that does nothing is noticed.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    tap(page->findChild<QWidget*>(QStringLiteral("copyInformation")));
    // The number is made from the id: CT followed by 202600 + 11.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("CT202611"));
    EXPECT_TRUE(toastSeen(shown("copied")));
}

// A text, a missing value and a fraction are all refused as an id; 1.5 must not be cut to order 1.
TEST_F(OrderDetailTest, WithoutAnIntegerIdNothingIsAskedAndTheEmptyOrderShows)
{
    for (const QVariant& arguments :
         {QVariant(QVariantMap{{QStringLiteral("orderId"), QStringLiteral("twelve")}}), QVariant(QVariantMap()),
          QVariant(QVariantMap{{QStringLiteral("orderId"), 1.5}})}) {
        auto* page = openPage<app::TopUpOrderDetailPage>(QStringLiteral("/TopUpOrderDetail"), arguments);
        settle();
        EXPECT_TRUE(server.requestsTo(kOrderDetailPath).isEmpty());
        // The empty order falls back differently in two places: the title is the one for a top-up,
        // the status text the one for a withdraw. It counts as open, hence the refresh button.
        EXPECT_EQ(page->titleText(), shown("recharge_detail_page"));
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("orderStatusTitle"))->text(), shown("await_withdraw_1"));
        EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("refreshButton")), nullptr);
        navigator->maybeBack();
        settle();
    }
}

// A reload that fails must not replace the order on screen, and the loading box has to close on
// failure too.
TEST_F(OrderDetailTest, AFailedLoadKeepsTheOrderAndLeavesNoLoadingBox)
{
    openDetail(clubOrder(12, Json{{"status", 3}}));
    server.on(kOrderDetailPath, ApiAnswer::failure(500, QStringLiteral("busy")));
    // Awaits the controller's own reload, so the failure has been handled before the state is
    // read.
    testing_support::await(detail().refreshTransactionDetails());
    settle();
    EXPECT_EQ(detail().order.value().status, 3);
    EXPECT_FALSE(anyLoadingShown());
}

// ---- The count-down ----

TEST_F(OrderDetailTest, TheCountDownStartsFromTheCreationTime)
{
    // A negative age puts the creation time after the manual clock.
    struct Case {
        const char* name;
        qint64 ageSeconds;
        QString firstText; // empty: no box
    };
    // The count runs for 15 minutes from creation: an age of 14 * 60 seconds leaves 60, shown as
    // 01:00. Orders past that time or dated in the future get no box.
    const std::vector<Case> cases{
        {"14 minutes old", 14 * 60, QStringLiteral("01:00")},
        {"fresh", 0, QStringLiteral("15:00")},
        {"16 minutes old", 16 * 60, QString()},
        {"in the future", -120, QString()},
    };
    qint64 id = 400;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Worked out inside the loop, because each round moves the clock on by a second.
        auto* page = openDetail(clubOrder(++id, Json{{"create_time", secondsBeforeNow(each.ageSeconds)}}));
        // Nothing is shown until the first tick. That tick writes the time left at loading, so a
        // fresh order reads 15:00 and not 14:59.
        EXPECT_TRUE(detail().countDownText.value().isEmpty());
        timers.advance(1000);
        testing_support::spin();
        const QString expected = each.firstText.isEmpty() ? QString()
                                                          : shown("countDown") + QStringLiteral(" : ") + each.firstText;
        EXPECT_EQ(detail().countDownText.value(), expected);
        EXPECT_EQ(visibleNamed(QStringLiteral("countDownBox")), !expected.isEmpty());
        if (!expected.isEmpty()) {
            EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("countDownText"))->text(),
                      shown("timing") + QStringLiteral(": ") + expected);
        } else {
            EXPECT_FALSE(detail().countDownRunning());
        }
        navigator->maybeBack();
        settle();
    }
}

TEST_F(OrderDetailTest, ARefreshNeitherRestartsNorDoublesTheCountDownAndItEndsWithoutAReload)
{
    // 14 * 60 + 57 = 897 of the 900 seconds are gone, which leaves three.
    openDetail(clubOrder(21, Json{{"create_time", secondsBeforeNow(14 * 60 + 57)}}));
    timers.advance(1000);
    testing_support::spin();
    EXPECT_EQ(detail().countDownText.value(), shown("countDown") + QStringLiteral(" : 00:03"));
    // The reloaded order claims to be created just now, so a count started again from it would be
    // easy to tell.
    answerDetail(clubOrder(21, Json{{"create_time", secondsBeforeNow(0)}}));
    testing_support::await(detail().refreshTransactionDetails());
    settle();
    // One tick later exactly one second is gone: a restarted count would read 15:00, a doubled one 00:01.
    timers.advance(1000);
    testing_support::spin();
    EXPECT_EQ(detail().countDownText.value(), shown("countDown") + QStringLiteral(" : 00:02"));
    // Remembered to show that the end of the count does not ask the server by itself.
    const qsizetype loads = server.requestsTo(kOrderDetailPath).size();
    // Two seconds are left, so three are enough to reach the end and remove the box.
    timers.advance(3000);
    testing_support::spin();
    EXPECT_TRUE(detail().countDownText.value().isEmpty());
    EXPECT_FALSE(detail().countDownRunning());
    EXPECT_FALSE(visibleNamed(QStringLiteral("countDownBox")));
    // The order is still open after the count ends, so the user can go on refreshing by hand.
    EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("refreshButton")), nullptr);
    EXPECT_EQ(server.requestsTo(kOrderDetailPath).size(), loads);
}

// When a reload brings a finished order, the count has to stop although its time is not over.
TEST_F(OrderDetailTest, ARefreshAfterTheOrderIsDoneRemovesTheCountDownAndTheRefreshButton)
{
    openDetail(clubOrder(22, Json{{"create_time", secondsBeforeNow(60)}}));
    timers.advance(1000);
    testing_support::spin();
    EXPECT_TRUE(visibleNamed(QStringLiteral("countDownBox")));
    // 61 seconds, because the clock moved by one since the order was opened: the creation time
    // stays the same and the status alone changes.
    answerDetail(clubOrder(22, Json{{"status", 6}, {"create_time", secondsBeforeNow(61)}}));
    tap(window->findChild<QWidget*>(QStringLiteral("refreshButton")));
    settle();
    EXPECT_EQ(detail().status(), 6);
    // The box must be gone altogether, a stricter check than the visibility tested above.
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("countDownBox")), nullptr);
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("refreshButton")), nullptr);
}

TEST_F(OrderDetailTest, LeavingThePageCancelsTheCountDown)
{
    openDetail(clubOrder(23, Json{{"create_time", secondsBeforeNow(30)}}));
    // The count is already running after loading, before its first tick has written a text.
    ASSERT_TRUE(detail().countDownRunning());
    navigator->maybeBack();
    settle();
    testing_support::spin();
    // Leaving the page removes its controller, and the state of the count goes with it.
    EXPECT_EQ(framework::Registry::instance().tryFind<app::TopUpOrderDetailController>(), nullptr);
    const qsizetype pending = timers.pendingCount();
    timers.advance(2000);
    testing_support::spin();
    // Other timers may run out during these two seconds, so the number may fall but must not grow.
    EXPECT_LE(timers.pendingCount(), pending);
}

} // namespace
