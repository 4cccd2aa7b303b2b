/*
 * Checks the wallet pages that are opened as routes: the amounts and buttons of the balance card,
 * the taps after which the balance is asked again, the controllers in use, and the way from a
 * notice to its transaction. The registry is the state that pages and tests share. A wallet or
 * trading controller that is already registered is reused by the page, while the messages
 * controller comes and goes with its route. Tests therefore register controllers and script
 * answers before they open a route, and compare addresses to see which controller is in use.
 */
#include "home_fixture.h"

#include "app/ui_kit/paging_list.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/wallet_home_pages.h"
#include "app/wallet/wallet_route_bindings.h"

namespace {

using namespace wallet_home_tests;
using app::wallet::newer::CardPackage;
using app::wallet::newer::MessageCard;

class WalletHomeTest : public HomeFixture {};

TEST_F(WalletHomeTest, TheCardShowsTheStripForEveryAccountKindButTwoAndItsAmountsInTheShortestForm)
{
    struct Case {
        const char* kind;
        qint64 gold;
        qint64 goldLock;
        bool strip;
        const char* available;
        const char* frozen;
        const char* total;
    };
    // 12345 and 55 hundredths are shown as 123.45 and 0.55, and their sum 12400 as 124.0, because
    // one decimal is kept. Of the kinds tested here only "2" goes without the strip; an empty kind
    // has it.
    const Case cases[] = {
        {"", 0, 0, true, "0.0", "0.0", "0.0"},
        {"1", 12345, 55, true, "123.45", "0.55", "124.0"},
        {"2", 100, 250, false, "1.0", "2.5", "3.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        app::Wallet wallet;
        wallet.gold = app::Money::fromHundredths(c.gold);
        wallet.goldLock = app::Money::fromHundredths(c.goldLock);
        CardPackage card(wallet, QString::fromLatin1(c.kind), window.get());
        EXPECT_EQ(card.showsStrip(), c.strip);
        EXPECT_EQ(card.height(), c.strip ? CardPackage::kHeightWithStrip : CardPackage::kHeightWithoutStrip);
        // Without the strip these buttons must not exist at all, hence the check for null. The two
        // buttons checked after the loop are there in both layouts.
        for (const char* key : {"sell", "buy", "orders"}) {
            EXPECT_EQ(card.button(QString::fromLatin1(key)) != nullptr, c.strip) << key;
        }
        EXPECT_NE(card.button(QStringLiteral("change_list")), nullptr);
        EXPECT_NE(card.button(QStringLiteral("bills")), nullptr);
        EXPECT_EQ(card.availableText(), QString::fromLatin1(c.available));
        EXPECT_EQ(card.frozenText(), QString::fromLatin1(c.frozen));
        EXPECT_EQ(card.totalText(), QString::fromLatin1(c.total));
    }
}

TEST_F(WalletHomeTest, SellAndBuyAskTheBalanceAgainOnceTheirPagesCloseAndTheOtherButtonsDoNot)
{
    server.on(kWalletRoute, ApiAnswer::success(walletData(12345, 55)));
    auto& registry = framework::Registry::instance();
    // The main page's balance, registered at start.
    auto& shared = registry.put<app::WalletController>(std::make_unique<app::WalletController>());
    // Waits for the first load, so that its request is already included in the counts taken below.
    ASSERT_TRUE(testing_support::waitUntil([&] { return shared.wallet.value().gold.hundredths() == 12345; }));
    settle();
    useWalletRoutes();
    openRoute(QStringLiteral("/wallet"));
    EXPECT_EQ(registry.tryFind<app::WalletController>(), &shared) << "the main page's controller is kept";
    auto* home = shownPage<app::WalletView>();
    ASSERT_NE(home, nullptr);
    ASSERT_NE(home->card(), nullptr);
    EXPECT_EQ(home->card()->availableText(), QStringLiteral("123.45"));

    struct Case {
        const char* button;
        const char* route;
        // Whether closing the opened page has to cause one more balance request.
        bool refreshes;
    };
    const Case cases[] = {
        {"change_list", "/change_log", false},
        {"bills", "/bill_history", false},
        {"orders", "/transaction_history", false},
        {"sell", "/sell_coins", true},
        {"buy", "/TransactionSubmitWallet", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_EQ(routes->currentName(), QStringLiteral("/wallet"));
        // Taken anew in each pass, since sell and buy each add a request.
        const qsizetype asked = server.requestsTo(kWalletRoute).size();
        tap(shownPage<app::WalletView>()->card()->button(QString::fromLatin1(c.button)));
        settle();
        ASSERT_EQ(routes->currentName(), QString::fromLatin1(c.route));
        const QVariantMap arguments = routes->arguments().toMap();
        if (QLatin1String(c.button) == QLatin1String("sell")) {
            EXPECT_EQ(arguments.value(QStringLiteral("bool")).toBool(), true);
            EXPECT_EQ(arguments.value(QStringLiteral("gold_type")).toLongLong(), 0);
        } else if (QLatin1String(c.button) == QLatin1String("buy")) {
            EXPECT_EQ(arguments.value(QStringLiteral("walletBalance")).toString(), QStringLiteral("123.45"));
            EXPECT_EQ(arguments.value(QStringLiteral("transactionType")).toInt(), 1);
            EXPECT_NE(registry.tryFind<app::TransactionController>(), nullptr)
                << "the buy page opened from the wallet home finds a trading controller";
        } else if (QLatin1String(c.button) == QLatin1String("bills")) {
            EXPECT_EQ(arguments.value(QStringLiteral("tradeType")).toInt(), 0);
        } else if (QLatin1String(c.button) == QLatin1String("orders")) {
            EXPECT_EQ(arguments.value(QStringLiteral("status")).toInt(), 0);
        }
        // Together with the check after back(), this ties the request to the closing of the page
        // and not to the tap.
        EXPECT_EQ(server.requestsTo(kWalletRoute).size(), asked) << "nothing asked while the page is open";
        back();
        EXPECT_EQ(server.requestsTo(kWalletRoute).size(), asked + (c.refreshes ? 1 : 0));
    }

    // A pull at the top of the body asks the balance again.
    const qsizetype asked = server.requestsTo(kWalletRoute).size();
    shownPage<app::WalletView>()->pullToRefresh();
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kWalletRoute).size() == asked + 1; }));
    settle();
    EXPECT_FALSE(shownPage<app::WalletView>()->refresher()->isSpinning());
    // Registered by the test and not by a route, so no route releases it, and the registry
    // outlives the fixture.
    registry.remove<app::WalletController>({}, true);
}

