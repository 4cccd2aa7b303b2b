/*
 * Opens the wallet routes in a navigator over a plain main page and checks which controllers they
 * register, what they ask the servers for and what their pages show. Route tests call
 * useWalletRoutes first, then pair each openRoute with backToMain, and look controllers up in the
 * registry that routes and tests share. Other tests build or register a controller themselves and
 * use no navigator. SetUp scripts a working answer for the common loads, and a test replaces the
 * one it wants to differ before triggering the load. Amounts are compared in hundredths, so 12345
 * stands for 123.45.
 */
#include "tests/wallet_trading/trading_fixture.h"

#include "app/shell/app_pages.h"
#include "app/top_up/collection_details_controller.h"
#include "app/ui_kit/commen_text_filed.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/throttle_button.h"
#include "app/wallet/bank_cards.h"
#include "app/wallet/bill_details_view.h"
#include "app/wallet/change_log.h"
#include "app/wallet/payment_management_controller.h"
#include "app/wallet/sell_coins_controller.h"
#include "app/wallet/transaction_controller.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_history.h"
#include "app/wallet/verify_account.h"
#include "app/wallet/wallet_route_bindings.h"
#include "app/wallet/web_wallet_controllers.h"

#include <QLabel>

namespace {

using namespace trading_tests;

const QString kBankListRoute = QStringLiteral("payment/bank/bank_list");

// The wallet routes of the app's table over a plain main page.
class WalletRoutesTest : public TradingFixture {
protected:
    // These answers have to be in place before a page opens, because opening a route may start
    // loads at once. The channels are scripted on the plain server and the accounts on `server`,
    // matching where the sell page's requests are counted.
    void SetUp() override
    {
        TradingFixture::SetUp();
        server.on(kBankListRoute, ApiAnswer::success(Json{{"list", Json::array()}}));
        // The upper limit is carried under the key `man_amount`: the sell test expects this 12345
        // as maxAmount and the 150 as minAmount.
        server.on(kRangeRoute, ApiAnswer::success(Json{{"min_amount", 150}, {"man_amount", 12345}}));
        server.on(kFeeRoute, ApiAnswer::success(Json{{"fee_data", Json{{"fee_type", 2}, {"fee_amount", 500},
                                                                         {"service_amount", 8}}}}));
        server.on(kPasswordStateRoute, ApiAnswer::success(Json{{"passwd_exist", true}}));
        // The same two times are merged into every channel and account entry below, which leaves
        // each entry showing just the values its test depends on.
        const Json times{{"create_time", "2026-11-01 09:00:00"}, {"update_time", "2026-11-01 09:00:00"}};
        // Type 4 is listed before type 1, and the sell test expects 4 to be selected. Swapping the
        // two would change that expectation and the payment_type of the account load.
        Json four{{"id", 1}, {"payment_type", 4}};
        Json one{{"id", 2}, {"payment_type", 1}};
        four.update(times);
        one.update(times);
        plainServer().on(kChannelsRoute, ApiAnswer::success(Json{{"list", Json::array({four, one})}}));
        // One account of each status: the sell page is expected to drop id 7 with status 0 and
        // keep id 8 with status 1.
        Json closed{{"id", 7}, {"status", 0}};
        Json open{{"id", 8}, {"status", 1}};
        closed.update(times);
        open.update(times);
        server.on(kAccountsRoute, ApiAnswer::success(Json{{"list", Json::array({closed, open})}}));
    }

    // The navigator's view was placed inside the fixture's window, so the navigator is released
    // before the base class tears its part down.
    void TearDown() override
    {
        routes.reset();
        TradingFixture::TearDown();
    }

    void useWalletRoutes()
    {
        QList<framework::RoutePage> pages;
        // The main page goes first and is the one opened at the start, so backToMain has a known
        // page to stop at. A bare label is enough, as nothing on it is tested.
        pages.append({QStringLiteral("/pcmain"), [] { return new QLabel(QStringLiteral("/pcmain")); }});
        pages += app::AppPages::walletRoutes();
        routes = std::make_unique<framework::Navigator>(pages);
        // Code that reaches the navigator through its static instance now gets this one, as when a
        // tap on a page opens another route.
        framework::Navigator::setInstance(routes.get());
        routes->view()->setParent(window.get());
        routes->view()->resize(700, 700);
        routes->view()->show();
        routes->open(QStringLiteral("/pcmain"));
    }

