/*
 * Drives the change-password pane with real key and mouse events and checks what the user sees
 * against what the controller holds. The fixture signs in, sets up a navigator at the main page
 * and shows the pane; tests then type into the three fields or write the controller's values
 * directly. Outcomes are read from the error label, the toasts, the field texts and the requests
 * recorded by the fake server. Pane and controller share the three password values, so a change on
 * either side is expected to appear on the other.
 */
#include "tests/settings/settings_fixture.h"

#include "app/account/change_pwd_controller.h"
#include "app/settings/pc_change_pwd_view.h"
#include "app/ui_kit/throttle_button.h"

#include <QLineEdit>

namespace {

using namespace settings_tests;

class ChangePwdPaneTest : public SettingsFixture {
protected:
    // The user and the navigator are in place before the pane is built, and the last spin lets the
    // pane finish showing before a test sends it events.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        signIn(QStringLiteral("42"));
        usePlainNavigator({"/pcmain"});
        pane = new app::PCChangePwdView;
        pane->resize(700, 700);
        pane->show();
        testing_support::spin();
    }

    // The pane goes before the base fixture is taken down. The QPointer is null if the pane was
    // already destroyed, and deleting null does nothing.
    void TearDown() override
    {
        delete pane.data();
        SettingsFixture::TearDown();
    }

    static app::ChangePwdController& controller() { return framework::find<app::ChangePwdController>(); }

    // Looks the line edit up afresh on each call. Keep no pointer from it across typing or an eye
    // tap, because the widget may have been replaced.
    QLineEdit* input(int index) const { return pane->field(index)->field(); }

    // Types key by key into the field as it is on screen (it is made again when its flags change).
    void typeInto(int index, const QString& text)
    {
        for (const QChar c : text) {
            QLineEdit* field = input(index);
            field->setFocus();
            // toLatin1 gives 0 for a character outside Latin-1, so this helper suits plain ASCII
            // test texts.
            QTest::keyClick(field, c.toLatin1());
            testing_support::spin();
        }
    }

    // Clicks the middle of the widget, then moves the test timers on by 400 so that two taps in
    // one test lie that far apart. The assertion leaves just this helper on a null widget; the
    // calling test goes on.
    void tap(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() / 2, widget->height() / 2));
        timers.advance(400);
        testing_support::spin();
    }

    QPointer<app::PCChangePwdView> pane;
};

// Refused characters are dropped singly and typing carries on after them: "ab c-d" leaves "abcd".
// Of the thirteen letters a to m the first twelve stay, ending in l. Reading the controller also
// shows that typed text reaches it.
TEST_F(ChangePwdPaneTest, OnlyLettersAndDigitsAreTakenAndAtMostTwelve)
{
    typeInto(0, QStringLiteral("ab c-d"));
    EXPECT_EQ(controller().oldPassword.value(), QStringLiteral("abcd")) << "the space and the dash are refused";
    typeInto(1, QStringLiteral("abcdefghijklm"));
    EXPECT_EQ(controller().newPassword.value(), QStringLiteral("abcdefghijkl")) << "the thirteenth is refused";
    typeInto(2, QStringLiteral("Zz9_"));
    EXPECT_EQ(controller().repeatPassword.value(), QStringLiteral("Zz9"));
    EXPECT_EQ(pane->field(0)->height(), 44);
    EXPECT_EQ(pane->completeButton()->size(), QSize(327, 48));
}

