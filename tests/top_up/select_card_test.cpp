// The club side's card selection against the fake API: what it asks for at the start and with which
// amount, the choice of an account and its reloads, the withdraw's disclaimer, the confirmation box and its
// request, the refused withdraw and the amount without payment channels.
#include "tests/top_up/select_card_fixture.h"

#include "app/top_up/information_confirm_dialog.h"
#include "app/top_up/top_up_select_card_page.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_notices.h"
#include "app/wallet/trading_widgets.h"

#include <QLabel>

namespace {

using namespace top_up_tests;

// SetUp() answers every route of a plain top-up, and a test replaces only the answers it is about
// before it opens the page. The start runs in a fixed order that the helpers rely on: the order
// and a first account list are asked for, then the channels with the order's amount, then the
// accounts a second time.
class SelectCardTest : public TopUpFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the answers below are registered on its server.
        TopUpFixture::SetUp();
        server.on(kDetailRoute, ApiAnswer::success(Json{{"pre_trade", serverOrder(1, 250000)}}));
        server.on(kChannelsRoute, ApiAnswer::success(channelPage(Json::array({channel(1), channel(3)}))));
        // The two answers differ in length on purpose for the tests: one account for type 1 and
        // two for the rest. A position kept from the longer list would point past the end of the
        // shorter one.
        server.on(kAccountsRoute, [](const fakes::ApiRequest& request) {
            // The bank accounts for type 1, the Alipay ones otherwise.
            if (integerOf(request.json(), "payment_type") == 1) {
                return ApiAnswer::success(accountPage(Json::array({account(601, "MARCO ROSSI", "6222100601")})));
            }
            return ApiAnswer::success(accountPage(
                Json::array({account(501, "Marco Rossi", "13800000001"), account(502, "M. Rossi", "13800000002")})));
        });
        server.on(kConfirmRoute, ApiAnswer::success(Json{{"transaction_id", 99001},
                                                         {"pre_trade_id", kOrderId},
                                                         {"receive_money_image_url", "https://cdn.example/pay.png"}}));
    }

    // accountLists is the number of account requests to wait for. An ordinary start sends two; a
    // test whose order is held or whose channels are empty passes 1, because the second request
    // does not come and the wait would run out.
    app::TopUpSelectCardPage* openSelectCard(QVariantMap arguments, std::size_t accountLists = 2)
    {
        auto* page = openPage<app::TopUpSelectCardPage>(QString::fromLatin1(app::topup_routes::kSelectCard),
                                                         std::move(arguments));
        // This is an EXPECT because the ASSERT macros return without a value and cannot be used in
        // a function that returns a pointer.
        EXPECT_TRUE(testing_support::waitUntil(
            [&] { return server.requestsTo(kAccountsRoute).size() >= static_cast<qsizetype>(accountLists); }));
        settle();
        return page;
    }

    // Gives the first visible widget of the type under the window, or null. Hidden ones are passed
    // over, so a box that exists but is not shown counts as absent.
    template <typename Widget> Widget* visible() const
    {
        for (Widget* widget : window->findChildren<Widget*>()) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    // Gives the position of the first request to the path, which lets two positions be compared to
    // tell which went out first, or -1 if there was none. Only the end of the path is matched, so
    // whatever stands before the route does not matter.
    static int indexOf(const QList<fakes::ApiRequest>& all, const QString& path)
    {
        for (int index = 0; index < all.size(); ++index) {
            if (all.at(index).path.endsWith(path)) {
                return index;
            }
        }
        return -1;
    }
};

