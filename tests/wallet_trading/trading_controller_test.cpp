#include "tests/wallet_trading/trading_fixture.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_details_view.h"

#include <QLineEdit>

namespace {

using namespace trading_tests;
using app::Money;

Money hundredths(qint64 value) { return Money::fromHundredths(value); }

TEST_F(TradingFixture, TheStartAmountIsTheOffersOriginalAmountOr500)
{
    auto& plain = registerTrading();
    EXPECT_EQ(plain.amountText.value(), QStringLiteral("500"));
    EXPECT_EQ(plain.amount.value(), hundredths(50000));
    framework::Registry::instance().remove<app::TransactionController>({}, true);
    settle();

    auto& offered = registerTrading(0, app::ListElementMarketTrading{.originalAmount = hundredths(12345)});
    EXPECT_EQ(offered.amountText.value(), QStringLiteral("123.45"));
    EXPECT_EQ(offered.amount.value(), hundredths(12345));
}

TEST_F(TradingFixture, TheStartRequestsNameTheWalletsCoinTypeAndTheFirstMarketPage)
{
    registerTrading(6);
    EXPECT_EQ(lastBody(server, kRangeRoute), (Json{{"transaction_type", 1}, {"trade_type", 3}, {"gold_type", 0}}));
    EXPECT_EQ(lastBody(server, kFeeRoute), (Json{{"fee_type", 1}, {"gold_type", 0}}));
    EXPECT_EQ(lastBody(plainServer(), kMarketRoute),
              (Json{{"start_price", 0}, {"end_price", 0}, {"is_split", 0}, {"payment_type", 0}, {"pageNum", 0},
                    {"pageSize", 20}}));
    // Coin type 6 loads the channels of the coin type and the accounts of the first one.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kAccountsRoute).isEmpty(); }));
    EXPECT_EQ(lastBody(server, kAccountsRoute).value("payment_type", 0), 3);
}

TEST_F(TradingFixture, TheAmountCheckSendsTheTypedHundredthsExactly)
{
    server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 1}, {"man_amount", 100000}}));
    auto& trading = registerTrading();
    const struct {
        const char* typed;
        qint64 sent;
    } cases[] = {{"4.35", 435}, {"0.29", 29}, {"123.456", 12345}, {"12", 1200}, {"7.", 700}};
    for (const auto& row : cases) {
        trading.setAmountText(QString::fromLatin1(row.typed));
        testing_support::await(trading.checkTradeRecharge());
        ASSERT_FALSE(server.requestsTo(kCheckRoute).isEmpty()) << row.typed;
        EXPECT_EQ(lastBody(server, kCheckRoute),
                  (Json{{"user_id", 42}, {"market_order_id", 0}, {"amount", row.sent}, {"payment_type", 0},
                        {"payment_type_id", 0}}))
            << row.typed;
        EXPECT_EQ(lastBody(server, kAmountChannelsRoute).value("amount", 0), row.sent) << row.typed;
        trading.changePage(0);
    }
}

TEST_F(TradingFixture, TheAmountCheckIsNeverAnsweredFromAStoredCopy)
{
    server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 1}, {"man_amount", 100000}}));
    auto& trading = registerTrading();
    testing_support::await(trading.checkTradeRecharge());
    ASSERT_EQ(trading.stepIndex.value(), 1);
    trading.changePage(0);
    // Offline, with the earlier answer stored: the check still goes to the server, which refuses it.
    app::CheckNetWork::instance().status.setValue(app::NetworkStatus::notConnect);
    server.on(kCheckRoute, ApiAnswer::close());
    testing_support::await(trading.checkTradeRecharge());
    settle();
    EXPECT_EQ(trading.stepIndex.value(), 0) << "a refused network request stops at the amount";
}

TEST_F(TradingFixture, TheRangeHoldsBothEndsInHundredths)
{
    auto& trading = registerTrading();
    EXPECT_EQ(trading.rangeText(), QStringLiteral("1-100000"));
    // A minimum of 1.50: rounded to whole units it would refuse 1.50 to 1.99 and admit up to 124.00.
    server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 150}, {"man_amount", 12350}}));
    testing_support::await(trading.getPaymentRange());
    EXPECT_EQ(trading.rangeText(), QStringLiteral("1.5-123.5"));
    const struct {
        const char* typed;
        bool inside;
    } ends[] = {{"1.49", false}, {"1.50", true}, {"1.99", true}, {"123.50", true}, {"123.51", false}, {"124", false}};
    for (const auto& row : ends) {
        trading.setAmountText(QString::fromLatin1(row.typed));
        EXPECT_EQ(trading.rangeCheck(), row.inside) << row.typed;
    }
    server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 200}, {"man_amount", 12300}}));
    testing_support::await(trading.getPaymentRange());
    EXPECT_EQ(trading.rangeText(), QStringLiteral("2-123"));
}

