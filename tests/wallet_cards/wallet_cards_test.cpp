/*
 * Drives the desktop add-card form and the cards list against scripted servers, then checks the
 * requests sent, the pane the wallet lands on, the toasts and the stored payment methods. The
 * add-card post and the saved-method loads go to `server`, while the reload after a successful add
 * goes to `plainServer()`, so the place where a request arrives tells which flow ran. Form tests
 * start with showForm, because it sets the `wallet` pointer that their later checks dereference.
 * Views hang under the fixture's window and are deleted before the base fixture goes down.
 */
#include "tests/wallet_trading/trading_fixture.h"

#include "app/ui_kit/throttle_button.h"
#include "app/wallet/input_text_card.h"
#include "app/wallet/pc_card_views.h"
#include "app/wallet/pc_wallet_view.h"

namespace {

using namespace trading_tests;

const QString kAddCardRoute = QStringLiteral("payment/bank/add_bank");

// The status decides whether the controller keeps an entry: the tests expect 1 to stay and 0 and 2
// to be dropped. The id also builds the bank name, so savedMethod(2, 1) is "Bank 2".
Json savedMethod(qint64 id, qint64 status)
{
    return Json{{"id", id}, {"payment_type", 1}, {"user_id", 42}, {"real_name", "Ada"}, {"bank_type", 1},
                {"bank_name", "Bank " + std::to_string(id)}, {"bank_code", "B"}, {"bank_address", "Road"},
                {"status", status}, {"create_time", "2026-11-01 09:00:00"}, {"update_time", "2026-11-01 09:00:00"},
                {"pay_number", "6222"}};
}

Json savedPage(std::initializer_list<Json> entries)
{
    return Json{{"list", Json(entries)}, {"pageNum", 0}, {"pageSize", 20}, {"total", entries.size()}};
}

class WalletCardsTest : public TradingFixture {
protected:
    // Both servers start with an empty list, so a reload is answered even in tests that do not
    // care about it. A test that needs methods scripts kAccountsRoute again.
    void SetUp() override
    {
        TradingFixture::SetUp();
        // The desktop card reload goes the plain path, the saved methods the repository's.
        plainServer().on(kAccountsRoute, ApiAnswer::success(savedPage({})));
        server.on(kAccountsRoute, ApiAnswer::success(savedPage({})));
    }

    // The views go while the fixture still stands. A test that made no view leaves the pointer
    // null, and deleting null does nothing.
    void TearDown() override
    {
        delete form.data();
        delete list.data();
        TradingFixture::TearDown();
    }

    // The add-card pane in the window, on the registered desktop wallet.
    app::PcAddNewCartView& showForm()
    {
        // The wallet is registered before the view is built, and the pane starts on addCard so
        // that a later change of paneIndex shows where a tap led.
        wallet = &registerWallet();
        wallet->paneIndex.setValue(static_cast<int>(app::WalletPane::addCard));
        form = new app::PcAddNewCartView(window.get());
        form->resize(700, 700);
        form->show();
        return *form;
    }

    // Key clicks reach the input as a user's typing would, unlike setText. Clearing first keeps a
    // second fill from being appended to the first.
    void type(QLineEdit* input, const QString& typed)
    {
        input->setFocus();
        input->clear();
        QTest::keyClicks(input, typed);
    }

    void fillForm(app::PcAddNewCartView& view)
    {
        type(view.nameInput(), QStringLiteral("Ada King"));
        type(view.bankInput(), QStringLiteral("North Bank"));
        type(view.addressInput(), QStringLiteral("1 Harbour Road"));
        type(view.numberInput(), QStringLiteral("6222000011112222"));
    }

