/*
 * Tests how the client handles an order: count downs, status texts, offered actions, proof
 * pictures, the password check before a decision, and the history that leads to the details. Two
 * fake servers take part. The controller's match and pay decisions go to decisionServer(), while
 * loads, uploads and password checks go to the base fixture's server. openOrder() scripts an order
 * built by order(), registers its TransactionDetailController and waits for the load. Time comes
 * from fake timers, which the tests move with timers.advance().
 */
#include "tests/wallet/wallet_fixture.h"

#include "app/ui_kit/format_utils.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_details_view.h"
#include "app/wallet/transaction_history.h"
#include "app/service/http/repository_impl.h"
#include "tools/dev_server/dev_world.h"

#include "app/core/config.h"
#include "app/service/http/plain_http.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPushButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using namespace wallet_tests;
using app::OrderAction;

// The keys under which answers are scripted and requests counted. The confirm_pay and
// confirm_match routes are scripted on the decision server, the other three on the base fixture's
// server.
const QString kDetailRoute = QStringLiteral("payment/exchange/transaction_detail");
const QString kListRoute = QStringLiteral("payment/exchange/transaction_list");
const QString kPasswordRoute = QStringLiteral("payment/wallet/check/password");
const QString kConfirmRoute = QStringLiteral("payment/trade/order/confirm_pay");
const QString kMatchRoute = QStringLiteral("payment/trade/order/confirm_match");

// A transaction read from a partial map, with the two times every transaction carries.
app::TransactionData timedOrder(Json fields)
{
    // A time given by the caller is kept and only an absent one is filled in.
    for (const char* key : {"create_time", "update_time"}) {
        if (!fields.contains(key)) {
            fields[key] = "2023-11-14T22:00:00Z";
        }
    }
    return app::TransactionData::fromJson(fields);
}

// An order as the server answers it; the signed-in user is 42.
Json order(qint64 id, Json extra = Json::object())
{
    // A fresh order on channel 3 with both money states at 1. Its receiver, user 42, can still
    // confirm the match as long as the count down has not run out.
    Json data{{"id", id},
              {"transaction_no", "NO" + std::to_string(id)},
              {"transaction_type", 1},
              {"channel_type", 3},
              {"status", 1},
              {"send_money_status", 1},
              {"receive_money_status", 1},
              {"send_money_user_id", 7},
              {"receive_money_user_id", 42},
              {"original_amount", 12345},
              {"transaction_amount", 1250},
              {"update_time", "2023-11-14T22:13:20Z"},
              {"create_time", "2023-11-14T22:00:00Z"}};
    // Laid over the defaults key by key: an extra replaces a field of the same name or adds a new
    // one. A field cannot be removed in this way, so a test that needs it absent erases it from
    // the result.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        data[it.key()] = it.value();
    }
    return data;
}

// The fake clock's start as an order's update_time, minus some seconds.
std::string updatedSecondsAgo(qint64 seconds)
{
    // Read from the timers' clock and not from the system's, because the count downs are measured
    // against it. A negative argument gives a time ahead of that clock: -5 means five seconds from
    // now.
    const qint64 start = app::uiTimers().nowMs() - seconds * 1000;
    return QDateTime::fromMSecsSinceEpoch(start, Qt::UTC).toString(Qt::ISODate).toStdString();
}

// The decisions go through the older client, whose address is fixed at its first use: they reach one
// server that lives for the whole program.
fakes::FakeApiServer& decisionServer()
{
    // Never deleted, so the address holds for every test and no destructor runs at program exit.
    static auto* shared = new fakes::FakeApiServer();
    return *shared;
}

class OrderDetailsTest : public WalletFixture {
protected:
    // Runs once before the first test of the suite, which is early enough for a client that keeps
    // the first address it sees. authority() passes on host and port without the scheme.
    static void SetUpTestSuite()
    {
        app::Config::setSelectedDomain(QUrl(decisionServer().baseUrl()).authority());
    }

    void SetUp() override
    {
        WalletFixture::SetUp();
        // The server is shared by all tests, so the requests of the test before would otherwise be
        // counted here.
        decisionServer().clearRequests();
        // Gives an empty success for a route that has no scripted answer.
        decisionServer().setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(Json::object()); });
        app::HttpOptions options;
        // The server hands out the TLS settings with which a client can connect to it.
        options.sslConfiguration = decisionServer().clientConfiguration();
        app::Http::install(std::make_unique<app::Http>(options));
    }

    // The answer is scripted first, because the controller starts to load without being told. It
    // stays in place, so later reloads get the same order until a test scripts another one. The
    // data must contain an id. The returned reference is valid until the controller is removed
    // from the registry.
    app::TransactionDetailController& openOrder(const Json& data)
    {
        server.on(kDetailRoute, ApiAnswer::success(data));
        auto& details = framework::Registry::instance().put<app::TransactionDetailController>(
            std::make_unique<app::TransactionDetailController>(data.at("id").get<qint64>()));
        EXPECT_TRUE(testing_support::waitUntil([&] { return details.hasOrder(); }));
        settle();
        return details;
    }

    void TearDown() override
    {
        // Runs after every test, including those that registered neither of the two controllers.
        framework::Registry::instance().remove<app::TransactionDetailController>();
        framework::Registry::instance().remove<app::TransactionsHistoryController>();
        // Takes out the client that SetUp() installed, so none is left over between tests.
        app::Http::install(nullptr);
        WalletFixture::TearDown();
    }

    static fakes::FakeApiServer& decisions() { return decisionServer(); }
};

