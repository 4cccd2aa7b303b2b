/*
 * Checks the wallet's bills from the request sent to the text drawn, against a fake server and a
 * clock moved by hand. Most tests open a view in the fixture's window, tap it, and compare the
 * last request body or the shown labels with a table of cases; others call a controller or a text
 * builder directly. Views find their controllers in the global registry, so a controller that
 * needs special settings is registered before its view, and the view is deleted before the
 * controllers are removed. Several tests hold an answer back or script a stored copy to fix the
 * order in which results land. The last test asks the development server's seeded data instead of
 * scripted answers.
 */
#include "tests/wallet/wallet_fixture.h"

#include "app/core/translation_service.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/picker_sheet.h"
#include "app/ui_kit/throttle_button.h"
#include "app/top_up/collection_details_controller.h"
#include "app/wallet/bill_details_view.h"
#include "app/wallet/bill_filter_chips.h"
#include "app/wallet/bill_history.h"
#include "app/wallet/change_log.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_history.h"
#include "tools/dev_server/dev_world.h"

#include "app/ui_kit/paging_list.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QImage>
#include <QListWidget>
#include <QTimer>

namespace {

using namespace wallet_tests;

const QString kListRoute = QStringLiteral("payment/exchange/transaction_list");
const QString kDetailRoute = QStringLiteral("payment/exchange/transaction_detail");

// The full body of a list request, for comparison as a whole, so an extra field such as a status
// fails the test as surely as a wrong value. Zero for start and end stands for no range. The page
// number and size are fixed, since these tests look at first loads.
Json billBody(qint64 tradeType, qint64 transactionType, qint64 start = 0, qint64 end = 0)
{
    return Json{{"user_id", 42},         {"trade_type", tradeType}, {"start_time", start},
                {"end_time", end},       {"transaction_type", transactionType}, {"pageNum", 0},
                {"pageSize", 20}};
}

// A transaction read from a partial map, with the two times every transaction carries.
Json timed(Json fields)
{
    // Fills in a time only where the caller gave none, so a case can still set its own.
    for (const char* key : {"create_time", "update_time"}) {
        if (!fields.contains(key)) {
            fields[key] = "2023-11-14T22:00:00Z";
        }
    }
    return fields;
}

app::TransactionData entry(Json fields)
{
    return app::TransactionData::fromJson(timed(std::move(fields)));
}

// Keeps the one view under test and clears the controllers that views and tests leave in the
// registry. Tests that make a view themselves store it in the same member, so that it is torn down
// in the right order.
class BillsTest : public WalletFixture {
protected:
    void SetUp() override
    {
        WalletFixture::SetUp();
        // An empty list as the standing answer lets any test open the history without scripting
        // the route; a test that needs rows sets its own answer before it opens the view.
        server.on(kListRoute, ApiAnswer::success(Json{{"list", Json::array()}}));
    }

    void TearDown() override
    {
        // The view goes first because it works with the controllers removed below. The registry
        // outlives the test, so a controller left in it would carry its filters and bill into the
        // next one. A view that was never made is null, and deleting null does nothing.
        delete view;
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<app::BillDetailsController>();
        registry.remove<app::TransactionDetailController>();
        registry.remove<app::TransactionsHistoryController>();
        registry.remove<app::BillHistoryController>();
        registry.remove<app::ChangeLogController>();
        registry.remove<app::PcWalletController>();
        WalletFixture::TearDown();
    }

    // The bill history shown in the window, its controller's first load answered.
    app::BillHistoryView& openBills()
    {
        view = new app::BillHistoryView(window.get());
        view->resize(500, 700);
        view->show();
        // Waits for the request first and settles after it, so the first load is over before a
        // test counts requests or taps.
        EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kListRoute).isEmpty(); }));
        settle();
        return *static_cast<app::BillHistoryView*>(view.data());
    }

    // Dereferences the lookup without a check, so the history must be open before this is called.
    app::BillHistoryController& history() {
        return *framework::Registry::instance().tryFind<app::BillHistoryController>();
    }

    // Needs at least one list request to have been sent, which openBills() makes sure of.
    Json lastListBody() const { return server.requestsTo(kListRoute).last().json(); }

    // Taps a widget and lets the request it sends arrive.
    void tapAndSettle(QWidget* widget)
    {
        tap(widget);
        settle();
    }

    // The dialog on top of the overlay stack, as its type.
    template <typename Dialog> Dialog* topDialog() const
    {
        return qobject_cast<Dialog*>(app::OverlayHost::current()->topContent());
    }

    app::FilterWidget* openFilter(app::BillHistoryView& bills)
    {
        // Each tap makes the filter dialog anew, so tests must take the returned pointer again
        // after a confirm or a reset has closed it.
        tap(bills.filterButton());
        auto* dialog = topDialog<app::FilterWidget>();
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // Opens one end's picker from the dialog, turns it to a day unless none is given, and presses "done".
    void pickDay(app::FilterWidget& filter, int which, std::optional<QDate> day)
    {
        // End 1 is the start of the range and 2 its end. Without a day the wheels are left where
        // they opened. The assertion below ends this helper alone, not the test.
        tap(filter.dateBox(which));
        auto* picker = topDialog<app::BillDatePicker>();
        ASSERT_NE(picker, nullptr);
        if (day) {
            picker->wheels()->turnTo(*day);
        }
        tap(picker->doneButton());
        EXPECT_EQ(topDialog<app::FilterWidget>(), &filter) << "done closes the picker only";
    }

    // The view is a child of the window, so a guarded pointer is used: it turns null should the
    // widget be destroyed some other way, and the deletion in TearDown stays harmless.
    QPointer<QWidget> view;
};

TEST_F(BillsTest, EachBarButtonAndDialogChipAsksItsPairWithoutAStatus)
{
    app::BillHistoryView& bills = openBills();
    struct Case {
        int selection;
        qint64 tradeType;
        qint64 transactionType;
    };
    // Each row maps a selection to its trade type and transaction type. Selection 3, for example,
    // must send trade type 3 with transaction type 2, and selection 0 sends zeros for everything.
    // The bar's buttons and the dialog's chips go through the same table.
    const Case cases[] = {{0, 0, 0}, {1, 2, 2}, {2, 2, 1}, {3, 3, 2}, {4, 3, 1}, {5, 4, 1}, {6, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        tapAndSettle(bills.filterBar()->button(c.selection));
        EXPECT_EQ(lastListBody(), billBody(c.tradeType, c.transactionType));
        EXPECT_FALSE(lastListBody().contains("status"));
        EXPECT_EQ(history().statusFilter.value(), c.selection);
        EXPECT_TRUE(bills.filterBar()->button(c.selection)->isSelected());
    }
    // The dialog's chips choose and send nothing; "confirm" sends the choice without days.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection);
        app::FilterWidget* filter = openFilter(bills);
        ASSERT_NE(filter, nullptr);
        // The count is taken with the dialog already open, so that tapping a chip is the one step
        // between the two readings.
        const qsizetype sent = server.requestsTo(kListRoute).size();
        tapAndSettle(filter->chips()->chip(c.selection));
        EXPECT_EQ(server.requestsTo(kListRoute).size(), sent);
        EXPECT_TRUE(filter->chips()->chip(c.selection)->isSelected());
        tapAndSettle(filter->confirmButton());
        EXPECT_EQ(lastListBody(), billBody(c.tradeType, c.transactionType));
        EXPECT_EQ(app::OverlayHost::current()->dialogCount(), 0);
    }
    // Refresh repeats the bar's selection with the last bar direction.
    tapAndSettle(bills.filterBar()->button(2));
    // The bar was last set to selection 2, so the repeated request must carry the pair 2 and 1
    // rather than the pair 4 and 2 that the last dialog confirmed.
    tapAndSettle(bills.refreshButton());
    EXPECT_EQ(lastListBody(), billBody(2, 1));
}

