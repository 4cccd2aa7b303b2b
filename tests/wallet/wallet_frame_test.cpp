/*
 * Drives the whole wallet frame, and the settings frame around it, against the fake server. The
 * frame shows one pane at a time, picked by the controller's paneIndex; tests move that index
 * directly, through the controller's goTo methods or by tapping, then read the pane now shown.
 * Replies arrive through the event loop, so a test waits for a reply before it checks what came
 * from it, while changes of index, direction or coin type are checked at once. Where requests are
 * counted, the record is cleared or its size noted just before the step under test.
 */
#include "tests/wallet/wallet_fixture.h"

#include "app/core/translation_service.h"
#include "app/settings/pc_settings_view.h"
#include "app/ui_kit/newer_app_bars.h"
#include "app/ui_kit/throttle_button.h"
#include "app/wallet/bill_details_view.h"
#include "app/wallet/bill_history.h"
#include "app/wallet/pc_transaction_views.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_history.h"
#include "app/wallet/wallet_form_controls.h"
#include "app/wallet/wallet_pane_parts.h"

#include <QLineEdit>

namespace {

using namespace wallet_tests;

class WalletFrameTest : public WalletFixture {
protected:
    void TearDown() override
    {
        // The frames go before the base takes down what they use. If the window has already
        // deleted one, its QPointer reads null and the delete does nothing.
        delete frame.data();
        delete settings.data();
        // Pane factories are registered on the class, not on a frame, so they would outlive this
        // test and build panes in the next one. An empty factory takes them out again.
        app::PCSettingsView::registerPane(app::SettingsPane::wallet, {});
        app::PCSettingsView::registerPane(app::SettingsPane::information, {});
        WalletFixture::TearDown();
    }

    // The wallet frame in the window, its controller's start loads answered.
    app::PCWalletView& showFrame()
    {
        frame = new app::PCWalletView(window.get());
        frame->resize(900, 700);
        frame->show();
        // The frame brings its own controller into the registry, so the lookup has to come after
        // the frame is built. Tests that use showFrame() must not call registerWallet() as well.
        wallet = framework::Registry::instance().tryFind<app::PcWalletController>();
        EXPECT_NE(wallet, nullptr);
        EXPECT_TRUE(testing_support::waitUntil(
            [&] { return !server.requestsTo(kWalletRoute).isEmpty() && !server.requestsTo(kMessagesRoute).isEmpty(); }));
        // The wait above ends when the requests are sent; this gives their replies time to land
        // before the test goes on.
        settle();
        return *frame;
    }

    template <typename Pane> Pane* shownPane()
    {
        // Gives null when another type of pane is shown, so callers check the pointer before they
        // use it.
        return qobject_cast<Pane*>(frame->shownPane());
    }