TEST_F(TradingFixture, LimitsNotLoadedRefuseEveryPositiveAmount)
{
    server.on(kRangeRoute, ApiAnswer::hold());
    app::TradingRouteArguments arguments;
    auto& trading = framework::Registry::instance().put<app::TransactionController>(
        std::make_unique<app::TransactionController>(arguments));
    testing_support::spin();
    trading.setAmountText(QStringLiteral("0.01"));
    EXPECT_FALSE(trading.rangeCheck());
    EXPECT_TRUE(toastSeen(shown("Amount out of range, please re-enter.")));
    testing_support::await(trading.checkTradeRecharge());
    EXPECT_TRUE(server.requestsTo(kCheckRoute).isEmpty());
}

TEST_F(TradingFixture, AnOrderInProgressKeepsTheAmountStep)
{
    server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 1}, {"man_amount", 100000}}));
    server.on(kCheckRoute, ApiAnswer::failure(90016, QStringLiteral("busy")));
    auto& trading = registerTrading();
    testing_support::await(trading.checkTradeRecharge());
    EXPECT_EQ(trading.stepIndex.value(), 0);
    EXPECT_TRUE(server.requestsTo(kAmountChannelsRoute).isEmpty());
    EXPECT_TRUE(toastSeen(shown("user have same amount order in progress,cant submit again")));
}

TEST_F(TradingFixture, TheMarketPagesByTheOffersLoadedAndAReloadStartsAgain)
{
    plainServer().on(kMarketRoute, [](const fakes::ApiRequest& request) {
        const qint64 from = request.json().value("pageNum", 0);
        return ApiAnswer::success(offers(from, std::min<qint64>(20, 45 - from), 45));
    });
    auto& trading = registerTrading();
    ASSERT_EQ(trading.marketList.value().list->size(), 20u);
    const auto pagesAsked = [] {
        std::vector<qint64> asked;
        for (const fakes::ApiRequest& request : plainServer().requestsTo(kMarketRoute)) {
            asked.push_back(request.json().value("pageNum", -1));
        }
        return asked;
    };
    trading.marketScrolled(300, 400);
    settle();
    EXPECT_EQ(pagesAsked(), (std::vector<qint64>{0})) << "nothing before the end";
    for (qint64 loaded : {40, 45}) {
        trading.marketScrolled(400, 400);
        ASSERT_TRUE(testing_support::waitUntil(
            [&] { return trading.marketList.value().list->size() == static_cast<size_t>(loaded); }));
    }
    trading.marketScrolled(400, 400);
    settle();
    EXPECT_EQ(pagesAsked(), (std::vector<qint64>{0, 20, 40})) << "nothing at the total";

    testing_support::await(trading.initTradingMarketList());
    EXPECT_EQ(trading.marketList.value().list->size(), 20u);
    trading.marketScrolled(400, 400);
    settle();
    EXPECT_EQ(pagesAsked(), (std::vector<qint64>{0, 20, 40, 0, 20}));
}

TEST_F(TradingFixture, AFailedMarketPageChangesNothing)
{
    plainServer().on(kMarketRoute, ApiAnswer::success(offers(0, 20, 45)));
    auto& trading = registerTrading();
    plainServer().on(kMarketRoute, ApiAnswer::failure(1, QStringLiteral("no")));
    trading.marketScrolled(10, 10);
    settle();
    EXPECT_EQ(trading.marketList.value().list->size(), 20u);
    EXPECT_TRUE(toastSeen(shown("operation_failure")));
    plainServer().on(kMarketRoute, ApiAnswer::http(500));
    testing_support::await(trading.initTradingMarketList());
    EXPECT_EQ(trading.marketList.value().list->size(), 20u);
}

TEST_F(TradingFixture, AnAmountWithoutChannelsOffersCustomerServiceOnce)
{
    server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 1}, {"man_amount", 100000}}));
    server.on(kAmountChannelsRoute, ApiAnswer::success(channels({})));
    server.on(kServiceRoute, ApiAnswer::success(Json{{"list", Json::array()}}));
    auto& trading = registerTrading();
    testing_support::await(trading.checkTradeRecharge());
    settle();
    EXPECT_EQ(trading.stepIndex.value(), 0);
    auto popUps = window->findChildren<app::MyButton*>();
    QStringList buttons;
    for (app::MyButton* button : popUps) {
        if (button->isVisible()) {
            buttons << button->text();
        }
    }
    EXPECT_TRUE(buttons.contains(shown("Contact\ncustomer service")));
    EXPECT_TRUE(buttons.contains(shown("Re-Enter\namount")));
    EXPECT_TRUE(shownTexts().contains(shown("No Payment Method Available, \ntry to adjust the Amount")));
    // The second delivery of the same answer shows no second pop-up.
    testing_support::await(trading.getPaymentList());
    qsizetype contacts = 0;
    for (app::MyButton* button : window->findChildren<app::MyButton*>()) {
        contacts += button->isVisible() && button->text() == shown("Contact\ncustomer service") ? 1 : 0;
    }
    EXPECT_EQ(contacts, 1);
    for (app::MyButton* button : window->findChildren<app::MyButton*>()) {
        if (button->isVisible() && button->text() == shown("Contact\ncustomer service")) {
            tap(button);
            break;
        }
    }
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kServiceRoute).isEmpty(); }));
    // The dialog follows 100 ms after the answer.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        timers.advance(50);
        return shownTexts().contains(shown("empty"));
    }));
}

