// The amount page against the fake API: the fee texts of the worked example, the range in hundredths, the
// range answer of a tab no longer chosen, the order bodies, the amounts refused before any request and the
// insufficient-balance dialog with the service list's address.
#include "tests/top_up/top_up_fixture.h"

#include "app/service/preference_keys.h"
#include "app/top_up/information_confirm_dialog.h"
#include "app/top_up/top_up_input_cost_controller.h"
#include "app/top_up/top_up_input_cost_page.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/range_message_widget.h"
#include "app/web/service_list_page.h"
#include "tools/dev_server/dev_top_up.h"

#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace {

using namespace top_up_tests;

class AmountPageTest : public TopUpFixture {
protected:
    app::TopUpInputCostPage* openAmountPage()
    {
        auto* page = openPage<app::TopUpInputCostPage>(QString::fromLatin1(app::topup_routes::kInputCost),
                                                       amountArguments());
        settle();
        return page;
    }

    void type(app::TopUpInputCostPage& page, const QString& text)
    {
        page.amountField()->clear();
        QTest::keyClicks(page.amountField(), text);
        testing_support::spin();
    }

    // Runs the order's send and lets its answer land.
    void submit(app::TopUpInputCostController& controller, std::function<void()> onInsufficient = {})
    {
        testing_support::await(controller.requestSubmitSend(std::move(onInsufficient)));
        settle();
    }
};

TEST_F(AmountPageTest, TheFeeTextsAndTheRangeLabelOfTheWorkedExample)
{
    auto* page = openAmountPage();
    app::TopUpInputCostController& c = page->controller();
    EXPECT_EQ(integerOf(lastBody(kFeeRoute), "fee_type"), 10);
    EXPECT_EQ(lastBody(kRangeRoute), (Json{{"transaction_type", 1}, {"trade_type", 2}, {"gold_type", 0}}));
    EXPECT_EQ(page->rangeLabel()->shownText(), shown("Please Enter An amount between ") + QStringLiteral("(10-5000)"));

    type(*page, QStringLiteral("500"));
    EXPECT_EQ(page->serviceFeeLabel()->text(), shown("service_fee") + QStringLiteral(" (1.5%)"));
    EXPECT_EQ(page->serviceFeeValue()->text(), QStringLiteral("7.50 "));
    EXPECT_EQ(c.handlingFeeText.value(), QStringLiteral("2.0"));
    type(*page, QStringLiteral("50"));
    EXPECT_EQ(c.serviceFeeText.value(), QStringLiteral("3.0")) << "at most the threshold: the least charge";
    type(*page, QStringLiteral("0"));
    EXPECT_EQ(c.serviceFeeText.value(), QStringLiteral("0"));

    // The withdraw tab loads its own configuration once and the range every time.
    tap(page->tab(1));
    settle();
    EXPECT_EQ(integerOf(lastBody(kFeeRoute), "fee_type"), 11);
    EXPECT_EQ(integerOf(lastBody(kRangeRoute), "transaction_type"), 2);
    EXPECT_EQ(page->numberTitle()->text(), shown("withdraw_number"));
    tap(page->tab(0));
    tap(page->tab(1));
    settle();
    EXPECT_EQ(server.requestsTo(kFeeRoute).size(), 2);
    EXPECT_EQ(server.requestsTo(kRangeRoute).size(), 4);
}

// The development server charges an order what the page showed for its amount: the least charge alone up
// to the threshold, the handling fee and the percentage above it.
TEST_F(AmountPageTest, TheDevelopmentServerChargesWhatThePageShows) {
    server.on(kFeeRoute, [](const fakes::ApiRequest& request) {
        return ApiAnswer::success(devserver::topUpFeeConfig(integerOf(request.json(), "fee_type")));
    });
    auto* page = openAmountPage();
    app::TopUpInputCostController& c = page->controller();
    const Json fees = devserver::topUpFeeConfig(10)["fee_data"];
    // Rising amounts: the handling fee text keeps its value below the threshold, as the page's rule has it.
    for (const qint64 units : {50, 100, 101, 500}) {
        type(*page, QString::number(units));
        const devserver::TopUpCharge charge = devserver::topUpCharge(fees, units * 100);
        EXPECT_EQ(qRound64(c.handlingFeeText.value().toDouble() * 100), charge.fee) << units;
        EXPECT_EQ(qRound64(c.serviceFeeText.value().toDouble() * 100), charge.service) << units;
    }
}