TEST_F(SelectCardTest, TheStartAsksWithTheServersAmountAndTheMembersAccounts)
{
    auto* page = openSelectCard(selectCardArguments(true, 123456));

    EXPECT_EQ(integerOf(lastBody(kDetailRoute), "pre_trade_id"), kOrderId);
    // The message claimed 1,234.56; the order says 2,500.00, and only the order counts.
    const Json channels = lastBody(kChannelsRoute);
    EXPECT_EQ(integerOf(channels, "amount"), 250000);
    EXPECT_EQ(integerOf(channels, "transaction_type"), 1);
    EXPECT_EQ(integerOf(channels, "trade_type"), 2);
    EXPECT_LT(indexOf(server.requests(), kDetailRoute), indexOf(server.requests(), kChannelsRoute));
    // The order's 250000 hundredths are shown as 2,500, grouped and without decimals.
    EXPECT_EQ(page->amountLabel()->text(), QStringLiteral("2,500 UC"));

    const QList<fakes::ApiRequest> lists = server.requestsTo(kAccountsRoute);
    // One list is asked for at the start and one more after the channels have arrived.
    ASSERT_EQ(lists.size(), 2);
    const Json first = lists.first().json();
    // The member's text id has become the number 70000601, and the gold type is 0 because no order
    // is known yet.
    EXPECT_EQ(first, (Json{{"friend_user_id", kClubUserId}, {"payment_type", 3}, {"th_user_random_id", 70000601},
                           {"th_user_name", "Marco Rossi"}, {"gold_type", 0}, {"pageNum", 0}, {"pageSize", 100}}));
    // The first list went out before the order was known.
    EXPECT_LT(indexOf(server.requests(), kAccountsRoute), indexOf(server.requests(), kChannelsRoute));

    // The flag is needed because the checks inside the loop say nothing if no line matches.
    bool logged = false;
    for (const QString& line : logLines) {
        if (line.contains(QStringLiteral("claims another amount"))) {
            logged = true;
            EXPECT_TRUE(line.contains(QString::number(kOrderId)));
            // 1234 and 2500 are the leading digits of 123456 and 250000, so the raw hundredths are
            // caught as well as the whole units.
            EXPECT_FALSE(line.contains(QStringLiteral("1234")) || line.contains(QStringLiteral("2500")))
                << "amounts stay out of the log: " << line.toStdString();
        }
    }
    EXPECT_TRUE(logged);

    EXPECT_EQ(page->cards().size(), 2);
    ASSERT_EQ(page->channels().size(), 2);
    EXPECT_EQ(page->channels().at(0)->asset(), QStringLiteral("lc_mp3"));
    EXPECT_TRUE(page->channels().at(1)->selected()) << "type 3 is the one listed";
    ASSERT_NE(page->addEntry(), nullptr);
}

TEST_F(SelectCardTest, SureSubmitDoesNothingUntilTheServersOrderArrives)
{
    // This replaces the answer from SetUp(), so the page stays without its order until the test
    // releases it.
    server.on(kDetailRoute, ApiAnswer::hold());
    auto* page = openSelectCard(selectCardArguments(true), 1);
    ASSERT_EQ(page->cards().size(), 2);
    // A card can already be chosen here, as the first account list does not wait for the order.
    // The submit button must still open nothing, because there is no confirmed amount to show.
    tap(page->cards().at(0));
    tap(page->submitButton());
    EXPECT_EQ(visible<app::InformationConfirmBox>(), nullptr);
    EXPECT_TRUE(server.requestsTo(kChannelsRoute).isEmpty()) << "the channels wait for the order's amount";
    EXPECT_EQ(page->amountLabel()->text(), QStringLiteral("- UC"));

    server.releaseHeld(ApiAnswer::success(Json{{"pre_trade", serverOrder(1, 250000)}}));
    // The second account request marks the end of the start: the order has come, and the channels
    // after it.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kAccountsRoute).size() >= 2; }));
    settle();
    // The account has to be chosen again, since the list that followed the order cleared the first
    // choice.
    tap(page->cards().at(0));
    tap(page->submitButton());
    auto* box = visible<app::InformationConfirmBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("2,500 UC")));
}