    // QPointer turns null once the widget is destroyed, so TearDown cannot delete a view twice.
    QPointer<app::PcAddNewCartView> form;
    QPointer<app::PcCardsListView> list;
    // Not owned here, and null until showForm has run.
    app::PcWalletController* wallet = nullptr;
};

// Each of the four rounds refills the form and then empties one input, so a check that skipped any
// single field would fail in its own round.
TEST_F(WalletCardsTest, AnyEmptyInputAsksToFillAllFieldsAndSendsNothing)
{
    app::PcAddNewCartView& view = showForm();
    const std::vector<QLineEdit*> inputs{view.nameInput(), view.bankInput(), view.addressInput(), view.numberInput()};
    for (std::size_t left = 0; left < inputs.size(); ++left) {
        fillForm(view);
        inputs[left]->clear();
        // QLineEdit emits textEdited for key input but not for clear(). Typing a letter and
        // removing it delivers the empty text as an edit too.
        QTest::keyClicks(inputs[left], QStringLiteral("x"));
        QTest::keyClick(inputs[left], Qt::Key_Backspace);
        tap(view.addButton());
        EXPECT_TRUE(toastSeen(shown("Fill all fields"))) << "input " << left;
        EXPECT_EQ(server.requestsTo(kAddCardRoute).size(), 0) << "input " << left;
    }
}

TEST_F(WalletCardsTest, ASuccessSendsTheTypedAddressShowsTheCardsPaneClearedAndReloads)
{
    server.on(kAddCardRoute, ApiAnswer::success(Json()));
    app::PcAddNewCartView& view = showForm();
    wallet->paymentMethodType.setValue(1);
    fillForm(view);
    tap(view.addButton());
    // The reload follows the accepted add, so once it has arrived the add request can be counted
    // and read.
    ASSERT_TRUE(testing_support::waitUntil([&] { return !plainServer().requestsTo(kAccountsRoute).isEmpty(); }));
    ASSERT_EQ(server.requestsTo(kAddCardRoute).size(), 1);
    // Whole objects are compared, so an extra or missing key fails. The bank input travels as
    // bank_code.
    EXPECT_EQ(server.requestsTo(kAddCardRoute).first().json(),
              (Json{{"user_id", 42}, {"real_name", "Ada King"}, {"bank_type", 1}, {"bank_code", "North Bank"},
                    {"bank_number", "6222000011112222"}, {"bank_address", "1 Harbour Road"}}));
    EXPECT_EQ(plainServer().requestsTo(kAccountsRoute).first().json(),
              (Json{{"user_id", 42}, {"payment_type", 1}, {"gold_type", 1}, {"pageNum", 0}, {"status", 1},
                    {"pageSize", 20}}));
    EXPECT_EQ(wallet->paneIndex.value(), static_cast<int>(app::WalletPane::cardsList));
    for (QLineEdit* input : {view.nameInput(), view.bankInput(), view.addressInput(), view.numberInput()}) {
        EXPECT_TRUE(input->text().isEmpty());
    }
    // The controller holds its own copy of the inputs, which has to be emptied along with the
    // widgets.
    EXPECT_TRUE(wallet->bankAddressInput.value().isEmpty());
    EXPECT_TRUE(toastSeen(shown("card_successfully_added")));
    settle();
    EXPECT_FALSE(anyLoadingShown());
}

// A refusal in the answer's body and an HTTP 500 must end the same way, so both run through the
// same checks.
TEST_F(WalletCardsTest, ARefusalKeepsTheFormAndWhatWasTypedAndClosesTheIndicator)
{
    for (const ApiAnswer& refusal : {ApiAnswer::failure(1, QStringLiteral("bad card")), ApiAnswer::http(500)}) {
        server.on(kAddCardRoute, refusal);
        // The second round reuses the first round's form, since showForm would register another
        // wallet and add a second view.
        app::PcAddNewCartView& view = form ? *form : showForm();
        fillForm(view);
        // Requests add up over the rounds: the first waits for a count of 1, the second for 2.
        const int before = static_cast<int>(server.requestsTo(kAddCardRoute).size());
        tap(view.addButton());
        ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kAddCardRoute).size() == before + 1; }));
        settle();
        EXPECT_TRUE(toastSeen(shown("card_failed_added")));
        EXPECT_EQ(wallet->paneIndex.value(), static_cast<int>(app::WalletPane::addCard));
        EXPECT_EQ(view.addressInput()->text(), QStringLiteral("1 Harbour Road"));
        EXPECT_EQ(wallet->cardholderNameInput.value(), QStringLiteral("Ada King"));
        EXPECT_FALSE(anyLoadingShown());
        EXPECT_TRUE(plainServer().requestsTo(kAccountsRoute).isEmpty());
    }
}