TEST_F(AmountPageTest, TheBoundsAreComparedExactlyInHundredthsWithBothEndsIncluded)
{
    server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 1050}, {"man_amount", 500050}}));
    auto* page = openAmountPage();
    app::TopUpInputCostController& c = page->controller();
    EXPECT_EQ(page->rangeLabel()->shownText(), shown("Please Enter An amount between ") + QStringLiteral("(10.5-5000.5)"));
    struct Case {
        QString typed;
        std::optional<qint64> sent; // none: refused before any request
    };
    const Case cases[] = {
        {QStringLiteral("10.5"), 1050},    {QStringLiteral("10.49"), std::nullopt},
        {QStringLiteral("5000.5"), 500050}, {QStringLiteral("5000.51"), std::nullopt},
        {QStringLiteral("0"), std::nullopt}, {QStringLiteral("abc"), std::nullopt},
        {QStringLiteral("-20"), std::nullopt}, {QStringLiteral("12"), 1200},
        {QStringLiteral("10.499"), 1050},   {QStringLiteral("  "), std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed.toStdString());
        server.clearRequests();
        c.amountController.setValue(k.typed);
        submit(c);
        const QList<fakes::ApiRequest> sent = server.requestsTo(kCreateRoute);
        if (k.sent) {
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(integerOf(sent.first().json(), "trade_amount"), *k.sent);
            EXPECT_TRUE(toastSeen(QStringLiteral("order refused")));
        } else {
            EXPECT_TRUE(sent.isEmpty());
            EXPECT_TRUE(toastSeen(shown("The amount entered is out of range")));
        }
    }
}

TEST_F(AmountPageTest, ARangeAnswerForTheTabNoLongerChosenIsDropped)
{
    server.on(kRangeRoute, [](const fakes::ApiRequest& request) {
        if (integerOf(request.json(), "transaction_type") == 1) {
            return ApiAnswer::hold();
        }
        return ApiAnswer::success(Json{{"min_amount", 5000}, {"man_amount", 9000}});
    });
    auto* page = openAmountPage();
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    tap(page->tab(1));
    settle();
    EXPECT_EQ(page->controller().rangeText(), QStringLiteral("50-90"));
    server.releaseHeld(ApiAnswer::success(Json{{"min_amount", 100}, {"man_amount", 200}}));
    settle();
    EXPECT_EQ(page->controller().rangeText(), QStringLiteral("50-90"));
    EXPECT_FALSE(anyLoadingShown());
}

TEST_F(AmountPageTest, TheOrderBodiesOfATopUpAndAWithdraw)
{
    auto* page = openAmountPage();
    app::TopUpInputCostController& c = page->controller();
    for (const qint64 tradeType : {1, 2}) {
        SCOPED_TRACE(tradeType);
        c.onSelectTypeIndex(tradeType == 1 ? 0 : 1);
        settle();
        server.clearRequests();
        c.amountController.setValue(QStringLiteral("12.5"));
        submit(c);
        const Json body = lastBody(kCreateRoute);
        EXPECT_EQ(body, (Json{{"receive_user_id", kClubUserId}, {"chat_channel_name", "ch_42_9"}, {"chat_type", 1},
                              {"trade_type", tradeType}, {"trade_amount", 1250}, {"goods_unit", 1},
                              {"th_club_random_id", kClubRandomId}, {"th_user_ids", Json::array({70000601})}}));
    }
}

