/*
 * Drives the buy page the way a user would, against the fixture's fake servers. openBuyPage passes
 * the balance, transaction type and coin type as route arguments and returns once a fee request
 * has arrived and the page has settled. The tests then tap or type and compare the labels, the
 * controller's values and the requests sent. Tests that open the page several times leave the
 * route and remove the controller from the registry after each round, because the controller is
 * looked up there and carries the amount and the selections.
 */
#include "tests/wallet_trading/trading_fixture.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/pc_wallet_controller.h"
#include "app/wallet/trading_widgets.h"
#include "app/wallet/transaction_submit_wallet.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using namespace trading_tests;
using app::Money;

class TradingPageTest : public TradingFixture {
protected:
    app::TransactionSubmitWallet* openBuyPage(int goldType, int transactionType = 1)
    {
        QVariantMap arguments{{QStringLiteral("walletBalance"), QStringLiteral("123.45")},
                              {QStringLiteral("transactionType"), transactionType},
                              {QStringLiteral("gold_type"), goldType}};
        auto* page = openPage<app::TransactionSubmitWallet>(QStringLiteral("/TransactionSubmitWallet"), arguments);
        EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kFeeRoute).isEmpty(); }));
        settle();
        return page;
    }

    // Hidden items are skipped, so the size counts visible channels. A channel without an icon
    // still adds an empty string and keeps its place in the order.
    static QStringList channelAssets(QWidget* page)
    {
        QStringList assets;
        for (auto* item : page->findChildren<app::PaymentMethodItem*>()) {
            if (!item->isHidden()) {
                assets << item->asset();
            }
        }
        return assets;
    }

    static QString labelText(QWidget* page, const char* name)
    {
        auto* label = page->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
};

TEST_F(TradingPageTest, TheCoinTypeChoosesTheLayoutAndTheTransactionTypeTheTitle)
{
    // Coin type 6 selects one layout, while 0 and 3 share the other. The title follows the
    // transaction type alone: 1 is a recharge, 2 a withdrawal.
    const struct {
        int goldType;
        int transactionType;
        const char* layout;
        const char* title;
    } cases[] = {{6, 1, "vietnameseWallet", "recharge"}, {0, 1, "RMBWallet", "recharge"},
                 {3, 2, "RMBWallet", "Withdraw"}};
    for (const auto& row : cases) {
        auto* page = openBuyPage(row.goldType, row.transactionType);
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page->findChild<QWidget*>(QString::fromLatin1(row.layout)), nullptr) << row.layout;
        EXPECT_EQ(page->appBar()->titleLabel()->text(), shown(row.title));
        // The fee box belongs to the RMBWallet layout, so its presence must be the exact opposite
        // of coin type 6.
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("feeBox")) != nullptr, row.goldType != 6);
        EXPECT_EQ(labelText(page, "walletBalance"), QStringLiteral("123.45"));
        EXPECT_EQ(page->shownStep(), 0);
        navigator->back();
        settle();
        // Removed before the next row, so that the next page gets a controller built from its own
        // arguments.
        framework::Registry::instance().remove<app::TransactionController>({}, true);
        settle();
    }
}

TEST_F(TradingPageTest, PlusAndMinusAt500InBothLayouts)
{
    for (int goldType : {6, 0}) {
        auto* page = openBuyPage(goldType);
        auto& trading = page->controller();
        auto* box = page->findChild<app::TradingAmountBox*>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->field()->text(), QStringLiteral("500"));
        tap(box->minusButton());
        // Coin type 6 does not go below 500, so its text stays untouched. The other layout steps
        // down by 1, and a stepped value is written with one decimal.
        EXPECT_EQ(box->field()->text(), goldType == 6 ? QStringLiteral("500") : QStringLiteral("499.0"));
        // Amounts are compared in hundredths: 50000 is 500.00 and 49900 is 499.00.
        EXPECT_EQ(trading.amount.value(), Money::fromHundredths(goldType == 6 ? 50000 : 49900));
        tap(box->plusButton());
        tap(box->plusButton());
        // Two steps up from where minus left off: 500 becomes 502.0, and 499 becomes 501.0.
        EXPECT_EQ(box->field()->text(), goldType == 6 ? QStringLiteral("502.0") : QStringLiteral("501.0"));
        navigator->back();
        settle();
        framework::Registry::instance().remove<app::TransactionController>({}, true);
        settle();
    }
}