    // Returns after the event loop has run and the fixture has settled, so callers can look up the
    // route's controller right away. Loads that take longer still need their own waitUntil.
    void openRoute(const QString& route, const QVariant& arguments = {})
    {
        routes->open(route, arguments);
        testing_support::spin();
        settle();
    }

    // Goes back over however many pages are open and stops at the main page, which stays. The
    // event loop then runs for 20 ms so that work queued by the closing pages is done before the
    // next route opens.
    void backToMain()
    {
        routes->backUntil([](const framework::Route& route) { return route.name == QLatin1String("/pcmain"); });
        testing_support::spin(std::chrono::milliseconds(20));
        settle();
    }

    // Opens route with none of T registered (one is made), then with one registered (it is kept).
    template <typename T> void expectRegisterIfAbsent(const char* route, std::function<std::unique_ptr<T>()> make)
    {
        auto& registry = framework::Registry::instance();
        // An instance left over from an earlier route would satisfy the first check without the
        // route having made anything, so the type is removed first.
        registry.remove<T>(QString(), true);
        testing_support::spin();
        openRoute(QString::fromLatin1(route));
        EXPECT_NE(registry.tryFind<T>(), nullptr) << route;
        backToMain();
        registry.remove<T>(QString(), true);
        testing_support::spin();
        // The address is remembered: had the route put a fresh controller in place of this one,
        // the pointer comparison below would fail even though one of the right type is registered.
        T& kept = registry.put<T>(make(), QString(), true);
        openRoute(QString::fromLatin1(route));
        EXPECT_EQ(registry.tryFind<T>(), &kept) << route;
        backToMain();
        // Leaves nothing of this type behind, since the next call, or another route using the same
        // type, has to start from an empty slot.
        registry.remove<T>(QString(), true);
        testing_support::spin();
    }