TEST_F(SelectCardTest, ATapTogglesTheChoiceAndEveryReloadClearsIt)
{
    auto* page = openSelectCard(selectCardArguments(true));
    ASSERT_EQ(page->cards().size(), 2);
    EXPECT_NE(page->submitButton()->backgroundColor(), kEnabledLook);

    tap(page->cards().at(1));
    EXPECT_TRUE(page->cards().at(1)->selected());
    EXPECT_FALSE(page->cards().at(0)->selected());
    EXPECT_EQ(page->submitButton()->backgroundColor(), kEnabledLook);
    // A second tap on the same card takes the choice back, and the button loses its enabled look
    // with it.
    tap(page->cards().at(1));
    EXPECT_FALSE(page->cards().at(1)->selected());
    EXPECT_NE(page->submitButton()->backgroundColor(), kEnabledLook);

    // The bank accounts are one; the chosen position must not name it.
    tap(page->cards().at(1));
    // The channel at position 0 is type 1, whose list has a single account. The choice at position
    // 1 would have no card there.
    tap(page->channels().at(0));
    // Two requests belong to the start, so the third is the one caused by the change of channel.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kAccountsRoute).size() >= 3; }));
    settle();
    EXPECT_EQ(integerOf(lastBody(kAccountsRoute), "payment_type"), 1);
    ASSERT_EQ(page->cards().size(), 1);
    EXPECT_FALSE(page->cards().at(0)->selected());
    // -1 is the value for "nothing chosen".
    EXPECT_EQ(page->controller().selectedIndex, -1);
    EXPECT_NE(page->submitButton()->backgroundColor(), kEnabledLook);
    // The tap goes to a button that is drawn disabled, and neither the box nor a request may come
    // of it.
    tap(page->submitButton());
    EXPECT_EQ(visible<app::InformationConfirmBox>(), nullptr);
    EXPECT_TRUE(server.requestsTo(kConfirmRoute).isEmpty());
}

TEST_F(SelectCardTest, AWithdrawShowsTheDisclaimerFirstATopUpGoesStraightToTheBox)
{
    for (const bool topUp : {true, false}) {
        SCOPED_TRACE(topUp ? "top-up" : "withdraw");
        // openSelectCard() counts account requests, so those of the first round must go or its
        // wait would be over at once in the second.
        server.clearRequests();
        // The order's trade type is set to agree with the direction in the route arguments: 1 for
        // a top-up, 2 for a withdrawal.
        server.on(kDetailRoute, ApiAnswer::success(Json{{"pre_trade", serverOrder(topUp ? 1 : 2, 250000)}}));
        auto* page = openSelectCard(selectCardArguments(topUp));
        ASSERT_EQ(page->cards().size(), 2);
        tap(page->cards().at(0));
        tap(page->submitButton());
        auto* disclaimer = visible<app::ReceiptDisclaimer>();
        EXPECT_EQ(disclaimer != nullptr, !topUp);
        if (disclaimer) {
            // The box must not be open yet; it comes only after the disclaimer has been confirmed.
            EXPECT_EQ(visible<app::InformationConfirmBox>(), nullptr);
            tap(disclaimer->confirmButton());
        }
        auto* box = visible<app::InformationConfirmBox>();
        ASSERT_NE(box, nullptr);
        const QList<app::InformationConfirmItemModel> rows = box->shownRows();
        // The type and the amount come first, the amount the server's order's.
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows.at(0).value, shown(topUp ? "top_up_text" : "withdraw_text"));
        EXPECT_EQ(rows.at(1).value, QStringLiteral("2,500 UC"));
        // The labels are the Alipay ones because type 3 is selected at the start, and the values
        // are those of account 501, the first card.
        EXPECT_EQ(rows.at(2).label, shown("card_name_ali_pay") + QLatin1Char(':'));
        EXPECT_EQ(rows.at(2).value, QStringLiteral("Marco Rossi"));
        EXPECT_EQ(rows.at(3).label, shown("card_number_ali_pay") + QLatin1Char(':'));
        EXPECT_EQ(rows.at(3).value, QStringLiteral("13800000001"));
        EXPECT_EQ(box->button()->text(), shown(topUp ? "sure_top_up_number" : "sure_withdraw_number"));
        // What is still open is closed before going back, so that visible() cannot find this
        // round's box in the next one.
        app::OverlayHost::current()->dismissAll();
        navigator->back();
        settle();
    }
}