TEST_F(BillsTest, AUserOfTypeTwoGetsNoMarketButtonsInTheBarButAllSevenChips)
{
    // Stored before the wallet and the view are made, so that they are built with this user type.
    app::PreferencesStore::instance().setString(QString::fromLatin1(prefs::kUserType), QStringLiteral("2"));
    registerWallet();
    app::BillHistoryView& bills = openBills();
    for (int selection = 0; selection < app::kBillTypeCount; ++selection) {
        // Selections 3 and 4 are the two with trade type 3. The bar answers null for them while
        // the other buttons keep their selection numbers, so a button must be looked up by
        // selection and not by its place in the row.
        const bool market = selection == 3 || selection == 4;
        EXPECT_EQ(bills.filterBar()->button(selection) == nullptr, market) << selection;
    }
    app::FilterWidget* filter = openFilter(bills);
    ASSERT_NE(filter, nullptr);
    for (int selection = 0; selection < app::kBillTypeCount; ++selection) {
        EXPECT_NE(filter->chips()->chip(selection), nullptr) << selection;
    }
}

TEST_F(BillsTest, AStartAfterTheEndIsRefusedWithTheDialogOpenAndNothingSent)
{
    app::BillHistoryView& bills = openBills();
    app::FilterWidget* filter = openFilter(bills);
    ASSERT_NE(filter, nullptr);
    // The day is taken from the fixture's hand-moved clock, the one the tests advance, so the test
    // doesn't read a date of its own from the system.
    const QDate today = QDateTime::fromMSecsSinceEpoch(timers.nowMs()).date();
    // The start is yesterday and the end ten days ago, nine days too early. Both labels still take
    // the picked days, as the order is checked on confirm and not while picking.
    pickDay(*filter, 1, today.addDays(-1));
    pickDay(*filter, 2, today.addDays(-10));
    EXPECT_EQ(filter->dateLabel(1), today.addDays(-1).toString(Qt::ISODate));
    EXPECT_EQ(filter->dateLabel(2), today.addDays(-10).toString(Qt::ISODate));
    const qsizetype sent = server.requestsTo(kListRoute).size();
    tapAndSettle(filter->confirmButton());
    EXPECT_TRUE(toastSeen(shown("end data should not be before start date")));
    EXPECT_EQ(server.requestsTo(kListRoute).size(), sent);
    EXPECT_EQ(topDialog<app::FilterWidget>(), filter);
}

TEST_F(BillsTest, DoneWithoutTurningTakesTodayAndResetForgetsTheRangeButNotTheDays)
{
    app::BillHistoryView& bills = openBills();
    app::FilterWidget* filter = openFilter(bills);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->dateLabel(1), shown("select_date"));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(timers.nowMs());
    // Picks without turning a wheel, so the picker's opening position, today, must be taken as the
    // choice.
    pickDay(*filter, 1, std::nullopt);
    EXPECT_EQ(filter->dateLabel(1), now.date().toString(Qt::ISODate));
    // Two values are kept for one pick: the range starts at local midnight, while the picked date
    // keeps the time of day. The next check allows that time to differ from the clock by up to two
    // seconds.
    EXPECT_EQ(history().startSeconds, QDateTime(now.date(), QTime(0, 0)).toSecsSinceEpoch());
    ASSERT_TRUE(history().pickedStartDate.has_value());
    EXPECT_LE(std::abs(now.msecsTo(*history().pickedStartDate)), 2000) << "the time the picker was done";

    tapAndSettle(filter->chips()->chip(6));
    // Reset works on the whole choice at once: it closes the dialog, asks for the unfiltered list
    // and sets both labels back, even though chip 6 was tapped and never confirmed.
    tapAndSettle(filter->resetButton());
    EXPECT_EQ(app::OverlayHost::current()->dialogCount(), 0);
    EXPECT_EQ(lastListBody(), billBody(0, 0));
    EXPECT_EQ(history().billTypeChoice.value(), 0);
    EXPECT_EQ(history().transactionType.value(), 0);
    EXPECT_EQ(history().startLabel.value(), shown("select_date"));
    EXPECT_EQ(history().endLabel.value(), shown("select_date"));
    ASSERT_TRUE(history().pickedStartDate.has_value());
    EXPECT_EQ(history().pickedStartDate->date(), now.date()) << "the picked days stay";
    // A newly opened dialog has to show the reset state, although the controller still remembers
    // the picked day.
    filter = openFilter(bills);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->dateLabel(1), shown("select_date"));
    EXPECT_FALSE(filter->chips()->chip(6)->isSelected());
}

// A one-day range picked at noon covers its whole day, from its first second to its last one.
TEST_F(BillsTest, AOneDayRangePickedAtNoonCoversTheWholeDay)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(timers.nowMs());
    // Tomorrow's noon, because today's may already be past and the clock is only moved forward.
    // The step is at most 36 hours, 129,600,000 ms, which fits an int.
    const QDateTime noon(now.date().addDays(1), QTime(12, 0));
    // Moved before the history opens, so the pickers open at noon. A range built from the picking
    // time would then start at 12:00 and miss the morning.
    timers.advance(static_cast<int>(now.msecsTo(noon)));
    app::BillHistoryView& bills = openBills();
    app::FilterWidget* filter = openFilter(bills);
    ASSERT_NE(filter, nullptr);
    const QDate day = noon.date().addDays(-3);
    tapAndSettle(filter->chips()->chip(2));
    pickDay(*filter, 1, day);
    pickDay(*filter, 2, day);
    tapAndSettle(filter->confirmButton());
    const qint64 first = QDateTime(day, QTime(0, 0)).toSecsSinceEpoch();
    // The range runs from the day's first second to 86,399 seconds later, 23:59:59, with both ends
    // picked on the same day.
    EXPECT_EQ(lastListBody(), billBody(2, 1, first, first + 86399));
}

