/*
 * Drives the wallet controllers against a scripted server and checks their observable values, the
 * requests they send and the toasts they show. A test usually sets the answers first, because
 * creating a controller already starts its loads, then waits for the values to arrive before
 * acting. Controlled timers stand in for real delays. The desktop controller and the shared one
 * are tested separately, as they differ in how they treat failures, and the last test reads
 * records from JSON without any controller.
 */
#include "tests/wallet/wallet_fixture.h"

#include "app/ui_kit/newer_app_bars.h"

namespace {

using namespace wallet_tests;

class PcWalletControllerTest : public WalletFixture {};

TEST_F(PcWalletControllerTest, TheStartLoadsRunSideBySideAndTheReplyThatArrivesLastWins)
{
    // Held requests stay unanswered until released. If the two loads ran one after the other, the
    // second would never be sent and the count below would stay at 1.
    server.on(kWalletRoute, ApiAnswer::hold());
    server.on(kMessagesRoute, ApiAnswer::hold());
    auto& wallet = framework::Registry::instance().put<app::PcWalletController>(
        std::make_unique<app::PcWalletController>());
    // Both asked before either is answered.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 2; }));
    EXPECT_EQ(server.requestsTo(kWalletRoute).first().json(), (Json{{"user_id", 42}}));
    EXPECT_EQ(server.requestsTo(kMessagesRoute).first().json(),
              (Json{{"user_id", 42}, {"message_type", 0}, {"pageNum", 1}, {"pageSize", 20}}));
    // The same body answers both held requests, so it has to suit both readers: the balance fields
    // for the wallet and "list" for the notices.
    Json both = walletData(12345, 50);
    both["list"] = Json::array({notice(1, 10001)});
    server.releaseHeld(ApiAnswer::success(both));
    // Each value gets its own wait, because either reply may be handled first.
    ASSERT_TRUE(testing_support::waitUntil([&] { return wallet.messages.size() == 1; }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return wallet.wallet.value().gold.hundredths() == 12345; }));
    EXPECT_EQ(wallet.wallet.value().goldLock.hundredths(), 50);

    // Two loads under way: the first answered later than the second; its answer stays.
    int asked = 0;
    // The first load gets one notice after 300 ms, the second gets two at once, so the replies
    // arrive in the opposite order to the requests.
    server.on(kMessagesRoute, [&asked](const fakes::ApiRequest&) {
        ++asked;
        return asked == 1 ? ApiAnswer::success(noticePage({notice(7, 1)})).after(std::chrono::milliseconds(300))
                          : ApiAnswer::success(noticePage({notice(8, 1), notice(9, 1)}));
    });
    framework::startTask(wallet.fetchMessages());
    // The second load may start only when the server has counted the first, otherwise it would be
    // unclear which of them gets the delayed answer.
    ASSERT_TRUE(testing_support::waitUntil([&] { return asked == 1; }));
    framework::startTask(wallet.fetchMessages());
    // Seeing two notices and then one proves that the late reply replaced the newer list. Checking
    // only the final size could not show that the second load had been applied at all.
    ASSERT_TRUE(testing_support::waitUntil([&] { return wallet.messages.size() == 2; }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return wallet.messages.size() == 1; }));
    EXPECT_EQ(wallet.messages.at(0).id, 7);
}

