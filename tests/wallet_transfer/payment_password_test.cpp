/*
 * Walks through the payment password settings, where one dialog leads from a check to a first and
 * a second PIN entry. Setting a password checks the login password, changing one checks the
 * current PIN; either check returns a token that must be sent along with the new PIN. The
 * controller holds the fields, the step and the completeness flags for every view of the dialog,
 * so the tests also look at what remains there after it closes. Delays run on fake timers that a
 * test must advance itself.
 */
#include "tests/wallet_transfer/transfer_fixture.h"

#include "app/settings/settings_controllers.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/pwd_input_box.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/text_inputs.h"
#include "app/wallet/payment_password_controller.h"
#include "app/wallet/payment_password_views.h"

namespace {

using namespace transfer_tests;

const QString kLoginPassword = QStringLiteral("Secret-login-77");

class PaymentPasswordTest : public TransferFixture {
protected:
    // A test may end with the page still open, so its controller is removed here before the base
    // fixture is taken down.
    void TearDown() override
    {
        framework::Registry::instance().remove<app::PaymentPasswordController>({}, true);
        TransferFixture::TearDown();
    }

    app::PaymentPasswordView* openSettings(bool exists)
    {
        // The answer has to be in place before the page opens, because the page asks for it to set
        // its switch.
        server.on(kPasswordExistRoute, ApiAnswer::success(Json{{"passwd_exist", exists}}));
        auto* view = openOverMainPage<app::PaymentPasswordView>(
            QStringLiteral("/payment_password"), app::PageSources::find(QStringLiteral("/payment_password")).binding);
        settle();
        return view;
    }

    // Looked up on each call, because the controller disappears with its route and a kept
    // reference would then dangle.
    app::PaymentPasswordController& controller()
    {
        return framework::Registry::instance().find<app::PaymentPasswordController>();
    }

    // Null when the view on show is of another type, so this tells which step the dialog is in.
    template <typename Page> Page* page() const { return shownOverlay<Page>(); }

    bool dialogOpen() const { return shownOverlay<app::PaymentPasswordDialog>() != nullptr; }

    // Every field of the controller is empty and no entry counts as complete.
    void expectAllEmpty()
    {
        auto& pins = controller();
        // The four inputs are members of the controller, so the list holds pointers to them rather
        // than copies.
        for (const app::TextInput* field : {&pins.loginPassword, &pins.newPin, &pins.confirmPin, &pins.currentPin}) {
            EXPECT_TRUE(field->value().isEmpty());
        }
        EXPECT_FALSE(pins.firstComplete.value());
        EXPECT_FALSE(pins.secondComplete.value());
    }
};

TEST_F(PaymentPasswordTest, TheSetFlowChecksTheLoginPasswordAndStoresTwoMatchingEntries)
{
    server.on(kLoginCheckRoute, ApiAnswer::success(Json{{"is_verify", true}, {"check_random", "tok-login-1"}}));
    server.on(kCreatePinRoute, ApiAnswer::success(Json::object()));
    app::PaymentPasswordView* view = openSettings(false);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->switchRow()->switchButton(), nullptr);
    EXPECT_FALSE(view->switchRow()->switchButton()->value());

    view->operateSwitch();
    auto* sheet = page<app::PasswordSheet>();
    ASSERT_NE(sheet, nullptr) << "the set dialog opens at the login password check";
    QLineEdit* loginField = sheet->passwordBox()->findChild<QLineEdit*>();
    ASSERT_NE(loginField, nullptr);
    // The typed characters must be masked in the field.
    EXPECT_EQ(loginField->echoMode(), QLineEdit::Password);
    QTest::keyClicks(loginField, kLoginPassword);
    press(sheet->okButton());
    ASSERT_EQ(server.requestsTo(kLoginCheckRoute).size(), 1);
    EXPECT_EQ(server.requestsTo(kLoginCheckRoute).first().json(), (Json{{"login_password", kLoginPassword.toStdString()}}));
    // The login password is wiped once it has been checked; from here on the flow needs only the
    // token.
    EXPECT_TRUE(controller().loginPassword.value().isEmpty());

