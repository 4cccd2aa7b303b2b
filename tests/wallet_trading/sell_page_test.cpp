/*
 * Plays the selling of coins from the opened page to the hand-over to the market pane, with the
 * checks, fees, PIN sheet and failures on the way. The fixture gives the fake server its answers,
 * registers the wallet, opens the page and waits for its loads; helpers then press sell through
 * the disclaimer and type the PIN. The wallet and sell controller pointers are null until a page
 * is opened, so helpers that use them come after that. The last two tests set answers for which
 * the common opening would wait in vain, so they open the page themselves.
 */
#include "tests/wallet_trading/trading_fixture.h"

#include "app/settings/settings_controllers.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/display_controls.h"
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/payment_sheet.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/sell_coins_controller.h"
#include "app/wallet/sell_coins_view.h"
#include "app/wallet/trading_widgets.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using namespace trading_tests;
using app::Money;

// The sell page opened from the wallet home for coin type 6 against the fake API: the desktop wallet's
// balance 123.45, the range 10 to 500, the selling fees 2.50 and 1.5 %, a payment password, the channels
// of kinds 3 and 1 and saved methods 7 and 9 in use.
class SellPageTest : public TradingFixture {
protected:
    // These answers stand before a page opens; a test replaces one by setting the same route again
    // ahead of the request. Amounts are in hundredths and the service rate is in per mille, so 15
    // is 1.5 %. The upper bound comes under the key "man_amount".
    void SetUp() override
    {
        TradingFixture::SetUp();
        server.on(kWalletRoute, ApiAnswer::success(walletData(12345)));
        server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 1000}, {"man_amount", 50000}}));
        server.on(kFeeRoute, ApiAnswer::success(Json{{"fee_data", Json{{"fee_type", 2}, {"fee_amount", 250}, {"service_amount", 15}}}}));
        server.on(kPasswordRoute, ApiAnswer::success(Json{{"is_verify", true}, {"check_random", "checked"}}));
    }

    void TearDown() override
    {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
        // The registry is global, so the sell controller is taken out by hand; otherwise the
        // amount, choice or PIN of one test could still be there for the next.
        framework::Registry::instance().remove<app::SellCoinsController>({}, true);
        TradingFixture::TearDown();
    }

    // Registers the wallet and waits for its balance first, so that the page meets 123.45 and not
    // an empty wallet. Sets desktop and sell for the other helpers, and returns null if the page
    // did not open.
    app::SellCoinsView* openSellPage()
    {
        desktop = &registerWallet();
        EXPECT_TRUE(testing_support::waitUntil([&] { return desktop->wallet.value().gold.hundredths() == 12345; }));
        const QVariantMap arguments{{QStringLiteral("bool"), true}, {QStringLiteral("gold_type"), 6}};
        auto* page = openPage<app::SellCoinsView>(QStringLiteral("/sell_coins"), arguments);
        EXPECT_NE(page, nullptr);
        if (!page) {
            return nullptr;
        }
        sell = &page->controller();
        // Fee, range, password state and saved methods load separately. With one of them still
        // out, a press on sell could stop at another check than the one a test is about.
        EXPECT_TRUE(testing_support::waitUntil([&] {
            return sell->feeConfig.value().feeData.has_value() && sell->maxAmount.value().hundredths() == 50000 &&
                   sell->passwordExists.value() && methodRows(page).size() == 2;
        }));
        // A toast left from the loading could otherwise be taken for one that the test caused.
        clearOverlays();
        return page;
    }

    // isVisibleTo(page) tells whether a row would show if the page did, so it works for a page
    // that is not on screen, and it drops hidden rows that findChildren still returns. Callers
    // fetch the rows again after a change instead of tapping kept pointers.
    static QList<QWidget*> methodRows(QWidget* page)
    {
        QList<QWidget*> rows;
        for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("paymentMethodRow"))) {
            if (row->isVisibleTo(page)) {
                rows.append(row);
            }
        }
        return rows;
    }

    static QString labelText(QWidget* page, const char* name)
    {
        for (QLabel* label : page->findChildren<QLabel*>(QString::fromLatin1(name))) {
            if (label->isVisibleTo(page)) {
                return label->text();
            }
        }
        // Tells a label that is missing or hidden from one that is shown with an empty text.
        return QStringLiteral("<none>");
    }

    // Also runs between the rounds of a table, so that the toast of one round can't satisfy the
    // check of the next.
    void clearOverlays()
    {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
            host->clearToasts();
        }
        testing_support::spin();
    }

    // "sell", then the disclaimer's button.
    void pressSell(app::SellCoinsView* page)
    {
        tap(page->sellButton());
        app::ReceiptDisclaimer* disclaimer = nullptr;
        // A failed ASSERT in here leaves this helper and not the calling test, which then goes on
        // to its own checks.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            for (app::ReceiptDisclaimer* shownOne : window->findChildren<app::ReceiptDisclaimer*>()) {
                if (shownOne->isVisible()) {
                    disclaimer = shownOne;
                }
            }
            return disclaimer != nullptr;
        }));
        tap(disclaimer->confirmButton());
        testing_support::spin();
    }

    // Needs an open sheet. Clearing the field first makes the digits replace an earlier PIN
    // instead of adding to it.
    void typePin(const QString& digits)
    {
        ASSERT_NE(sell->sheetContent(), nullptr);
        QLineEdit* field = sell->sheetContent()->pinInput()->field();
        field->clear();
        QTest::keyClicks(field, digits);
        testing_support::spin();
    }

    app::PcWalletController* desktop = nullptr;
    app::SellCoinsController* sell = nullptr;
};