TEST_F(OrderDetailsTest, ACounterpartLateForTheMatchGetsANegativeCountDownAndOneReloadAtTheFirstTick)
{
    // The match has to be confirmed within 15 minutes of the update. After 16 minutes the rest is
    // 900 - 960 = -60 seconds.
    auto& details = openOrder(order(5, Json{{"update_time", updatedSecondsAgo(16 * 60)}}));
    EXPECT_EQ(details.matchCountdown.value(), -60);
    // The order's states would still allow the match, but a count below zero withdraws the button.
    EXPECT_TRUE(details.actionArea().isEmpty());
    const qsizetype loads = server.requestsTo(kDetailRoute).size();
    timers.advance(1000);
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kDetailRoute).size() == loads + 1; }));
    EXPECT_FALSE(details.matchTimer.running());
    // The reloaded order carries the same late update_time. If that started the timer again, each
    // further second would bring another reload.
    timers.advance(5000);
    settle();
    EXPECT_EQ(server.requestsTo(kDetailRoute).size(), loads + 1);
    EXPECT_EQ(server.requestsTo(kDetailRoute).first().json(), (Json{{"user_id", 42}, {"transaction_id", 5}}));
}

TEST_F(OrderDetailsTest, ASenderGetsNoMatchTimerAndAFullReloadDoesNotDoubleTheTicking)
{
    // User 42 is the sender here. Only the counterpart has a match to confirm, so no timer runs
    // although the order is just ten seconds old.
    auto& sender = openOrder(order(6, Json{{"send_money_user_id", 42}, {"receive_money_user_id", 7},
                                           {"update_time", updatedSecondsAgo(10)}}));
    EXPECT_FALSE(sender.matchTimer.running());
    // The next openOrder() registers a controller of the same type, so this one has to go first.
    // The reference sender is no longer valid after this line.
    framework::Registry::instance().remove<app::TransactionDetailController>();
    settle();

    auto& counterpart = openOrder(order(7, Json{{"update_time", updatedSecondsAgo(100)}}));
    // 900 seconds less the 100 that have passed.
    EXPECT_EQ(counterpart.matchCountdown.value(), 800);
    testing_support::await(counterpart.getTransactionDetails(7));
    // A second ticker left by the reload would take six seconds off instead of three and end at
    // 794.
    timers.advance(3000);
    EXPECT_EQ(counterpart.matchCountdown.value(), 797) << "one ticker after the reload";
}

TEST_F(OrderDetailsTest, TheWithdrawExpiryCountsDownAndTheReceiptGoesAwayAtZero)
{
    Json data = order(8, Json{{"transaction_type", 2}, {"status", 2}, {"receive_money_status", 4},
                              {"send_money_status", 4}, {"receive_expire_time", 2},
                              {"update_time", updatedSecondsAgo(-5)}});
    data["update_time"] = updatedSecondsAgo(120 - 125);
    auto& details = openOrder(data);
    // receive_expire_time counts minutes. 2 * 60 = 120 seconds, and an update_time five seconds
    // ahead of the clock adds 5 more.
    EXPECT_EQ(details.expireCountdown.value(), 125);
    EXPECT_TRUE(details.footerActions().contains(OrderAction::receipt));
    timers.advance(125000);
    // Stated as at most zero, so a tick that goes below zero is accepted too.
    EXPECT_LE(details.expireCountdown.value(), 0);
    EXPECT_FALSE(details.footerActions().contains(OrderAction::receipt));
}