TEST_F(BillsTest, TheWheelsOfferDaysUpToTomorrowAndShowTheWeekday)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(timers.nowMs());
    // The second argument is the latest moment on offer, here one day ahead of now.
    app::WheelDatePicker wheels(now, now.addSecs(86400), window.get());
    wheels.resize(460, 200);
    wheels.show();
    QList<QDateTime> turns;
    QObject::connect(&wheels, &app::WheelDatePicker::dateTimeChanged,
                     [&turns](const QDateTime& value) { turns.append(value); });
    // Thirty days ahead is past the limit, so the wheels stop at tomorrow. The day is held back
    // but the time of day is kept.
    wheels.turnTo(now.date().addDays(30));
    ASSERT_FALSE(turns.isEmpty());
    EXPECT_EQ(turns.last().date(), now.date().addDays(1)) << "kept within the latest day";
    EXPECT_EQ(turns.last().time(), now.time());
    wheels.turnTo(QDate(2023, 2, 14));
    EXPECT_EQ(wheels.dateTime().date(), QDate(2023, 2, 14));
    // 31 February reads as its month's last day.
    wheels.dayWheel()->scrollToIndex(30);
    EXPECT_EQ(wheels.dateTime().date(), QDate(2023, 2, 28));
    const QString label = wheels.dayWheel()->list()->item(28)->text();
    EXPECT_TRUE(label.startsWith(QStringLiteral("28 "))) << label.toStdString();
    // Qt numbers weekdays from Monday as 1, so 2 is Tuesday. The name comes from the default
    // locale, and the test therefore doesn't depend on the machine's language.
    EXPECT_TRUE(label.contains(QLocale().dayName(2, QLocale::ShortFormat))) << "28 February 2023 was a Tuesday";
}

TEST_F(BillsTest, BillRowsHaveTheirOwnAbnormalRuleAndColours)
{
    // One entry is read by both rules. The general rule calls this reviewed entry abnormal, while
    // the bill rule calls it complete. For bills the abnormal text needs trade status 5 with a
    // review amount; trade status 5 without one is a plain failure.
    const Json reviewed{{"status", 3}, {"trade_status", 4}, {"review_amount", 200}};
    EXPECT_EQ(app::HistoryRowTexts::of(entry(reviewed)).statusKey, QStringLiteral("abormal_transact"));
    EXPECT_EQ(app::HistoryRowTexts::ofBill(entry(reviewed), false).statusKey, QStringLiteral("order_complete"));
    const Json failed{{"status", 2}, {"trade_status", 5}, {"review_amount", 200}};
    EXPECT_EQ(app::HistoryRowTexts::ofBill(entry(failed), false).statusKey, QStringLiteral("abormal_transact"));
    EXPECT_EQ(app::HistoryRowTexts::ofBill(entry(Json{{"trade_status", 5}}), false).statusKey,
              QStringLiteral("transaction_failure"));

    struct Case {
        Json fields;
        bool dark;
        QRgb colour;
    };
    // The source type outweighs the status: source 4 with status 3 gets 6715FF and not the FA5151
    // that status 3 has otherwise. Dark mode changes the colour for status 5, yet source 6 keeps
    // the same one in the dark.
    const Case cases[] = {
        {Json{{"source_type", 4}, {"status", 3}}, false, 0xFF6715FF},
        {Json{{"source_type", 6}, {"status", 2}}, true, 0xFF6715FF},
        {Json{{"status", 1}, {"channel_type", 3}, {"send_money_status", 4}}, false, 0xFF07C160},
        {Json{{"status", 2}}, false, 0xFF07C160},
        {Json{{"status", 3}}, false, 0xFFFA5151},
        {Json{{"status", 5}}, false, 0xFF6715FF},
        {Json{{"status", 5}}, true, 0xFF376BF5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::HistoryRowTexts::ofBill(entry(c.fields), c.dark).statusColour.rgba(), c.colour)
            << c.fields.dump();
    }
}

TEST_F(BillsTest, ABillRowOpensItsBillByItsSourceAndAnOrderRowTheOrder)
{
    app::PcWalletController& wallet = registerWallet();
    server.on(kChatOrderRoute, ApiAnswer::success(Json{{"pre_trade", Json{{"trade_amount", 100}}}}));
    server.on(kCmsOrderRoute, ApiAnswer::success(Json{{"trade_amount", 200}}));
    server.on(kDetailRoute, ApiAnswer::success(Json{{"id", 9}, {"update_time", "2023-11-14T22:13:20Z"},
                                                   {"create_time", "2023-11-14T22:13:20Z"}}));
    // Each of the first two rows has an id and a pre-trade id that differ, so the opened bill
    // shows which of the two was used. The third has source 1 and must open as an order.
    server.on(kListRoute,
              ApiAnswer::success(Json{{"list", Json::array({
                                                   timed({{"id", 6}, {"source_type", 6}, {"pre_trade_id", 60}, {"transaction_type", 2}}),
                                                   timed({{"id", 4}, {"source_type", 4}, {"pre_trade_id", 40}, {"transaction_type", 1}}),
                                                   timed({{"id", 9}, {"source_type", 1}, {"transaction_type", 1}}),
                                               })}}));
    app::BillHistoryView& bills = openBills();
    ASSERT_EQ(bills.cards().size(), 3);
    struct Case {
        int row;
        qint64 id;
        int source;
        const char* type;
        QString route;
        const char* key;
    };
    // Source 6 is asked for by its pre-trade id, 60 rather than 6, and source 4 by its own id, 4
    // rather than 40. The route and the key in the body change along with it.
    const Case cases[] = {{0, 60, 6, "2", kChatOrderRoute, "pre_trade_id"}, {1, 4, 4, "1", kCmsOrderRoute, "transaction_id"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        tap(bills.cards().at(c.row));
        EXPECT_EQ(wallet.paneIndex.value(), static_cast<int>(app::WalletPane::billDetails));
        auto* bill = framework::Registry::instance().tryFind<app::BillDetailsController>();
        ASSERT_NE(bill, nullptr);
        EXPECT_EQ(bill->billId, c.id);
        EXPECT_EQ(bill->sourceType, c.source);
        EXPECT_EQ(bill->transactionTypeText, QString::fromLatin1(c.type));
        // Moves the hand clock on before waiting for the request. The wait itself doesn't advance
        // it, so a request put on a timer would otherwise not go out.
        timers.advance(100);
        ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(c.route).isEmpty(); }));
        EXPECT_EQ(server.requestsTo(c.route).last().json(), (Json{{c.key, c.id}}));
        settle();
    }
    // A row whose source is neither 4 nor 6 leads to the order pane instead, with the row's own id
    // handed over.
    tap(bills.cards().at(2));
    EXPECT_EQ(wallet.paneIndex.value(), static_cast<int>(app::WalletPane::orderDetails));
    auto* order = framework::Registry::instance().tryFind<app::TransactionDetailController>();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->transactionId, 9);
    // The history's own back button leads to the transaction history, one level up from the bills.
    tap(bills.backButton());
    EXPECT_EQ(wallet.paneIndex.value(), static_cast<int>(app::WalletPane::transactionHistory));
}