TEST_F(PcWalletControllerTest, ABalanceThatIsNoMapAndAFailedNoticeLoadChangeNothing)
{
    server.on(kWalletRoute, ApiAnswer::success(walletData(500, 20)));
    server.on(kMessagesRoute, ApiAnswer::success(noticePage({notice(1, 10001), notice(2, 10002)})));
    app::PcWalletController& wallet = registerWallet();
    // The start loads must be over before the answers change below, or a late one could be
    // mistaken for the result of a later call.
    ASSERT_TRUE(testing_support::waitUntil([&] { return wallet.messages.size() == 2; }));
    const app::Wallet before = wallet.wallet.value();
    EXPECT_EQ(before.gold.hundredths(), 500);

    // A successful reply whose data is an array, not an object, must be ignored and leave the last
    // balance.
    server.on(kWalletRoute, ApiAnswer::success(Json::array({1, 2})));
    testing_support::await(wallet.fetchWallet());
    EXPECT_EQ(wallet.wallet.value(), before);
    server.on(kWalletRoute, ApiAnswer::failure(1, QStringLiteral("no wallet")));
    testing_support::await(wallet.fetchWallet());
    EXPECT_EQ(wallet.wallet.value(), before);

    // Three different ways to fail: a refusal by the API, an HTTP error, and a successful reply
    // with an entry that cannot be read because its id is text. The two notices loaded at the
    // start must survive each of them.
    for (const ApiAnswer& broken : {ApiAnswer::failure(1, QStringLiteral("refused")), ApiAnswer::http(500),
                                    ApiAnswer::success(Json{{"list", Json::array({Json{{"id", "x"}}})}})}) {
        server.on(kMessagesRoute, broken);
        testing_support::await(wallet.fetchMessages());
        EXPECT_EQ(wallet.messages.size(), 2);
        EXPECT_FALSE(anyLoadingShown()) << "the loading box closes in every case";
    }
    // Moves the controlled clock on before looking, so that a message put off by up to 100 ms
    // would be visible by now.
    timers.advance(100);
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("refused")));
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("no wallet")));
}

TEST_F(PcWalletControllerTest, TheAmountMirrorFollowsTheTypedAmountWithTwoDecimals)
{
    app::PcWalletController& wallet = registerWallet();
    struct Case {
        const char* typed;
        const char* mirror;
    };
    // The cases share one controller, so their order matters: a rejected text leaves the mirror of
    // the case before it. "1a" keeps 12.50 from "12.5", and "1.2.3" and "1e5" keep 7.00 from "7.".
    // An empty text clears the mirror, and extra decimals are cut, not rounded: 0.129 gives 0.12.
    const std::vector<Case> cases = {
        {"12", "12.00"}, {"12.5", "12.50"}, {"1a", "12.50"}, {"", ""},      {"0.129", "0.12"},
        {".5", "0.50"},  {"7.", "7.00"},    {"1.2.3", "7.00"}, {"1e5", "7.00"}, {"100000", "100000.00"},
    };
    for (const Case& c : cases) {
        wallet.amountInput.setValue(QString::fromLatin1(c.typed));
        EXPECT_EQ(wallet.amountMirror.value(), QString::fromLatin1(c.mirror)) << c.typed;
    }
}

TEST_F(PcWalletControllerTest, TheHistoryFilterKeepsTheTabsTypeAndTheRestOfTheRecord)
{
    app::PcWalletController& wallet = registerWallet();
    using app::TransactionData;
    // The full record says total 5 and the shown one says 9, which reveals whose other fields the
    // filter keeps. Entries 3 and 5 have no type and so must not appear under either tab.
    app::TransactionHistoryData page;
    page.pageNum = 1;
    page.total = 5;
    page.list = std::vector<TransactionData>{TransactionData{.id = 1, .transactionType = 1},
                                             TransactionData{.id = 2, .transactionType = 2}, TransactionData{.id = 3},
                                             TransactionData{.id = 4, .transactionType = 1}, TransactionData{.id = 5}};
    wallet.fullHistory.setValue(page);
    wallet.shownHistory.setValue(app::TransactionHistoryData::fromJson(Json{{"total", 9}, {"list", Json::array()}}));
    struct Case {
        int tab;
        std::vector<qint64> ids;
    };
    // Tabs 1 and 2 select the entries of that type. Tabs 0 and 7 match no type and leave the shown
    // list alone, so they still show entry 2 from the case before; reordering the cases would
    // change what is expected.
    for (const Case& c : std::vector<Case>{{1, {1, 4}}, {2, {2}}, {0, {2}}, {7, {2}}}) {
        int told = 0;
        QObject context;
        wallet.shownHistory.listen(&context, [&told](const app::TransactionHistoryData&) { ++told; });
        wallet.historyTab.setValue(c.tab);
        wallet.filterTransactions();
        std::vector<qint64> ids;
        for (const app::TransactionData& entry : wallet.shownHistory.value().list.value()) {
            // A missing id becomes 0, which is in none of the expected lists and so fails the
            // comparison.
            ids.push_back(entry.id.value_or(0));
        }
        EXPECT_EQ(ids, c.ids) << c.tab;
        EXPECT_EQ(wallet.shownHistory.value().total, 9) << "the shown record's other fields stay";
        // At least one notification is needed even for the last two tabs, where the list stays the
        // same. More than one is allowed.
        EXPECT_GE(told, 1);
    }
}