TEST_F(OrderDetailsTest, CountDownFormatterAndStatusTexts)
{
    // Minutes do not turn into hours, so 3600 gives 60:00. For -5 the minutes come out as 0 and
    // the seconds wrap to 60 - 5 = 55, which means that the text alone does not reveal a negative
    // count.
    for (const auto& [seconds, shown] : std::vector<std::pair<int, const char*>>{
             {125, "02:05"}, {0, "00:00"}, {59, "00:59"}, {3600, "60:00"}, {-5, "00:55"}}) {
        EXPECT_EQ(app::TransactionDetailController::formatSecondsToMMSS(seconds), QString::fromLatin1(shown)) << seconds;
    }
    // Trailing zeros go together with the point: 1250 hundredths become 12.5 and 10000 become 100.
    // The wallet card differs in this, as it keeps one decimal.
    for (const auto& [hundredths, shown] : std::vector<std::pair<qint64, const char*>>{
             {1250, "12.5"}, {10000, "100"}, {5, "0.05"}, {0, "0"}, {-5, "-0.05"}, {123456789, "1234567.89"}}) {
        EXPECT_EQ(app::formatNumber(app::Money::fromHundredths(hundredths)), QString::fromLatin1(shown)) << hundredths;
    }
    struct Case {
        Json fields;
        // The same order can read differently on the two sides: a finished recharge on channel 1
        // is "agree" for the receiver and "recharge_successful" otherwise.
        bool receiver;
        const char* key;
    };
    // Some rows settle which rule goes first. With status 3, a review_amount leads to its own
    // text, and without one the plain failure is shown. An order with none of these fields falls
    // through to "withdraw_failed". The expected values are keys and not translated texts.
    const std::vector<Case> cases = {
        {Json{{"status", 1}, {"send_money_status", 3}}, false, "Matching Failed"},
        {Json{{"status", 3}, {"review_amount", 10}}, false, "abormal_transact"},
        {Json{{"status", 3}}, false, "transaction_failure"},
        {Json{{"channel_type", 3}, {"transaction_type", 2}, {"status", 1}, {"send_money_status", 2}}, false,
         "Matching ongoing..."},
        {Json{{"channel_type", 3}, {"status", 2}}, false, "order_completed"},
        {Json{{"channel_type", 3}, {"transaction_type", 1}, {"status", 1}, {"receive_money_status", 2},
              {"send_money_status", 2}},
         true, "Waiting to pay"},
        {Json{{"channel_type", 3}, {"transaction_type", 1}, {"status", 1}, {"receive_money_status", 2},
              {"send_money_status", 4}},
         false, "Waiting for third party confirmation"},
        {Json{{"channel_type", 1}, {"transaction_type", 1}, {"status", 1}}, true, "wait_audit"},
        {Json{{"channel_type", 1}, {"transaction_type", 1}, {"status", 2}}, true, "agree"},
        {Json{{"channel_type", 1}, {"transaction_type", 1}, {"status", 2}}, false, "recharge_successful"},
        {Json::object(), false, "withdraw_failed"},
    };
    for (const Case& c : cases) {
        // Only the receiver flag varies between the rows; the other roles keep their defaults.
        app::OrderRoles roles;
        roles.receiver = c.receiver;
        EXPECT_EQ(app::TransactionDetailController::statusTextOf(timedOrder(c.fields), roles),
                  QString::fromLatin1(c.key))
            << c.fields.dump();
    }
}