TEST_F(AmountPageTest, MissingArgumentsAskForNothing)
{
    auto* page = openAmountPage();
    app::TopUpInputCostController& c = page->controller();
    c.clubId.reset();
    c.amountController.setValue(QStringLiteral("20"));
    c.onSendUserSure({});
    settle();
    EXPECT_TRUE(toastSeen(shown("request_param_error")));
    EXPECT_TRUE(server.requestsTo(kCreateRoute).isEmpty());
}

TEST_F(AmountPageTest, TheConfirmationBoxShowsTheTypedTextAndItsFourRows)
{
    auto* page = openAmountPage();
    tap(page->confirmButton());
    EXPECT_TRUE(toastSeen(shown("input_top_up_number"))) << "nothing typed: no box";
    type(*page, QStringLiteral("abc"));
    tap(page->confirmButton());
    auto* box = window->findChild<app::InformationConfirmBox*>();
    ASSERT_NE(box, nullptr);
    const QList<app::InformationConfirmItemModel> rows = box->shownRows();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].label, shown("type"));
    EXPECT_EQ(rows[0].value, shown("top_up_text"));
    EXPECT_EQ(rows[1].value, QStringLiteral("abc UC"));
    EXPECT_EQ(rows[2].label, shown("Handling_fee") + QLatin1Char(':'));
    EXPECT_EQ(rows[3].label, shown("service_fee") + QLatin1Char(':'));
    tap(box->button());
    settle();
    EXPECT_EQ(window->findChild<app::InformationConfirmBox*>(), nullptr);
    EXPECT_TRUE(server.requestsTo(kCreateRoute).isEmpty()) << "\"abc\" makes no order";
    EXPECT_TRUE(toastSeen(shown("The amount entered is out of range")));
}

TEST_F(AmountPageTest, ABalanceTooLowOpensTheDialogAndItsTopUpOpensTheServiceList)
{
    server.on(kCreateRoute, ApiAnswer::failure(20004, QStringLiteral("balance")));
    app::WebViewUtil::instance().setWebServiceHost(QStringLiteral("web.example.test"));
    auto* page = openAmountPage();
    app::TopUpInputCostController& c = page->controller();
    for (const QString& token : {QString(), QStringLiteral("a&b=c#d")}) {
        SCOPED_TRACE(token.toStdString());
        app::PreferencesStore::instance().setString(QString::fromLatin1(prefs::kServiceToken), token);
        webAddresses.clear();
        c.amountController.setValue(QStringLiteral("20"));
        submit(c, [] { app::showInsufficientBalanceDialog(true); });
        auto* box = window->findChild<app::CustomAlertBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(shownTexts().contains(shown("top_up_fail_tip")));
        tap(box->button2());
        settle();
        ASSERT_EQ(webAddresses.size(), 1);
        const QString address = webAddresses.first().toString(QUrl::FullyEncoded);
        EXPECT_TRUE(address.startsWith(QStringLiteral("https://web.example.test/#/route/service/list?")));
        if (token.isEmpty()) {
            EXPECT_TRUE(address.contains(QStringLiteral("?loginOut=1&language=en_US"))) << address.toStdString();
        } else {
            EXPECT_TRUE(address.contains(QStringLiteral("?token=a%26b%3Dc%23d&language=en_US"))) << address.toStdString();
        }
        for (const QString& line : logLines) {
            EXPECT_FALSE(line.contains(QStringLiteral("token="))) << "logged with its query: " << line.toStdString();
        }
        EXPECT_EQ(window->findChild<app::CustomAlertBox*>(), nullptr);
    }
    app::WebViewUtil::instance().setWebServiceHost(QString());
}

TEST_F(AmountPageTest, AWithdrawsDialogLeadsToTheWallet)
{
    app::showInsufficientBalanceDialog(false);
    testing_support::spin();
    auto* box = window->findChild<app::CustomAlertBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(shownTexts().contains(shown("withdraw_fail_tip")));
    tap(box->button2());
    EXPECT_TRUE(waitForRoute(QStringLiteral("/wallet")));
    EXPECT_TRUE(webAddresses.isEmpty());
}

} // namespace