    QPointer<app::PCWalletView> frame;
    QPointer<app::PCSettingsView> settings;
    // Borrowed from the registry, which owns the controller. It stays null until showFrame() or
    // the test itself looks it up.
    app::PcWalletController* wallet = nullptr;
};

TEST_F(WalletFrameTest, TheHomePaneShowsTheBalanceAndItsButtonsLeadToTheirPanes)
{
    server.on(kWalletRoute, ApiAnswer::success(walletData(12345, 50)));
    app::PCWalletView& view = showFrame();
    auto* home = shownPane<app::PcBankCardsView>();
    ASSERT_NE(home, nullptr);
    // 12345 free and 50 locked hundredths give 123.45 available, 0.5 frozen and their sum, 12395,
    // as 123.95. A trailing zero is dropped, but one decimal stays: 100000 reads 1000.0 further
    // down.
    ASSERT_TRUE(testing_support::waitUntil([&] { return home->card()->availableText() == QStringLiteral("123.45"); }));
    EXPECT_EQ(home->card()->frozenText(), QStringLiteral("0.5"));
    EXPECT_EQ(home->card()->totalText(), QStringLiteral("123.95"));
    EXPECT_EQ(home->findChild<app::wallet::WalletAppbarPc*>()->backButton(), nullptr) << "no back arrow";
    EXPECT_EQ(home->findChild<app::wallet::WalletAppbarPc*>()->titleLabel()->text(), shown("wallet"));

    // Redrawn when the frame's balance changes.
    server.on(kWalletRoute, ApiAnswer::success(walletData(100000, 0)));
    // Awaiting the fetch means that the new balance is in place when it returns, so the card can
    // be read without another wait.
    testing_support::await(wallet->fetchWallet());
    EXPECT_EQ(home->card()->availableText(), QStringLiteral("1000.0"));
    EXPECT_EQ(home->card()->totalText(), QStringLiteral("1000.0"));

    struct Case {
        const char* key;
        int pane;
        const char* className;
    };
    for (const Case& c : std::vector<Case>{{"change_list", 9, "ChangeListView"},
                                           {"record", 10, "TransactionHistory"},
                                           {"bills", 11, "BillHistoryView"}}) {
        // The three buttons sit on the home pane, so each round goes back there first. The home
        // pane is kept between visits, which is why the pointer to it still holds.
        wallet->paneIndex.setValue(0);
        tap(home->card()->button(QString::fromLatin1(c.key)));
        EXPECT_EQ(wallet->paneIndex.value(), c.pane) << c.key;
        EXPECT_EQ(view.shownPane()->objectName(), QString::fromLatin1(c.className)) << c.key;
    }
}

// Money may come or go in a chat while the wallet is out of sight: each time it shows again it asks for its
// balance and shows the new one, on the pane it was left on.
TEST_F(WalletFrameTest, ShowingTheFrameAgainAsksForTheBalanceAndShowsIt)
{
    server.on(kWalletRoute, ApiAnswer::success(walletData(12345, 50)));
    app::PCWalletView& view = showFrame();
    auto* home = shownPane<app::PcBankCardsView>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return home->card()->availableText() == QStringLiteral("123.45"); }));
    // Leaves the home pane for the bills before hiding, so the test can tell a kept index from one
    // reset to 0.
    wallet->paneIndex.setValue(11);
    view.hide();
    server.on(kWalletRoute, ApiAnswer::success(walletData(14845, 50)));
    // Counted after hiding and before showing, so the one extra request can be put down to the
    // show alone.
    const qsizetype asked = server.requestsTo(kWalletRoute).size();
    view.show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kWalletRoute).size() == asked + 1; }));
    EXPECT_EQ(wallet->paneIndex.value(), 11) << "the pane it was left on";
    wallet->paneIndex.setValue(0);
    // The reply came while the bills were in front, yet the home card must have it too: 14845
    // hundredths read 148.45.
    EXPECT_TRUE(testing_support::waitUntil([&] { return home->card()->availableText() == QStringLiteral("148.45"); }));
}

TEST_F(WalletFrameTest, OrderAndBillDetailsAreBuiltOnEveryVisitAndOtherPanesAreKept)
{
    app::PCWalletView& view = showFrame();
    std::vector<QWidget*> kept;
    // Taken before any pane is visited. For 8 and 12 this is whatever stands in until a visit, so
    // the comparison at the end leaves those two out.
    for (int index = 0; index < app::kWalletPaneCount; ++index) {
        kept.push_back(view.pane(index));
    }
    QPointer<QWidget> firstOrder;
    for (const int pane : {8, 12}) {
        // Becomes null once the dropped pane is deleted. A plain pointer could match by chance if
        // the new pane were given the same address.
        QPointer<QWidget> previous;
        for (int visit = 0; visit < 2; ++visit) {
            wallet->paneIndex.setValue(pane);
            QWidget* built = view.shownPane();
            ASSERT_NE(built, nullptr);
            EXPECT_EQ(built->objectName(), app::PCWalletView::paneClassName(pane));
            EXPECT_NE(built, previous.data()) << pane << " is built anew";
            previous = built;
            wallet->paneIndex.setValue(0);
            // Once left, the slot no longer holds a widget with the pane's class name, so the next
            // visit has to build one.
            EXPECT_NE(view.pane(pane)->objectName(), app::PCWalletView::paneClassName(pane)) << "dropped when left";
        }
    }
    for (int index = 0; index < app::kWalletPaneCount; ++index) {
        if (index != 8 && index != 12) {
            EXPECT_EQ(view.pane(index), kept[static_cast<std::size_t>(index)]) << index;
        }
    }
    // The panes of the later wallet parts stand in under their class names; 4 is empty.
    EXPECT_EQ(view.pane(1)->objectName(), QStringLiteral("PcCardsListView"));
    EXPECT_EQ(view.pane(5)->objectName(), QStringLiteral("PcHistoryView"));
    EXPECT_TRUE(view.pane(4)->findChildren<QWidget*>().isEmpty());
    // An index without a pane shows nothing: shownPane() gives null and does not fall back to the
    // home pane or the last one shown.
    for (const int index : {13, -1, 40}) {
        wallet->paneIndex.setValue(index);
        EXPECT_EQ(view.shownPane(), nullptr) << index;
    }
}