TEST_F(SellPageTest, TheChecksRunInOrderAndTheFirstFailingOneSpeaks)
{
    auto* page = openSellPage();
    ASSERT_NE(page, nullptr);
    const QList<QWidget*> rows = methodRows(page);
    // Text that is no number is treated like 0: "abc" fails the range from 10, and with a range
    // from 0 the request to enter an amount appears instead. The balance itself is still allowed:
    // 12345 hundredths pass, 12346 do not. The rows about the method use the valid amount 100, so
    // that the missing choice is what stops them.
    const struct {
        const char* name;
        qint64 minimum;
        const char* typed;
        bool chooseMethod;
        bool switchChannel;
        const char* toast; // empty: the PIN sheet opens
    } cases[] = {
        {"below the range", 1000, "5", true, false, "Amount out of range, please re-enter."},
        {"zero below the range", 1000, "0", true, false, "Amount out of range, please re-enter."},
        {"the balance itself", 1000, "123.45", true, false, ""},
        {"a hundredth above the balance", 1000, "123.46", true, false, "The amount is bigger than your balance"},
        {"empty with the range from 0", 0, "", true, false, "enter_the_amount_please"},
        {"no method chosen", 1000, "100", false, false, "select_payment_method"},
        {"a channel switch clears the choice", 1000, "100", true, true, "select_payment_method"},
        {"no number with the range from 10", 1000, "abc", true, false, "Amount out of range, please re-enter."},
        {"no number with the range from 0", 0, "1x", true, false, "enter_the_amount_please"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        sell->minAmount.setValue(Money::fromHundredths(row.minimum));
        // A second tap on a chosen row clears it, so the choice of the round before has to go
        // before the first row is tapped again.
        sell->unselectAllCards();
        ASSERT_TRUE(testing_support::waitUntil([&] { return methodRows(page).size() == 2; }));
        if (row.chooseMethod) {
            tap(methodRows(page).front());
            ASSERT_EQ(sell->selectedPaymentTypes.value(), QList<qint64>{3});
        }
        // The method was chosen before this switch, so the toast shows that changing the channel
        // drops the choice. The accounts request for kind 1 proves that the switch went through.
        if (row.switchChannel) {
            sell->tapChannel(1);
            ASSERT_TRUE(testing_support::waitUntil([&] { return lastBody(server, kAccountsRoute).value("payment_type", 0) == 1; }));
            settle();
        }
        page->amountField()->clear();
        // clear() emits no textEdited, so the controller is told of the empty text directly. The
        // round with an empty amount types nothing afterwards, and the amount of the round before
        // could otherwise still count.
        sell->amountEdited(QString());
        QTest::keyClicks(page->amountField(), QString::fromLatin1(row.typed));
        pressSell(page);
        if (QByteArray(row.toast).isEmpty()) {
            EXPECT_TRUE(testing_support::waitUntil([&] { return sell->sheetOpen(); }));
        } else {
            EXPECT_FALSE(sell->sheetOpen());
            EXPECT_TRUE(toastSeen(shown(row.toast)));
        }
        clearOverlays();
        // Goes back to channel 3, because the rounds that follow expect the first row to be of
        // that kind.
        if (row.switchChannel) {
            sell->tapChannel(3);
            ASSERT_TRUE(testing_support::waitUntil([&] { return methodRows(page).size() == 2 &&
                                                               lastBody(server, kAccountsRoute).value("payment_type", 0) == 3; }));
            settle();
        }
    }
    EXPECT_EQ(rows.size(), 2);
    // One round did open the PIN sheet, so this also shows that opening it asks the server
    // nothing.
    EXPECT_TRUE(server.requestsTo(kPasswordRoute).isEmpty());
}

TEST_F(SellPageTest, OneMethodAtMostAndASecondTapClearsIt)
{
    auto* page = openSellPage();
    ASSERT_NE(page, nullptr);
    tap(methodRows(page).at(0));
    // A tap can rebuild the rows, so they are awaited and fetched again before the next one.
    ASSERT_TRUE(testing_support::waitUntil([&] { return methodRows(page).size() == 2; }));
    tap(methodRows(page).at(1));
    // The second row is method 9, and its tap replaces the first row's choice instead of joining
    // it.
    EXPECT_EQ(sell->selectedAccountIds.value(), QList<qint64>{9});
    EXPECT_EQ(sell->selectedPaymentTypes.value(), QList<qint64>{3});
    // Counts the visible ticks, which checks the display apart from the controller's lists; a
    // hidden leftover box does not count.
    int ticked = 0;
    for (auto* check : page->findChildren<app::library::CustomCheckBox*>(QStringLiteral("paymentMethodCheck"))) {
        ticked += check->isVisibleTo(page) && check->checked() ? 1 : 0;
    }
    EXPECT_EQ(ticked, 1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return methodRows(page).size() == 2; }));
    tap(methodRows(page).at(1));
    EXPECT_TRUE(sell->selectedAccountIds.value().isEmpty());
    EXPECT_TRUE(sell->selectedPaymentTypes.value().isEmpty());
    page->amountField()->setText(QStringLiteral("100"));
    // setText emits no textEdited, so the amount is passed on by hand. With 100 in range, the
    // cleared method is the one thing left to refuse.
    sell->amountEdited(QStringLiteral("100"));
    pressSell(page);
    EXPECT_TRUE(toastSeen(shown("select_payment_method")));
    EXPECT_FALSE(sell->sheetOpen());
}