TEST_F(TradingPageTest, ClearingTheFieldKeepsTheAmountAndTheFeeBoxShows00)
{
    auto* page = openBuyPage(0);
    auto* box = page->findChild<app::TradingAmountBox*>();
    // Real key presses are used because QLineEdit reports them as user edits, which setText does
    // not do.
    box->field()->selectAll();
    QTest::keyClick(box->field(), Qt::Key_Backspace);
    testing_support::spin();
    // An empty field does not overwrite the amount: it stays at 500.00, and the same figure shows
    // as the placeholder. The fee box follows the field's text instead, so only the fixed 2.00
    // remains in the total.
    EXPECT_EQ(page->controller().amount.value(), Money::fromHundredths(50000));
    EXPECT_EQ(box->field()->placeholderText(), QStringLiteral("500"));
    EXPECT_EQ(labelText(page, "feeAmount"), QStringLiteral("00"));
    EXPECT_EQ(labelText(page, "feeService"), QStringLiteral("0"));
    EXPECT_EQ(labelText(page, "feeTotal"), QStringLiteral("2.00"));
    // For 300 the service fee is 4.5, which is 1.5 percent, and the total is 300 + 4.5 + 2 =
    // 306.50.
    QTest::keyClicks(box->field(), QStringLiteral("300"));
    testing_support::spin();
    EXPECT_EQ(labelText(page, "feeAmount"), QStringLiteral("300"));
    EXPECT_EQ(labelText(page, "feeService"), QStringLiteral("4.5"));
    EXPECT_EQ(labelText(page, "feeTotal"), QStringLiteral("306.50"));
}

TEST_F(TradingPageTest, TheChannelStripShowsTheIconsByPaymentTypeAndTheChosenOneRinged)
{
    plainServer().on(kChannelsRoute, ApiAnswer::success(channels({3, 1, 2, 4, 9})));
    auto* page = openBuyPage(6);
    ASSERT_TRUE(testing_support::waitUntil([&] { return channelAssets(page).size() == 5; }));
    // The strip keeps the server's order, so each icon pairs with the type at its position: 3 with
    // lc_mp2, 1 with lc_mp3, 2 with lc_mp1, 4 with lc_mp4. Type 9 has no icon but is still listed.
    EXPECT_EQ(channelAssets(page), (QStringList{"lc_mp2", "lc_mp3", "lc_mp1", "lc_mp4", ""}));
    auto items = page->findChildren<app::PaymentMethodItem*>();
    EXPECT_TRUE(items.front()->selected());
    tap(items.at(1));
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->controller().selectedPaymentType.value() == 1; }));
    settle();
    // The items are looked up again so that the checks do not depend on the old widgets surviving
    // the selection.
    items = page->findChildren<app::PaymentMethodItem*>();
    EXPECT_FALSE(items.front()->selected());
    EXPECT_TRUE(items.at(1)->selected());
    // Choosing a channel also asks for the accounts of that payment type.
    EXPECT_EQ(lastBody(server, kAccountsRoute).value("payment_type", 0), 1);
}

TEST_F(TradingPageTest, NoSavedAccountOffersAddLandingOnTheWalletsPaymentMethods)
{
    server.on(kAccountsRoute, ApiAnswer::success(accounts({})));
    // The wallet controller must be registered here, because the add button is expected to switch
    // its pane.
    auto& wallet = registerWallet();
    auto* page = openBuyPage(6);
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("noAccounts")); }));
    EXPECT_TRUE(shownTexts().contains(shown("you_dont_have_payments")));
    tap(page->findChild<QWidget*>(QStringLiteral("addPaymentMethod")));
    settle();
    EXPECT_EQ(wallet.paneIndex.value(), static_cast<int>(app::WalletPane::cardsList));
    EXPECT_FALSE(app::paymentManagementController().isEdit.value());
    // The return pane is where the payment methods lead back to, here the transaction history.
    EXPECT_EQ(app::paymentManagementController().returnPane.value(), static_cast<int>(app::WalletPane::transactionHistory));
}

TEST_F(TradingPageTest, TheSinglePagesNextWantsAnAccountBeforeAnyRangeCheck)
{
    auto* page = openBuyPage(6);
    // With no account chosen, the account message must win even though 0.01 is a poor amount, so
    // the range text must be absent.
    page->controller().setAmountText(QStringLiteral("0.01"));
    tap(page->findChild<QWidget*>(QStringLiteral("singleNext")));
    EXPECT_TRUE(toastSeen(shown("select_bank_card")));
    EXPECT_FALSE(shownTexts().contains(shown("Amount out of range, please re-enter.")));
    // With an account it goes on to the checks.
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->findChildren<app::TapArea*>().size() > 0 &&
                                                       page->findChild<QWidget*>(QStringLiteral("accountRow")); }));
    tap(page->findChild<QWidget*>(QStringLiteral("accountRow")));
    EXPECT_EQ(page->controller().selectedAccountId.value(), 7);
    page->controller().setAmountText(QStringLiteral("200"));
    tap(page->findChild<QWidget*>(QStringLiteral("singleNext")));
    EXPECT_TRUE(page->controller().sheetOpen());
}

TEST_F(TradingPageTest, TheTwoStepsMoveOnlyThroughTheChecksAndBackGoesOneStep)
{
    auto* page = openBuyPage(0);
    tap(page->findChild<QWidget*>(QStringLiteral("amountNext")));
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->controller().stepIndex.value() == 1; }));
    EXPECT_EQ(page->shownStep(), 1);
    // Back in the second step only lowers the step and keeps the route. Back in the first step
    // leaves the page.
    page->back();
    EXPECT_EQ(page->controller().stepIndex.value(), 0);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/TransactionSubmitWallet"));
    page->back();
    settle();
    EXPECT_NE(navigator->currentName(), QStringLiteral("/TransactionSubmitWallet"));
}

} // namespace