// The orders (pane 10) and the bills (pane 11) are built together but list apart: the bills ask in their
// own shape each time they are shown, the orders keep their tab and rows, and a bill opened from the orders
// goes back to them.
TEST_F(WalletFrameTest, BillsAndOrdersKeepTheirOwnRowsAndABillGoesBackWhereItCameFrom) {
    const QString listRoute = QStringLiteral("payment/exchange/transaction_list");
    const Json times{{"create_time", "2026-11-14T22:00:00Z"}, {"update_time", "2026-11-14T22:00:00Z"}};
    // Stamps both times onto a row, so each row in the replies below carries them and states just
    // the fields that set it apart.
    auto row = [&times](Json fields) {
        fields.update(times);
        return fields;
    };
    // One route serves both lists and the body tells them apart: without a status it is the bills
    // asking, with one it is the orders. A bill has id 501, a purchase 11, and the sales 22 and
    // 23, so an id on a card shows which request filled it.
    server.on(listRoute, [&](const fakes::ApiRequest& request) {
        const Json body = request.json();
        if (!body.contains("status")) {
            return ApiAnswer::success(Json{
                {"list", Json::array({row({{"id", 501}, {"source_type", 4}, {"transaction_type", 1}})})}});
        }
        // The orders: the tab's type, and a sale paid by a chat transfer among the sales.
        if (body.value("transaction_type", Json()) == 2) {
            return ApiAnswer::success(Json{{"list", Json::array({row({{"id", 22}, {"transaction_type", 2}}),
                                                                 row({{"id", 23},
                                                                      {"transaction_type", 2},
                                                                      {"source_type", 6},
                                                                      {"pre_trade_id", 230}})})}});
        }
        return ApiAnswer::success(Json{{"list", Json::array({row({{"id", 11}, {"transaction_type", 1}})})}});
    });
    app::PCWalletView& view = showFrame();
    // The start may already have asked for this list, so the bills' own request is recognised by
    // the count going up from here.
    const qsizetype startAsked = server.requestsTo(listRoute).size();

    wallet->goToBillHistory();
    auto* bills = shownPane<app::BillHistoryView>();
    ASSERT_NE(bills, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return bills->cards().size() == 1; }));
    // A copy, so later requests do not add to it and its size can serve as the mark for the second
    // visit to the bills.
    const QList<fakes::ApiRequest> asked = server.requestsTo(listRoute);
    ASSERT_GT(asked.size(), startAsked);
    EXPECT_FALSE(asked.last().json().contains("status")) << "the bills ask in their own shape";
    EXPECT_EQ(app::OrderFacts(bills->cards().first()->entry()).integer("id"), 501);

    wallet->goToHistory();
    auto* orders = shownPane<app::TransactionHistory>();
    ASSERT_NE(orders, nullptr);
    // Picks the sales tab, whose type 2 goes out with the request and brings the two rows 22 and
    // 23.
    tap(orders->tab(2));
    ASSERT_TRUE(testing_support::waitUntil([&] { return orders->cards().size() == 2; }));
    // Row 23 has source type 6 and a pre_trade_id, and must open the bill details. The way back
    // then has to lead to the orders, although the bills were visited earlier.
    app::openHistoryEntry(orders->cards().at(1)->entry());
    EXPECT_EQ(wallet->paneIndex.value(), static_cast<int>(app::WalletPane::billDetails));
    auto* bill = qobject_cast<app::BillDetailsView*>(view.shownPane());
    ASSERT_NE(bill, nullptr);
    tap(bill->backButton());
    EXPECT_EQ(wallet->paneIndex.value(), static_cast<int>(app::WalletPane::transactionHistory))
        << "back to the orders";
    settle();
    auto& history = *framework::Registry::instance().tryFind<app::TransactionsHistoryController>();
    // The tab's type must survive the trip to the bill and back, or the orders would list
    // purchases again.
    EXPECT_EQ(history.transactionType.value(), 2);
    // This local name hides the fixture's shown() helper for the rest of the test.
    QList<qint64> shown;
    for (const app::TransactionCard* card : orders->cards()) {
        shown << app::OrderFacts(card->entry()).integer("id");
    }
    EXPECT_EQ(shown, (QList<qint64>{22, 23})) << "the sales only, none of the bills";

    // Bills shown again ask again; their rows stay theirs.
    wallet->goToBillHistory();
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return server.requestsTo(listRoute).size() > asked.size() + 1; }));
    // Gives the replies still in flight time to land, so a row meant for the orders would have
    // turned up among the bills by now.
    settle();
    ASSERT_EQ(bills->cards().size(), 1);
    EXPECT_EQ(app::OrderFacts(bills->cards().first()->entry()).integer("id"), 501);
}