TEST_F(SellPageTest, TheFeeCardAndTheAmountControls)
{
    auto* page = openSellPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(labelText(page, "sellableBalance"), QStringLiteral("123.45"));
    // The fee card reads "00" while no amount is entered, and the entered amount itself
    // afterwards.
    EXPECT_EQ(labelText(page, "feeAmount"), QStringLiteral("00"));
    EXPECT_EQ(page->amountField()->placeholderText(), QStringLiteral("0.0"));
    QTest::keyClicks(page->amountField(), QStringLiteral("100"));
    testing_support::spin();
    EXPECT_EQ(labelText(page, "feeAmount"), QStringLiteral("100"));
    EXPECT_EQ(labelText(page, "feeHandling"), QStringLiteral("2.5"));
    EXPECT_EQ(labelText(page, "feeServiceLabel"), shown("service_fee") + QStringLiteral(" 1.5%"));
    // 100 * 15 / 1000 = 1.5. The handling fee above is the 250 hundredths of the fee answer, shown
    // without its trailing zero.
    EXPECT_EQ(labelText(page, "feeService"), QStringLiteral("1.5"));
    // The service fee stays exact below a hundredth.
    page->amountField()->clear();
    QTest::keyClicks(page->amountField(), QStringLiteral("0.01"));
    testing_support::spin();
    // 0.01 * 15 / 1000 = 0.00015. Kept in whole hundredths this would be 0, so the shown fee must
    // not pass through a rounded amount.
    EXPECT_EQ(labelText(page, "feeService"), QStringLiteral("0.00015"));

    // Minus at 0 does nothing; at 0.5 it goes below 0, which the range refuses.
    page->amountField()->clear();
    sell->amountEdited(QString());
    sell->decreaseAmount();
    EXPECT_EQ(sell->amount.value().hundredths(), 0);
    tap(page->findChild<QWidget*>(QStringLiteral("amountPlus")));
    // Plus adds 1 to the empty amount and writes the result back into the field.
    EXPECT_EQ(page->amountField()->text(), QStringLiteral("1.0"));
    sell->amountEdited(QStringLiteral("0.5"));
    sell->decreaseAmount();
    EXPECT_EQ(sell->amountText.value(), QStringLiteral("-0.5"));
    EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("amountMinus"))->isHidden());
    // With a method chosen, the amount is what has to fail. securityCheck is called directly,
    // which skips the sell button and the disclaimer.
    sell->selectCard(sell->paymentAccounts.value().list->front(), 0);
    sell->securityCheck();
    EXPECT_TRUE(toastSeen(shown("Amount out of range, please re-enter.")));
}