TEST_F(TradingFixture, StoredThenNetworkAccountsLeaveOneSelectionState)
{
    auto& trading = registerTrading();
    testing_support::await(trading.fetchPaymentMethods(3));
    ASSERT_EQ(trading.paymentAccounts.value().list->size(), 2u) << "only accounts in use";
    trading.selectCard(trading.paymentAccounts.value().list->at(1), 1);
    EXPECT_EQ(trading.selectedAccountId.value(), 9);
    EXPECT_EQ(trading.selectedPaymentTypes.value(), (QList<qint64>{3}));
    EXPECT_EQ(trading.selectedAccountAddress.value(), QStringLiteral("Street 9"));
    // Tapping the chosen account again keeps it.
    trading.selectCard(trading.paymentAccounts.value().list->at(1), 1);
    EXPECT_EQ(trading.selectedAccountId.value(), 9);

    server.on(kAccountsRoute, ApiAnswer::success(accounts({{7, 1}})));
    const int refreshes = trading.accountsRefresh.value();
    testing_support::await(trading.fetchPaymentMethods(3));
    EXPECT_GE(trading.accountsRefresh.value(), refreshes + 1);
    EXPECT_EQ(trading.paymentAccounts.value().list->size(), 1u) << "the network answer is final";
    EXPECT_TRUE(trading.selectedPaymentTypes.value().isEmpty());
    EXPECT_EQ(trading.selectedAccountId.value(), 9) << "the chosen id stays as it was";
}

TEST_F(TradingFixture, FeesAreComputedFromHundredths)
{
    const struct {
        qint64 amount;
        qint64 rate;
        qint64 fee;
    } cases[] = {{100, 5, 1}, {30, 15, 0}, {300, 15, 5}, {-300, 15, -5}, {12345, 15, 185}, {50000, 15, 750}};
    for (const auto& row : cases) {
        EXPECT_EQ(app::ServiceFee::of(hundredths(row.amount), row.rate).rounded(), hundredths(row.fee))
            << row.amount << " at " << row.rate;
    }
    auto& trading = registerTrading();
    trading.setAmountText(QStringLiteral("3.00"));
    EXPECT_EQ(trading.calculateFeeService(), hundredths(5)) << "4.5 hundredths round away from zero";
    EXPECT_EQ(trading.totalAmount(), hundredths(300 + 200 + 5));
    trading.setAmountText(QString());
    EXPECT_EQ(trading.amount.value(), hundredths(300)) << "an empty field keeps the amount";
    EXPECT_EQ(trading.calculateFeeService(), hundredths(0));
    EXPECT_EQ(trading.totalAmount(), hundredths(200));
}

// ---- The payment password and the hand-off ----

class TradingPasswordTest : public TradingFixture {
protected:
    app::TransactionController& readyToPay()
    {
        server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 1}, {"man_amount", 100000}}));
        auto& trading = registerTrading();
        trading.setAmountText(QStringLiteral("0.30"));
        testing_support::await(trading.fetchPaymentMethods(3));
        trading.selectCard(trading.paymentAccounts.value().list->front(), 0);
        return trading;
    }

    void type(app::TransactionController& trading, const QString& digits)
    {
        ASSERT_NE(trading.sheetContent(), nullptr);
        QLineEdit* field = trading.sheetContent()->pinInput()->field();
        field->clear();
        QTest::keyClicks(field, digits);
        testing_support::spin();
    }
};