TEST_F(SelectCardTest, TheBoxsButtonConfirmsTheOrderWithTheChosenAccountOnce)
{
    auto* page = openSelectCard(selectCardArguments(true));
    // The second card is chosen, so the 502 expected below shows that the choice was used and not
    // simply the first account.
    tap(page->cards().at(1));
    tap(page->submitButton());
    auto* box = visible<app::InformationConfirmBox>();
    ASSERT_NE(box, nullptr);
    tap(box->button());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kConfirmRoute).isEmpty(); }));
    // The request names the order and the account but carries no amount; the body is compared
    // whole, so an added field would fail.
    EXPECT_EQ(lastBody(kConfirmRoute), (Json{{"chat_channel_name", "ch_42_9"}, {"chat_type", 1},
                                             {"pre_trade_id", kOrderId}, {"pay_info_id", 502}, {"status", 2}}));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return navigator->currentName() == QString::fromLatin1(app::topup_routes::kHandleSuccess); }));
    const QVariantMap arguments = navigator->arguments().toMap();
    EXPECT_EQ(arguments.value(QStringLiteral("transactionId")).toLongLong(), kOrderId);
    EXPECT_EQ(arguments.value(QStringLiteral("urlImagePay")).toString(), QStringLiteral("https://cdn.example/pay.png"));
    EXPECT_EQ(arguments.value(QStringLiteral("bankAccount")).value<app::UserBankAccountModel>().id, 502);
    // The count is read after the next page has opened, so a second confirmation sent on the way
    // there would show.
    EXPECT_EQ(server.requestsTo(kConfirmRoute).size(), 1);
}

// Both rounds keep the order of trade type 1 from SetUp(). The only difference between them is the
// direction in the route arguments, so that is what decides whether the pop-up opens.
TEST_F(SelectCardTest, ARefusalForTheBalanceOpensThePopUpOnlyForAWithdraw)
{
    server.on(kConfirmRoute, ApiAnswer::failure(20004, QStringLiteral("Insufficient balance")));
    for (const bool topUp : {true, false}) {
        SCOPED_TRACE(topUp ? "top-up" : "withdraw");
        server.clearRequests();
        // The addresses opened so far are dropped, so the size check below counts only this
        // round's.
        webAddresses.clear();
        auto* page = openSelectCard(selectCardArguments(topUp));
        tap(page->cards().at(0));
        // The page's handler is called directly, which opens the box in both directions without
        // the disclaimer that a withdrawal shows when the submit button is tapped.
        page->onSubmitShowAlertTap();
        auto* box = visible<app::InformationConfirmBox>();
        ASSERT_NE(box, nullptr);
        tap(box->button());
        ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kConfirmRoute).isEmpty(); }));
        settle();
        const bool popUp = shownTexts().contains(shown("withdraw_confirm_fail_tip"));
        EXPECT_EQ(popUp, !topUp);
        // The user is never shown the server's error code, in either direction.
        EXPECT_FALSE(shownTexts().contains(QStringLiteral("20004")));
        EXPECT_EQ(navigator->currentName(), QString::fromLatin1(app::topup_routes::kSelectCard));
        if (popUp) {
            QWidget* ok = nullptr;
            // The pop-up's button is found by its translated text, among the visible buttons only.
            for (app::MyButton* button : window->findChildren<app::MyButton*>()) {
                if (button->isVisible() && button->text() == shown("to_top_up")) {
                    ok = button;
                }
            }
            tap(ok);
            ASSERT_EQ(webAddresses.size(), 1);
            // Only the route inside the address is checked, since the query after the question
            // mark is not this test's concern.
            EXPECT_TRUE(webAddresses.first().toString().contains(QStringLiteral("/#/route/service/list?")));
        }
        app::OverlayHost::current()->dismissAll();
        navigator->back();
        settle();
    }
}