TEST_F(BillsTest, DetailTextsFollowDirectionFeesRateAndCollection)
{
    const auto trade = [](Json fields) { return app::PreTrade::fromJson(fields); };
    struct Case {
        Json fields;
        const char* typeText;
        const char* amount;
        QRgb colour;
        bool fees;
        const char* rate;
        const char* method;
    };
    // Amounts are in hundredths, so 12345 reads "+123.45" and 500 reads "-5.0", with at least one
    // decimal. The rate is in tenths of a percent and rounded: 15 gives "2%", 14 gives "1%". Fees
    // show when the fee's user is the viewer, 42. Absent numbers count as zero, and payment types
    // other than 0 read "Wallet" here.
    const Case cases[] = {
        {Json{{"trade_type", 1}, {"trade_amount", 12345}, {"fee_user_id", 42}, {"service_rate", 15}, {"payment_type", 0}},
         "1", "+123.45", 0xFF03AA64, true, "2%", "IM Wallet"},
        {Json{{"trade_type", 2}, {"trade_amount", 500}, {"fee_user_id", 7}, {"service_rate", 14}, {"payment_type", 1}},
         "2", "-5.0", 0xFFF9003C, false, "1%", "Wallet"},
        {Json{{"trade_type", 2}, {"fee_user_id", 42}, {"payment_type", 2}}, "2", "-0.0", 0xFFF9003C, true, "0%",
         "Wallet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        const app::BillDetailTexts texts = app::BillDetailTexts::of(trade(c.fields), QString::fromLatin1(c.typeText), 42);
        EXPECT_EQ(texts.amount, QString::fromLatin1(c.amount));
        EXPECT_EQ(texts.amountColour.rgba(), c.colour);
        EXPECT_EQ(texts.showsFees, c.fees);
        EXPECT_EQ(texts.serviceRate, QString::fromLatin1(c.rate));
        EXPECT_EQ(texts.paymentMethod, QString::fromLatin1(c.method));
        // The text "2" marks the viewer as sender, which turns the direction and final-amount
        // labels around together.
        const bool sender = QString::fromLatin1(c.typeText) == QStringLiteral("2");
        EXPECT_EQ(texts.directionKey, sender ? QStringLiteral("transfer_to") : QStringLiteral("receive_from"));
        EXPECT_EQ(texts.finalAmountKey, sender ? QStringLiteral("payment_amount") : QStringLiteral("received_amount"));
    }
    // The shown transfer time comes from the creation time, and the collection time from the field
    // named transfer_time. The two are spelled differently on purpose, ISO with T and Z against a
    // plain date and time, and both must end up in the same form. The fee of 375 reads "3.75", but
    // its toast gives the raw number.
    const app::BillDetailTexts collected = app::BillDetailTexts::of(
        trade(Json{{"status", 2}, {"create_time", "2024-05-01T13:45:10Z"}, {"transfer_time", "2024-05-01 14:00:00"},
                   {"service_amount", 375}}),
        QStringLiteral("1"), 42);
    EXPECT_EQ(collected.statusKey, QStringLiteral("received"));
    EXPECT_EQ(collected.transferTime, QStringLiteral("2024-05-01 13:45:10"));
    EXPECT_EQ(collected.collectionTime, QStringLiteral("2024-05-01 14:00:00"));
    EXPECT_EQ(collected.serviceFee, QStringLiteral("3.75"));
    EXPECT_EQ(collected.serviceFeeToast, QStringLiteral("375"));
    // A status without a label and a null transfer time must give empty texts rather than a wrong
    // label or an invalid date.
    const app::BillDetailTexts open = app::BillDetailTexts::of(trade(Json{{"status", 5}, {"transfer_time", nullptr}}),
                                                               QStringLiteral("1"), 42);
    EXPECT_TRUE(open.statusKey.isEmpty());
    EXPECT_TRUE(open.collectionTime.isEmpty());
}

TEST_F(BillsTest, TheDetailsPaneShowsFeesOnlyToThePayerAndKeepsTheBillOnAFailedLoad)
{
    app::PcWalletController& wallet = registerWallet();
    // Registered before the view is made, so that the view finds this controller and the test
    // keeps a reference to it.
    auto& bill = framework::Registry::instance().put<app::BillDetailsController>(
        std::make_unique<app::BillDetailsController>());
    auto* details = new app::BillDetailsView(window.get());
    view = details;
    details->resize(500, 800);
    details->show();
    EXPECT_EQ(details->body(), nullptr) << "nothing but the header before the detail";

    server.on(kChatOrderRoute,
              ApiAnswer::success(Json{{"pre_trade", Json{{"trade_type", 2}, {"trade_amount", 500}, {"fee_user_id", 42},
                                                         {"service_rate", 15}, {"service_amount", 8}, {"status", 1},
                                                         {"payment_type", 0}, {"user_nickname", "Grace"},
                                                         {"info_no", "TR1"}}}}));
    // The arguments are the bill's id, its source type and the direction text. Source 6 sends the
    // load to the chat route answered above.
    wallet.gotToBillDetails(60, 6, QStringLiteral("2"));
    timers.advance(100);
    ASSERT_TRUE(testing_support::waitUntil([&] { return details->body() != nullptr; }));
    settle();
    ASSERT_NE(details->feePanel(), nullptr);
    EXPECT_EQ(details->amountColour().rgba(), 0xFFF9003C);
    QStringList texts = details->shownTexts();
    // Traces the answer to the labels: 500 as sender is "-5.0", the fee of 8 is "0.08", the rate
    // of 15 is "2%", and with no transfer time the bill isn't collected yet.
    for (const QString& expected : {QStringLiteral("-5.0"), QStringLiteral("Grace"), QStringLiteral("0.08"),
                                    shown("service_fee") + QStringLiteral(" 2%"), shown("wait_receive"),
                                    shown("not_collected_yet"), QStringLiteral("IM Wallet"), QStringLiteral("TR1")}) {
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    }
    tap(details->serviceFeeValue());
    EXPECT_TRUE(toastSeen(QStringLiteral("8")));

    // Another user pays the fees: no fee panel.
    server.on(kCmsOrderRoute, ApiAnswer::success(Json{{"trade_type", 1}, {"trade_amount", 12345}, {"fee_user_id", 7},
                                                       {"payment_type", 1}, {"transfer_time", "2024-05-01T10:00:00Z"}}));
    wallet.gotToBillDetails(4, 4, QStringLiteral("1"));
    timers.advance(100);
    // Both conditions are needed. There is no fee panel while there is no body either, so a
    // missing panel alone could be seen before the second bill is drawn.
    ASSERT_TRUE(testing_support::waitUntil([&] { return details->feePanel() == nullptr && details->body(); }));
    settle();
    texts = details->shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("+123.45")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Wallet")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2024-05-01 10:00:00")));
    EXPECT_EQ(details->amountColour().rgba(), 0xFF03AA64);

    // A refused load keeps the bill shown.
    server.on(kCmsOrderRoute, ApiAnswer::failure(40004, QStringLiteral("no such bill")));
    wallet.gotToBillDetails(5, 4, QStringLiteral("1"));
    timers.advance(100);
    // The route was already asked once for bill 4, so the refused load for bill 5 is the second
    // request. Checking sooner would compare the texts before the refusal had arrived.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kCmsOrderRoute).size() == 2; }));
    settle();
    EXPECT_EQ(details->shownTexts(), texts);
    // The controller already names the refused bill 5 while the view still shows bill 4: the id is
    // set before the load, the detail after it has succeeded.
    EXPECT_EQ(bill.billId, 5);
    tap(details->backButton());
    EXPECT_EQ(wallet.paneIndex.value(), static_cast<int>(app::WalletPane::billHistory));
}