TEST_F(PcWalletControllerTest, NextShowsItsToastAndSendsNothing)
{
    app::PcWalletController& wallet = registerWallet();
    struct Case {
        const char* amount;
        int coinType;
        const char* toast;
    };
    // The complaint about an empty amount needs both an empty text and coin type 0. With coin type
    // 3 the empty amount is passed over, and the missing bank card is reported instead, as it is
    // for "5" and "abc".
    for (const Case& c : std::vector<Case>{{"", 0, "amount_empty"}, {"5", 0, "select_bank_card"},
                                           {"", 3, "select_bank_card"}, {"abc", 0, "select_bank_card"}}) {
        // Three cases expect the same text, so a toast left from the case before would make the
        // next one pass wrongly. The host may not exist yet, hence the check.
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->clearToasts();
        }
        wallet.amountInput.setValue(QString::fromLatin1(c.amount));
        wallet.coinType.setValue(c.coinType);
        const qsizetype before = server.requests().size();
        wallet.transactMoney();
        EXPECT_TRUE(toastSeen(shown(c.toast))) << c.amount << " " << c.coinType;
        EXPECT_FALSE(anyLoadingShown());
        // Gives a request that was started but not yet sent the time to reach the server before
        // the counts are compared.
        settle();
        EXPECT_EQ(server.requests().size(), before);
    }
}

TEST_F(PcWalletControllerTest, ABillIsHandedOverAtOnceAndLoadedAHundredMillisecondsLater)
{
    // The two order routes answer in different shapes: here the order sits under "pre_trade",
    // while the other route returns its fields at the top level. The test reads both through
    // preTrade().
    server.on(kChatOrderRoute,
              ApiAnswer::success(Json{{"pre_trade", {{"info_no", "P-1"}, {"trade_amount", 12345}, {"status", 2}}}}));
    server.on(kCmsOrderRoute, ApiAnswer::success(Json{{"info_no", "C-9"}, {"trade_amount", 500}}));
    app::PcWalletController& wallet = registerWallet();
    // The source type picks the route: 6 asks for the order by "pre_trade_id", 4 further down asks
    // by "transaction_id". The bill's values and the pane are set at once, before the detail is
    // loaded.
    wallet.gotToBillDetails(31, 6, QStringLiteral("2"));
    auto* bill = framework::Registry::instance().tryFind<app::BillDetailsController>();
    ASSERT_NE(bill, nullptr);
    EXPECT_EQ(bill->billId, 31);
    EXPECT_EQ(bill->sourceType, 6);
    EXPECT_EQ(bill->transactionTypeText, QStringLiteral("2"));
    EXPECT_EQ(bill->userId, 42);
    EXPECT_EQ(wallet.paneIndex.value(), 12);
    // Stops one millisecond short of the delay to show that nothing is sent early; the next single
    // millisecond triggers the load.
    timers.advance(99);
    settle();
    EXPECT_TRUE(server.requestsTo(kChatOrderRoute).isEmpty());
    timers.advance(1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return bill->detail.value().has_value(); }));
    EXPECT_EQ(server.requestsTo(kChatOrderRoute).first().json(), (Json{{"pre_trade_id", 31}}));
    EXPECT_EQ(bill->detail.value()->preTrade()->infoNo, QStringLiteral("P-1"));
    EXPECT_EQ(bill->detail.value()->preTrade()->tradeAmount, app::Money::fromHundredths(12345));
    EXPECT_EQ(app::BillDetailsController::getStatus(bill->detail.value()->preTrade()->status), shown("received"));

    // A second bill goes to the same controller with its own values, by its transaction.
    wallet.paneIndex.setValue(11);
    // The controller is registered already, so it must be reused and given the new values. A
    // second instance would leave anything holding the first one with the old bill.
    wallet.gotToBillDetails(32, 4, QStringLiteral("1"));
    EXPECT_EQ(framework::Registry::instance().tryFind<app::BillDetailsController>(), bill);
    EXPECT_EQ(bill->transactionTypeText, QStringLiteral("1"));
    timers.advance(100);
    // Waits for the new number and not just for a value, since the first bill's detail is still
    // there and would satisfy that at once.
    ASSERT_TRUE(testing_support::waitUntil([&] { return bill->detail.value()->preTrade()->infoNo == QStringLiteral("C-9"); }));
    EXPECT_EQ(server.requestsTo(kCmsOrderRoute).first().json(), (Json{{"transaction_id", 32}}));

    // A refused detail leaves the bill shown.
    server.on(kCmsOrderRoute, ApiAnswer::failure(1, QStringLiteral("gone")));
    wallet.gotToBillDetails(33, 4, QStringLiteral("1"));
    timers.advance(100);
    // Wait for the second request to arrive, then settle so that its refusal is handled. Checking
    // earlier would find the old bill whether or not the refusal changed it.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kCmsOrderRoute).size() == 2; }));
    settle();
    EXPECT_EQ(bill->detail.value()->preTrade()->infoNo, QStringLiteral("C-9"));
}