TEST_F(SellPageTest, AFiveDigitPinLeavesOkDisabledAndAConfirmedOneHandsOverToTheMarketPane)
{
    auto* page = openSellPage();
    ASSERT_NE(page, nullptr);
    tap(methodRows(page).front());
    QTest::keyClicks(page->amountField(), QStringLiteral("100"));
    pressSell(page);
    ASSERT_TRUE(testing_support::waitUntil([&] { return sell->sheetOpen(); }));
    // The first row is of kind 3, whose icon is lc_mp2.
    EXPECT_EQ(sell->sheetContent()->paymentTypeAssets(), QStringList{QStringLiteral("lc_mp2")});
    typePin(QStringLiteral("12345"));
    EXPECT_FALSE(sell->pinComplete.value());
    EXPECT_FALSE(sell->sheetContent()->okButton()->options().enabled);
    // The tap on the disabled button shows that five digits really send nothing, beyond what the
    // enabled option claims.
    tap(sell->sheetContent()->okButton());
    EXPECT_TRUE(server.requestsTo(kPasswordRoute).isEmpty());
    typePin(QStringLiteral("123456"));
    EXPECT_TRUE(sell->sheetContent()->okButton()->options().enabled);
    // A fresh desktop wallet: its filter texts read "0" before any load, so the hand-over's reload goes out.
    const qsizetype marketAsked = plainServer().requestsTo(kMarketRoute).size();
    // Starts a chain: the password check, then pane 6 and the market reload. The request count was
    // taken before the tap, so that the reload can be told from earlier requests.
    tap(sell->sheetContent()->okButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return desktop->paneIndex.value() == 6; }));
    EXPECT_EQ(lastBody(server, kPasswordRoute), (Json{{"wallet_password", "123456"}}));
    EXPECT_EQ(desktop->direction.value(), 2);
    EXPECT_TRUE(testing_support::waitUntil([&] { return plainServer().requestsTo(kMarketRoute).size() > marketAsked; }));
    // The PIN must not outlive its use, so its text is emptied on success as well as on failure.
    EXPECT_TRUE(sell->pinText.value().isEmpty());
    EXPECT_FALSE(sell->sheetOpen());
    // The route leaves once the pane shows.
    EXPECT_TRUE(testing_support::waitUntil([&] { return navigator->currentName() != QStringLiteral("/sell_coins"); }));
}

TEST_F(SellPageTest, AWrongPinShowsBothToastsAndTheNextSheetStartsEmpty)
{
    server.on(kPasswordRoute, ApiAnswer::failure(90001, QStringLiteral("Wrong password, please re-enter")));
    auto* page = openSellPage();
    ASSERT_NE(page, nullptr);
    tap(methodRows(page).front());
    QTest::keyClicks(page->amountField(), QStringLiteral("100"));
    pressSell(page);
    ASSERT_TRUE(testing_support::waitUntil([&] { return sell->sheetOpen(); }));
    typePin(QStringLiteral("111111"));
    tap(sell->sheetContent()->okButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kPasswordRoute).isEmpty(); }));
    // The first toast carries the server's own message and the second the general one; a single
    // refusal must show both.
    EXPECT_TRUE(toastSeen(QStringLiteral("Wrong password, please re-enter")));
    EXPECT_TRUE(toastSeen(shown("something_went_wrong")));
    EXPECT_FALSE(sell->sheetOpen());
    EXPECT_FALSE(sell->pinComplete.value());
    EXPECT_EQ(desktop->paneIndex.value(), 0);
    // Lets a loading display that ends late go away before the check that none is left.
    settle();
    EXPECT_FALSE(anyLoadingShown());
    // No whole PIN waits for the next "sell".
    clearOverlays();
    // The amount and the method are still set from the first press, so this one reaches the sheet
    // again. The sheet must open with an empty field and ok disabled, or the old PIN could be sent
    // by a single tap.
    pressSell(page);
    ASSERT_TRUE(testing_support::waitUntil([&] { return sell->sheetOpen(); }));
    EXPECT_TRUE(sell->sheetContent()->pinInput()->text().isEmpty());
    EXPECT_FALSE(sell->sheetContent()->okButton()->options().enabled);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/sell_coins"));
}