// The bill details' controller registered as the details pane registers it, before any bill is set.
app::BillDetailsController& registerBillDetails()
{
    return framework::Registry::instance().put<app::BillDetailsController>(std::make_unique<app::BillDetailsController>());
}

bool holdsOrder(const app::BillDetailsController& bill, const char* infoNo)
{
    // Tests each step before the next is followed, so a controller without a detail, or a detail
    // without an order, gives false and can be polled while a load is running.
    return bill.detail.value() && bill.detail.value()->preTrade() &&
           bill.detail.value()->preTrade()->infoNo == QString::fromLatin1(infoNo);
}

TEST_F(BillsTest, ABillControllerWithoutABillAsksNothingAndEachSourceTypeAsksItsOwnOperation)
{
    server.on(kChatOrderRoute, ApiAnswer::success(Json{{"pre_trade", Json{{"trade_amount", 100}}}}));
    server.on(kCmsOrderRoute, ApiAnswer::success(Json{{"trade_amount", 200}}));
    app::BillDetailsController& bill = registerBillDetails();
    // No bill is set yet, so this load must return without a request. The total at the end of the
    // test proves it.
    testing_support::await(bill.initPage());
    struct Case {
        int source;
        qint64 id;
        QString route;
        const char* key;
    };
    // Source 6 alone goes to the chat route under the key pre_trade_id. The others, with 0, 3 and
    // even -1 among them, go to the CMS route under transaction_id.
    const Case cases[] = {{6, 60, kChatOrderRoute, "pre_trade_id"},
                          {4, 40, kCmsOrderRoute, "transaction_id"},
                          {0, 10, kCmsOrderRoute, "transaction_id"},
                          {3, 30, kCmsOrderRoute, "transaction_id"},
                          {-1, 11, kCmsOrderRoute, "transaction_id"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        bill.billId = c.id;
        bill.sourceType = c.source;
        testing_support::await(bill.initPage());
        ASSERT_FALSE(server.requestsTo(c.route).isEmpty());
        EXPECT_EQ(server.requestsTo(c.route).last().json(), (Json{{c.key, c.id}}));
        EXPECT_FALSE(anyLoadingShown());
    }
    // Five cases must have made five requests on both routes together. A sixth would mean that the
    // load without a bill had asked for something.
    EXPECT_EQ(server.requestsTo(kChatOrderRoute).size() + server.requestsTo(kCmsOrderRoute).size(),
              static_cast<qsizetype>(std::size(cases)))
        << "neither the registration nor a load without a bill sent anything";
}

TEST_F(BillsTest, AnOrderKindBillHoldsOneOrderInBothPlacesAndAChatTransferOnlyInTheDetail)
{
    server.on(kCmsOrderRoute, ApiAnswer::success(Json{{"id", 40}, {"info_no", "CMS40"}, {"trade_amount", 200},
                                                       {"status", 2}}));
    server.on(kChatOrderRoute,
              ApiAnswer::success(Json{{"pre_trade", Json{{"id", 60}, {"info_no", "CHAT60"}, {"status", 1}}}}));
    app::BillDetailsController& bill = registerBillDetails();
    bill.billId = 40;
    bill.sourceType = 4;
    testing_support::await(bill.initPage());
    ASSERT_TRUE(holdsOrder(bill, "CMS40"));
    // For an order-kind bill the detail and the separate order value must agree, since readers may
    // use either of them.
    EXPECT_EQ(*bill.detail.value()->preTrade(), bill.preTrade.value());
    EXPECT_EQ(app::BillDetailsController::getStatus(bill.preTrade.value().status), shown("received"));

    // The same controller goes on to a chat transfer. The detail changes to the new order while
    // the order value keeps the earlier one, so code that shows a chat transfer has to read the
    // detail.
    bill.billId = 60;
    bill.sourceType = 6;
    testing_support::await(bill.initPage());
    ASSERT_TRUE(holdsOrder(bill, "CHAT60"));
    EXPECT_EQ(bill.preTrade.value().infoNo, QStringLiteral("CMS40")) << "a chat transfer leaves the order kind's";

    struct Case {
        std::optional<qint64> status;
        const char* key;
    };
    // Statuses 1 to 4 have a text each. Values around them, a negative one and a missing one must
    // give an empty text.
    for (const Case& c : {Case{1, "wait_receive"}, Case{2, "received"}, Case{3, "return_after_24H"},
                          Case{4, "rejected"}, Case{0, nullptr}, Case{5, nullptr}, Case{-1, nullptr},
                          Case{std::nullopt, nullptr}}) {
        // The -99 is a label for the trace when the status is missing; it isn't passed on to the
        // code under test.
        SCOPED_TRACE(c.status.value_or(-99));
        const QString words = app::BillDetailsController::getStatus(c.status);
        EXPECT_EQ(words, c.key ? shown(c.key) : QString());
    }
}

TEST_F(BillsTest, AFailedLoadShowsOnlyItsOwnTextAndKeepsTheDetail)
{
    server.on(kCmsOrderRoute, ApiAnswer::success(Json{{"id", 40}, {"info_no", "KEPT"}}));
    app::BillDetailsController& bill = registerBillDetails();
    bill.billId = 40;
    bill.sourceType = 4;
    testing_support::await(bill.initPage());
    ASSERT_TRUE(holdsOrder(bill, "KEPT"));
    // A copy and not a reference, because the value must be compared after later loads have had
    // the chance to change it.
    const app::PreTrade kept = bill.preTrade.value();

    struct Case {
        const char* name;
        int source;
        ApiAnswer answer;
        // The one text shown; none for a failure that shows nothing.
        QString toast;
        // Whether the request runner showed its own message.
        bool runnerMessage;
        // Whether the failure reached the app log as an error.
        bool logged;
    };
    // Known codes get the app's own words, an unknown refusal shows nothing, and a 503 is the one
    // case where the request runner speaks. Details of the wrong type, a text for an amount or for
    // a status, show nothing either but must leave an error in the log.
    const Case cases[] = {
        {"balance too low", 4, ApiAnswer::failure(20004, QStringLiteral("server text 20004")),
         shown("wallet_balance_is_not_enough"), false, false},
        {"no permission, chat transfer", 6, ApiAnswer::failure(90006, QStringLiteral("server text 90006")),
         shown("user_no_have_permission"), false, false},
        {"another refusal", 4, ApiAnswer::failure(40004, QStringLiteral("server text 40004")), QString(), false, false},
        {"service down", 4, ApiAnswer::json(Json{{"message", "other"}}, 503),
         QStringLiteral("Service Temporarily Unavailable"), true, false},
        {"a detail that does not read", 4, ApiAnswer::success(Json{{"trade_amount", "lots"}}), QString(), false, true},
        {"a transfer detail that does not read", 6, ApiAnswer::success(Json{{"pre_trade", Json{{"status", "open"}}}}),
         QString(), false, true},
    };
    // Counts up before use, so the cases ask for bills 42 to 47. The controller's id thus differs
    // from the kept bill 40 each time, and a reused detail can't pass for a newly loaded one.
    qint64 id = 41;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::OverlayHost::current()->clearToasts();
        logLines.clear();
        server.on(c.source == 6 ? kChatOrderRoute : kCmsOrderRoute, c.answer);
        bill.billId = ++id;
        bill.sourceType = c.source;
        testing_support::await(bill.initPage());
        EXPECT_EQ(!bill.errorMessage().value().isEmpty(), c.runnerMessage);
        if (!c.toast.isEmpty()) {
            EXPECT_TRUE(toastSeen(c.toast));
        }
        timers.advance(100);
        testing_support::spin();
        // The failure answers carry a message starting with "server text", so a leak of the
        // server's own words onto the screen shows up here.
        for (const QString& text : shownTexts()) {
            EXPECT_FALSE(text.startsWith(QStringLiteral("server text"))) << text.toStdString();
        }
        EXPECT_TRUE(holdsOrder(bill, "KEPT"));
        EXPECT_EQ(bill.preTrade.value(), kept);
        EXPECT_FALSE(anyLoadingShown());
        EXPECT_EQ(logLines.filter(QStringLiteral("Generic error")).isEmpty(), !c.logged);
        // Lets the runner's message run out, since the next case expects the error message to be
        // empty unless its own failure sets it.
        timers.advance(app::BaseController::kErrorMessageMs);
    }
}

