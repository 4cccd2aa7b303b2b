/*
 * Tests the desktop wallet: the controller its views share, the switching of panes, the notice
 * list, the notice card's texts and the market filter. showFrame() puts a PCWalletView into the
 * fixture's window and waits until the balance and the messages have been asked for, so special
 * answers for these are scripted before it is called. Views and tests meet in the
 * PcWalletController held by the registry. Tests set its fields, such as paneIndex, to steer the
 * frame and read the outcome from the same fields.
 */
#include "home_fixture.h"

#include "app/core/translation_service.h"
#include "app/settings/pc_settings_view.h"
#include "app/wallet/pc_wallet_view.h"
#include "app/wallet/transaction_detail_controller.h"

namespace {

using namespace wallet_home_tests;

class DesktopWalletTest : public HomeFixture {
protected:
    void TearDown() override
    {
        // The frames are owned by this vector but are also children of the window. They must be
        // deleted while the window lives, or the window would delete them first and the vector a
        // second time.
        frames.clear();
        // Tapping a notice registers this controller in the global registry, from where it would
        // reach the next test.
        framework::Registry::instance().remove<app::TransactionDetailController>({}, true);
        HomeFixture::TearDown();
    }

    app::PCWalletView& showFrame()
    {
        auto frame = std::make_unique<app::PCWalletView>(window.get());
        frame->resize(900, 700);
        frame->show();
        // All requests so far count. For a second frame in the same test the condition already
        // holds through the first one, and settle() is what gives the new frame time to finish.
        EXPECT_TRUE(testing_support::waitUntil(
            [&] { return !server.requestsTo(kWalletRoute).isEmpty() && !server.requestsTo(kMessagesRoute).isEmpty(); }));
        settle();
        frames.push_back(std::move(frame));
        return *frames.back();
    }

    // Looked up on each call instead of being stored, so a test sees the controller that is
    // registered at that moment.
    app::PcWalletController& wallet() { return framework::Registry::instance().find<app::PcWalletController>(); }

    // Switches the newest frame to pane 3, the notice list, and waits until it holds count cards.
    // With another pane the cast gives null, and the result is an empty list. Callers take the
    // cards anew after each tap rather than keep pointers across a reload.
    QList<app::MessageCard*> shownNotices(int count)
    {
        wallet().paneIndex.setValue(3);
        auto* notices = qobject_cast<app::PcWalletMessagesView*>(frames.back()->shownPane());
        EXPECT_NE(notices, nullptr);
        EXPECT_TRUE(testing_support::waitUntil([&] { return notices && notices->cards().size() == count; }));
        return notices ? notices->cards() : QList<app::MessageCard*>();
    }

    // Growing the vector moves the pointers and not the frames, so references returned by
    // showFrame() stay valid.
    std::vector<std::unique_ptr<app::PCWalletView>> frames;
};

TEST_F(DesktopWalletTest, TwoWalletViewsShareOneControllerAndTheCardShowsTheSeededOrAnEmptyWallet)
{
    // Amounts are given in hundredths. 1234550 is shown as 12345.5 and 20000 as 200.0, and their
    // sum 1254550 as 12545.5: needless zeros go, but one decimal stays.
    server.on(kWalletRoute, ApiAnswer::success(walletData(1234550, 20000)));
    app::PCWalletView& first = showFrame();
    app::PcWalletController* made = &wallet();
    app::PCWalletView& second = showFrame();
    EXPECT_EQ(&wallet(), made) << "the second view keeps the registered controller";
    for (app::PCWalletView* view : {&first, &second}) {
        auto* home = qobject_cast<app::PcBankCardsView*>(view->pane(0));
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->card()->height(), app::CardPackage::kHeight);
        EXPECT_EQ(home->card()->availableText(), QStringLiteral("12345.5"));
        EXPECT_EQ(home->card()->frozenText(), QStringLiteral("200.0"));
        EXPECT_EQ(home->card()->totalText(), QStringLiteral("12545.5"));
    }
    server.on(kWalletRoute, ApiAnswer::success(walletData(0, 0)));
    // A single fetch on the shared controller has to reach the card that is already on screen.
    testing_support::await(wallet().fetchWallet());
    auto* home = qobject_cast<app::PcBankCardsView*>(first.pane(0));
    EXPECT_EQ(home->card()->availableText(), QStringLiteral("0.0"));
    EXPECT_EQ(home->card()->frozenText(), QStringLiteral("0.0"));
    EXPECT_EQ(home->card()->totalText(), QStringLiteral("0.0"));
}

