/*
 * Drives the trading market page by taps, key presses and scrolling against a fake server, and
 * checks the request bodies sent as well as the rows, sheet and filter values that follow. A test
 * sets the answer for a route, notes the number of market requests so far, acts, and waits for
 * that number to grow before it reads the last body. The answer has to be in place before the
 * action that asks for it. The page, the filter sheet and the buy page work on one trading
 * controller, whose values the tests read and set directly.
 */
#include "tests/wallet_trading/trading_fixture.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/older_app_bar.h"
#include "app/ui_kit/paging_list.h"
#include "app/wallet/trading_market_view.h"
#include "app/wallet/trading_widgets.h"
#include "app/wallet/transaction_submit_wallet.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace trading_tests;
using app::Money;

// Builds one order as an answer would carry it. kinds and split are optional so that a test can
// leave the keys out: {} means no key, while 0 or an array sends a value. The id goes into the
// seller and branch names to tell rows apart.
Json order(qint64 id, std::optional<Json> kinds, std::optional<qint64> split, qint64 amount = 1250)
{
    Json entry{{"id", id},
               {"original_amount", amount},
               {"receive_money_user_nikename", "Seller " + std::to_string(id)},
               {"receive_money_bank_address", "Branch " + std::to_string(id)},
               {"create_time", "2026-12-01 10:00:00"},
               {"update_time", "2026-12-01 10:00:00"}};
    if (kinds) {
        entry["receive_money_pay_type_array"] = *kinds;
    }
    if (split) {
        entry["is_splite"] = *split;
    }
    return entry;
}

Json orderPage(std::initializer_list<Json> entries, qint64 total)
{
    return Json{{"list", Json(entries)}, {"pageNum", 0}, {"pageSize", 20}, {"total", total}};
}

// The whole body expected of a market request, compared as one value so that an extra or missing
// key fails too. Prices are in hundredths. pageNum is a row offset: the second page of 20 is asked
// with 20, not 1.
Json marketBody(qint64 start, qint64 end, qint64 split, qint64 kind, qint64 pageNum)
{
    return Json{{"start_price", start}, {"end_price", end}, {"is_split", split}, {"payment_type", kind},
                {"pageNum", pageNum}, {"pageSize", 20}};
}

// The market page "/withdraw_page" opened for the sell direction and coin type 6 (channels loaded).
class MarketPageTest : public TradingFixture {
protected:
    // A failed ASSERT leaves a test at once, possibly with the filter sheet open, so overlays are
    // dismissed here and not by the tests. There may be no host, hence the null check.
    void TearDown() override
    {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
        TradingFixture::TearDown();
    }

    // Opens the page and returns after its first load, so that requests counted later belong to
    // the test. Returns null if the page did not open; callers check that with ASSERT_NE, which
    // can't be used in here because gtest's ASSERT macros need a void return type.
    app::TransactionWallet* openMarket(int goldType = 6, int transactionType = 2)
    {
        const QVariantMap arguments{{QStringLiteral("transactionType"), transactionType},
                                    {QStringLiteral("gold_type"), goldType}};
        auto* page = openPage<app::TransactionWallet>(QStringLiteral("/withdraw_page"), arguments);
        EXPECT_NE(page, nullptr);
        if (!page) {
            return nullptr;
        }
        // A sent request is not enough: the list must have arrived as well. The channels are
        // waited for with coin type 6 alone.
        EXPECT_TRUE(testing_support::waitUntil([&] {
            return !plainServer().requestsTo(kMarketRoute).isEmpty() && page->controller().marketList.value().list &&
                   (goldType != 6 || page->controller().paymentChannels.value().list);
        }));
        settle();
        return page;
    }

    app::MarketFilterWidget* openFilter(app::TransactionWallet* page)
    {
        tap(page->filterButton());
        app::MarketFilterWidget* sheet = nullptr;
        // The search by type can also find a hidden sheet from an earlier opening, so visibility
        // decides which one is returned.
        EXPECT_TRUE(testing_support::waitUntil([&] {
            for (app::MarketFilterWidget* shownOne : window->findChildren<app::MarketFilterWidget*>()) {
                if (shownOne->isVisible()) {
                    sheet = shownOne;
                }
            }
            return sheet != nullptr;
        }));
        return sheet;
    }