TEST_F(BillsTest, AnEarlierBillsLateAnswerDoesNotReplaceTheBillAskedForLast)
{
    app::PcWalletController& wallet = registerWallet();
    // The answer depends on the id asked for: bill 1 is held back and others are answered at once,
    // so that the second bill can overtake the first.
    server.on(kCmsOrderRoute, [](const fakes::ApiRequest& request) {
        const qint64 id = request.json().value("transaction_id", Json(0)).get<qint64>();
        return id == 1 ? ApiAnswer::hold() : ApiAnswer::success(Json{{"id", id}, {"info_no", "B" + std::to_string(id)}});
    });
    // The hand-over makes the controller, which starts without a bill.
    wallet.gotToBillDetails(1, 4, QStringLiteral("1"));
    auto* bill = framework::Registry::instance().tryFind<app::BillDetailsController>();
    ASSERT_NE(bill, nullptr);
    timers.advance(100);
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    wallet.gotToBillDetails(2, 4, QStringLiteral("1"));
    timers.advance(100);
    ASSERT_TRUE(testing_support::waitUntil([&] { return holdsOrder(*bill, "B2"); }));
    // Counts the running tasks of this name since the test's start, which gives the test something
    // to wait on when the screen is expected not to change.
    const auto loading = [this] { return framework::runningTasks(QStringLiteral("bill details"), taskStart); };
    EXPECT_EQ(loading(), 1) << "the first bill is still loading";

    server.releaseHeld(ApiAnswer::success(Json{{"id", 1}, {"info_no", "A1"}}));
    // Waits for the loading task to end and not merely for the reply to be released. Otherwise the
    // checks below could pass before the late answer was handled.
    ASSERT_TRUE(testing_support::waitUntil([&] { return loading() == 0; })) << "the first bill's answer landed";
    EXPECT_FALSE(anyLoadingShown());
    EXPECT_TRUE(holdsOrder(*bill, "B2"));
    EXPECT_EQ(bill->preTrade.value().infoNo, QStringLiteral("B2"));
    // Two hand-overs must make exactly two requests. A third would come from the new controller
    // loading before its bill was set.
    EXPECT_EQ(server.requestsTo(kCmsOrderRoute).size(), 2) << "nothing was asked for id 0";
}

// The chips of the bill bar, the bill filter sheet and the transaction state bar, each in a row of three.
// The dialog's chips share its 400 pixels four to a row: every label of every table is drawn whole, on
// two lines or smaller where one line is too short for it.
TEST_F(BillsTest, TheDialogsChipLabelsFitInEveryLanguage) {
    app::BillHistoryView& bills = openBills();
    app::FilterWidget* filter = openFilter(bills);
    ASSERT_NE(filter, nullptr);
    framework::Translations& translations = framework::Translations::instance();
    // The translations are a singleton, so the locale is noted here and put back at the end for
    // the tests that follow.
    const QString language = translations.localeName();
    const std::pair<const char*, const char*> locales[] = {
        {"en", "US"}, {"zh", "TW"}, {"ru", "RU"}, {"vi", "VN"}};
    for (const auto& [code, country] : locales) {
        translations.setLocale(QString::fromLatin1(code), QString::fromLatin1(country));
        for (int selection = 0; selection < app::kBillTypeCount; ++selection) {
            app::BillFilterItem* chip = filter->chips()->chip(selection);
            ASSERT_NE(chip, nullptr);
            const QString label = app::text(app::billTypeOf(selection).labelKey);
            // The dialog's chips were labelled at their making; each table's label is measured on the chip.
            app::BillFilterItem measured(false, {}, label);
            // The loose chip takes the size of the real one in the dialog, so the label is fitted
            // into the room it has there.
            measured.resize(chip->size());
            EXPECT_GT(chip->width(), 60) << selection;
            // The fitted text must equal the full label, which rules out a shortened one.
            EXPECT_EQ(measured.labelFit().text, label) << code << " " << label.toStdString();
        }
    }
    // Splits a name such as en_US at the underscore into the language and country that setLocale
    // takes.
    translations.setLocale(language.section(QLatin1Char('_'), 0, 0),
                           language.section(QLatin1Char('_'), 1, 1));
}