TEST_F(DesktopWalletTest, EachPaneSwitchRemembersThePaneShownBefore)
{
    showFrame();
    struct Case {
        const char* name;
        // A pointer to member lets one loop call all three switches.
        void (app::PcWalletController::*go)();
        int pane;
    };
    const Case cases[] = {
        {"change list", &app::PcWalletController::goToChangeList, 9},
        {"history", &app::PcWalletController::goToHistory, 10},
        {"bill history", &app::PcWalletController::goToBillHistory, 11},
    };
    for (const Case& c : cases) {
        // Two different starting panes, so a switch that stored a fixed number as the previous
        // pane would fail.
        for (const int before : {0, 3}) {
            wallet().paneIndex.setValue(before);
            // A value no pane has here, which exposes a switch that forgets to store the pane
            // before it.
            wallet().previousPaneIndex.setValue(-5);
            (wallet().*c.go)();
            EXPECT_EQ(wallet().paneIndex.value(), c.pane) << c.name;
            EXPECT_EQ(wallet().previousPaneIndex.value(), before) << c.name;
        }
    }
}

TEST_F(DesktopWalletTest, ANoticeTapMarksItReadRefreshesTheCountReloadsAndOpensItsOwnTransaction)
{
    app::MeController& me = registerController();
    // The two notices belong to transactions 10 and 20, and the test tells them apart by these ids
    // later on.
    server.on(kMessagesRoute, ApiAnswer::success(noticePage({notice(1, 10001, 1), notice(2, 10002, 1, 2)})));
    server.on(kReadRoute, ApiAnswer::success());
    server.on(settings_tests::kUnreadRoute, ApiAnswer::success(Json{{"no_read_count", 1}}));
    showFrame();
    QList<app::MessageCard*> cards = shownNotices(2);
    ASSERT_EQ(cards.size(), 2);

    // Forgets the requests of the first load, so the counts below hold only what the tap causes.
    server.clearRequests();
    // Two clicks within 300 ms act once.
    QPointer<QWidget> button = cards[0]->button();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // The first click may already have led to the card being replaced, in which case the pointer
    // is null.
    if (button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // Moves the fake clock beyond the 300 ms, so that a second action which was merely delayed
    // would show up in the counts.
    timers.advance(400);
    testing_support::spin();
    EXPECT_EQ(wallet().paneIndex.value(), 8);
    EXPECT_EQ(wallet().previousPaneIndex.value(), 3);
    auto* first = framework::Registry::instance().tryFind<app::TransactionDetailController>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->idPc, std::optional<qint64>(10));
    // The reload is the last step of the chain. Once its request is in, the mark-read and count
    // requests before it can be counted without a further wait.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kMessagesRoute).isEmpty(); }));
    EXPECT_EQ(server.requestsTo(kReadRoute).size(), 1);
    EXPECT_EQ(server.requestsTo(settings_tests::kUnreadRoute).size(), 1);
    EXPECT_TRUE(testing_support::waitUntil([&] { return me.walletUnreadCount.value() == 1; }));

    // The second notice opens its own transaction, not the one registered for the first.
    cards = shownNotices(2);
    tap(cards[1]->button());
    settle();
    auto* second = framework::Registry::instance().tryFind<app::TransactionDetailController>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->idPc, std::optional<qint64>(20));

    // A refused mark-read ends there: no count, no reload; the transaction still opens.
    server.on(kReadRoute, ApiAnswer::failure(1, QStringLiteral("no such notice")));
    cards = shownNotices(2);
    settle();
    // Cleared only after the pane has been shown and has settled, so a load caused by showing it
    // is not mistaken for a reload after the tap.
    server.clearRequests();
    tap(cards[0]->button());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kReadRoute).isEmpty(); }));
    settle();
    EXPECT_EQ(wallet().paneIndex.value(), 8);
    // The controller stood at 20 before, so 10 proves that this tap was carried out despite the
    // refusal.
    EXPECT_EQ(framework::Registry::instance().find<app::TransactionDetailController>().idPc, std::optional<qint64>(10));
    EXPECT_TRUE(server.requestsTo(settings_tests::kUnreadRoute).isEmpty());
    EXPECT_TRUE(server.requestsTo(kMessagesRoute).isEmpty());
    EXPECT_FALSE(anyLoadingShown());
}