    bool filterClosed()
    {
        return testing_support::waitUntil([&] {
            const QList<app::MarketFilterWidget*> sheets = window->findChildren<app::MarketFilterWidget*>();
            // A hidden sheet and a deleted one both count as closed, since none_of is true for an
            // empty list.
            return std::none_of(sheets.begin(), sheets.end(), [](const QWidget* sheet) { return sheet->isVisible(); });
        });
    }

    // Types by key events, because QLineEdit emits textEdited for typing but not for setText. The
    // old text goes first: the price fields start at "0", and typing 10 behind it would give 010.
    static void typeInto(QLineEdit* field, const QString& typed)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
    }

    qsizetype marketAsked() const { return plainServer().requestsTo(kMarketRoute).size(); }
};

TEST_F(MarketPageTest, TheFilterSendsItsValuesInHundredthsAndReturnsToItsDefaults)
{
    // Set before the page opens, since opening loads the channels. The sheet keeps their order:
    // kind 2 has the icon lc_mp1 and kind 1 has lc_mp3.
    plainServer().on(kChannelsRoute, ApiAnswer::success(channels({2, 1})));
    auto* page = openMarket();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->appBar()->titleLabel()->text(), shown("Withdraw"));
    auto* sheet = openFilter(page);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->height(), app::MarketFilterWidget::kSheetHeight);
    EXPECT_EQ(sheet->channelAssets(), (QStringList{"lc_mp1", "lc_mp3"}));
    typeInto(sheet->startPriceField(), QStringLiteral("10"));
    typeInto(sheet->endPriceField(), QStringLiteral("50"));
    tap(sheet->noSplitBox());
    // The border width marks the choice: 2.0 for the chosen box, 0.6 for the other.
    EXPECT_EQ(app::MarketFilterWidget::borderOf(sheet->noSplitBox()), 2.0);
    EXPECT_EQ(app::MarketFilterWidget::borderOf(sheet->splitBox()), 0.6);
    tap(sheet->findChildren<app::PaymentMethodItem*>().front());
    plainServer().on(kMarketRoute, ApiAnswer::success(orderPage({order(1, Json::array({"2"}), 2)}, 1)));
    const qsizetype before = marketAsked();
    tap(sheet->submitButton());
    EXPECT_TRUE(filterClosed()) << "the sheet does not wait for the answer";
    ASSERT_TRUE(testing_support::waitUntil([&] { return marketAsked() > before; }));
    // 10 and 50 become 1000 and 5000 hundredths. The third value, 2, is the no-split choice, and
    // the fourth is the kind of the first item tapped.
    EXPECT_EQ(lastBody(plainServer(), kMarketRoute), marketBody(1000, 5000, 2, 2, 0));
    auto& trading = page->controller();
    // The reset comes with the answer and not with the tap, so it is waited for. The payment kind
    // goes from 2 back to 4, not to 0.
    ASSERT_TRUE(testing_support::waitUntil([&] { return trading.paymentTypeFilter.value() == 4; }));
    EXPECT_EQ(trading.minPriceFilter.value(), QStringLiteral("0"));
    EXPECT_EQ(trading.maxPriceFilter.value(), QStringLiteral("0"));
    EXPECT_EQ(trading.splitFilter.value(), 0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->rows().size() == 1; }));
    // Opened again, the sheet shows the defaults.
    sheet = openFilter(page);
    EXPECT_EQ(sheet->startPriceField()->text(), QStringLiteral("0"));
    EXPECT_EQ(sheet->endPriceField()->text(), QStringLiteral("0"));
    EXPECT_EQ(app::MarketFilterWidget::borderOf(sheet->splitBox()), 0.6);
    EXPECT_EQ(app::MarketFilterWidget::borderOf(sheet->noSplitBox()), 0.6);
    // "cancel" leaves the sheet and the filter as they are.
    typeInto(sheet->startPriceField(), QStringLiteral("7"));
    tap(sheet->cancelButton());
    EXPECT_TRUE(filterClosed());
    // Typing writes through to the controller at once, and cancel closes the sheet without undoing
    // it.
    EXPECT_EQ(trading.minPriceFilter.value(), QStringLiteral("7"));
}