TEST_F(WalletCardsTest, SavedMethodsKeepOnlyThoseInUseAndEachDeliveryRaisesTheCounterOnce)
{
    server.on(kAccountsRoute, ApiAnswer::success(savedPage({savedMethod(1, 0), savedMethod(2, 1), savedMethod(3, 1)})));
    app::PcWalletController& controller = registerWallet();
    testing_support::await(controller.fetchPaymentMethods(1));
    // A missing list reads as empty and a missing id as 0, so absent data shows up as a failed
    // comparison instead of a crash.
    const auto ids = [](const app::PaymentData& data) {
        std::vector<qint64> found;
        for (const app::PaymentListElement& entry : data.list.value_or(std::vector<app::PaymentListElement>())) {
            found.push_back(entry.id.value_or(0));
        }
        return found;
    };
    EXPECT_EQ(ids(controller.paymentMethods.value()), (std::vector<qint64>{2, 3}));
    EXPECT_EQ(ids(controller.activePaymentMethods.value()), (std::vector<qint64>{2, 3}));
    EXPECT_EQ(controller.paymentMethodsVersion.value(), 1);

    // The stored copy, then the server's answer: two deliveries, the second wins.
    server.on(kAccountsRoute, ApiAnswer::success(savedPage({savedMethod(4, 1), savedMethod(5, 2)})));
    testing_support::await(controller.fetchPaymentMethods(1));
    EXPECT_EQ(ids(controller.paymentMethods.value()), (std::vector<qint64>{4}));
    // One raise for the server's answer and one more only when a stored copy was delivered before it.
    EXPECT_GE(controller.paymentMethodsVersion.value(), 2);
    EXPECT_LE(controller.paymentMethodsVersion.value(), 3);

    // A failed load keeps the methods.
    server.on(kAccountsRoute, ApiAnswer::http(500));
    const int version = controller.paymentMethodsVersion.value();
    // Type 7 was not loaded before, while the methods held came from type 1. They have to survive
    // the failure all the same.
    testing_support::await(controller.fetchPaymentMethods(7));
    EXPECT_EQ(ids(controller.paymentMethods.value()), (std::vector<qint64>{4}));
    EXPECT_LE(controller.paymentMethodsVersion.value(), version + 1) << "at most the stored copy's delivery";
}

TEST_F(WalletCardsTest, TheCardPanesLeadToEachOtherAndBackNeverLeavesTheFrame)
{
    app::PcAddNewCartView& view = showForm();
    list = new app::PcCardsListView(window.get());
    list->show();
    // showForm left the index on addCard, so it is moved away first; otherwise the check after the
    // tap would pass without any change. Both views are visible at once here, and paneIndex alone
    // tells where a tap leads.
    wallet->paneIndex.setValue(static_cast<int>(app::WalletPane::cardsList));
    tap(list->addButton());
    EXPECT_EQ(wallet->paneIndex.value(), static_cast<int>(app::WalletPane::addCard));
    tap(view.bar()->findChild<app::ThrottleButton*>(QStringLiteral("walletPaneBack")));
    EXPECT_EQ(wallet->paneIndex.value(), static_cast<int>(app::WalletPane::cardsList));
    tap(list->bar()->findChild<app::ThrottleButton*>(QStringLiteral("walletPaneBack")));
    EXPECT_EQ(wallet->paneIndex.value(), static_cast<int>(app::WalletPane::home));
    EXPECT_EQ(view.numberInput()->placeholderText(), QStringLiteral("**** **** **** ****"));
}

} // namespace