    // The first entry shows 300 ms after the answer, not at once.
    EXPECT_EQ(page<app::PaymentPasswordInputView>(), nullptr);
    // 299 ms and then 1 ms more test both sides of the 300 ms limit.
    timers.advance(299);
    testing_support::spin();
    EXPECT_EQ(page<app::PaymentPasswordInputView>(), nullptr);
    timers.advance(1);
    testing_support::spin();
    auto* first = page<app::PaymentPasswordInputView>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->titleText(), shown("set_payment_password"));

    // Five digits: "ok" keeps the disabled colour and a press stays here; the sixth enables it.
    typeInto(first->pinInput(), QStringLiteral("12345"));
    EXPECT_FALSE(first->okButton()->options().enabled && controller().firstComplete.value());
    EXPECT_EQ(first->okButton()->backgroundColor(), QColor(0xFFAAAAAA));
    press(first->okButton());
    // A press with five digits leaves the dialog in step 1.
    EXPECT_EQ(controller().step.value(), 1);
    // Typing adds to what the field holds, so this completes 123456.
    typeInto(first->pinInput(), QStringLiteral("6"));
    EXPECT_TRUE(controller().firstComplete.value());
    EXPECT_EQ(first->okButton()->backgroundColor(), QColor(0xFF6715FF));
    press(first->okButton());
    auto* second = page<app::PaymentPasswordInputSecondStepView>();
    ASSERT_NE(second, nullptr);

    // One digit apart: "password_error", no request, both entries kept.
    typeInto(second->pinInput(), QStringLiteral("123457"));
    press(second->okButton());
    EXPECT_TRUE(toastSeen(shown("password_error")));
    EXPECT_TRUE(server.requestsTo(kCreatePinRoute).isEmpty());
    // The mismatch of 123456 and 123457 keeps the user in step 2, so only the second entry has to
    // be corrected.
    EXPECT_EQ(controller().step.value(), 2);
    EXPECT_EQ(controller().newPin.value(), QStringLiteral("123456"));

    // Cleared first, since the next digits would otherwise be added to the wrong entry.
    second->pinInput()->field()->clear();
    EXPECT_FALSE(controller().secondComplete.value()) << "the change handler runs on a clear too";
    typeInto(second->pinInput(), QStringLiteral("123456"));
    // Changed before the press, because a successful first setting asks this route again and the
    // switch follows the new answer.
    server.on(kPasswordExistRoute, ApiAnswer::success(Json{{"passwd_exist", true}}));
    // Earlier requests are dropped, so the counts below cover this press alone; opening the page
    // had already asked whether a password exists.
    server.clearRequests();
    press(second->okButton());
    ASSERT_EQ(server.requestsTo(kCreatePinRoute).size(), 1);
    // The token is the one handed out by the login check, which ties the new PIN to that check.
    EXPECT_EQ(server.requestsTo(kCreatePinRoute).first().json(),
              (Json{{"wallet_password", "123456"}, {"check_random", "tok-login-1"}}));
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(server.requestsTo(kPasswordExistRoute).size(), 1) << "asked again after the first setting";
    EXPECT_TRUE(view->switchRow()->switchButton()->value());
    expectAllEmpty();
    // Neither the PIN, the login password nor the token may turn up in a captured log line.
    EXPECT_FALSE(LogCapture::anyHolds(QStringLiteral("123456")));
    EXPECT_FALSE(LogCapture::anyHolds(kLoginPassword));
    EXPECT_FALSE(LogCapture::anyHolds(QStringLiteral("tok-login-1")));
}