TEST_F(OrderDetailsTest, ActionAreasFollowTheirTables)
{
    struct Case {
        // send and receive are the money states of the two sides, and source is the source_type.
        qint64 channel, type, status, send, receive;
        bool sender;
        qint64 source;
        // Seconds left for the match. It matters for the match button, which is gone at -1 and
        // offered at 10.
        int countdown;
        QList<OrderAction> actions;
    };
    using A = OrderAction;
    // Neighbouring rows often differ in a single value and so show what that value decides. Source
    // 7 instead of 0 takes proof, reject and paid away. On channel 1 with type 1 and send state 4,
    // the sender gets reload while the other side gets agree and refuse.
    const std::vector<Case> cases = {
        {3, 1, 3, 2, 2, true, 0, 10, {}},
        {3, 1, 1, 1, 1, false, 0, -1, {}},
        {3, 1, 1, 1, 1, false, 0, 10, {A::match}},
        {3, 1, 1, 2, 2, true, 0, 10, {A::proof, A::reject, A::paid}},
        {3, 1, 1, 2, 2, true, 7, 10, {}},
        {3, 1, 1, 4, 4, true, 0, 10, {A::reload, A::service}},
        {3, 1, 1, 1, 1, true, 0, 10, {A::reload}},
        {3, 2, 1, 2, 2, true, 0, 10, {}},
        {3, 2, 1, 1, 2, true, 0, 10, {A::proof, A::paid}},
        {3, 2, 1, 4, 2, true, 0, 10, {A::proof}},
        {3, 2, 1, 4, 4, false, 0, 10, {A::received}},
        {1, 1, 1, 4, 0, true, 0, 0, {A::reload}},
        {1, 1, 1, 1, 0, true, 0, 0, {A::paid}},
        {1, 1, 1, 4, 0, false, 0, 0, {A::agree, A::refuse}},
        {1, 1, 2, 5, 0, false, 0, 0, {A::closePage, A::service}},
        {1, 2, 1, 0, 1, true, 0, 0, {A::agree, A::refuse}},
        {1, 2, 1, 0, 4, false, 0, 0, {A::paid}},
        {1, 2, 2, 0, 4, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const Json fields{{"channel_type", c.channel}, {"transaction_type", c.type},  {"status", c.status},
                          {"send_money_status", c.send}, {"receive_money_status", c.receive},
                          {"source_type", c.source}};
        app::OrderRoles roles;
        roles.sender = c.sender;
        // Lists compare equal only in the same order, so the sequence of the actions is fixed as
        // well.
        EXPECT_EQ(app::TransactionDetailController::actionAreaOf(timedOrder(fields), roles,
                                                                 c.countdown),
                  c.actions)
            << fields.dump() << " sender " << c.sender;
    }
}

TEST_F(OrderDetailsTest, ADecisionNeedsAnUploadedPictureAndThePasswordSheetGuardsIt)
{
    // User 42 is the sender and both money states are 2, the combination for which the table above
    // offers proof, reject and paid.
    auto& details = openOrder(order(9, Json{{"send_money_user_id", 42}, {"receive_money_user_id", 7},
                                            {"receive_money_status", 2}, {"send_money_status", 2}}));
    // Every upload failed: the reminder, no sheet.
    details.pickedImages.append(QStringLiteral("/tmp/a.png"));
    // An empty address marks a failed upload. It keeps both lists equally long, so index 0 means
    // the same picture in each of them.
    details.uploadedImageUrls.append(QString());
    details.confirmTransaction(1);
    EXPECT_FALSE(details.sheetOpen());
    // With a real address in place the picture counts as proof, and the same call now opens the
    // sheet.
    details.uploadedImageUrls.update([](QList<QString>& urls) { urls[0] = QStringLiteral("https://files/a.png"); });
    details.confirmTransaction(1);
    ASSERT_TRUE(details.sheetOpen());
    // Five characters are not enough, the sixth completes the password.
    for (const QString& typed : {QStringLiteral("12345"), QStringLiteral("123456")}) {
        details.passwordChanged(typed);
        EXPECT_EQ(details.passwordComplete.value(), typed.size() == 6);
    }
    // Dismissing the sheet drops the typed password.
    details.closeSheet();
    EXPECT_FALSE(details.passwordComplete.value());

    server.on(kPasswordRoute, ApiAnswer::failure(90001, QStringLiteral("wrong")));
    // The sheet was closed above, so the decision has to be started again.
    details.confirmTransaction(1);
    details.passwordChanged(QStringLiteral("654321"));
    testing_support::await(details.verifyCurrentPassword(1));
    EXPECT_TRUE(details.sheetOpen()) << "a wrong password keeps the sheet";
    EXPECT_TRUE(decisions().requestsTo(kConfirmRoute).isEmpty());

    // The request succeeds but denies the password. Unlike a refused request this closes the
    // sheet, and again no decision is sent.
    server.on(kPasswordRoute, ApiAnswer::success(Json{{"is_verify", false}}));
    // Needs no new input, since the refused check left the sheet open with the typed password.
    testing_support::await(details.verifyCurrentPassword(1));
    EXPECT_FALSE(details.sheetOpen());
    EXPECT_TRUE(decisions().requestsTo(kConfirmRoute).isEmpty());

    server.on(kPasswordRoute, ApiAnswer::success(Json{{"is_verify", true}}));
    decisions().on(kConfirmRoute, ApiAnswer::success(Json::object()));
    details.setRemark(QStringLiteral("sent"));
    // The sheet is closed after the denied check, so decision and password are entered once more.
    details.confirmTransaction(1);
    details.passwordChanged(QStringLiteral("654321"));
    const qsizetype loads = server.requestsTo(kDetailRoute).size();
    testing_support::await(details.verifyCurrentPassword(1));
    ASSERT_EQ(decisions().requestsTo(kConfirmRoute).size(), 1);
    // confirm_pay carries the number given to verifyCurrentPassword(), and file_path the addresses
    // of the uploaded pictures rather than the local paths.
    EXPECT_EQ(decisions().requestsTo(kConfirmRoute).first().json(),
              (Json{{"user_id", 42}, {"transaction_id", 9}, {"confirm_pay", 1},
                    {"file_path", Json::array({"https://files/a.png"})}, {"remark", "sent"}}));
    // The reload is part of the awaited call, so it can be counted without another wait.
    EXPECT_EQ(server.requestsTo(kDetailRoute).size(), loads + 1);

    // A refusal shows the server's text and does not reload.
    decisions().on(kConfirmRoute, ApiAnswer::failure(5, QStringLiteral("order closed")));
    details.confirmTransaction(2);
    details.passwordChanged(QStringLiteral("654321"));
    testing_support::await(details.verifyCurrentPassword(2));
    EXPECT_EQ(server.requestsTo(kDetailRoute).size(), loads + 1);
}

TEST_F(OrderDetailsTest, ARefusedMatchStillReloads)
{
    // Ten seconds after the update 890 of the 900 are left, so the match is still open.
    auto& details = openOrder(order(11, Json{{"update_time", updatedSecondsAgo(10)}}));
    decisions().on(kMatchRoute, ApiAnswer::failure(3, QStringLiteral("taken")));
    const qsizetype loads = server.requestsTo(kDetailRoute).size();
    testing_support::await(details.confirmMatching());
    EXPECT_EQ(decisions().requestsTo(kMatchRoute).first().json(),
              (Json{{"user_id", 42}, {"transaction_id", 11}, {"confirm_match", 1}, {"remark", ""}}));
    // A refused pay decision leaves the loaded order alone, but a refused match loads it again.
    EXPECT_EQ(server.requestsTo(kDetailRoute).size(), loads + 1);
    // The scripted order would still have 890 seconds to run, yet the timer must stay stopped
    // after the decision.
    EXPECT_FALSE(details.matchTimer.running());
}

TEST_F(OrderDetailsTest, HistoryRowsPickTheirBillAndEveryOrderClickPointsTheDetailsAtIt)
{
    const auto entry = [](Json fields) { return timedOrder(fields); };
    // A row with source type 6 points to its pre_trade_id, here 60. With type 4 the row's own id 2
    // is used, although a pre_trade_id is present.
    EXPECT_EQ(app::billIdOf(entry(Json{{"id", 1}, {"source_type", 6}, {"pre_trade_id", 60}})), 60);
    EXPECT_EQ(app::billIdOf(entry(Json{{"id", 2}, {"source_type", 4}, {"pre_trade_id", 40}})), 2);

    // Opening an entry switches the pane of the desktop wallet, so its controller has to be
    // registered.
    registerWallet();
    server.on(kDetailRoute, ApiAnswer::success(order(21)));
    app::openHistoryEntry(entry(Json{{"id", 21}, {"source_type", 1}}));
    auto* details = framework::Registry::instance().tryFind<app::TransactionDetailController>();
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return details->hasOrder(); }));
    server.on(kDetailRoute, ApiAnswer::success(order(22)));
    // The controller of the first click is still registered. The second click has to move that
    // same controller on to order 22.
    app::openHistoryEntry(entry(Json{{"id", 22}, {"source_type", 1}}));
    // hasOrder() has been true since order 21, so the wait looks at the id of the loaded data
    // instead.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return app::OrderFacts(details->transactionData.value()).integer("id") == 22; }));
    EXPECT_EQ(details->transactionId, 22);
    EXPECT_EQ(server.requestsTo(kDetailRoute).last().json().at("transaction_id"), 22);
}