TEST_F(WalletFrameTest, TheNoticesPaneShowsACardPerNoticeOrItsEmptyText)
{
    // The literal Buy expected below is text from these tables, so they have to be in place before
    // the cards are built.
    app::TranslationService::installBuiltInTables();
    // Three notices that differ in what the cards read. The first has code 10001, is_read 2 and no
    // processed field: it shows Buy, seen and the view button. The second has code 10002,
    // processed 1 and channel 1: withdraw, not seen, audit. The third has the unlisted code 7,
    // processed 2 and channel 3: withdraw as well, with the processed text.
    server.on(kMessagesRoute,
              ApiAnswer::success(noticePage({notice(1, 10001, 2), notice(2, 10002, 1, 1, 1), notice(3, 7, 1, 2, 3)})));
    app::PCWalletView& view = showFrame();
    wallet->paneIndex.setValue(3);
    auto* notices = shownPane<app::PcWalletMessagesView>();
    ASSERT_NE(notices, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return notices->cards().size() == 3; }));
    EXPECT_EQ(notices->emptyLabel(), nullptr);
    EXPECT_EQ(notices->bar()->titleLabel()->text(), shown("wallet_message"));
    const QList<app::MessageCard*> cards = notices->cards();
    EXPECT_EQ(cards[0]->kindText(), shown("recharge"));
    EXPECT_EQ(cards[0]->kindText(), QStringLiteral("Buy"));
    EXPECT_EQ(cards[1]->kindText(), shown("withdraw"));
    EXPECT_EQ(cards[2]->kindText(), shown("withdraw"));
    EXPECT_TRUE(cards[0]->showsSeen());
    EXPECT_FALSE(cards[1]->showsSeen());
    EXPECT_EQ(cards[0]->buttonText(), shown("view"));
    EXPECT_EQ(cards[1]->buttonText(), shown("audit"));
    EXPECT_EQ(cards[2]->buttonText(), shown("processed"));
    // The first hour of the day is written as 24, so a create_time of 00:05 becomes 24:05 on the
    // same date.
    EXPECT_EQ(cards[0]->timeText(), QStringLiteral("2025-03-03 \u2013 24:05"));

    // The card's button marks its notice read and opens the order details.
    server.clearRequests();
    tap(cards[1]->button());
    EXPECT_EQ(wallet->paneIndex.value(), 8);
    EXPECT_EQ(wallet->detailsSource.value(), QStringLiteral("walletMessages"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kReadRoute).isEmpty(); }));
    // The signed-in user "42" goes out as a number, with the notice's own id 2 and not its
    // extra_id 20.
    EXPECT_EQ(server.requestsTo(kReadRoute).first().json(), (Json{{"user_id", 42}, {"id", 2}}));
    // Marking a notice read is followed by a new load of the list.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kMessagesRoute).isEmpty(); }));

    server.on(kMessagesRoute, ApiAnswer::success(noticePage({})));
    wallet->paneIndex.setValue(3);
    // Going back to the pane is not relied on for the new list: the load is awaited, after which
    // the empty text has replaced the three cards.
    testing_support::await(wallet->fetchMessages());
    ASSERT_NE(notices->emptyLabel(), nullptr);
    EXPECT_EQ(notices->emptyLabel()->text(), shown("you_don't_have_messages"));
    EXPECT_TRUE(notices->cards().isEmpty());
    (void)view;
}