// Every value below is first moved away from what the reset gives it, or from what it must leave,
// so an untouched field cannot pass for a reset one and the other way round.
TEST_F(PcWalletControllerTest, TheResetClearsTheWorkingStateAndLeavesTheRest)
{
    server.on(kWalletRoute, ApiAnswer::success(walletData(700)));
    server.on(kMessagesRoute, ApiAnswer::success(noticePage({notice(1, 10001)})));
    app::PcWalletController& wallet = registerWallet();
    ASSERT_TRUE(testing_support::waitUntil([&] { return wallet.messages.size() == 1; }));
    wallet.paneIndex.setValue(6);
    int channelResets = 0;
    QObject channelWatch;
    // The reset is seen by its notification, because this test never fills the channel list and
    // its value alone would tell nothing.
    wallet.channelList.listen(&channelWatch, [&channelResets](const app::ChannelList&) { ++channelResets; });
    wallet.selectedCardLabel.setValue(QStringLiteral("card 1"));
    wallet.coinType.setValue(3);
    wallet.presetAmount.setValue(QStringLiteral("3000"));
    wallet.cardholderNameInput.setValue(QStringLiteral("Ada"));
    wallet.cardNumberInput.setValue(QStringLiteral("6222"));
    wallet.bankNameInput.setValue(QStringLiteral("Bank"));
    wallet.bankAddressInput.setValue(QStringLiteral("Street"));
    // Setting the amount also fills the mirror with "12.00", which is why the mirror can be
    // checked for being cleared below.
    wallet.amountInput.setValue(QStringLiteral("12"));
    wallet.direction.setValue(2);
    wallet.successAmount.setValue(QStringLiteral("12"));
    wallet.successPaymentMethod.setValue(QStringLiteral("Bank"));
    wallet.detailsSource.setValue(QStringLiteral("successPage"));
    app::TransactionHistoryData oneEntry;
    oneEntry.list = std::vector<app::TransactionData>{app::TransactionData{.id = 1}};
    wallet.fullHistory.setValue(oneEntry);
    wallet.historyTab.setValue(2);
    wallet.marketStartPriceInput.setValue(QStringLiteral("5"));
    wallet.marketEndPriceInput.setValue(QStringLiteral("9"));
    wallet.marketPaymentType.setValue(2);
    wallet.marketSplit.setValue(1);
    wallet.cardPickerExpansion.setValue(true);
    // Changes the stored user id behind the controller's back. The reset must read it again, and
    // the balance request at the end must carry 43 in place of 42.
    app::PreferencesStore::instance().setString(QString::fromLatin1(prefs::kUserId), QStringLiteral("43"));

    wallet.initializeDate();
    EXPECT_EQ(channelResets, 1);
    EXPECT_EQ(wallet.selectedCardLabel.value(), shown("select_bank_card"));
    EXPECT_EQ(wallet.coinType.value(), 0);
    // The preset amount goes back to "100" and the success amount to "0", not to empty texts.
    EXPECT_EQ(wallet.presetAmount.value(), QStringLiteral("100"));
    for (const auto* input : {&wallet.cardholderNameInput, &wallet.cardNumberInput, &wallet.bankNameInput,
                              &wallet.bankAddressInput, &wallet.amountInput, &wallet.amountMirror,
                              &wallet.successPaymentMethod, &wallet.detailsSource}) {
        EXPECT_TRUE(input->value().isEmpty());
    }
    EXPECT_EQ(wallet.direction.value(), 0);
    EXPECT_EQ(wallet.successAmount.value(), QStringLiteral("0"));
    EXPECT_EQ(wallet.userId, QStringLiteral("43"));
    EXPECT_FALSE(wallet.fullHistory.value().list.has_value());
    // The history starts on tab 1, not 0; in the filter test above, 0 matches no type.
    EXPECT_EQ(wallet.historyTab.value(), 1);
    // What the reset leaves.
    EXPECT_EQ(wallet.paneIndex.value(), 6);
    EXPECT_EQ(wallet.wallet.value().gold.hundredths(), 700);
    EXPECT_EQ(wallet.messages.size(), 1);
    EXPECT_EQ(wallet.marketStartPriceInput.value(), QStringLiteral("5"));
    EXPECT_EQ(wallet.marketEndPriceInput.value(), QStringLiteral("9"));
    EXPECT_EQ(wallet.marketPaymentType.value(), 2);
    EXPECT_EQ(wallet.marketSplit.value(), 1);
    EXPECT_TRUE(wallet.cardPickerExpansion.value());

    // Home: pane 0, the reset, the balance asked again.
    const qsizetype asked = server.requestsTo(kWalletRoute).size();
    wallet.goToHome();
    EXPECT_EQ(wallet.paneIndex.value(), 0);
    // Compared with the count taken just before, as the start load already asked for the balance
    // once.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kWalletRoute).size() == asked + 1; }));
    EXPECT_EQ(server.requestsTo(kWalletRoute).last().json(), (Json{{"user_id", 43}}));
}