TEST_F(SelectCardTest, AnAmountWithoutChannelsShowsThePopUpAndNoAddEntry)
{
    server.on(kChannelsRoute, ApiAnswer::success(channelPage(Json::array())));
    // Only the first account list goes out here, so the wait is for one request.
    auto* page = openSelectCard(selectCardArguments(true), 1);
    ASSERT_TRUE(showsText(shown("No Payment Method Available, \ntry to adjust the Amount")));
    // Without a channel there is no payment type to which a new account could be added.
    EXPECT_EQ(page->addEntry(), nullptr);
    EXPECT_TRUE(page->channels().isEmpty());
    EXPECT_EQ(server.requestsTo(kAccountsRoute).size(), 1) << "no list follows an empty channel answer";
    QWidget* cancel = nullptr;
    for (app::MyButton* button : window->findChildren<app::MyButton*>()) {
        if (button->isVisible() && button->text() == shown("cancel")) {
            cancel = button;
        }
    }
    tap(cancel);
    // Cancelling the pop-up also leaves the card selection, as there is nothing left to do on it.
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return navigator->currentName() != QString::fromLatin1(app::topup_routes::kSelectCard); }));
}

TEST_F(SelectCardTest, AMemberIdThatIsNoNumberIsSentAsZero)
{
    // The default wait for two lists matters here: the loop then covers the request sent before
    // the order and the one sent after it.
    openSelectCard(selectCardArguments(true, 123456, handledMember(QStringLiteral("M-601"))));
    for (const fakes::ApiRequest& request : server.requestsTo(kAccountsRoute)) {
        EXPECT_EQ(integerOf(request.json(), "th_user_random_id"), 0);
    }
}

TEST_F(SelectCardTest, GoldTypeSixHidesTheChannelsAndTakesTheBankWords)
{
    server.on(kDetailRoute, ApiAnswer::success(Json{{"pre_trade", serverOrder(2, 250000, 6)}}));
    auto* page = openSelectCard(selectCardArguments(false));
    // The server still answers with two channels; they are hidden because of the order's gold
    // type.
    EXPECT_TRUE(page->channels().isEmpty());
    // The hidden row cannot change the type: the reload asks for type 3 with the order's gold type.
    const Json reload = lastBody(kAccountsRoute);
    EXPECT_EQ(integerOf(reload, "payment_type"), 3);
    EXPECT_EQ(integerOf(reload, "gold_type"), 6);
    // Type 3 alone would give the Alipay labels seen in the confirmation box. Gold type 6
    // overrides them with the card words, and the number's label gets IBAN/ in front.
    const app::TopUpPaymentTypeLook look = page->controller().look();
    EXPECT_EQ(look.nameLabel, shown("card_name"));
    EXPECT_EQ(look.numberLabel, QStringLiteral("IBAN/") + shown("card_number"));
    ASSERT_NE(page->addEntry(), nullptr);
    // The page for a new account gets the order's gold type and the type in force, so an account
    // added there fits the list the user came from.
    const QVariantMap add = page->controller().addCardArguments();
    EXPECT_EQ(add.value(QStringLiteral("goldType")).toLongLong(), 6);
    EXPECT_EQ(add.value(QStringLiteral("payment_type")).toLongLong(), 3);
    EXPECT_EQ(add.value(QStringLiteral("clubId")).toLongLong(), kClubRandomId);
}

// The channels stay and only the add entry goes. A withdrawal of gold type 6 has the entry and so
// has a top-up of gold type 0, so it is neither the direction alone nor the channel row that
// removes it.
TEST_F(SelectCardTest, AWithdrawOfGoldTypeOneOffersNoAddEntry)
{
    server.on(kDetailRoute, ApiAnswer::success(Json{{"pre_trade", serverOrder(2, 250000, 1)}}));
    auto* page = openSelectCard(selectCardArguments(false));
    EXPECT_EQ(page->channels().size(), 2);
    EXPECT_EQ(page->addEntry(), nullptr);
}

} // namespace