TEST_F(WalletHomeTest, TheBuyPageFromTheMarketKeepsTheMarketsController)
{
    useWalletRoutes();
    // Registered before the route opens, unlike in the test above, where the buy page has to come
    // with a controller of its own.
    app::TransactionController& market = registerTrading();
    openRoute(QStringLiteral("/TransactionSubmitWallet"), QVariantMap{{QStringLiteral("transactionType"), 1}});
    EXPECT_EQ(framework::Registry::instance().tryFind<app::TransactionController>(), &market);
    back();
    // Closing the page must not release a controller that it only borrowed.
    EXPECT_EQ(framework::Registry::instance().tryFind<app::TransactionController>(), &market);
}

TEST_F(WalletHomeTest, TheInformationPageRegistersNothingAndOpensTheNotices)
{
    // A route without a binding brings no controller along. The checks on the open page below
    // confirm the same in the registry.
    EXPECT_EQ(app::walletRouteBinding(QStringLiteral("/wallet_information")), nullptr);
    useWalletRoutes();
    auto& registry = framework::Registry::instance();
    openRoute(QStringLiteral("/wallet_information"));
    EXPECT_FALSE(registry.isRegistered<app::WalletMessagesController>());
    EXPECT_FALSE(registry.isRegistered<app::WalletController>());
    auto* information = shownPage<app::WalletInformationView>();
    ASSERT_NE(information, nullptr);
    tap(information->messagesRow());
    settle();
    EXPECT_EQ(routes->currentName(), QStringLiteral("/wallet_messages"));
    EXPECT_TRUE(registry.isRegistered<app::WalletMessagesController>());
    back();
    // Gives the release of the controller another turn of the event loop before the registry is
    // asked.
    testing_support::spin();
    EXPECT_FALSE(registry.isRegistered<app::WalletMessagesController>()) << "released with its route";
}

