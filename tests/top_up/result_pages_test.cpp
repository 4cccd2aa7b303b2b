// The result pages: the handle-success page's image, text and parts over status, review amount and
// direction; its order loaded by "transactionId", the receipt confirmation and its refresh; the
// submit-success page's texts and ways on; and where the success routes leave the stack.
#include "tests/top_up/top_up_fixture.h"

#include "app/top_up/top_up_results.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/format_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>

namespace {

using namespace top_up_tests;
using app::HandleSuccessLook;

// Builds the order that the detail route returns under "pre_trade". Amounts are in hundredths: the
// 250000 here is shown as 2500, and a review amount of 150000 as 1500. A trade_type of 1 makes the
// page a top-up and 2 a withdrawal. The review amount stays 0 unless a test passes one.
Json handledOrder(qint64 status, qint64 tradeType, qint64 review = 0)
{
    return Json{{"id", 7601},        {"info_no", "CT20261207601"}, {"trade_type", tradeType},
                {"trade_amount", 250000}, {"gold_type", 0},        {"review_amount", review},
                {"status", status},  {"payment_type", 1},          {"real_name", "Marco Rossi"},
                {"bank_number", "6222100601"}};
}

// The rules are tested twice: first as plain functions that turn an order into a look and an
// account row, then through pages opened on the fake server. openHandleSuccess() needs the detail
// route answered beforehand, since the page asks for its order as soon as it opens, and it returns
// only after that answer has settled.
class ResultPagesTest : public TopUpFixture {
protected:
    app::TopUpHandleSuccessPage* openHandleSuccess(qint64 transactionId = 7601)
    {
        QVariantMap arguments{{QStringLiteral("transactionId"), QVariant::fromValue<qint64>(transactionId)},
                              {QStringLiteral("urlImagePay"), QStringLiteral("https://cdn.example/pay.png")}};
        auto* page = openPage<app::TopUpHandleSuccessPage>(QString::fromLatin1(app::topup_routes::kHandleSuccess),
                                                           arguments);
        settle();
        return page;
    }
};

TEST_F(ResultPagesTest, TheHandleSuccessLookFollowsStatusReviewAndDirection)
{
    // One input of the rule and the whole look it must give. The look is compared as one value, so
    // a wrong flag fails as surely as a wrong text.
    struct Case {
        qint64 status;
        qint64 review;
        bool topUp;
        HandleSuccessLook look;
    };
    const QString ok = QStringLiteral("ic_payment_ok");
    const QString failed = QStringLiteral("failed_status");
    // For status 4, a review amount of 0 words the rejection by direction, while 100 falls back to
    // submit_waiting_paid with the failed image. For a status 6 withdrawal, a review of 1500
    // changes only the first flag. For a status 7 top-up, a review of 100 swaps top_up_failed for
    // abormal_transact. The last flag is set just for the two status 6 withdrawals, the state in
    // which a later test finds the receipt button.
    const Case cases[] = {
        {0, 0, true, {ok, QStringLiteral("submit_waiting_paid"), false, true, 40, false}},
        {2, 1500, false, {failed, QStringLiteral("submit_waiting_paid"), false, false, 40, false}},
        {4, 0, true, {failed, QStringLiteral("top_up_rejected"), false, false, 40, false}},
        {4, 0, false, {failed, QStringLiteral("withdraw_rejected"), false, false, 40, false}},
        {4, 100, true, {failed, QStringLiteral("submit_waiting_paid"), false, false, 40, false}},
        {5, 0, true, {ok, QStringLiteral("top_up_compete"), false, false, 0, false}},
        {5, 0, false, {ok, QStringLiteral("withdraw_compete"), false, false, 0, false}},
        {6, 0, true, {ok, QStringLiteral("top_up_compete"), false, false, 0, false}},
        {6, 0, false, {ok, QStringLiteral("withdrawal_completed_prompt"), false, false, 0, true}},
        {6, 1500, false, {ok, QStringLiteral("withdrawal_completed_prompt"), true, false, 0, true}},
        {7, 100, true, {failed, QStringLiteral("abormal_transact"), false, false, 0, false}},
        {7, 0, true, {failed, QStringLiteral("top_up_failed"), false, false, 0, false}},
        {7, 0, false, {failed, QStringLiteral("withdraw_failed"), false, false, 0, false}},
        {8, 0, false, {ok, QStringLiteral("withdraw_compete"), false, false, 0, false}},
    };
    for (const Case& c : cases) {
        // A failing case is named by its inputs, for example "4/100 top-up".
        SCOPED_TRACE(std::to_string(c.status) + "/" + std::to_string(c.review) + (c.topUp ? " top-up" : " withdraw"));
        EXPECT_EQ(app::handleSuccessLook(c.status, c.review, c.topUp), c.look);
    }
}

TEST_F(ResultPagesTest, TheAccountRowShowsTheFirstFourCharactersOfTheAccount)
{
    // The order is optional so that "no order at all" can be tested apart from an order that lacks
    // most of its fields.
    struct Case {
        std::optional<Json> order;
        QString label;
        QString value;
        QString payment;
        bool row;
    };
    // The value is the name, two spaces and up to four characters of the number in brackets:
    // 6222100601 gives (6222), and 622 is taken whole without padding. With neither name nor
    // number the bare "  ()" remains. An order without a payment type falls back to alipay. Gold
    // type 6 hides the row, though its value is still filled in.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("payment_account"), QStringLiteral("  ()"), QStringLiteral("alipay"), true},
        {Json{{"real_name", "Ann"}, {"bank_number", "6222100601"}, {"trade_type", 1}, {"payment_type", 1}},
         QStringLiteral("payment_account"), QStringLiteral("Ann  (6222)"), QStringLiteral("bank_card"), true},
        {Json{{"real_name", "Ann"}, {"bank_number", "622"}, {"trade_type", 2}, {"payment_type", 2}},
         QStringLiteral("receiver_account"), QStringLiteral("Ann  (622)"), QStringLiteral("wechat"), true},
        {Json{{"gold_type", 6}}, QStringLiteral("payment_account"), QStringLiteral("  ()"), QStringLiteral("alipay"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order ? c.order->dump() : std::string("no order"));
        std::optional<app::OrderItem> order;
        if (c.order) {
            // The order goes through the real parser, so absent fields arrive in whatever form it
            // gives them and not in one made up by the test.
            order = app::OrderItem::fromJson(*c.order);
        }
        const app::HandleSuccessAccount account = app::handleSuccessAccount(order);
        EXPECT_EQ(account.accountLabelKey, c.label);
        EXPECT_EQ(account.accountValue, c.value);
        EXPECT_EQ(account.paymentTypeKey, c.payment);
        EXPECT_EQ(account.accountRow, c.row);
    }
    // 75 seconds are one minute and 15 seconds, and both parts are padded to two digits, which
    // also makes 0 read 00:00.
    EXPECT_EQ(app::TopUpHandleSuccessController::formatSecondsToMMSS(75), QStringLiteral("01:15"));
    EXPECT_EQ(app::TopUpHandleSuccessController::formatSecondsToMMSS(0), QStringLiteral("00:00"));
}

TEST_F(ResultPagesTest, TheHandleSuccessPageShowsTheServersOrderOfTheTransactionId)
{
    server.on(kDetailRoute, ApiAnswer::success(Json{{"pre_trade", handledOrder(2, 1)}}));
    auto* page = openHandleSuccess();
    EXPECT_EQ(lastBody(kDetailRoute), (Json{{"pre_trade_id", 7601}}));
    // The counter stands at 1 after the single load; the receipt test below expects 2 once the
    // order has been loaded again.
    EXPECT_EQ(page->controller()->viewCounter.value(), 1);
    EXPECT_TRUE(page->controller()->isTopUp);
    // The order has status 2 and no review amount, and so keeps the ok image; the look table gives
    // the failed one for the same status with a review of 1500.
    EXPECT_EQ(page->shownImage(), QStringLiteral("ic_payment_ok"));
    const QStringList texts = page->shownTexts();
    EXPECT_TRUE(texts.contains(shown("submit_waiting_paid")));
    EXPECT_TRUE(texts.contains(QStringLiteral("CT20261207601")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Marco Rossi  (6222)")));
    // The page has no receipt button at all for this order, rather than a disabled one.
    EXPECT_EQ(page->receiptButton(), nullptr);

    // What gets copied is the order's info_no, the number the user sees, and not the transaction
    // id 7601.
    tap(page->copyButton());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("CT20261207601"));
    EXPECT_TRUE(toastSeen(shown("copied")));
}

TEST_F(ResultPagesTest, AConfirmedReceiptReloadsTheOrderAndARefusedOneLeavesThePage)
{
    // Status 6, trade type 2 and a review amount together give the fullest page: the receipt
    // button, the completed prompt and the line about the changed amount.
    server.on(kDetailRoute, ApiAnswer::success(Json{{"pre_trade", handledOrder(6, 2, 150000)}}));
    server.on(kReceiptRoute, ApiAnswer::failure(1, QStringLiteral("not yet")));
    auto* page = openHandleSuccess();
    ASSERT_NE(page->receiptButton(), nullptr);
    EXPECT_FALSE(page->controller()->isTopUp);
    // The texts are kept so that the refused receipt can be shown to have changed nothing on the
    // page.
    const QStringList before = page->shownTexts();
    EXPECT_TRUE(before.contains(shown("withdrawal_completed_prompt")));
    // The expected line is built from the same translation entry the app has, with 250000 and
    // 150000 divided by 100, so it holds in whatever language the test runs.
    EXPECT_TRUE(before.contains(framework::translateParams(
        QStringLiteral("change_amount_text"), {{QStringLiteral("amount"), QStringLiteral("2500")},
                                               {QStringLiteral("review"), QStringLiteral("1500")}})));

    tap(page->receiptButton());
    settle();
    EXPECT_EQ(lastBody(kReceiptRoute), (Json{{"order_id", 7601}, {"confirm_pay", 3}, {"source_type", 7}}));
    EXPECT_TRUE(toastSeen(QStringLiteral("not yet")));
    EXPECT_EQ(server.requestsTo(kDetailRoute).size(), 1) << "a refused receipt reloads nothing";
    EXPECT_EQ(page->shownTexts(), before);
    // The loading sign must go away after a refusal too, or the user could not try again.
    EXPECT_FALSE(anyLoadingShown());

    // Both answers are replaced before the second tap, because a confirmed receipt loads the order
    // again at once. That reload must find the order in status 8, which has no receipt button.
    server.on(kReceiptRoute, ApiAnswer::success());
    server.on(kDetailRoute, ApiAnswer::success(Json{{"pre_trade", handledOrder(8, 2)}}));
    tap(page->receiptButton());
    settle();
    EXPECT_EQ(server.requestsTo(kDetailRoute).size(), 2);
    EXPECT_EQ(page->controller()->viewCounter.value(), 2);
    // The button is asked of the page again, as the one tapped before belongs to the old order's
    // view.
    EXPECT_EQ(page->receiptButton(), nullptr);
    EXPECT_TRUE(page->shownTexts().contains(shown("withdraw_compete")));
}

TEST_F(ResultPagesTest, WithoutAnOrderThePageWaitsForThePayment)
{
    // This is a successful answer that holds no order, not a failed request. The page then shows
    // the look of status 0 and the fallbacks of the account row: the empty brackets and alipay.
    server.on(kDetailRoute, ApiAnswer::success(Json{{"pre_trade", nullptr}}));
    auto* page = openHandleSuccess();
    EXPECT_EQ(page->shownImage(), QStringLiteral("ic_payment_ok"));
    const QStringList texts = page->shownTexts();
    EXPECT_TRUE(texts.contains(shown("submit_waiting_paid")));
    EXPECT_TRUE(texts.contains(QStringLiteral("  ()")));
    EXPECT_TRUE(texts.contains(shown("alipay")));
    EXPECT_EQ(page->receiptButton(), nullptr);

    // As a route its back arrow closes the route.
    tap(page->backButton());
    settle();
    EXPECT_NE(navigator->currentName(), QString::fromLatin1(app::topup_routes::kHandleSuccess));
}

TEST_F(ResultPagesTest, TheSubmitSuccessPageLeadsToTheOrderAndTheList)
{
    // The transaction type is passed as text and picks the tip; the withdrawal's one is expected
    // here.
    const QVariantMap arguments{{QStringLiteral("transactionType"), app::transactionTypeText(app::TransactionType::withdraw)},
                                {QStringLiteral("transactionId"), QVariant::fromValue<qint64>(88)},
                                {QStringLiteral("clubName"), QStringLiteral("Harbour Club")}};
    auto* page = openPage<app::TopUpSubmitSuccessPage>(QString::fromLatin1(app::topup_routes::kSubmitSuccess), arguments);
    EXPECT_EQ(page->tipLabel()->text(), shown("withdraw_submit_success_tip"));
    tap(page->detailButton());
    ASSERT_TRUE(waitForRoute(QString::fromLatin1(app::topup_routes::kOrderDetail)));
    // The id arrives as transactionId and is handed on to the detail page under the name orderId.
    EXPECT_EQ(navigator->arguments().toMap().value(QStringLiteral("orderId")).toLongLong(), 88);
    // The submit-success page must be on top again before its second button can be tried.
    navigator->back();
    tap(page->recordButton());
    EXPECT_TRUE(waitForRoute(QString::fromLatin1(app::topup_routes::kOrderList)));
}

TEST_F(ResultPagesTest, ASuccessPageReplacesTheFlowAboveTheConversationOrTheMainPage)
{
    struct Case {
        QStringList stack;
        QStringList after;
    };
    const QString success = QString::fromLatin1(app::topup_routes::kSubmitSuccess);
    // The pages above the topmost conversation go, and the success page takes their place. Without
    // a conversation the main page is what stays. In the third stack both /chat-new and
    // /chat-new-two are kept, since the flow was started above the second.
    const Case cases[] = {
        {{"/pcmain", "/TopUpSelectMember", "/TopUpInputCost"}, {"/pcmain", success}},
        {{"/main", "/chat-new", "/TopUpSelectMember", "/TopUpInputCost"}, {"/main", "/chat-new", success}},
        {{"/pcmain", "/chat-new", "/chat-new-two", "/TopUpInputCost"}, {"/pcmain", "/chat-new", "/chat-new-two", success}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stack.join(QLatin1Char(' ')).toStdString());
        QList<framework::RoutePage> pages;
        for (const QString& name : c.stack + QStringList{success}) {
            // Each name in play gets a plain label as its page, so no real page with its requests
            // is built. The name is captured by value because the builder may run after the loop
            // variable is gone.
            pages.append({name, [name] { return new QLabel(name); }});
        }
        // This navigator is separate from the fixture's, so each case starts with exactly the
        // stack it lists.
        framework::Navigator plainNavigator(pages);
        for (const QString& name : c.stack) {
            plainNavigator.open(name);
        }
        app::openAboveConversation(plainNavigator, success, QVariantMap{});
        EXPECT_EQ(plainNavigator.stackNames(), c.after);
        plainNavigator.back();
        // The last but one entry is what lies under the success page: for {"/pcmain", success}
        // that is index 0, /pcmain. Going back must not return into the finished flow.
        EXPECT_EQ(plainNavigator.currentName(), c.after.at(c.after.size() - 2));
    }
}

} // namespace