    std::unique_ptr<framework::Navigator> routes;
};

TEST_F(WalletRoutesTest, EveryWalletRouteRegistersItsControllerOnlyWhenNoneIsRegistered)
{
    useWalletRoutes();
    expectRegisterIfAbsent<app::BillDetailsController>("/bill_details", [] { return std::make_unique<app::BillDetailsController>(); });
    expectRegisterIfAbsent<app::BankCardsController>("/bank_cards", [] { return std::make_unique<app::BankCardsController>(); });
    expectRegisterIfAbsent<app::TransactionController>("/withdraw_page", [] { return std::make_unique<app::TransactionController>(); });
    expectRegisterIfAbsent<app::WalletController>("/wallet", [] { return std::make_unique<app::WalletController>(); });
    expectRegisterIfAbsent<app::TransactionsHistoryController>(
        "/transaction_history", [] { return std::make_unique<app::TransactionsHistoryController>(); });
    expectRegisterIfAbsent<app::WalletMessagesController>(
        "/wallet_messages", [] { return std::make_unique<app::WalletMessagesController>(); });
    expectRegisterIfAbsent<app::ChangeLogController>("/change_log", [] { return std::make_unique<app::ChangeLogController>(); });
    expectRegisterIfAbsent<app::TransferDetailsController>(
        "/transfer_money", [] { return std::make_unique<app::TransferDetailsController>(); });
    expectRegisterIfAbsent<app::CollectionDetailsController>(
        "/collection_details", [] { return std::make_unique<app::CollectionDetailsController>(); });
    expectRegisterIfAbsent<app::SuccessTransferController>(
        "/success_transfer", [] { return std::make_unique<app::SuccessTransferController>(); });
    expectRegisterIfAbsent<app::SellCoinsController>("/sell_coins", [] { return std::make_unique<app::SellCoinsController>(); });
    expectRegisterIfAbsent<app::PaymentManagementController>(
        "/payment_management", [] { return std::make_unique<app::PaymentManagementController>(); });
    expectRegisterIfAbsent<app::VerifyController>("/verify_account", [] { return std::make_unique<app::VerifyController>(); });
    // The explicit optional holds an id, which sets this controller apart from the order without
    // an id that the route itself makes further down.
    expectRegisterIfAbsent<app::TransactionDetailController>(
        "/transaction_detail_page", [] { return std::make_unique<app::TransactionDetailController>(std::optional<qint64>(5)); });

    // The order page without arguments makes an order without an id.
    openRoute(QStringLiteral("/transaction_detail_page"));
    // The helper removed its own instance with id 5, so the controller found here was made by the
    // route, and its empty id comes from the missing arguments.
    auto* order = framework::Registry::instance().tryFind<app::TransactionDetailController>();
    ASSERT_NE(order, nullptr);
    EXPECT_FALSE(order->idPc.has_value());
    backToMain();
    // The success page's values start empty.
    const app::SuccessTransferController success;
    EXPECT_TRUE(success.resultTitle.isEmpty() && success.amountText.isEmpty());
    EXPECT_EQ(success.order, app::PreTrade{});
}

// A development run opens a route with a JSON text: the pages that read a number from their arguments get
// it as a number, and "/bill_details" shows its page.
TEST_F(WalletRoutesTest, TheOrderAndBillPagesTakeTheirNumbersFromAnOpeningArgument) {
    useWalletRoutes();
    const QString detailRoute = QStringLiteral("payment/exchange/transaction_detail");
    // The order is refused on purpose: what matters is the id in the request, so no complete order
    // has to be scripted.
    server.on(detailRoute, ApiAnswer::failure(1, QStringLiteral("no such order")));
    const app::OpenArguments order = app::openArgumentsOf(QStringLiteral("/transaction_detail_page"),
                                                          QStringLiteral(R"({"transactionId": 10001002})"));
    openRoute(QStringLiteral("/transaction_detail_page"), order.arguments);
    auto* details = framework::Registry::instance().tryFind<app::TransactionDetailController>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->transactionId, 10001002);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(detailRoute).isEmpty(); }));
    // dump() keeps the JSON type visible. A number gives 10001002, while a text would come out
    // with quotes around it and fail the comparison.
    EXPECT_EQ(server.requestsTo(detailRoute).first().json().value("transaction_id", Json()).dump(),
              "10001002");
    backToMain();

    const app::OpenArguments bill =
        app::openArgumentsOf(QStringLiteral("/bill_details"),
                             QStringLiteral(R"({"billId": 601, "sourceType": 6, "transactionType": "2"})"));
    openRoute(QStringLiteral("/bill_details"), bill.arguments);
    auto* billDetails = framework::Registry::instance().tryFind<app::BillDetailsController>();
    ASSERT_NE(billDetails, nullptr);
    EXPECT_EQ(billDetails->billId, 601);
    EXPECT_EQ(billDetails->sourceType, 6);
    // This value was quoted in the JSON and stays text, while billId and sourceType were written
    // as numbers and are read as numbers.
    EXPECT_EQ(billDetails->transactionTypeText, QStringLiteral("2"));
    QWidget* page = routes->view()->currentWidget();
    ASSERT_NE(page, nullptr);
    // The navigator's current widget may be the bill view itself or a widget that holds it, and
    // either counts as showing the page.
    EXPECT_TRUE(page->objectName() == QLatin1String("BillDetailsView") ||
                page->findChild<app::BillDetailsView*>())
        << page->objectName().toStdString();
    backToMain();
}