TEST_F(PaymentPasswordTest, ARefusedLoginPasswordClosesTheDialogAndShowsThePanel)
{
    // The refusal comes inside a successful answer, so the flow must look at is_verify and not
    // just at the status.
    server.on(kLoginCheckRoute, ApiAnswer::success(Json{{"is_verify", false}, {"check_random", ""}}));
    app::PaymentPasswordView* view = openSettings(false);
    view->operateSwitch();
    auto* sheet = page<app::PasswordSheet>();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->passwordBox()->findChild<QLineEdit*>(), QStringLiteral("wrong-one"));
    press(sheet->okButton());
    EXPECT_FALSE(dialogOpen());
    // Searched from the window, because the dialog that held the check is already closed.
    auto* panel = window->findChild<QWidget*>(QStringLiteral("loginPasswordIncorrect"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(view->switchRow()->switchButton()->value());
    // 400 ms is well past the 300 ms after which the first entry would show, so its absence means
    // something.
    timers.advance(400);
    EXPECT_TRUE(page<app::PaymentPasswordInputView>() == nullptr) << "no first entry after a refusal";

    // "cancel" of the login check closes the set dialog and leaves the switch off.
    press(panel->findChild<QWidget*>(QStringLiteral("loginPasswordIncorrectOk")));
    view->operateSwitch();
    ASSERT_NE(page<app::PasswordSheet>(), nullptr);
    press(page<app::PasswordSheet>()->cancelButton());
    EXPECT_FALSE(dialogOpen());
    EXPECT_FALSE(view->switchRow()->switchButton()->value());
}

TEST_F(PaymentPasswordTest, AWrongCurrentPinClosesTheChangeDialogAndTheNextOpeningStartsEmpty)
{
    // Here the wrong PIN arrives as a failed request, unlike the refused login password, which
    // arrives as a success with a flag.
    server.on(kPinCheckRoute, ApiAnswer::failure(90001, QStringLiteral("wrong")));
    app::PaymentPasswordView* view = openSettings(true);
    EXPECT_TRUE(view->switchRow()->switchButton()->value());

    // With a password present, the switch opens nothing and stays on.
    view->operateSwitch();
    EXPECT_FALSE(dialogOpen());
    EXPECT_TRUE(view->switchRow()->switchButton()->value());

    view->openChange();
    auto* check = page<app::CheckCurrentPasswordView>();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->titleText(), shown("change_payment_password_title"));
    typeInto(check->pinInput(), QStringLiteral("654321"));
    EXPECT_TRUE(controller().firstComplete.value());
    press(check->okButton());
    ASSERT_EQ(server.requestsTo(kPinCheckRoute).size(), 1);
    EXPECT_EQ(server.requestsTo(kPinCheckRoute).first().json(), (Json{{"wallet_password", "654321"}}));
    EXPECT_FALSE(dialogOpen()) << "the change dialog closes after the refusal";
    // The loading box must be gone on the failure path too.
    EXPECT_FALSE(anyLoadingShown());
    EXPECT_TRUE(toastSeen(shown("something_went_wrong")));
    // A refusal empties the fields as well, so the next opening cannot show the rejected PIN.
    expectAllEmpty();

    view->openChange();
    auto* again = page<app::CheckCurrentPasswordView>();
    ASSERT_NE(again, nullptr) << "the next opening starts at the current PIN check";
    EXPECT_TRUE(again->pinInput()->text().isEmpty());
    // On failure the captured lines are printed, to show where the PIN came from.
    EXPECT_FALSE(LogCapture::anyHolds(QStringLiteral("654321"))) << LogCapture::lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PaymentPasswordTest, TheChangeFlowStoresTheNewPinWithTheCurrentPinsToken)
{
    // This token differs from the one in the set flow, so a mix-up of the two sources would show
    // in the request body.
    server.on(kPinCheckRoute, ApiAnswer::success(Json{{"is_verify", true}, {"check_random", "tok-pin-2"}}));
    server.on(kCreatePinRoute, ApiAnswer::success(Json::object()));
    app::PaymentPasswordView* view = openSettings(true);
    view->openChange();
    // The view is looked up again for each action, because each step puts a different one on show.
    typeInto(page<app::CheckCurrentPasswordView>()->pinInput(), QStringLiteral("111111"));
    press(page<app::CheckCurrentPasswordView>()->okButton());
    auto* first = page<app::PaymentPasswordInputView>();
    // The timers are not advanced here: the 300 ms pause of the set flow does not apply to a
    // change.
    ASSERT_NE(first, nullptr) << "a confirmed current PIN moves on at once";
    EXPECT_EQ(first->titleText(), shown("change_payment_password_title"));
    typeInto(first->pinInput(), QStringLiteral("222222"));
    press(first->okButton());
    typeInto(page<app::PaymentPasswordInputSecondStepView>()->pinInput(), QStringLiteral("222222"));
    // Without this, the request made when the page opened would break the check below that a
    // change does not ask again.
    server.clearRequests();
    press(page<app::PaymentPasswordInputSecondStepView>()->okButton());
    ASSERT_EQ(server.requestsTo(kCreatePinRoute).size(), 1);
    EXPECT_EQ(server.requestsTo(kCreatePinRoute).first().json(),
              (Json{{"wallet_password", "222222"}, {"check_random", "tok-pin-2"}}));
    EXPECT_FALSE(dialogOpen());
    EXPECT_TRUE(server.requestsTo(kPasswordExistRoute).isEmpty()) << "a change asks nothing more";

    // Closed in step 2, the change dialog opens again at the current-PIN check, every field empty.
    view->openChange();
    // The PIN is now 222222, but the scripted check accepts whatever is typed.
    typeInto(page<app::CheckCurrentPasswordView>()->pinInput(), QStringLiteral("222222"));
    press(page<app::CheckCurrentPasswordView>()->okButton());
    typeInto(page<app::PaymentPasswordInputView>()->pinInput(), QStringLiteral("333333"));
    press(page<app::PaymentPasswordInputView>()->okButton());
    ASSERT_NE(page<app::PaymentPasswordInputSecondStepView>(), nullptr);
    // Closing here abandons 333333 after the first entry was accepted, which is when the most
    // state is left to clear.
    press(page<app::PaymentPasswordInputSecondStepView>()->closeButton());
    EXPECT_FALSE(dialogOpen());
    expectAllEmpty();
    view->openChange();
    ASSERT_NE(page<app::CheckCurrentPasswordView>(), nullptr);
    EXPECT_TRUE(page<app::CheckCurrentPasswordView>()->pinInput()->text().isEmpty());
}

TEST_F(PaymentPasswordTest, TheBackArrowLeavesThePaneAndTheSettingsOpenThePageOnRequest)
{
    auto& me = framework::Registry::instance().find<app::MeController>();
    app::PaymentPasswordView* view = openSettings(false);
    ASSERT_EQ(plain->currentName(), QStringLiteral("/payment_password"));
    // openSettings went straight to the route, so the pane index is set by hand to give the back
    // arrow something to return to 0.
    me.paymentPasswordPaneIndex.setValue(1);
    press(view->backButton());
    // Fake time is moved on so that delayed parts of leaving the page can run before the checks.
    timers.advance(400);
    testing_support::spin();
    EXPECT_EQ(me.paymentPasswordPaneIndex.value(), 0);
    EXPECT_EQ(plain->currentName(), QStringLiteral("/pcmain"));
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::PaymentPasswordController>())
        << "the controller goes with its route";

    // This time the index alone brings the page up, without openSettings. It can do so because the
    // back arrow had returned it to 0.
    me.paymentPasswordPaneIndex.setValue(1);
    testing_support::spin();
    EXPECT_EQ(plain->currentName(), QStringLiteral("/payment_password"));
}

} // namespace