TEST_F(PcWalletControllerTest, TheWalletTitleBarsDefaultBackStillShowsTheFirstPane)
{
    app::PcWalletController& wallet = registerWallet();
    // Starts from several panes so that going to pane 0 is seen as a fixed target and not as one
    // step back.
    for (const int pane : {3, 9, 12}) {
        wallet.paneIndex.setValue(pane);
        app::WalletAppbarPc bar(QStringLiteral("title"));
        bar.resize(600, 83);
        bar.show();
        // No back handler is given to the bar, so the tap runs its default one, which has to find
        // the registered controller.
        tap(bar.backButton());
        EXPECT_EQ(wallet.paneIndex.value(), 0) << pane;
    }
    // The frame's moves between panes.
    wallet.goToChangeList();
    EXPECT_EQ(wallet.paneIndex.value(), 9);
    wallet.goToHistory();
    EXPECT_EQ(wallet.paneIndex.value(), 10);
    wallet.goToBillHistory();
    EXPECT_EQ(wallet.paneIndex.value(), 11);
    // Besides changing the pane, this stores the page it was opened from.
    wallet.goToTransDetails(QStringLiteral("successPage"));
    EXPECT_EQ(wallet.paneIndex.value(), 8);
    EXPECT_EQ(wallet.detailsSource.value(), QStringLiteral("successPage"));
}

TEST_F(PcWalletControllerTest, ReadingANoticeRefreshesTheUnreadCountThenTheNotices)
{
    // The unread count is kept by this controller, so it must be registered before a notice is
    // read.
    app::MeController& me = registerController();
    server.on(settings_tests::kUnreadRoute, ApiAnswer::success(Json{{"no_read_count", 1}}));
    app::PcWalletController& wallet = registerWallet();
    // Drops the requests of the start loads, otherwise the read request could not be expected at
    // position 0.
    server.clearRequests();
    testing_support::await(wallet.readMessage(5));
    EXPECT_EQ(server.requestsTo(kReadRoute).first().json(), (Json{{"user_id", 42}, {"id", 5}}));
    EXPECT_TRUE(testing_support::waitUntil([&] { return me.walletUnreadCount.value() == 1; }));
    const QList<fakes::ApiRequest> requests = server.requests();
    QStringList order;
    for (const fakes::ApiRequest& request : requests) {
        order << request.path;
    }
    EXPECT_EQ(order.indexOf(kReadRoute), 0);
    // indexOf gives -1 for a path that was not asked, so a position above 0 shows both that the
    // request was sent and that it came after the read.
    EXPECT_GT(order.indexOf(kMessagesRoute), 0);
    EXPECT_GT(order.indexOf(settings_tests::kUnreadRoute), 0);
}