// Two openings are compared. Coin type 6 has to load the channels, pick the first one's type and
// then load its accounts; coin type 3 has to leave both request counts where they were.
TEST_F(WalletRoutesTest, TheSellSetUpLoadsTheChannelsForCoinTypeSixOnly)
{
    useWalletRoutes();
    // The argument named `bool` ends up in openedFromWallet, and gold_type in goldType.
    const app::OpenArguments opened =
        app::openArgumentsOf(QStringLiteral("/sell_coins"), QStringLiteral(R"({"bool": true, "gold_type": 6})"));
    openRoute(QStringLiteral("/sell_coins"), opened.arguments);
    auto* sell = framework::Registry::instance().tryFind<app::SellCoinsController>();
    ASSERT_NE(sell, nullptr);
    EXPECT_TRUE(sell->openedFromWallet);
    EXPECT_EQ(sell->goldType, 6);
    // The account load carries the type of the selected channel, so its arrival means the channel
    // answer has been handled. Settling afterwards lets the account answer come in before the list
    // is read.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kAccountsRoute).isEmpty(); }));
    settle();
    EXPECT_EQ(sell->selectedPaymentType.value(), 4);
    EXPECT_EQ(server.requestsTo(kAccountsRoute).first().json().value("payment_type", 0), 4);
    ASSERT_TRUE(sell->paymentAccounts.value().list.has_value());
    ASSERT_EQ(sell->paymentAccounts.value().list->size(), 1u);
    EXPECT_EQ(sell->paymentAccounts.value().list->front().id, 8);
    // The limits and the fee are asked for with gold_type 0, although the page was opened for coin
    // type 6.
    EXPECT_EQ(server.requestsTo(kRangeRoute).first().json(),
              (Json{{"transaction_type", 2}, {"trade_type", 3}, {"gold_type", 0}}));
    EXPECT_EQ(server.requestsTo(kFeeRoute).first().json(), (Json{{"fee_type", 2}, {"gold_type", 0}}));
    // Limits kept to the hundredth.
    EXPECT_EQ(sell->maxAmount.value().hundredths(), 12345);
    EXPECT_EQ(sell->minAmount.value().hundredths(), 150);
    EXPECT_TRUE(sell->passwordExists.value());
    ASSERT_TRUE(sell->feeConfig.value().feeData.has_value());
    backToMain();

    // Counts are taken after the first opening, because the servers keep its requests. Equal
    // counts after the second opening then prove that it sent no further ones.
    const int channelsAsked = static_cast<int>(plainServer().requestsTo(kChannelsRoute).size());
    const int methodsAsked = static_cast<int>(server.requestsTo(kAccountsRoute).size());
    // This map leaves out the `bool` key, which has to read as not opened from the wallet.
    openRoute(QStringLiteral("/sell_coins"), QVariantMap{{QStringLiteral("gold_type"), 3}});
    // Looked up again because the first page has been closed and its controller may have gone with
    // it; the old pointer must not be used past backToMain.
    sell = framework::Registry::instance().tryFind<app::SellCoinsController>();
    ASSERT_NE(sell, nullptr);
    EXPECT_FALSE(sell->openedFromWallet);
    settle();
    EXPECT_EQ(sell->selectedPaymentType.value(), 3);
    EXPECT_EQ(plainServer().requestsTo(kChannelsRoute).size(), channelsAsked);
    EXPECT_EQ(server.requestsTo(kAccountsRoute).size(), methodsAsked);
    backToMain();
}

// The shared wallet holds 1.00 and the desktop wallet 123.45, so the balance text alone tells
// which of them the sell page read.
TEST_F(WalletRoutesTest, TheSellableBalanceComesFromTheDesktopFrameElseFromTheSharedWallet)
{
    server.on(kWalletRoute, ApiAnswer::success(walletData(100)));
    auto& registry = framework::Registry::instance();
    auto& shared = registry.put<app::WalletController>(std::make_unique<app::WalletController>());
    // initPage is called once the wallet has its amount; earlier, the text could reflect a wallet
    // that is still loading.
    ASSERT_TRUE(testing_support::waitUntil([&] { return shared.wallet.value().gold.hundredths() == 100; }));
    {
        // The inner scope ends this controller before the desktop wallet exists. The second one
        // therefore starts fresh and makes its own choice of source.
        app::SellCoinsController sell(app::SellCoinsArguments{});
        sell.initPage();
        EXPECT_EQ(sell.sellableBalanceText.value(), QStringLiteral("1.0"));
    }
    // The answer is changed before registerWallet, so that the desktop wallet's load returns the
    // new amount.
    server.on(kWalletRoute, ApiAnswer::success(walletData(12345)));
    app::PcWalletController& desktop = registerWallet();
    ASSERT_TRUE(testing_support::waitUntil([&] { return desktop.wallet.value().gold.hundredths() == 12345; }));
    app::SellCoinsController sell(app::SellCoinsArguments{});
    sell.initPage();
    EXPECT_EQ(sell.sellableBalanceText.value(), QStringLiteral("123.45"));

    // The amount: text read as a number, empty as 0, no number leaves it.
    sell.amountText.setValue(QStringLiteral("12.5"));
    // 12.5 is held as 1250 hundredths. That value is still there after "abc", which shows that
    // unreadable text does not reset the amount, whereas clearing the text does.
    EXPECT_EQ(sell.amount.value().hundredths(), 1250);
    sell.amountText.setValue(QStringLiteral("abc"));
    EXPECT_EQ(sell.amount.value().hundredths(), 1250);
    sell.amountText.setValue(QString());
    EXPECT_EQ(sell.amount.value().hundredths(), 0);
}