// Several rows fail more than one check, which is what pins the order. With "abcdef1" and two
// empty fields the answer is password_new, so the new password is looked at before the repeat.
// With "abcdef2" and an empty repeat it is password_again, not password_error, so emptiness is
// tested before equality.
TEST_F(ChangePwdPaneTest, TheChecksRunInTheirOrderAndOnlyTheFirstFailureShows)
{
    EXPECT_TRUE(pane->errorLabel()->isHidden()) << "no error yet";
    struct Case {
        const char* old;
        const char* next;
        const char* repeat;
        const char* error;
    };
    const Case cases[] = {
        {"a", "abc", "abc", "password_fail"},                 // the old password is shorter than 6
        {"", "abcdef1", "abcdef1", "password_old"},
        {"123456", "abcdef1", "abcdef1", "password_fail"},    // digits only read as a number
        {"12e345", "abcdef1", "abcdef1", "password_fail"},    // so do digits with an exponent
        {"abcdef1", "", "", "password_new"},
        {"abcdef1", "abcdef2", "", "password_again"},
        {"abcdef1", "abcdef2", "abcdef3", "password_error"},
        {"abcdef1", "123456789012", "123456789012", "password_fail"},
        {"abcdef1", "1e10", "1e10", "password_fail"},
    };
    // Values go straight into the controller and the check is called by hand, so neither the
    // field's character filter nor the button's state takes part.
    for (const Case& c : cases) {
        controller().oldPassword.setValue(QString::fromLatin1(c.old));
        controller().newPassword.setValue(QString::fromLatin1(c.next));
        controller().repeatPassword.setValue(QString::fromLatin1(c.repeat));
        auto checking = controller().changePassword();
        testing_support::await(std::move(checking));
        EXPECT_EQ(pane->errorLabel()->text(), framework::translate(QString::fromLatin1(c.error)))
            << c.old << " / " << c.next << " / " << c.repeat;
        EXPECT_TRUE(pane->errorLabel()->isVisible());
    }
    // All nine rows were refused locally, so nothing may have been sent.
    EXPECT_TRUE(server.requestsTo(upkeep_tests::kUpdatePasswordRoute).isEmpty());

    // A one-character old password with three letters twice enables the button; its tap refuses the old one.
    controller().errorText.setValue(QString());
    // The label has to start hidden: the last row left password_fail, the same text the tap below
    // should bring, and the wait could otherwise pass on the old message.
    EXPECT_TRUE(pane->errorLabel()->isHidden());
    controller().oldPassword.setValue(QStringLiteral("a"));
    controller().newPassword.setValue(QStringLiteral("abc"));
    controller().repeatPassword.setValue(QStringLiteral("abc"));
    ASSERT_TRUE(pane->completeButton()->isButtonEnabled());
    tap(pane->completeButton());
    EXPECT_TRUE(testing_support::waitUntil(
        [&] { return pane->errorLabel()->text() == framework::translate(QStringLiteral("password_fail")); }));
}

TEST_F(ChangePwdPaneTest, AWrongOldPasswordReadsAsSuchAndASuccessEmptiesTheFormAndStaysOnThePane)
{
    // Code 20068 is shown as the app's own translated text, not as the message in the reply.
    server.on(upkeep_tests::kUpdatePasswordRoute, ApiAnswer::failure(20068, QStringLiteral("old password wrong")));
    typeInto(0, QStringLiteral("oldpass1"));
    typeInto(1, QStringLiteral("newpass2"));
    typeInto(2, QStringLiteral("newpass2"));
    tap(pane->completeButton());
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("old_password_error"))));
    EXPECT_EQ(controller().oldPassword.value(), QStringLiteral("oldpass1"));

    // The refused attempt kept the form, so the second tap sends the same passwords without
    // retyping. This answer replaces the failure set for the route.
    server.on(upkeep_tests::kUpdatePasswordRoute, ApiAnswer::success());
    tap(pane->completeButton());
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("update_success"))));
    EXPECT_TRUE(controller().oldPassword.value().isEmpty());
    EXPECT_TRUE(input(0)->text().isEmpty());
    EXPECT_EQ(plain->depth(), 1) << "the main page stays";
    EXPECT_EQ(plain->currentName(), QStringLiteral("/pcmain"));
    // Two requests were sent by now; last() picks the one that succeeded.
    const Json body = server.requestsTo(upkeep_tests::kUpdatePasswordRoute).last().json();
    EXPECT_EQ(body.value("oldPassword", std::string()), "oldpass1");
    EXPECT_EQ(body.value("newPassword", std::string()), "newpass2");
}

TEST_F(ChangePwdPaneTest, EachFieldHasItsOwnEyeShownOnlyWhileItHoldsText)
{
    EXPECT_EQ(pane->field(0)->eyeButton(), nullptr) << "empty: no eye";
    typeInto(0, QStringLiteral("abc"));
    typeInto(1, QStringLiteral("def"));
    ASSERT_NE(pane->field(1)->eyeButton(), nullptr);
    // The third field is still empty, yet it is masked as well: hiding does not depend on holding
    // text.
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(input(index)->echoMode(), QLineEdit::Password) << index;
    }
    tap(pane->field(1)->eyeButton());
    EXPECT_TRUE(controller().newVisible.value());
    EXPECT_EQ(input(1)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(input(0)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(input(2)->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(controller().oldVisible.value());
    EXPECT_FALSE(controller().repeatVisible.value());
    // The eye is fetched again because the first tap may have replaced the widgets in the field.
    tap(pane->field(1)->eyeButton());
    EXPECT_EQ(input(1)->echoMode(), QLineEdit::Password);
}

} // namespace