TEST_F(OrderDetailsTest, HistoryListsByTabAndChipAndPullToRefreshKeepsTheType)
{
    const Json page{{"list", Json::array({timedOrder({{"id", 1}, {"transaction_type", 1}}).toJson(),
                                          timedOrder({{"id", 2}, {"transaction_type", 2}}).toJson()})}};
    server.on(kListRoute, ApiAnswer::success(page));
    // Creating the controller is enough to send the first list request.
    auto& history = app::findOrCreateTransactionsHistoryController();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kListRoute).isEmpty(); }));
    EXPECT_EQ(server.requestsTo(kListRoute).first().json(),
              (Json{{"user_id", 42}, {"status", 0}, {"trade_type", 3}, {"transaction_type", 1}, {"pageNum", 0},
                    {"pageSize", 20}}));
    // The first request asked for type 1. The new tab and chip take effect with the refresh below.
    history.transactionType.setValue(2);
    history.statusFilter.setValue(3);
    testing_support::await(history.refreshTransactionsHistory());
    // at() needs the key to exist, so the type is sent as null and not left out. The reply then
    // holds both rows, and the client narrows the shown list to type 2, which leaves only id 2.
    EXPECT_EQ(server.requestsTo(kListRoute).last().json().at("transaction_type"), Json());
    EXPECT_EQ(server.requestsTo(kListRoute).last().json().at("status"), 3);
    ASSERT_EQ(history.shownList.value().list->size(), 1u);
    EXPECT_EQ(history.shownList.value().list->front().id, 2);

    // A reply without "list" is a failure: the list stays.
    server.on(kListRoute, ApiAnswer::success(Json{{"total", 0}}));
    testing_support::await(history.getTransactionsHistory(0));
    EXPECT_EQ(history.shownList.value().list->size(), 1u);
}