TEST_F(WalletHomeTest, ANoticeTapMarksItReadAndOpensItsTransactionWithoutReloadingTheList)
{
    auto& me = registerController();
    settle();
    // A notice that lacks optional fields. Without is_read it counts as read, and without extra_id
    // the details are opened with transactionId -1.
    Json unmarked = notice(7, 10001, std::nullopt, std::nullopt);
    unmarked.erase("extra_id");
    server.on(kMessagesRoute, ApiAnswer::success(noticePage({unmarked, notice(8, 10002, 1, 2)})));
    server.on(kReadRoute, ApiAnswer::success());
    useWalletRoutes();
    openRoute(QStringLiteral("/wallet_messages"));
    auto* page = shownPage<app::WalletMessagesView>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->cards().size() == 2; }));
    EXPECT_EQ(page->emptyLabel(), nullptr);
    MessageCard* first = page->cards().at(0);
    // Type 10001 is worded as a recharge and type 10002, on the second card, as a withdrawal.
    EXPECT_EQ(first->kindText(), shown("recharge"));
    EXPECT_TRUE(first->showsSeen()) << "a notice without is_read counts as read";
    EXPECT_EQ(first->seenText(), shown("seen"));
    EXPECT_EQ(first->buttonText(), shown("view"));
    // Midnight stays hour 00 on this card, while the desktop card would write 24:05.
    EXPECT_EQ(first->timeText(), QStringLiteral("2025-03-03 00:05:00"));
    EXPECT_FALSE(page->cards().at(1)->showsSeen());
    EXPECT_EQ(page->cards().at(1)->kindText(), shown("withdraw"));

    // The list has been loaded by now. Clearing its request makes the last check of this test
    // prove that the tap causes no reload.
    server.clearRequests();
    tap(first->button());
    settle();
    EXPECT_EQ(routes->currentName(), QStringLiteral("/transaction_detail_page"));
    const QVariantMap arguments = routes->arguments().toMap();
    EXPECT_EQ(arguments.value(QStringLiteral("transactionId")).toLongLong(), -1);
    EXPECT_EQ(arguments.value(QStringLiteral("from")).toString(), QStringLiteral("successPage"));
    // The count is asked after the mark-read, so once its request is in, the mark-read request can
    // be counted.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(settings_tests::kUnreadRoute).isEmpty(); }));
    ASSERT_EQ(server.requestsTo(kReadRoute).size(), 1);
    EXPECT_EQ(server.requestsTo(kReadRoute).first().json(), (Json{{"user_id", 42}, {"id", 7}}));
    EXPECT_TRUE(server.requestsTo(kMessagesRoute).isEmpty()) << "the list is not reloaded";
    (void)me;
}

TEST_F(WalletHomeTest, AnEmptyNoticeListShowsOnlyItsText)
{
    // No notices are scripted here, so the page depends on the base fixture's answer holding none.
    useWalletRoutes();
    openRoute(QStringLiteral("/wallet_messages"));
    auto* page = shownPage<app::WalletMessagesView>();
    ASSERT_NE(page, nullptr);
    settle();
    EXPECT_TRUE(page->cards().isEmpty());
    // The label is null as long as there are cards, as the test above shows, so its mere presence
    // is part of the result.
    ASSERT_NE(page->emptyLabel(), nullptr);
    EXPECT_EQ(page->emptyLabel()->text(), shown("you_don't_have_messages"));
    EXPECT_FALSE(anyLoadingShown());
}

} // namespace