TEST_F(DesktopWalletTest, TheNoticeCardWritesTheHourFromOneToTwentyFourAndSeenInEveryLanguage)
{
    // Midnight is written as hour 24 under the same date: 00:05 becomes 24:05, while 12:30 stays
    // as it is. The time is shown as given, without a conversion between zones.
    const struct {
        QTime time;
        const char* shownAs;
    } hours[] = {{QTime(0, 5), "2025-03-03 \u2013 24:05"}, {QTime(12, 30), "2025-03-03 \u2013 12:30"}};
    for (const auto& hour : hours) {
        for (const Qt::TimeSpec zone : {Qt::UTC, Qt::LocalTime}) {
            EXPECT_EQ(app::MessageCard::formatTime(QDateTime(QDate(2025, 3, 3), hour.time, zone)),
                      QString::fromUtf8(hour.shownAs));
        }
    }
    app::TranslationService::installBuiltInTables();
    // A processed value of 0 stands for a notice without one, which on channel 3 offers "view".
    // Value 1 on channel 1 gives "audit", and value 2 gives "processed" on a grey button.
    const struct {
        qint64 processed;
        qint64 channel;
        const char* label;
        bool grey;
    } states[] = {{0, 3, "view", false}, {1, 1, "audit", false}, {2, 3, "processed", true}};
    for (const char* locale : {"en", "zh"}) {
        framework::Translations::instance().setLocale(QString::fromLatin1(locale), QString());
        for (const auto& state : states) {
            const app::WalletMessage message =
                app::WalletMessage::fromJson(notice(1, 10001, 2, state.processed ? std::optional<qint64>(state.processed)
                                                                                 : std::nullopt,
                                                    state.channel));
            app::MessageCard card(message, {}, window.get());
            // Compared with the literal word and not with shown(), because this text stays English
            // under "zh" while the button is translated.
            EXPECT_EQ(card.seenText(), QStringLiteral("Seen")) << locale;
            EXPECT_EQ(card.buttonText(), shown(state.label)) << locale;
            EXPECT_EQ(card.buttonIsGrey(), state.grey) << state.label;
            EXPECT_EQ(card.button()->size(), QSize(100, 36));
        }
    }
    // The locale sits in a global object, so it is put back for the tests that follow.
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
}

TEST_F(DesktopWalletTest, TheMarketFilterSendsWholePricesInHundredthsAndKeepsItselfOnBadInput)
{
    showFrame();
    struct Case {
        const char* start;
        const char* end;
        bool sent;
    };
    // Both prices have to be whole numbers. 10 and 25 go out as 1000 and 2500, whereas 12.5 or an
    // empty start price stops the request. Two zeros are a valid pair.
    const Case cases[] = {{"10", "25", true}, {"12.5", "25", false}, {"", "5", false}, {"0", "0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        plainServer().clearRequests();
        plainServer().on(kMarketRoute, ApiAnswer::success(offers(0, 2, 2)));
        // Emptied for each case, so a list found afterwards comes from that case's own request.
        wallet().marketList.setValue(app::MarketTradingData{});
        wallet().marketStartPriceInput.setValue(QString::fromLatin1(c.start));
        wallet().marketEndPriceInput.setValue(QString::fromLatin1(c.end));
        // Split 1 and payment type 2 differ from the values after a reset, 0 and 4, so a kept
        // filter cannot be confused with a reset one.
        wallet().marketSplit.setValue(1);
        wallet().marketPaymentType.setValue(2);
        testing_support::await(wallet().getTradingMarketList());
        ASSERT_EQ(plainServer().requestsTo(kMarketRoute).size(), c.sent ? 1 : 0);
        if (c.sent) {
            const Json body = plainServer().requestsTo(kMarketRoute).first().json();
            // With -1 as the default, a key missing from the body fails the comparison.
            EXPECT_EQ(body.value("start_price", -1), QByteArray(c.start).toLongLong() * 100);
            EXPECT_EQ(body.value("end_price", -1), QByteArray(c.end).toLongLong() * 100);
            EXPECT_EQ(body.value("is_split", -1), 1);
            EXPECT_EQ(body.value("payment_type", -1), 2);
            EXPECT_EQ(body.value("pageNum", -1), 0);
            EXPECT_EQ(body.value("pageSize", -1), 20);
            ASSERT_TRUE(wallet().marketList.value().list.has_value());
            EXPECT_EQ(wallet().marketList.value().list->size(), 2u);
            EXPECT_EQ(wallet().marketStartPriceInput.value(), QStringLiteral("0"));
            EXPECT_EQ(wallet().marketEndPriceInput.value(), QStringLiteral("0"));
            EXPECT_EQ(wallet().marketSplit.value(), 0);
            EXPECT_EQ(wallet().marketPaymentType.value(), 4);
        } else {
            EXPECT_EQ(wallet().marketStartPriceInput.value(), QString::fromLatin1(c.start)) << "the filter stays";
            EXPECT_EQ(wallet().marketSplit.value(), 1);
            EXPECT_EQ(wallet().marketPaymentType.value(), 2);
        }
    }
    // A refused load keeps the old list and still resets the filter.
    plainServer().on(kMarketRoute, ApiAnswer::failure(3, QStringLiteral("refused")));
    // Whole prices get past the input check, so the refusal really comes from the server.
    wallet().marketStartPriceInput.setValue(QStringLiteral("1"));
    wallet().marketEndPriceInput.setValue(QStringLiteral("2"));
    testing_support::await(wallet().getTradingMarketList());
    ASSERT_TRUE(wallet().marketList.value().list.has_value());
    // These are the two offers of the last case in the loop, whose request was sent.
    EXPECT_EQ(wallet().marketList.value().list->size(), 2u);
    EXPECT_EQ(wallet().marketStartPriceInput.value(), QStringLiteral("0"));
}

} // namespace