// Four outcomes on one page. An answer resets the filter even when it is a refusal, while an
// unreadable price or a lost answer leaves it as it was. The steps build on one another: the split
// choice of the second is still set in the third.
TEST_F(MarketPageTest, SubmitRoadsUntouchedNoWholeNumberRefusedAndNoAnswer)
{
    auto* page = openMarket();
    ASSERT_NE(page, nullptr);
    auto& trading = page->controller();
    plainServer().on(kMarketRoute, ApiAnswer::success(orderPage({order(1, {}, {}), order(2, {}, 1)}, 2)));
    // Untouched.
    qsizetype before = marketAsked();
    tap(openFilter(page)->submitButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return marketAsked() > before; }));
    EXPECT_EQ(lastBody(plainServer(), kMarketRoute), marketBody(0, 0, 0, 4, 0));
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->rows().size() == 2; }));

    // "12.5" is no whole number: nothing is sent, the filter stays, the sheet closes anyway.
    auto* sheet = openFilter(page);
    typeInto(sheet->startPriceField(), QStringLiteral("12.5"));
    tap(sheet->splitBox());
    before = marketAsked();
    tap(sheet->submitButton());
    EXPECT_TRUE(filterClosed());
    // Gives an unwanted request the time to arrive; without this the equal count would prove
    // little.
    settle();
    EXPECT_EQ(marketAsked(), before);
    EXPECT_EQ(trading.minPriceFilter.value(), QStringLiteral("12.5"));
    EXPECT_EQ(trading.splitFilter.value(), 1);

    // A status other than "0": the toast, the list kept, the filter reset.
    trading.minPriceFilter.setValue(QStringLiteral("3"));
    // The price was set back to a whole number because 12.5 would again keep the request from
    // being sent.
    plainServer().on(kMarketRoute, ApiAnswer::failure(1001, QStringLiteral("refused")));
    before = marketAsked();
    tap(openFilter(page)->submitButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return marketAsked() > before; }));
    EXPECT_TRUE(toastSeen(shown("operation_failure")));
    // The split value is still 1 from the step before, so reaching 0 shows that the refusal reset
    // it.
    ASSERT_TRUE(testing_support::waitUntil([&] { return trading.splitFilter.value() == 0; }));
    EXPECT_EQ(trading.minPriceFilter.value(), QStringLiteral("0"));
    EXPECT_EQ(page->rows().size(), 2);

    // No answer at all: list and filter stay.
    trading.splitFilter.setValue(2);
    plainServer().on(kMarketRoute, ApiAnswer::close());
    before = marketAsked();
    // Awaited on the controller without the sheet, so the failed load is over when the values are
    // read.
    testing_support::await(trading.getTradingMarketList());
    EXPECT_GT(marketAsked(), before);
    EXPECT_EQ(trading.splitFilter.value(), 2);
    EXPECT_EQ(page->rows().size(), 2);
}