TEST_F(WalletRoutesTest, AFailedRangeLoadLeavesBothLimitsZeroWithTwoToasts)
{
    // Replaces the working answer from SetUp. Had the limits been read from that one, they would
    // be 150 and 12345 instead of zero.
    server.on(kRangeRoute, ApiAnswer::http(500));
    auto& sell = framework::Registry::instance().put<app::SellCoinsController>(
        std::make_unique<app::SellCoinsController>(app::SellCoinsArguments{}));
    testing_support::await(sell.getPaymentRange());
    EXPECT_EQ(sell.maxAmount.value().hundredths(), 0);
    EXPECT_EQ(sell.minAmount.value().hundredths(), 0);
    EXPECT_TRUE(toastSeen(shown("something_went_wrong")));
    settle();
    EXPECT_FALSE(anyLoadingShown());
    // This test put the controller into the registry itself, so it also takes it out again under
    // the same empty name.
    framework::Registry::instance().remove<app::SellCoinsController>({}, true);
}

TEST_F(WalletRoutesTest, TheBankCardsPageListsTheBanksOrNoCardsAndOpensTheForm)
{
    useWalletRoutes();
    openRoute(QStringLiteral("/bank_cards"));
    // The page sits somewhere below the navigator's view, so it is searched for by type.
    auto* page = routes->view()->findChild<app::BankCardsView*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kBankListRoute).isEmpty(); }));
    settle();
    EXPECT_EQ(server.requestsTo(kBankListRoute).first().json(), (Json{{"user_id", 42}, {"pageNum", 0}, {"pageSize", 20}}));
    // SetUp scripted an empty bank list, which gives the page's empty state: no rows and a visible
    // label.
    EXPECT_TRUE(page->rows().isEmpty());
    EXPECT_TRUE(page->emptyLabel()->isVisible());
    EXPECT_EQ(page->emptyLabel()->text(), shown("no_cards"));

    // The second entry has no status and is still expected in the list, so a missing status does
    // not make an entry invalid.
    server.on(kBankListRoute, ApiAnswer::success(Json{{"list", Json::array({
        Json{{"id", 1}, {"bank_name", "North Bank"}, {"bank_code", "NB"}, {"status", 1}},
        Json{{"id", 2}, {"bank_name", "South Bank"}, {"bank_code", "SB"}}})}}));
    auto* controller = framework::Registry::instance().tryFind<app::BankCardsController>();
    ASSERT_NE(controller, nullptr);
    // Reloads through the controller that the route registered, so the page that is already open
    // has to follow the change.
    testing_support::await(controller->fetchBankCards());
    ASSERT_EQ(controller->bankCards.size(), 2);
    EXPECT_FALSE(controller->bankCards.at(0).selected);
    EXPECT_EQ(controller->bankCards.at(1).bankCode, QStringLiteral("SB"));
    // The controller's list is complete after the await, but the page's rows are checked after a
    // turn of the event loop, which gives the page time to rebuild them.
    testing_support::spin();
    ASSERT_EQ(page->rows().size(), 2);
    EXPECT_EQ(page->rows().at(0)->bankName(), QStringLiteral("North Bank"));
    EXPECT_FALSE(page->emptyLabel()->isVisible());

    // An entry of the wrong kind leaves the list as it was.
    server.on(kBankListRoute, ApiAnswer::success(Json{{"list", Json::array({Json{{"bank_name", 5}}})}}));
    // bank_name is a number here where text is expected. The two banks from the load before must
    // remain, neither emptied nor partly replaced.
    testing_support::await(controller->fetchBankCards());
    EXPECT_EQ(controller->bankCards.size(), 2);

    tap(page->addButton());
    settle();
    auto* form = routes->view()->findChild<app::AddCardView*>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->numberField()->field()->placeholderText(), QStringLiteral("**** **** **** ****"));
    tap(form->backButton());
    settle();
    // Back from the form leads to the cards page it was opened from, and not on to the main page.
    EXPECT_EQ(routes->currentName(), QStringLiteral("/bank_cards"));
}