TEST_F(WalletFrameTest, TheNoticesBackIconReloadsResetsAndShowsTheInformationPane)
{
    app::MeController& me = registerController();
    me.settingsPageIndex.setValue(1);
    server.on(kWalletRoute, ApiAnswer::success(walletData(300)));
    showFrame();
    // Records the notices as the place the order details were opened from. That is what makes the
    // back icon load the notices again, and it survives the move to pane 3 in the next line.
    wallet->goToTransDetails(QStringLiteral("walletMessages"));
    wallet->paneIndex.setValue(3);
    // A value other than 0, so that the reset can be seen.
    wallet->direction.setValue(2);
    auto* notices = shownPane<app::PcWalletMessagesView>();
    ASSERT_NE(notices, nullptr);
    server.clearRequests();
    tap(notices->bar()->backButton());
    EXPECT_EQ(wallet->paneIndex.value(), 0);
    EXPECT_TRUE(wallet->detailsSource.value().isEmpty());
    EXPECT_EQ(wallet->direction.value(), 0);
    EXPECT_EQ(me.settingsPageIndex.value(), 9) << "the information pane, which lists the notices";
    EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kMessagesRoute).isEmpty(); }));
    EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kWalletRoute).isEmpty(); }));

    // Without the order details opened from the notices, they are not loaded again.
    wallet->paneIndex.setValue(3);
    // Lets the first half's reloads finish before the record is cleared, or a late one could count
    // against the second half.
    settle();
    server.clearRequests();
    me.settingsPageIndex.setValue(1);
    tap(notices->bar()->backButton());
    EXPECT_EQ(me.settingsPageIndex.value(), 9);
    EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kWalletRoute).isEmpty(); }));
    // The balance request shows that the back icon did its work. The extra turns then leave time
    // for a notices request, so its absence means something.
    settle();
    EXPECT_TRUE(server.requestsTo(kMessagesRoute).isEmpty());
}

TEST_F(WalletFrameTest, TheInformationPaneBadgeFollowsTheUnreadCountAndItsRowOpensTheNotices)
{
    // Both frames must be registered before the settings frame is built and asked for them.
    // TearDown takes them out again.
    app::PCSettingsView::registerPane(app::SettingsPane::wallet, [] { return new app::PCWalletView; });
    app::PCSettingsView::registerPane(app::SettingsPane::information, [] { return new app::PcInformationView; });
    app::PreferencesStore::instance().setString(QString::fromLatin1(prefs::kOpenWallet), QStringLiteral("2"));
    app::MeController& me = registerController();
    settings = new app::PCSettingsView(window.get());
    settings->resize(1000, 700);
    settings->show();
    // Waits for the settings frame to put the index at -1 before the test writes its own, so the
    // two writes do not cross.
    ASSERT_TRUE(testing_support::waitUntil([&] { return me.settingsPageIndex.value() == -1; }));
    wallet = framework::Registry::instance().tryFind<app::PcWalletController>();
    ASSERT_NE(wallet, nullptr) << "the wallet frame comes with the settings frame";
    settle();
    me.settingsPageIndex.setValue(9);
    auto* information = qobject_cast<app::PcInformationView*>(settings->shownPane());
    ASSERT_NE(information, nullptr);
    // The badge follows the count as it is written: hidden at 0, shown with the number 3, and
    // hidden again on the way back to 0.
    me.walletUnreadCount.setValue(0);
    EXPECT_FALSE(information->badge()->isVisible());
    me.walletUnreadCount.setValue(3);
    EXPECT_TRUE(information->badge()->isVisible());
    EXPECT_EQ(information->badge()->text(), QStringLiteral("3"));
    me.walletUnreadCount.setValue(0);
    EXPECT_FALSE(information->badge()->isVisible());

    // The new reply has to stand before the tap, because the tap is what loads the notices. With
    // the record cleared too, the last check can ask for exactly one request, which a second load
    // on opening the pane would break.
    server.on(kMessagesRoute, ApiAnswer::success(noticePage({notice(4, 10001)})));
    server.clearRequests();
    tap(information->messagesRow());
    // One tap moves two indexes: the settings frame goes to 1, the wallet, and the wallet frame
    // inside it to 3, the notices. The casts below follow the same nesting.
    EXPECT_EQ(me.settingsPageIndex.value(), 1);
    EXPECT_EQ(wallet->paneIndex.value(), 3);
    auto* walletFrame = qobject_cast<app::PCWalletView*>(settings->shownPane());
    ASSERT_NE(walletFrame, nullptr);
    auto* notices = qobject_cast<app::PcWalletMessagesView*>(walletFrame->shownPane());
    ASSERT_NE(notices, nullptr);
    EXPECT_TRUE(testing_support::waitUntil([&] { return notices->cards().size() == 1; }));
    EXPECT_EQ(server.requestsTo(kMessagesRoute).size(), 1);
}