TEST_F(OrderDetailsTest, ThePageShowsTheReviewedPairsTheRateAndRefusesA171stRemarkCharacter)
{
    auto& details = openOrder(order(30, Json{{"status", 2}, {"receive_money_status", 2}, {"send_money_status", 4},
                                             {"review_amount", 250}, {"channel_service_rate", 15},
                                             {"send_money_user_id", 42}, {"receive_money_user_id", 7}}));
    app::TransactionDetailsView view;
    EXPECT_EQ(view.shownTexts(QStringLiteral("reviewAfter")).size(), 4);
    bool rate = false;
    // A stored rate of 15 is shown as 1.5%. Only the end of the label is compared, so the
    // translated words before it do not matter.
    for (const QString& label : view.shownTexts(QStringLiteral("headerLabel"))) {
        rate = rate || label.endsWith(QStringLiteral(" 1.5%"));
    }
    EXPECT_TRUE(rate);
    EXPECT_NE(view.findPart(QStringLiteral("secondCard")), nullptr);

    Json failed = order(30, Json{{"status", 3}, {"receive_money_status", 2}, {"review_amount", 250}});
    // Set on the controller without a request: the open view has to follow the value by itself.
    // For a failed order it drops the reviewed texts, although review_amount is still there.
    details.transactionData.setValue(timedOrder(failed));
    EXPECT_TRUE(view.shownTexts(QStringLiteral("reviewAfter")).isEmpty());

    app::UploadPictureWidget proof(details);
    // Fills the field exactly to its limit, so the key press that follows would be character 171.
    proof.remarkField()->setText(QString(170, QLatin1Char('a')));
    QTest::keyClick(proof.remarkField(), Qt::Key_B);
    EXPECT_EQ(proof.counterText(), QStringLiteral("170/170"));
}

TEST_F(OrderDetailsTest, PicturesUploadOnceDeletionKeepsThePositionsAndFailedUploadsAreNoProof)
{
    auto& details = openOrder(order(40, Json{{"send_money_user_id", 42}, {"receive_money_user_id", 7},
                                             {"receive_money_status", 2}, {"send_money_status", 2}}));
    // openOrder() builds the controller from the id alone, so the file manager is handed over
    // here.
    details.fileManager = files.get();
    // The picker returns paths, so the pictures are written as real files. The directory is
    // deleted when the test ends.
    QTemporaryDir pictures;
    QStringList paths;
    for (const char* name : {"first.png", "second.png"}) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        paths << pictures.filePath(QString::fromLatin1(name));
        image.save(paths.last());
    }
    int picked = 0;
    // Replaces the file dialog. Each call gives the next path, which is why picked goes back to 0
    // before the second round.
    details.imagePicker = [&]() -> std::optional<QString> { return paths.at(picked++); };

    // Every upload fails: the picture keeps its mark, and a decision stops at the reminder.
    server.on(settings_tests::kImageUploadRoute, ApiAnswer::failure(500, QStringLiteral("upload broke")));
    testing_support::await(details.selectFromGallery());
    EXPECT_EQ(server.requestsTo(settings_tests::kImageUploadRoute).size(), 1);
    // A failed upload does not drop the picture: it keeps its place and can be asked for by its
    // index.
    EXPECT_TRUE(details.uploadFailed(0));
    details.confirmTransaction(1);
    EXPECT_FALSE(details.sheetOpen());
    details.deleteImage(0);
    EXPECT_EQ(details.pickedImages.size(), 0);

    picked = 0;
    int uploaded = 0;
    // The address contains the number of the upload, so the addresses left over show which picture
    // was deleted.
    server.on(settings_tests::kImageUploadRoute, [&uploaded](const fakes::ApiRequest&) {
        ++uploaded;
        return ApiAnswer::success(Json{{"fileUrl", "https://files.example.test/proof" + std::to_string(uploaded) + ".png"}});
    });
    testing_support::await(details.selectFromGallery());
    // Sending the whole list again at each pick would make three uploads.
    testing_support::await(details.selectFromGallery());
    EXPECT_EQ(uploaded, 2) << "each picture goes up once";
    // Removes the second picture from both lists. If their positions drifted apart, proof2 could
    // be left instead of proof1.
    details.deleteImage(1);
    EXPECT_EQ(details.uploadedImageUrls.value(), QList<QString>{QStringLiteral("https://files.example.test/proof1.png")});

    server.on(kPasswordRoute, ApiAnswer::success(Json{{"is_verify", true}}));
    details.confirmTransaction(1);
    ASSERT_TRUE(details.sheetOpen());
    details.passwordChanged(QStringLiteral("123456"));
    testing_support::await(details.verifyCurrentPassword(1));
    ASSERT_EQ(decisions().requestsTo(kConfirmRoute).size(), 1);
    // The decision carries the one picture that is left and no trace of the deleted one.
    EXPECT_EQ(decisions().requestsTo(kConfirmRoute).first().json().at("file_path"),
              Json::array({"https://files.example.test/proof1.png"}));
}