TEST_F(BillsTest, TheThreeChipsFollowTheirTableAndTakeATapAnywhere)
{
    using Make = std::function<app::FilterChip*(bool, std::function<void()>, QWidget*)>;
    struct Case {
        const char* name;
        Make make;
        int height;
        qreal radius;
        QRgb border;
        int fontSize;
        int unselectedWeight;
        bool boldFace;
    };
    // An alpha of 26 out of 255 is about a tenth, the share by which the border is seen.
    const QRgb accentTenth = qRgba(0x67, 0x15, 0xFF, 26);
    // One table for three chip classes, each made through a small factory so that the checks can
    // work on their common base. Rows give height, corner radius, border, font size, weight when
    // not selected, and whether the bold face is used when selected.
    const Case cases[] = {
        {"BillFilterButton",
         [](bool on, std::function<void()> tapped, QWidget* parent) {
             return new app::BillFilterButton(on, std::move(tapped), QStringLiteral("all"), parent);
         },
         36, 10, accentTenth, 10, 400, true},
        {"BillFilterItem",
         [](bool on, std::function<void()> tapped, QWidget* parent) {
             return new app::BillFilterItem(on, std::move(tapped), QStringLiteral("all"), parent);
         },
         48, 15, qRgba(0, 0, 0, 26), 12, 700, false},
        {"FilterButton",
         [](bool on, std::function<void()> tapped, QWidget* parent) {
             return new app::FilterButton(on, std::move(tapped), QStringLiteral("all"), parent);
         },
         36, 10, accentTenth, 12, 400, true},
    };
    for (const Case& c : cases) {
        for (const bool selected : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (selected ? " selected" : " not selected"));
            QWidget row;
            row.resize(600, 80);
            auto* line = new QHBoxLayout(&row);
            int taps = 0;
            QList<app::FilterChip*> chips;
            for (int i = 0; i < 3; ++i) {
                // At most the middle chip is selected. It is the one examined, with a neighbour on
                // either side for comparing widths.
                chips.append(c.make(selected && i == 1, [&taps] { ++taps; }, &row));
                line->addWidget(chips.last(), 1);
            }
            row.show();
            ASSERT_TRUE(testing_support::waitUntil([&] { return chips.at(2)->isVisible(); }));
            app::FilterChip* chip = chips.at(1);
            EXPECT_EQ(chip->height(), c.height);
            EXPECT_EQ(chip->look().radius, c.radius);
            EXPECT_EQ(chip->look().border.rgba(), c.border);
            // Three chips can't always share a row's pixels evenly, so their widths may differ by
            // one.
            EXPECT_LE(std::abs(chips.at(0)->width() - chip->width()), 1) << "an equal share of the row";
            EXPECT_LE(std::abs(chips.at(2)->width() - chip->width()), 1);
            const QFont font = chip->labelFont();
            EXPECT_EQ(font.pixelSize(), c.fontSize);
            EXPECT_EQ(font.weight(), selected ? 700 : c.unselectedWeight);
            EXPECT_EQ(font.families().contains(QStringLiteral("PINGFANGBOLD")), selected && c.boldFace);
            EXPECT_EQ(chip->labelColour(), selected ? QColor(Qt::white) : QColor(0xFF181E23));

            // The fill as drawn over white, beside the label.
            QImage drawn(chip->size(), QImage::Format_ARGB32);
            drawn.fill(Qt::white);
            // Draws the chip and its children without the widget's own background, so the white
            // the image was filled with shows through when the chip has no fill.
            chip->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            // A point 16 pixels in at half height, where a selected chip must show its fill and an
            // unselected one the white behind it.
            EXPECT_EQ(drawn.pixel(16, chip->height() / 2), selected ? 0xFF6715FFu : 0xFFFFFFFFu);

            // A tap by the chip's edge runs its action, selected or not.
            QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(chip->width() - 3, chip->height() - 3));
            EXPECT_EQ(taps, 1);
        }
    }
}

TEST_F(BillsTest, ChangeRowsFollowTheirTable)
{
    const auto row = [](Json fields) { return app::ChangeRowTexts::of(app::change_log::ListElement::fromJson(fields)); };
    struct Case {
        Json fields;
        QString cause;
        const char* change;
        QRgb colour;
        const char* balance;
    };
    // Both numbers are in hundredths but are written differently: a change keeps two decimals, so
    // 2500 is "+25.00", while a balance of 1000 is "10.0". Zero has no sign and shares the colour
    // of a loss. Codes are matched by exact case, so the lower-case one gets the row of x's, and
    // an empty or missing code gives no cause.
    const Case cases[] = {
        {Json{{"gold_change", 2500}, {"gold_after", 12345}, {"op_code", "PREORDEINCREASEGOLD"}, {"src_user_name", "Grace"}},
         shown("receive_come_from") + QStringLiteral(" Grace"), "+25.00", 0xFF03AA64, "123.45"},
        {Json{{"gold_change", -1250}, {"gold_after", 1000}, {"op_code", "PRETRADELOCKGOLD"}},
         shown("transfer_frozen") + QStringLiteral(" "), "-12.50", 0xFFF9003C, "10.0"},
        {Json{{"gold_change", 0}, {"op_code", "pretradelockgold"}, {"src_user_name", "Ann"}}, QStringLiteral("xxxxxxxxx Ann"),
         "0.00", 0xFFF9003C, "0.0"},
        {Json{{"gold_change", 1}, {"op_code", ""}}, QString(), "+0.01", 0xFF03AA64, "0.0"},
        {Json::object(), QString(), "0.00", 0xFFF9003C, "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        const app::ChangeRowTexts texts = row(c.fields);
        EXPECT_EQ(texts.cause, c.cause);
        EXPECT_EQ(texts.change, QString::fromLatin1(c.change));
        EXPECT_EQ(texts.changeColour.rgba(), c.colour);
        EXPECT_EQ(texts.balance, shown("wallet_balance") + QLatin1Char(':') + QString::fromLatin1(c.balance));
        EXPECT_TRUE(texts.time.isEmpty()) << "no time without one";
    }
    // Fractions of a second are cut off, not rounded.
    EXPECT_EQ(row(Json{{"create_time", "2024-05-01T13:45:10.250Z"}}).time, QStringLiteral("2024-05-01 13:45:10"));
    // A page without a list holds an empty list and not a null one, so callers can go through it
    // without a check.
    EXPECT_TRUE(app::ChangeLogData::fromJson(Json{{"total", 3}}).list->empty()) << "no list reads as empty";
}

// The change-log operation with its stored copy handed over before or after its network page.
struct ScriptedChangeLog {
    // Decides when the stored copy is handed over relative to the network page. With none, a
    // stored page is ignored even if one is set.
    enum class Stored { none, before, after };
    Stored stored = Stored::none;
    std::optional<Json> storedPage;
    std::optional<Json> networkPage;
    bool fails = false;
    int calls = 0;

    // The returned function keeps a pointer to this object and reads its fields anew at each call.
    // A test can thus change the script between loads without setting it again, but the object
    // must still exist whenever the controller fetches.
    app::ChangeLogController::Fetch fetch()
    {
        return [this](QString, qint64, app::Http::DataCallback callback) -> QCoro::Task<std::optional<Json>> {
            ++calls;
            // Called inside the coroutine and so before its result is returned, as a fast local
            // store would do it.
            if (stored == Stored::before && storedPage) {
                callback(*storedPage);
            }
            if (stored == Stored::after && storedPage) {
                // Released only after the network page was handled.
                QTimer::singleShot(0, [callback, page = *storedPage] { callback(page); });
            }
            // Thrown after the stored copy had its turn, so a script can have both a stored page
            // and a failing network.
            if (fails) {
                throw std::runtime_error("offline without a stored copy");
            }
            co_return networkPage;
        };
    }
};

// Builds one row for each number. The number of rows is what identifies a page in the tests below;
// the total of 26 stays the same whatever the list holds.
Json changePage(std::initializer_list<qint64> changes)
{
    Json list = Json::array();
    for (qint64 change : changes) {
        list.push_back(Json{{"gold_change", change}, {"op_code", "PRETRADELOCKGOLD"}});
    }
    return Json{{"list", list}, {"total", 26}};
}

TEST_F(BillsTest, TheStoredCopyShowsFirstAndTheNetworkPageIsFinal)
{
    // Declared before the controller and so destroyed after it, as the controller's fetch function
    // points back to this script.
    ScriptedChangeLog script;
    app::ChangeLogController controller;
    controller.fetch = script.fetch();
    std::vector<size_t> shownSizes;
    // Records the size of each page as it is published. The final value alone couldn't show that
    // the stored copy was on screen first.
    controller.changeLog.listen(&controller, [&](const app::ChangeLogData& page) {
        shownSizes.push_back(page.list ? page.list->size() : 0);
    });

    script.stored = ScriptedChangeLog::Stored::before;
    script.storedPage = changePage({1, 2});
    script.networkPage = changePage({1, 2, 3});
    testing_support::await(controller.getChangeLogList());
    // Two rows from the stored copy, then three from the network, in that order and each shown
    // once.
    EXPECT_EQ(shownSizes, (std::vector<size_t>{2, 3}));

    script.stored = ScriptedChangeLog::Stored::after;
    script.storedPage = changePage({9});
    script.networkPage = changePage({4, 5, 6, 7});
    testing_support::await(controller.getChangeLogList());
    // The late copy waits on a zero timer, so the event loop has to run before the test can claim
    // that it was dropped. Its single row would have replaced the four from the network.
    settle();
    EXPECT_EQ(controller.changeLog.value().list->size(), 4u) << "a stored copy after the network page is dropped";

    // Offline without a stored copy, and a reply without a page: the list stays.
    script.stored = ScriptedChangeLog::Stored::none;
    script.fails = true;
    // The error must be caught inside the load; it would otherwise come out of this wait and end
    // the test.
    testing_support::await(controller.getChangeLogList());
    script.fails = false;
    script.networkPage = std::nullopt;
    testing_support::await(controller.getChangeLogList());
    EXPECT_EQ(controller.changeLog.value().list->size(), 4u);
    EXPECT_FALSE(anyLoadingShown());
}

TEST_F(BillsTest, TheChangeListShowsItsRowsAndAPullReplacesThem)
{
    ScriptedChangeLog script;
    script.networkPage = Json{{"list", Json::array({Json{{"gold_change", 2500}, {"op_code", "QRCODEINFOLOCKGOLD"}},
                                                    Json{{"gold_change", -100}}})}};
    // Registered as the page registers it, its first load through the scripted operation.
    auto made = std::make_unique<app::ChangeLogController>();
    // The scripted operation is put in before the controller is registered, so the first load,
    // which starts without a call from the test, already uses it.
    made->fetch = script.fetch();
    framework::Registry::instance().put<app::ChangeLogController>(std::move(made));
    auto* list = new app::ChangeListView(window.get());
    view = list;
    list->resize(600, 700);
    list->show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return list->cards().size() == 2; }));
    EXPECT_EQ(script.calls, 1);
    // The first row has a code and so a chip naming its cause. The second has none and must leave
    // the chip out rather than show an empty one.
    EXPECT_NE(list->cards().at(0)->causeChip(), nullptr);
    EXPECT_EQ(list->cards().at(1)->causeChip(), nullptr);
    script.networkPage = changePage({1});
    // The new page has one row where the old one had two, so one card left means that the rows
    // were replaced and not added to.
    list->pullToRefresh();
    ASSERT_TRUE(testing_support::waitUntil([&] { return list->cards().size() == 1; }));
    EXPECT_FALSE(list->refresher()->isSpinning());
    tap(list->refreshButton());
    // The third call: the first load, the pull and now the button have each fetched once.
    EXPECT_TRUE(testing_support::waitUntil([&] { return script.calls == 3; }));
}