class TradingPaneTest : public WalletFrameTest {};

TEST_F(TradingPaneTest, TitlesLabelsAndBalanceFollowTheDirection)
{
    server.on(kWalletRoute, ApiAnswer::success(walletData(12345)));
    showFrame();
    // The balance text is checked further down without a wait, so the reply has to be in the
    // controller first.
    ASSERT_TRUE(testing_support::waitUntil([&] { return wallet->wallet.value().gold.hundredths() == 12345; }));
    wallet->paneIndex.setValue(6);
    auto* trading = shownPane<app::PcTransactionView>();
    ASSERT_NE(trading, nullptr);
    struct Case {
        int direction;
        const char* title;
        const char* label;
    };
    // Direction 1 is the recharge; 2 and the untouched 0 both read as withdraw. The two amount
    // labels change together.
    for (const Case& c : std::vector<Case>{{1, "recharge", "recharge_amount"}, {2, "withdraw", "withdraw_amount"},
                                           {0, "withdraw", "withdraw_amount"}}) {
        wallet->direction.setValue(c.direction);
        EXPECT_EQ(trading->bar()->titleLabel()->text(), shown(c.title)) << c.direction;
        EXPECT_EQ(trading->exchange()->amountLabels(), (QStringList{shown(c.label), shown(c.label)})) << c.direction;
    }
    EXPECT_EQ(trading->exchange()->balanceText(), QStringLiteral("123.45"));

    // The amount typed is mirrored with two decimals.
    QLineEdit* amount = trading->exchange()->amountField();
    ASSERT_NE(amount, nullptr);
    amount->setFocus();
    // The controller keeps the amount as typed, 12, while the read-only mirror shows it as 12.00.
    QTest::keyClicks(amount, QStringLiteral("12"));
    EXPECT_EQ(wallet->amountInput.value(), QStringLiteral("12"));
    EXPECT_EQ(trading->exchange()->mirrorField()->text(), QStringLiteral("12.00"));
    EXPECT_TRUE(trading->exchange()->mirrorField()->isReadOnly());

    // The card chooser opens and closes, changing only its arrow.
    EXPECT_EQ(trading->chooserArrow()->direction(), app::WalletChevron::Direction::right);
    tap(trading->cardChooser());
    EXPECT_TRUE(wallet->cardPickerExpansion.value());
    EXPECT_EQ(trading->chooserArrow()->direction(), app::WalletChevron::Direction::down);
    tap(trading->cardChooser());
    EXPECT_EQ(trading->chooserArrow()->direction(), app::WalletChevron::Direction::right);

    // The back glyph goes home.
    tap(trading->bar()->backButton());
    EXPECT_EQ(wallet->paneIndex.value(), 0);
    EXPECT_TRUE(wallet->amountInput.value().isEmpty());
}

TEST_F(TradingPaneTest, NextShowsAmountEmptyWithoutAnAmountAndSelectBankCardWithOne)
{
    showFrame();
    wallet->paneIndex.setValue(6);
    auto* trading = shownPane<app::PcTransactionView>();
    ASSERT_NE(trading, nullptr);
    // The amount is checked before the card: with neither given, the toast is about the amount.
    tap(trading->nextButton());
    EXPECT_TRUE(toastSeen(shown("amount_empty")));
    // Takes the first toast away, so that what is seen after the second tap comes from that tap.
    app::OverlayHost::current()->clearToasts();
    // With 3 typed the amount passes, and the missing bank card stops the step instead.
    QTest::keyClicks(trading->exchange()->amountField(), QStringLiteral("3"));
    tap(trading->nextButton());
    EXPECT_TRUE(toastSeen(shown("select_bank_card")));
}