TEST_F(OrderDetailsTest, HistoryRepliesLandInArrivalOrderAndABadUserIdSendsNothing)
{
    server.on(kListRoute, ApiAnswer::success(Json{{"list", Json::array()}}));
    auto& history = app::findOrCreateTransactionsHistoryController();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kListRoute).isEmpty(); }));
    // The controller's own first load has to be over before the answers change, or it would be
    // counted in asked.
    settle();
    int asked = 0;
    server.on(kListRoute, [&asked](const fakes::ApiRequest&) {
        ++asked;
        const Json first{{"list", Json::array({timedOrder({{"id", 1}, {"transaction_type", 1}}).toJson()})}};
        const Json second{{"list", Json::array({timedOrder({{"id", 2}, {"transaction_type", 1}}).toJson(),
                                                timedOrder({{"id", 3}, {"transaction_type", 1}}).toJson()})}};
        // The first reply is held back for 300 ms and the second leaves at once, so the older
        // request is answered last.
        return asked == 1 ? ApiAnswer::success(first).after(std::chrono::milliseconds(300)) : ApiAnswer::success(second);
    });
    // startTask() does not wait for the result, so both requests can be under way at the same
    // time.
    framework::startTask(history.getTransactionsHistory(1));
    // The second request goes out only after the server has taken the first, otherwise the delay
    // could hit the wrong one.
    ASSERT_TRUE(testing_support::waitUntil([&] { return asked == 1; }));
    framework::startTask(history.getTransactionsHistory(2));
    // Two rows mean that the second reply has landed. The list then shrinks to one row when the
    // delayed first reply arrives and replaces it.
    ASSERT_TRUE(testing_support::waitUntil([&] { return history.shownList.value().list && history.shownList.value().list->size() == 2; }));
    ASSERT_TRUE(testing_support::waitUntil([&] { return history.shownList.value().list->size() == 1; }))
        << "the reply that arrives last wins";

    const qsizetype sent = server.requestsTo(kListRoute).size();
    // An id that does not read as a number ends the load before a request is made, and the list
    // stays as it was.
    history.userId = QStringLiteral("not-a-number");
    testing_support::await(history.getTransactionsHistory(0));
    settle();
    EXPECT_EQ(server.requestsTo(kListRoute).size(), sent);
    EXPECT_EQ(history.shownList.value().list->size(), 1u);
}

TEST_F(OrderDetailsTest, ABillRowOpensItsBillAndTheDetailsBackArrowReturnsToTheHistory)
{
    app::PcWalletController& wallet = registerWallet();
    server.on(kCmsOrderRoute, ApiAnswer::success(Json::object()));
    // Source type 4 leads to the bill pane, whereas the entries with source type 1 above led to
    // the order details.
    app::openHistoryEntry(timedOrder(Json{{"id", 5}, {"source_type", 4}, {"pre_trade_id", 50},
                                                              {"transaction_type", 2}}));
    EXPECT_EQ(wallet.paneIndex.value(), static_cast<int>(app::WalletPane::billDetails));
    auto* bill = framework::Registry::instance().tryFind<app::BillDetailsController>();
    ASSERT_NE(bill, nullptr);
    // The row's own id and not its pre_trade_id 50, in line with billIdOf().
    EXPECT_EQ(bill->billId, 5);
    EXPECT_EQ(bill->sourceType, 4);
    EXPECT_EQ(bill->transactionTypeText, QStringLiteral("2"));

    openOrder(order(60));
    auto* view = new app::TransactionDetailsView(window.get());
    view->resize(800, 700);
    view->show();
    // The title follows the transaction type, which is 1 by default in order() and means a
    // recharge.
    EXPECT_EQ(view->titleText(), shown("recharge_detail_page"));
    tap(view->backButton());
    EXPECT_EQ(wallet.paneIndex.value(), static_cast<int>(app::WalletPane::transactionHistory));
    // The view still exists at this point, so it has to cope with its controller being removed by
    // its own back button.
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::TransactionDetailController>());
    delete view;
}