class WalletControllerTest : public WalletFixture {};

TEST_F(WalletControllerTest, TheUserTypeIsReadAsTextOrAsANumber)
{
    const QString key = QString::fromLatin1(prefs::kUserType);
    struct Case {
        std::function<void()> store;
        const char* shared;  // the balance's, "0" when absent
        const char* desktop; // the desktop frame's, empty when absent
    };
    // The stored value may be text or a number, and both controllers must turn either into text.
    // They differ only when the key is absent: "0" for the shared one, empty for the desktop one.
    // The lambdas run inside the loop, so each case sets the store just before its controllers are
    // created.
    const std::vector<Case> cases = {
        {[&] { app::PreferencesStore::instance().remove(key); }, "0", ""},
        {[&] { app::PreferencesStore::instance().setString(key, QStringLiteral("2")); }, "2", "2"},
        {[&] { app::PreferencesStore::instance().setInt(key, 3); }, "3", "3"},
    };
    for (const Case& c : cases) {
        c.store();
        auto& shared = framework::Registry::instance().put<app::WalletController>(std::make_unique<app::WalletController>());
        auto& desktop = framework::Registry::instance().put<app::PcWalletController>(
            std::make_unique<app::PcWalletController>());
        testing_support::spin();
        EXPECT_EQ(shared.userType.value(), QString::fromLatin1(c.shared)) << c.shared;
        EXPECT_EQ(desktop.userType.value(), QString::fromLatin1(c.desktop)) << c.desktop;
        // Lets the start loads finish before the controllers are removed, so no reply meant for
        // one case arrives during the next. Removing them makes the next case create new ones,
        // which read the store again.
        settle();
        framework::Registry::instance().remove<app::WalletController>({}, true);
        framework::Registry::instance().remove<app::PcWalletController>({}, true);
    }
}

TEST_F(WalletControllerTest, TheBalanceIsAskedTwiceAtStartAndAFailureKeepsItWithAToast)
{
    server.on(kWalletRoute, ApiAnswer::success(walletData(2500, 100)));
    auto& shared = framework::Registry::instance().put<app::WalletController>(std::make_unique<app::WalletController>());
    // Two requests are expected from creating the controller alone. The count is checked again
    // after settling, to rule out a third.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kWalletRoute).size() == 2; }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return shared.wallet.value().gold.hundredths() == 2500; }));
    settle();
    EXPECT_EQ(server.requestsTo(kWalletRoute).size(), 2);

    // Here a refused balance shows the server's message, unlike in the desktop controller, which
    // stays silent. The old amount is kept in both.
    server.on(kWalletRoute, ApiAnswer::failure(1, QStringLiteral("bad input")));
    testing_support::await(shared.refreshWallet());
    EXPECT_EQ(shared.wallet.value().gold.hundredths(), 2500);
    EXPECT_TRUE(toastSeen(QStringLiteral("bad input")));

    // Clears the toast of the refusal, since the check at the end requires that none is visible.
    if (app::OverlayHost* host = app::OverlayHost::current()) {
        host->clearToasts();
    }
    // The request succeeds but its data is a plain text. That counts as no balance and not as a
    // failure, so the old values stay and nothing is shown.
    server.on(kWalletRoute, ApiAnswer::success(Json("not a map")));
    testing_support::await(shared.refreshWallet());
    EXPECT_EQ(shared.wallet.value().goldLock.hundredths(), 100);
    timers.advance(100);
    EXPECT_EQ(app::OverlayHost::current()->visibleToast(), nullptr) << "no message for data that is no map";
}