// Checks which filter a later page carries: that of its own first page, or none after a pull. The
// steps share one list, whose row count runs 3, 20, 30, 20.
TEST_F(MarketPageTest, APullReloadsWithoutFilterAndAFilteredListPagesWithItsFilter)
{
    auto* page = openMarket();
    ASSERT_NE(page, nullptr);
    auto& trading = page->controller();
    plainServer().on(kMarketRoute, ApiAnswer::success(offers(0, 3, 3)));
    qsizetype before = marketAsked();
    page->pullToRefresh();
    // Read at once, before a wait lets the answer in and stops the spinner.
    EXPECT_TRUE(page->refresher()->isSpinning());
    ASSERT_TRUE(testing_support::waitUntil([&] { return marketAsked() > before && page->rows().size() == 3; }));
    // Unlike a submit with an untouched filter, which sends payment kind 4, a pull sends 0.
    EXPECT_EQ(lastBody(plainServer(), kMarketRoute), marketBody(0, 0, 0, 0, 0));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !page->refresher()->isSpinning(); }));

    // A filtered first page of 20 out of 30: its end asks the next 20 with the same filter.
    plainServer().on(kMarketRoute, ApiAnswer::success(offers(0, 20, 30)));
    trading.minPriceFilter.setValue(QStringLiteral("100"));
    trading.splitFilter.setValue(1);
    trading.paymentTypeFilter.setValue(3);
    testing_support::await(trading.getTradingMarketList());
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->rows().size() == 20; }));
    // The rows are laid out in a shown view of a real size.
    navigator->view()->resize(800, 600);
    navigator->view()->show();
    QScrollBar* bar = page->scrollArea()->verticalScrollBar();
    // Without a scroll range, setting the bar to its maximum would move nothing and ask for no
    // page.
    ASSERT_TRUE(testing_support::waitUntil([&] { return bar->maximum() > 0; }));
    // A page that gets no answer is asked again at the next end, not skipped.
    plainServer().on(kMarketRoute, ApiAnswer::close());
    before = marketAsked();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(testing_support::waitUntil([&] { return marketAsked() > before; }));
    // Lets the failed load finish, so that the next scroll starts a new request instead of meeting
    // the old one.
    settle();
    EXPECT_EQ(lastBody(plainServer(), kMarketRoute).value("pageNum", -1), 20);
    plainServer().on(kMarketRoute, ApiAnswer::success(offers(20, 10, 30)));
    // The bar still stands at its end, and a QScrollBar emits valueChanged only when its value
    // changes, so it is moved away before it goes to the end again.
    bar->setValue(0);
    before = marketAsked();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(testing_support::waitUntil([&] { return marketAsked() > before; }));
    // 100 is sent as 10000 hundredths with split 1 and kind 3, as set for the first page. The
    // offset is 20 again because the lost page brought no rows.
    EXPECT_EQ(lastBody(plainServer(), kMarketRoute), marketBody(10000, 0, 1, 3, 20));
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->rows().size() == 30; }));
    // A pull starts an unfiltered list again, and its pages are unfiltered.
    bar->setValue(0);
    plainServer().on(kMarketRoute, ApiAnswer::success(offers(0, 20, 25)));
    // Awaited before the next answer is set; otherwise the reload itself could receive the five
    // rows meant for the second page.
    testing_support::await(trading.initTradingMarketList());
    plainServer().on(kMarketRoute, ApiAnswer::success(offers(20, 5, 25)));
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->rows().size() == 20 && bar->maximum() > 0; }));
    before = marketAsked();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(testing_support::waitUntil([&] { return marketAsked() > before; }));
    EXPECT_EQ(lastBody(plainServer(), kMarketRoute), marketBody(0, 0, 0, 0, 20));
}