TEST_F(TradingPaneTest, CoinTypeThreeShowsThePresetChipsAndATapMovesTheChoice)
{
    showFrame();
    wallet->paneIndex.setValue(6);
    auto* trading = shownPane<app::PcTransactionView>();
    ASSERT_NE(trading, nullptr);
    EXPECT_TRUE(trading->exchange()->presetColumns().isEmpty());
    // The pane swaps its amount inputs for the chips as soon as the value is set. amountField() is
    // null from then on, so a pointer taken earlier must not be used.
    wallet->coinType.setValue(3);
    const QList<app::ColumPaymentValue*> columns = trading->exchange()->presetColumns();
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(trading->exchange()->amountField(), nullptr);
    app::ColumPaymentValue* first = columns[0];
    app::ColumPaymentValue* second = columns[1];
    // 100 in the first column is the choice to begin with, before a tap.
    EXPECT_TRUE(first->isChosen(QStringLiteral("100")));
    EXPECT_FALSE(second->isChosen(QStringLiteral("3000")));
    ASSERT_NE(second->chip(QStringLiteral("3000")), nullptr);
    EXPECT_NE(second->chip(QStringLiteral("300")), nullptr);
    EXPECT_NE(columns[2]->chip(QStringLiteral("5000")), nullptr);
    // The choice is one for all three columns: picking 3000 in the second one clears 100 in the
    // first. The columns are not rebuilt by it, so the pointers taken above are read again.
    tap(second->chip(QStringLiteral("3000")));
    EXPECT_EQ(wallet->presetAmount.value(), QStringLiteral("3000"));
    EXPECT_TRUE(second->isChosen(QStringLiteral("3000")));
    EXPECT_FALSE(first->isChosen(QStringLiteral("100")));
    // Back to the amount inputs.
    wallet->coinType.setValue(0);
    EXPECT_TRUE(trading->exchange()->presetColumns().isEmpty());
    EXPECT_NE(trading->exchange()->amountField(), nullptr);
}

TEST_F(TradingPaneTest, TheSuccessPaneTextsFollowTheCoinTypeAndDirection)
{
    showFrame();
    wallet->paneIndex.setValue(7);
    auto* success = shownPane<app::PcTransactionSuccessful>();
    ASSERT_NE(success, nullptr);
    struct Case {
        int coinType;
        int direction;
        QString title;
        QString message;
        QString button;
    };
    // For coin type 3 the direction changes just the title; the message and the button's withdraw
    // text are the same in both rows. For coin type 0 direction 1 has its own three texts, and 2
    // and 0 share the withdraw ones, the message being two translated pieces joined by a space.
    const std::vector<Case> cases = {
        {3, 1, shown("recharge_successful"), shown("commit_await_match"), shown("order_details_withdraw")},
        {3, 2, shown("withdraw_successful"), shown("commit_await_match"), shown("order_details_withdraw")},
        {0, 1, shown("recharge_successful"), shown("commit_await_pay"), shown("order_details_recharge")},
        {0, 2, shown("withdraw_successful"), shown("submit_success") + QStringLiteral(" ") + shown("to_be_reviewed"),
         shown("order_details_withdraw")},
        {0, 0, shown("withdraw_successful"), shown("submit_success") + QStringLiteral(" ") + shown("to_be_reviewed"),
         shown("order_details_withdraw")},
    };
    for (const Case& c : cases) {
        // The one success pane is kept for all rows and must redraw its texts after these two
        // writes.
        wallet->coinType.setValue(c.coinType);
        wallet->direction.setValue(c.direction);
        EXPECT_EQ(success->bar()->titleLabel()->text(), c.title) << c.coinType << c.direction;
        EXPECT_EQ(success->messageText(), c.message) << c.coinType << c.direction;
        EXPECT_EQ(success->buttonText(), c.button) << c.coinType << c.direction;
    }
    // Before a trade has written its amount the pane shows a plain 0. Once written, the text is
    // shown as given, with its two decimals.
    EXPECT_EQ(success->amountText(), QStringLiteral("0"));
    wallet->successAmount.setValue(QStringLiteral("250.00"));
    wallet->successPaymentMethod.setValue(QStringLiteral("Bank card"));
    EXPECT_EQ(success->amountText(), QStringLiteral("250.00"));
    EXPECT_EQ(success->methodText(), QStringLiteral("Bank card"));
    tap(success->detailsButton());
    EXPECT_EQ(wallet->paneIndex.value(), 8);
    // The source differs from the one the notices record, so the order details can tell where they
    // were opened from.
    EXPECT_EQ(wallet->detailsSource.value(), QStringLiteral("successPage"));
}

} // namespace