TEST_F(TradingPasswordTest, OkWaitsForSixDigitsAndAClosedSheetKeepsNone)
{
    auto& trading = readyToPay();
    trading.securityCheck();
    ASSERT_TRUE(trading.sheetOpen());
    type(trading, QStringLiteral("12345"));
    EXPECT_FALSE(trading.pinComplete.value());
    tap(trading.sheetContent()->okButton());
    settle();
    EXPECT_TRUE(server.requestsTo(kPasswordRoute).isEmpty());
    type(trading, QStringLiteral("123456"));
    EXPECT_TRUE(trading.pinComplete.value());
    app::OverlayHost::current()->dismissAll();
    testing_support::spin();
    EXPECT_FALSE(trading.sheetOpen());
    EXPECT_FALSE(trading.pinComplete.value());
    // Opened again, the sheet starts empty and sends nothing of the earlier digits.
    trading.securityCheck();
    ASSERT_TRUE(trading.sheetOpen());
    EXPECT_TRUE(trading.sheetContent()->pinInput()->text().isEmpty());
    testing_support::await(trading.verifyCurrentPassword());
    EXPECT_EQ(lastBody(server, kPasswordRoute), (Json{{"wallet_password", ""}}));
}

TEST_F(TradingPasswordTest, TheChecksBeforeTheSheetComeInOrder)
{
    auto& trading = readyToPay();
    trading.setAmountText(QString());
    trading.securityCheck();
    EXPECT_FALSE(trading.sheetOpen());
    EXPECT_TRUE(toastSeen(shown("Amount out of range, please re-enter.")));
    trading.setAmountText(QStringLiteral("5"));
    trading.selectedAccountId.setValue(0);
    trading.securityCheck();
    EXPECT_FALSE(trading.sheetOpen());
    EXPECT_TRUE(toastSeen(shown("select_payment_method")));
}

TEST_F(TradingPasswordTest, NoPasswordGivesTheSetPasswordPrompt)
{
    server.on(kPasswordStateRoute, ApiAnswer::success(Json{{"passwd_exist", false}}));
    auto& trading = readyToPay();
    trading.securityCheck();
    EXPECT_FALSE(trading.sheetOpen());
    EXPECT_NE(window->findChild<app::CheckPasswordSetting*>(), nullptr);
}

TEST_F(TradingPasswordTest, AWrongPasswordKeepsTheDigitsInTheSheet)
{
    server.on(kPasswordRoute, ApiAnswer::failure(90001, QStringLiteral("wrong")));
    auto& trading = readyToPay();
    trading.securityCheck();
    type(trading, QStringLiteral("111111"));
    testing_support::await(trading.verifyCurrentPassword());
    EXPECT_EQ(lastBody(server, kPasswordRoute), (Json{{"wallet_password", "111111"}}));
    EXPECT_TRUE(trading.sheetOpen());
    EXPECT_EQ(trading.sheetContent()->pinInput()->text(), QStringLiteral("111111"));
    EXPECT_TRUE(toastSeen(shown("Wrong password, please re-enter")));
}

TEST_F(TradingPasswordTest, AnAcceptedPasswordOpensTheOrderPageWithTheFigures)
{
    server.on(kPasswordRoute, ApiAnswer::success(Json{{"is_verify", true}}));
    server.on(QStringLiteral("payment/exchange/transaction_detail"), ApiAnswer::failure(90001, QStringLiteral("none")));
    auto& trading = readyToPay();
    trading.securityCheck();
    type(trading, QStringLiteral("123456"));
    testing_support::await(trading.verifyCurrentPassword());
    EXPECT_FALSE(trading.sheetOpen());
    EXPECT_FALSE(trading.pinComplete.value());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/transaction_detail_page")));
    const QVariantMap handed = navigator->arguments().toMap();
    EXPECT_EQ(handed.value(QStringLiteral("selectedPayment")).toInt(), 3);
    EXPECT_EQ(handed.value(QStringLiteral("selectedCard")).toLongLong(), 7);
    EXPECT_EQ(handed.value(QStringLiteral("from")).toString(), QStringLiteral("successPage"));
    EXPECT_EQ(handed.value(QStringLiteral("amount")).toString(), QStringLiteral("0.3"));
    EXPECT_EQ(handed.value(QStringLiteral("payment_type")).toString(), shown("recharge_amount"));
    EXPECT_EQ(handed.value(QStringLiteral("h_fee")).toString(), QStringLiteral("2.0"))
        << "fee_amount / 100 as a number's text";
    EXPECT_EQ(handed.value(QStringLiteral("s_fee")).toString(), QStringLiteral("0"));
    EXPECT_EQ(handed.value(QStringLiteral("service_amount")).toString(), QStringLiteral("0.15"));
    EXPECT_EQ(handed.value(QStringLiteral("total")).toString(), QStringLiteral("2.3"));
    EXPECT_EQ(handed.size(), 9);
    // The order page's back arrow leaves its route.
    auto* order = navigator->view()->currentWidget()->findChild<app::TransactionDetailsView*>();
    if (!order) {
        order = qobject_cast<app::TransactionDetailsView*>(navigator->view()->currentWidget());
    }
    ASSERT_NE(order, nullptr);
    tap(order->backButton());
    settle();
    EXPECT_NE(navigator->currentName(), QStringLiteral("/transaction_detail_page"));
}

} // namespace