// The development server's bills, details and change log, asked through the client as the seeded "ada".
TEST_F(BillsTest, TheDevelopmentServerAnswersBillsDetailsAndTheChangeLog)
{
    // Loads the seed file from the source tree and puts its routes on the fake server, so the
    // answers come from the data developers work with.
    devserver::DevWorld world =
        devserver::DevWorld::fromFile(testing_support::sourceDir() + QStringLiteral("/tools/dev_server/seed.json"));
    world.install(server);
    // The token belongs to user 10001, the same user whose list is asked for below.
    app::UserData::instance().setToken(QStringLiteral("dev-token-10001"));
    const QString ada = QStringLiteral("10001");
    app::RepositoryImpl& repo = framework::find<app::RepositoryImpl>(app::Repository::kTag);
    // Dereferences the answer's list directly, so an answer without one would break the test here.
    // Zeros for the types or the days leave that filter out.
    const auto bills = [&](qint64 tradeType, qint64 transactionType, qint64 start = 0, qint64 end = 0) {
        app::RepositoryImpl::TransactionsQuery query;
        query.tradeType = tradeType;
        query.transactionType = transactionType;
        query.startDate = start;
        query.endDate = end;
        return *testing_support::await(repo.getTransactionsHistoryList(ada, query)).list;
    };
    for (int selection = 0; selection < app::kBillTypeCount; ++selection) {
        const app::BillType& type = app::billTypeOf(selection);
        const auto rows = bills(type.tradeType, type.transactionType);
        // Each filter must find something in the seed, or the row checks below would pass without
        // looking at a row.
        EXPECT_FALSE(rows.empty()) << selection;
        for (const app::TransactionData& row : rows) {
            const app::OrderFacts facts(row);
            if (type.transactionType != 0) {
                EXPECT_EQ(facts.integer("transaction_type"), type.transactionType) << selection;
            }
            const qint64 source = facts.integer("source_type");
            // Rows carry no trade type themselves, so it is worked out from the source: 6 is trade
            // type 2, 4 is trade type 4 and the rest are 3. A filter with a zero in it leaves that
            // side unchecked.
            const qint64 trade = source == 6 ? 2 : source == 4 ? 4 : 3;
            if (type.tradeType != 0) {
                EXPECT_EQ(trade, type.tradeType) << selection;
            }
        }
    }
    // The system's clock and not the hand-moved one, so the range is the last seven real days.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const auto week = bills(0, 0, now - 7 * 86400, now);
    EXPECT_LT(week.size(), bills(0, 0).size()) << "a day range leaves older bills out";

    // Each flag stands for a kind of bill the details pane draws differently. The seed has to
    // contain all four, so that a developer can see each of them.
    bool withFees = false;
    bool withoutFees = false;
    bool collected = false;
    bool open = false;
    for (const app::TransactionData& row : bills(0, 0)) {
        const app::OrderFacts facts(row);
        const qint64 source = facts.integer("source_type");
        // Details exist for sources 4 and 6; rows of other sources open as orders and are passed
        // over here.
        if (source != 4 && source != 6) {
            continue;
        }
        const app::ApiResponse reply = testing_support::await(
            source == 6 ? repo.getOrderCollectionDetail(app::billIdOf(row)) : repo.getOrderCmsDetail(app::billIdOf(row)));
        // The two operations answer in different shapes: the collection detail wraps the order in
        // an outer object, while the CMS detail is the order itself.
        const app::PreTrade trade = source == 6 ? *app::CollectionDetailsData::fromJson(reply.data).preTrade
                                                : app::PreTrade::fromJson(reply.data);
        (trade.feeUserId == 10001 ? withFees : withoutFees) = true;
        (trade.transferTime ? collected : open) = true;
    }
    EXPECT_TRUE(withFees && withoutFees && collected && open);

    // The balance changes carry the codes the page names, each with its cause.
    const devserver::Json changes = world.changeLogPage(10001);
    ASSERT_FALSE(changes.value("list", devserver::Json::array()).empty());
    for (const devserver::Json& change : changes["list"]) {
        const QString code = QString::fromStdString(change.value("op_code", std::string()));
        // A code without a title would show as a row of x's in the change list, so each seeded
        // code must be one the page knows.
        EXPECT_TRUE(app::change_log::titleKeyOf(code).has_value()) << code.toStdString();
    }
}

} // namespace