TEST_F(WalletControllerTest, TheNoticePageLoadsTheFirstPageAndMarksOneRead)
{
    registerController();
    // The two notices are opposites, so a reader that ignored the fields would fail on one of
    // them: the first is a recharge that has been read, the second is neither and has a processing
    // state.
    server.on(kMessagesRoute, ApiAnswer::success(noticePage({notice(1, 10001, 2), notice(2, 10002, 1, 1, 1)})));
    auto& notices = framework::Registry::instance().put<app::WalletMessagesController>(
        std::make_unique<app::WalletMessagesController>());
    ASSERT_TRUE(testing_support::waitUntil([&] { return notices.messages.size() == 2; }));
    EXPECT_EQ(server.requestsTo(kMessagesRoute).first().json(),
              (Json{{"user_id", 42}, {"message_type", 0}, {"pageNum", 1}, {"pageSize", 20}}));
    EXPECT_TRUE(notices.messages.at(0).recharge);
    EXPECT_TRUE(notices.messages.at(0).read);
    EXPECT_FALSE(notices.messages.at(1).recharge);
    EXPECT_FALSE(notices.messages.at(1).read);
    EXPECT_EQ(notices.messages.at(1).processing, app::WalletMessage::Processing::notProcessed);

    server.clearRequests();
    testing_support::await(notices.readMessage(2));
    EXPECT_EQ(server.requestsTo(kReadRoute).first().json(), (Json{{"user_id", 42}, {"id", 2}}));
    // Marking a notice as read must also ask for the unread count, which is why the owner of that
    // count was registered at the start.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(settings_tests::kUnreadRoute).isEmpty(); }));

    // A failed load keeps the two notices and shows the message, where the desktop controller
    // keeps them without a word.
    server.on(kMessagesRoute, ApiAnswer::failure(1, QStringLiteral("try later")));
    testing_support::await(notices.fetchMessages());
    EXPECT_EQ(notices.messages.size(), 2);
    EXPECT_TRUE(toastSeen(QStringLiteral("try later")));
}

TEST(WalletRecords, NoticesReadTheirFlagsAndProcessingState)
{
    using Processing = app::WalletMessage::Processing;
    struct Case {
        Json changes;
        bool recharge;
        bool read;
        Processing processing;
    };
    // Message code 10001 marks a recharge only as a number, not as text. Only is_read 1 means
    // unread; 2 or a missing flag means read. Channel 3 without "processed" has no processing
    // state, but with 2 it is processed, and a null channel without it counts as not processed.
    const std::vector<Case> cases = {
        {Json{{"message_code", 10001}}, true, true, Processing::none},
        {Json{{"message_code", "10001"}}, false, true, Processing::none},
        {Json{{"is_read", 1}}, false, false, Processing::none},
        {Json{{"is_read", 2}}, false, true, Processing::none},
        {Json{{"channel_type", 3}, {"processed", 2}}, false, true, Processing::processed},
        {Json{{"channel_type", 1}, {"processed", 1}}, false, true, Processing::notProcessed},
        {Json{{"channel_type", 2}, {"processed", 2}}, false, true, Processing::processed},
        {Json{{"channel_type", nullptr}}, false, true, Processing::notProcessed},
    };
    for (const Case& c : cases) {
        // The base entry has just enough to be read, and each case is laid over it. A key that is
        // named again replaces the base value, so the null case really sends a null channel and
        // does not fall back to 3.
        Json entry{{"id", 4}, {"create_time", "2025-03-03T10:00:00"}, {"channel_type", 3}};
        entry.update(c.changes);
        const app::WalletMessage message = app::WalletMessage::fromJson(entry);
        EXPECT_EQ(message.recharge, c.recharge) << c.changes.dump();
        EXPECT_EQ(message.read, c.read) << c.changes.dump();
        EXPECT_EQ(message.processing, c.processing) << c.changes.dump();
        // No case sets the order's id, so this is the value for a notice without one.
        EXPECT_EQ(message.extraId, -1);
    }
    // Both the id and the creation time are required; leaving out either one makes the record
    // unreadable instead of giving it a default.
    EXPECT_THROW((void)app::WalletMessage::fromJson(Json{{"create_time", "2025-03-03T10:00:00"}}),
                 app::records::RecordFormatError);
    EXPECT_THROW((void)app::WalletMessage::fromJson(Json{{"id", 1}}), app::records::RecordFormatError);
    // Amounts arrive as whole hundredths, so a fraction such as 1.5 is refused and not rounded. In
    // the same unit, 12345 below is shown as 123.45.
    EXPECT_THROW(
        (void)app::Wallet::fromJson(Json{{"gold", 1.5}, {"gold_lock", 0}, {"withdraw_limit", 0}, {"gold_type", 0}}),
        app::records::RecordFormatError);
    const app::Wallet wallet = app::Wallet::fromJson(walletData(12345, 5));
    EXPECT_EQ(wallet.gold.toShortText(), QStringLiteral("123.45"));
}

} // namespace