// The development server's orders, asked through the client's own repository as the seeded account "ada".
TEST_F(OrderDetailsTest, TheDevelopmentServerListsOrdersInEveryStateAndMovesThemOn)
{
    devserver::DevWorld world =
        devserver::DevWorld::fromFile(testing_support::sourceDir() + QStringLiteral("/tools/dev_server/seed.json"));
    // The installed world keeps state: the password set and the receipt confirmed below change
    // what later calls return.
    world.install(server);
    app::UserData::instance().setToken(QStringLiteral("dev-token-10001"));
    const QString ada = QStringLiteral("10001");
    // The repository is registered under a tag, so the lookup has to name the same one.
    app::RepositoryImpl& repo = framework::find<app::RepositoryImpl>(app::Repository::kTag);

    // Status 0 asks for the orders of every state.
    app::RepositoryImpl::TransactionsQuery all;
    all.status = 0;
    const app::TransactionHistoryData page = testing_support::await(repo.getTransactionsHistoryList(ada, all));
    QSet<qint64> sources;
    QSet<qint64> channels;
    bool sender = false;
    bool receiver = false;
    for (const app::TransactionData& entry : *page.list) {
        const app::OrderFacts facts(entry);
        sources.insert(facts.integer("source_type"));
        channels.insert(facts.integer("channel_type"));
        sender = sender || facts.integer("send_money_user_id") == 10001;
        receiver = receiver || facts.integer("receive_money_user_id") == 10001;
    }
    // Sets ignore order and repeats. The seed may gain further orders, but a new source or channel
    // type would fail here.
    EXPECT_EQ(sources, (QSet<qint64>{1, 4, 6, 7}));
    EXPECT_EQ(channels, (QSet<qint64>{1, 3}));
    // The account has to appear on both sides somewhere in the list, not within one order.
    EXPECT_TRUE(sender && receiver);

    // Ada starts without a payment password: she sets "123456" after the login check, as the set flow does.
    EXPECT_THROW(testing_support::await(repo.checkCurrentPaymentPassword(QStringLiteral("123456"))), app::BaseException);
    const app::ApiResponse login = testing_support::await(repo.checkLoginPassword(QStringLiteral("dev-password-ada")));
    // The answer to the login check carries check_random, which has to be handed on to set the
    // payment password. If it were absent, an empty text would be sent.
    testing_support::await(repo.createPaymentPassword(QStringLiteral("123456"),
                                                      QString::fromStdString(login.data.value("check_random", std::string()))));
    // A wrong password is reported by an exception, just like one that was never set.
    EXPECT_THROW(testing_support::await(repo.checkCurrentPaymentPassword(QStringLiteral("000000"))), app::BaseException);
    EXPECT_EQ(testing_support::await(repo.checkCurrentPaymentPassword(QStringLiteral("123456"))).data.at("is_verify"),
              true);

    // A seeded order that the account still has to confirm. Its receive_money_status is 4 before
    // the confirmation and 5 after it.
    const qint64 awaitingReceipt = 10001003;
    EXPECT_EQ(app::OrderFacts(testing_support::await(repo.getTransactionDetail(ada, awaitingReceipt)))
                  .integer("receive_money_status"),
              4);
    EXPECT_TRUE(testing_support::await(repo.confirmReceiveAmount(awaitingReceipt, 2)).isSuccess());
    EXPECT_EQ(app::OrderFacts(testing_support::await(repo.getTransactionDetail(ada, awaitingReceipt)))
                  .integer("receive_money_status"),
              5);
    // An order that is not the caller's is not shown.
    EXPECT_THROW(testing_support::await(repo.getTransactionDetail(ada, 10002001)), app::BaseException);
}

TEST_F(OrderDetailsTest, TheReceiptReminderCountsDownToTheGreyNotesAndTheCopyIconCopiesAnAbsentNumber)
{
    Json data = order(70, Json{{"transaction_type", 2}, {"status", 2}, {"receive_money_status", 4},
                               {"send_money_status", 4}, {"receive_expire_time", 2}});
    // Five seconds ahead of the clock, so two minutes of expiry time give the 02:05 read below.
    data["update_time"] = updatedSecondsAgo(-5);
    // Takes the number away, so the copy icon has nothing to copy.
    data.erase("transaction_no");
    openOrder(data);
    // The view takes no arguments and relies on the registered controller, so it is built after
    // openOrder().
    app::TransactionDetailsView view;
    ASSERT_NE(view.findPart(QStringLiteral("receiptButton")), nullptr);
    auto& details = framework::find<app::TransactionDetailController>();
    EXPECT_EQ(app::TransactionDetailController::formatSecondsToMMSS(details.expireCountdown.value()), QStringLiteral("02:05"));
    timers.advance(1000);
    EXPECT_EQ(details.expireCountdown.value(), 124);
    EXPECT_EQ(view.shownTexts(QStringLiteral("receiptReminder")).size(), 1);
    // With the second already passed, this uses up all 125. At zero the receipt button gives way
    // to the two grey notes.
    timers.advance(124000);
    EXPECT_EQ(view.findPart(QStringLiteral("receiptButton")), nullptr);
    EXPECT_EQ(view.shownTexts(QStringLiteral("greyNote")), (QStringList{shown("text_offline"), shown("contact_customer")}));

    // Filled beforehand, so an empty clipboard afterwards proves that the icon wrote to it.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    auto* copy = qobject_cast<QPushButton*>(view.findPart(QStringLiteral("copy_icon")));
    ASSERT_NE(copy, nullptr);
    copy->click();
    // An absent number is copied as empty text; the old content does not stay.
    EXPECT_EQ(QApplication::clipboard()->text(), QString());
}

} // namespace