TEST_F(WalletRoutesTest, TheCardFormComparesWhileEditingAndSavesThroughThePaymentMethods)
{
    auto& management = app::paymentManagementController();
    app::PaymentListElement stored;
    // The fields compare against this stored card, and its id 31 is what the edit has to send
    // later.
    stored.id = 31;
    stored.realName = QStringLiteral("Ada");
    stored.bankName = QStringLiteral("North Bank");
    stored.bankAddress = QStringLiteral("Quay");
    stored.payNumber = QStringLiteral("6222");
    management.editedMethod.setValue(stored);
    management.isEdit.setValue(true);
    management.returnPane.setValue(0);
    // The form starts from inputs that differ from the stored card.
    for (framework::Rx<bool>* unchanged : {&management.nameUnchanged, &management.bankNameUnchanged,
                                           &management.bankBranchUnchanged, &management.numberUnchanged}) {
        unchanged->setValue(false);
    }
    app::PcWalletController& desktop = registerWallet();
    // Starts on a pane other than 1, so that the index of 1 checked after the back tap can only
    // come from that tap.
    desktop.paneIndex.setValue(5);
    auto* form = new app::AddCardView(false, window.get());
    form->show();
    const std::vector<std::pair<app::CommenTextFiled*, QString>> typed{
        {form->nameField(), QStringLiteral("Ada")}, {form->bankNameField(), QStringLiteral("North Bank")},
        {form->bankBranchField(), QStringLiteral("Quay")}, {form->numberField(), QStringLiteral("6222")}};
    // The fields are filled one at a time. Before each of the four steps at least one field still
    // differs, so the button has to look active; after the last one all match and it does not.
    for (const auto& [field, value] : typed) {
        EXPECT_TRUE(form->addLooksActive());
        field->field()->setText(value);
    }
    EXPECT_TRUE(management.allUnchanged());
    EXPECT_FALSE(form->addLooksActive());
    // It responds in either look: the edit of method 31 is sent (and refused here, so the form stays).
    plainServer().clearRequests();
    // Scripted before the tap, so the edit is refused and the form stays open for the checks that
    // follow.
    plainServer().on(QStringLiteral("payment/pay/add_pay_info"), ApiAnswer::failure(12, QStringLiteral("busy")));
    tap(form->addButton());
    ASSERT_TRUE(testing_support::waitUntil(
        [] { return plainServer().requestsTo(QStringLiteral("payment/pay/add_pay_info")).size() == 1; }));
    // The body is multipart form data, in which a blank line parts a field's header from its
    // value. Including the line ends on both sides matches the whole value, so an id of 310 would
    // not pass for 31.
    const QByteArray sent = plainServer().requestsTo(QStringLiteral("payment/pay/add_pay_info")).first().body;
    EXPECT_TRUE(sent.contains("name=\"id\"\r\n\r\n31\r\n"));
    EXPECT_TRUE(sent.contains("name=\"payment_type\"\r\n\r\n1\r\n"));
    settle();
    // One changed digit, 6223 against the stored 6222, is enough to make the button look active
    // again.
    form->numberField()->field()->setText(QStringLiteral("6223"));
    EXPECT_FALSE(management.numberUnchanged.value());
    EXPECT_TRUE(form->addLooksActive());
    // Back without a return pane shows the cards pane.
    tap(form->backButton());
    EXPECT_EQ(desktop.paneIndex.value(), 1);
    delete form;
    management.prepareNewMethod(0);
}

// Walks through the combinations of focus and text: the mark shows with both present, and losing
// either one hides it again.
TEST_F(WalletRoutesTest, TheClearMarkFollowsTextAndFocusAndGetCodeSendsNothing)
{
    auto& code = framework::Registry::instance().put<app::SetPasswordPaymentController>(
        std::make_unique<app::SetPasswordPaymentController>());
    testing_support::spin();
    EXPECT_EQ(code.codeButtonText.value(), shown("get_code_value"));
    EXPECT_FALSE(code.showClear.value());
    code.codeFocus.setValue(true);
    EXPECT_FALSE(code.showClear.value()) << "focus without text";
    code.codeInput.setValue(QStringLiteral("12"));
    EXPECT_TRUE(code.showClear.value());
    code.codeFocus.setValue(false);
    EXPECT_FALSE(code.showClear.value()) << "the focus moved away";
    code.codeFocus.setValue(true);
    EXPECT_TRUE(code.showClear.value());
    code.codeInput.setValue(QString());
    EXPECT_FALSE(code.showClear.value()) << "the code cleared";

    // Requests made while the controller was set up are dropped, so the empty list below speaks
    // for codeClick alone.
    server.clearRequests();
    code.codeClick();
    settle();
    EXPECT_TRUE(server.requests().isEmpty());
    // The countdown stands at its full 60 after the click, so no running countdown was started
    // either.
    EXPECT_EQ(code.codeCountdown.value(), 60);

    auto& pay = framework::Registry::instance().put<app::PaymentController>(std::make_unique<app::PaymentController>());
    EXPECT_TRUE(pay.passwordFocus.value());
}

} // namespace