TEST_F(SellPageTest, AnswersWithoutTheCheckFieldsGoToTheErrorHandlerAlone)
{
    // error says whether the general error toast must appear. The text "yes" for is_verify and a
    // confirmation without check_random are malformed and raise it; is_verify false is a
    // well-formed refusal and does not.
    const struct {
        const char* name;
        Json data;
        bool error;
    } cases[] = {
        {"no boolean is_verify", Json{{"is_verify", "yes"}}, true},
        {"confirmed without check_random", Json{{"is_verify", true}}, true},
        {"not verified", Json{{"is_verify", false}, {"check_random", "x"}}, false},
    };
    auto* page = openSellPage();
    ASSERT_NE(page, nullptr);
    tap(methodRows(page).front());
    // Entered once for the three rounds: the amount and the method survive a failed check, so the
    // loop just presses sell again.
    QTest::keyClicks(page->amountField(), QStringLiteral("100"));
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        server.on(kPasswordRoute, ApiAnswer::success(row.data));
        pressSell(page);
        ASSERT_TRUE(testing_support::waitUntil([&] { return sell->sheetOpen(); }));
        typePin(QStringLiteral("123456"));
        // Awaited directly instead of tapping ok, so the check is finished when the toasts are
        // read. The third round depends on this, as it expects no error toast.
        testing_support::await(sell->verifyCurrentPassword());
        EXPECT_EQ(toastSeen(shown("something_went_wrong")), row.error);
        EXPECT_EQ(desktop->paneIndex.value(), 0);
        EXPECT_TRUE(sell->pinText.value().isEmpty());
        clearOverlays();
    }
}

TEST_F(SellPageTest, WithoutAPasswordGoSettingOpensThePaymentPasswordPane)
{
    // openSellPage can't be used with this answer, because it waits for passwordExists to become
    // true.
    server.on(kPasswordStateRoute, ApiAnswer::success(Json{{"passwd_exist", false}}));
    auto& me = registerController();
    desktop = &registerWallet();
    // The "bool" argument is left out, which marks the page as not opened from the wallet home and
    // decides where back leads at the end.
    auto* page = openPage<app::SellCoinsView>(QStringLiteral("/sell_coins"),
                                              QVariantMap{{QStringLiteral("gold_type"), 6}});
    ASSERT_NE(page, nullptr);
    sell = &page->controller();
    ASSERT_TRUE(testing_support::waitUntil([&] { return methodRows(page).size() == 2 && sell->maxAmount.value().hundredths() > 0; }));
    clearOverlays();
    tap(methodRows(page).front());
    QTest::keyClicks(page->amountField(), QStringLiteral("100"));
    pressSell(page);
    app::CheckPasswordSetting* prompt = nullptr;
    // The assignment inside the condition keeps the prompt that the wait found for the tap below.
    ASSERT_TRUE(testing_support::waitUntil([&] { return (prompt = window->findChild<app::CheckPasswordSetting*>()) != nullptr; }));
    tap(prompt->goSettingButton());
    // The button acts on the controller registered at the start of the test, not on the sell
    // page's own.
    EXPECT_EQ(me.paymentPasswordPaneIndex.value(), 1);
    // Not opened from the wallet home: back shows the trading pane and leaves.
    tap(page->backButton());
    EXPECT_EQ(desktop->paneIndex.value(), 6);
}

TEST_F(SellPageTest, NoSavedMethodOffersAddOnTheWalletsMethodsPane)
{
    // With no saved method, the wait of openSellPage for two rows would run out, so the page is
    // opened here.
    server.on(kAccountsRoute, ApiAnswer::success(accounts({})));
    desktop = &registerWallet();
    auto* page = openPage<app::SellCoinsView>(QStringLiteral("/sell_coins"),
                                              QVariantMap{{QStringLiteral("bool"), true}, {QStringLiteral("gold_type"), 6}});
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->findChild<QWidget*>(QStringLiteral("noPaymentMethods")); }));
    EXPECT_TRUE(shownTexts().contains(shown("you_dont_have_payments")));
    tap(page->findChild<QWidget*>(QStringLiteral("addPaymentMethod")));
    // Adding leads to the wallet's methods pane outside edit mode, with 10 stored as the pane to
    // return to.
    EXPECT_EQ(desktop->paneIndex.value(), static_cast<int>(app::WalletPane::cardsList));
    EXPECT_FALSE(app::paymentManagementController().isEdit.value());
    EXPECT_EQ(app::paymentManagementController().returnPane.value(), 10);
}

} // namespace