// Compares a row with the card of the chosen order for two kinds, one kind, no kinds key and
// unknown kinds. The icons show the mapping: kind 1 is lc_mp3, 2 is lc_mp1, 3 is lc_mp2 and 4 is
// lc_mp4.
TEST_F(MarketPageTest, RowsAndTheChosenOrderCardShowTheOrdersKinds)
{
    plainServer().on(kMarketRoute,
                     ApiAnswer::success(orderPage({order(1, Json::array({"1", "4"}), 1), order(2, Json::array({"2"}), 0),
                                                   order(3, {}, {}, 1250), order(4, Json::array({"x", "9"}), 2)},
                                                  4)));
    auto* page = openMarket();
    ASSERT_NE(page, nullptr);
    const QList<app::TradingMarketWidget*> rows = page->rows();
    ASSERT_EQ(rows.size(), 4);
    // Row and card differ for the third order: without kinds the row has no icon, while the card
    // falls back to kind 3. The unknown "x" and "9" give no icon in either. Of the split values
    // here, 1 reads as split; 0, 2 and a missing key read as not split.
    const struct {
        QStringList rowAssets;
        const char* split;
        QStringList cardAssets;
        bool bankBranch;
    } expected[] = {
        {{"lc_mp3", "lc_mp4"}, "split", {"lc_mp3", "lc_mp4"}, true},
        {{"lc_mp1"}, "not_split", {"lc_mp1"}, false},
        {{}, "not_split", {"lc_mp2"}, false},
        {{}, "not_split", {}, false},
    };
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(rows.at(index)->kindAssets(), expected[index].rowAssets);
        EXPECT_EQ(rows.at(index)->shown(QStringLiteral("offerSplit")), shown(expected[index].split));
        EXPECT_EQ(rows.at(index)->shown(QStringLiteral("offerAmount")), QStringLiteral("12.5"));
        const app::ListElementMarketTrading offer = page->controller().marketList.value().list->at(index);
        const app::SelectedTradingMarketWidget card(offer, true, {});
        EXPECT_EQ(card.kindAssets(), expected[index].cardAssets);
        EXPECT_EQ(card.showsBankBranch(), expected[index].bankBranch);
        EXPECT_EQ(card.shown(QStringLiteral("bankBranch")),
                  expected[index].bankBranch ? QStringLiteral("Branch 1") : QString());
        EXPECT_EQ(card.shown(QStringLiteral("splitChoice")), shown(expected[index].split));
        EXPECT_EQ(card.shown(QStringLiteral("sellingMethod")), shown("Non_Refundable"));
    }
    // The order never chosen reads as kind 3; without channels every row and card shows the four icons.
    EXPECT_EQ(app::SelectedTradingMarketWidget(app::ListElementMarketTrading{}, true, {}).kindAssets(),
              QStringList{"lc_mp2"});
    // This order has kind 2 alone, yet with false as the second argument its own kinds are passed
    // over.
    const app::TradingMarketWidget plainRow(page->controller().marketList.value().list->at(1), false, {});
    EXPECT_EQ(plainRow.kindAssets(), (QStringList{"lc_mp1", "lc_mp2", "lc_mp3", "lc_mp4"}));
}

// The market page stays beneath the buy page and shares its controller. The test therefore plants
// values that differ from the defaults and checks that closing the buy page does not carry them
// into the reload.
TEST_F(MarketPageTest, ARowOpensTheBuyPageAndItsCloseReloadsTheMarketWithoutFilter)
{
    plainServer().on(kMarketRoute, ApiAnswer::success(orderPage({order(1, Json::array({"1", "4"}), 1)}, 1)));
    auto* page = openMarket(0, 1);
    ASSERT_NE(page, nullptr);
    auto& trading = page->controller();
    EXPECT_EQ(page->appBar()->titleLabel()->text(), shown("recharge"));
    // With kind 2 set, a reload that used the filter would differ from the body expected at the
    // end.
    trading.paymentTypeFilter.setValue(2);
    tap(page->rows().front());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/TransactionSubmitWallet")));
    EXPECT_EQ(trading.selectedOffer.id, 1);
    auto* buy = navigator->view()->currentWidget()->findChild<app::TransactionSubmitWallet*>();
    // findChild searches the descendants and not the widget itself, so the cast covers a current
    // widget that is the buy page.
    if (!buy) {
        buy = qobject_cast<app::TransactionSubmitWallet*>(navigator->view()->currentWidget());
    }
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(&buy->controller(), &trading);
    EXPECT_FALSE(buy->singlePage()) << "the market's arguments stay";
    // The support action's look.
    auto* support = buy->findChild<app::MyButton*>(QStringLiteral("supportButton"));
    ASSERT_NE(support, nullptr);
    EXPECT_EQ(support->options().width, 80);
    EXPECT_EQ(support->options().height, 20);
    EXPECT_EQ(support->text(), shown("support"));

    // From the second page back to the first, then the page closes.
    trading.changePage(1);
    // Back depends on the step: from the second it returns to the first and the route stays, from
    // the first it leaves the page.
    buy->back();
    EXPECT_EQ(trading.stepIndex.value(), 0);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/TransactionSubmitWallet"));
    trading.selectedPaymentType.setValue(3);
    const qsizetype before = marketAsked();
    buy->back();
    ASSERT_TRUE(waitForRoute(QStringLiteral("/withdraw_page")));
    ASSERT_TRUE(testing_support::waitUntil([&] { return marketAsked() > before; }));
    EXPECT_EQ(lastBody(plainServer(), kMarketRoute), marketBody(0, 0, 0, 0, 0));
    EXPECT_EQ(trading.selectedPaymentType.value(), 0);
}

} // namespace
