/*
 * Drives the forgotten-password page through its controller and through real mouse and key events,
 * against scripted server answers and a clock that the test moves by hand. open() puts another
 * page underneath first, so a successful reset has somewhere to return to. The tests then set the
 * controller's mode, 0 for phone and 1 for e-mail, fill its inputs and check the request bodies,
 * the two count-downs and the route left on screen. Tests that need a fresh page for every row
 * call TearDown() and SetUp() themselves and must call open() again afterwards. The last test
 * leaves the form alone and follows the page's language chooser into the global translations.
 */
#include "tests/account_upkeep/upkeep_fixture.h"
#include "app/core/translation_service.h"

#include "app/account/forgot_password_controller.h"
#include "app/account/forgot_password_page.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/translations.h"

namespace {

using namespace upkeep_tests;

const QString kReset = QStringLiteral("usercenter/user/reset_password_nologin");

class ForgotPasswordTest : public UpkeepFixture {
protected:
    // Waits for the lower page to be current before opening the form, so the stack order is fixed
    // when the reset later closes the page. The returned controller is reached through the page,
    // so a reference from before a TearDown() must not be used after it.
    app::ForgotPasswordController& open()
    {
        navigator->open(QStringLiteral("/other_page"));
        EXPECT_TRUE(waitForRoute(QStringLiteral("/other_page")));
        page = openPage<app::ZavezozorForgotPasswordView>(QStringLiteral("/forgot-password"));
        return *page->controller();
    }

    // Null until open() has run, and set anew by each open(). After a hand-made TearDown() the old
    // value must not be used.
    app::ZavezozorForgotPasswordView* page = nullptr;
};

TEST_F(ForgotPasswordTest, SureIsEnabledPerModeByTheAccountWithACodeAndAPassword)
{
    app::ForgotPasswordController& controller = open();
    struct Case {
        int mode;
        const char* phone;
        const char* email;
        bool code;
        bool enabled;
    };
    const Case cases[] = {
        {1, "", "a@b.com", true, true},      {1, "", "A@B.COM", true, false}, {1, "", "a@b.org", true, false},
        {1, "", "ab.com", true, false},      {1, "", "a@b.com", false, false}, {0, "12", "", true, false},
        {0, "123", "", true, true},          {0, "12345678901234567890", "", true, true},
        {0, "123456789012345678901", "", true, false},
        {0, "123", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.phone + c.email);
        // The rows share one controller, so each sets the mode and all four inputs; otherwise a
        // value from the row before could decide the result.
        controller.setMode(c.mode);
        controller.phoneInput.setValue(QString::fromUtf8(c.phone));
        controller.emailInput.setValue(QString::fromUtf8(c.email));
        controller.codeInput.setValue(c.code ? QStringLiteral("1234") : QString());
        controller.passwordInput.setValue(QStringLiteral("abc123"));
        EXPECT_EQ(controller.nextEnabled.value(), c.enabled);
    }
    // Switching tabs recomputes at once: the e-mail is fine, the phone is too short.
    controller.emailInput.setValue(QStringLiteral("a@b.com"));
    controller.phoneInput.setValue(QStringLiteral("12"));
    controller.codeInput.setValue(QStringLiteral("1234"));
    // The last table row left the mode at 0. Going to e-mail first makes the click on the phone
    // tab below a real change.
    controller.setMode(1);
    EXPECT_TRUE(controller.nextEnabled.value());
    QTest::mouseClick(page->part(QStringLiteral("phoneTab")), Qt::LeftButton);
    EXPECT_EQ(controller.mode.value(), 0);
    EXPECT_FALSE(controller.nextEnabled.value());
}

// The form is built anew on every change it watches; the keyboard stays in the box being typed in.
TEST_F(ForgotPasswordTest, TheKeyboardStaysInItsBoxWhenTheFormIsBuiltAgain)
{
    struct Case {
        int mode;
        const char* box;
    };
    const Case cases[] = {{0, "phoneBox"}, {1, "emailBox"}, {0, "codeBox"}, {1, "passwordBox"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // The framework calls SetUp() and TearDown() once per test, not per row. Tearing down
        // first and setting up again keeps the calls paired: the framework's own SetUp() is closed
        // here, and the last row's is closed by the framework.
        TearDown();
        SetUp();
        app::ForgotPasswordController& controller = open();
        controller.setMode(c.mode);
        // A mode change reaches the widgets only when the form has been rebuilt, so the box may
        // not be there yet right after setMode().
        ASSERT_TRUE(testing_support::waitUntil([&] { return page->part(QString::fromLatin1(c.box)) != nullptr; }));
        // An empty string from the helper is the passing result.
        EXPECT_EQ(typeAcrossTheRebuild(page, QString::fromLatin1(c.box), QStringLiteral("5")), "");
    }
}

TEST_F(ForgotPasswordTest, TheCodeGoesOnlyToTheCurrentModesOwnField)
{
    app::ForgotPasswordController& controller = open();
    controller.emailInput.setValue(QStringLiteral("a@b.com"));
    controller.setMode(0);
    testing_support::await(controller.codeClick());
    // A request that should not happen can't be waited for, so the event loop gets 30 ms in which
    // a stray one could still arrive.
    testing_support::spin(std::chrono::milliseconds(30));
    EXPECT_TRUE(server.requestsTo(kPhoneCodeRoute).isEmpty()) << "no phone code for an empty number";
    EXPECT_TRUE(server.requestsTo(kEmailCodeRoute).isEmpty());
    // 60 is the resting value, so the refused click has not started a count-down either, even
    // though the e-mail field holds a usable address.
    EXPECT_EQ(controller.phoneCount.value(), 60);

    controller.setMode(1);
    testing_support::await(controller.codeClick());
    ASSERT_EQ(server.requestsTo(kEmailCodeRoute).size(), 1);
    // In code requests devicetype is the number 4, whereas the reset body further down carries it
    // as the string "4".
    EXPECT_EQ(compact(server.requestsTo(kEmailCodeRoute).first().json()), QByteArray(R"({"email":"a@b.com","devicetype":4})"));
}

TEST_F(ForgotPasswordTest, BothCountDownsRunAtOnceEachOnItsOwnClock)
{
    app::ForgotPasswordController& controller = open();
    controller.phoneInput.setValue(QStringLiteral("5550100"));
    controller.emailInput.setValue(QStringLiteral("a@b.com"));
    // The leading space is deliberate input: it must survive into the code request, while the
    // reset request trims the same field.
    controller.areaCode.setValue(QStringLiteral(" 351"));
    controller.setMode(0);
    testing_support::await(controller.codeClick());
    ASSERT_EQ(server.requestsTo(kPhoneCodeRoute).size(), 1);
    EXPECT_EQ(compact(server.requestsTo(kPhoneCodeRoute).first().json()),
              QByteArray(R"({"area":" 351","phone":"5550100","devicetype":4})"))
        << "the code request keeps the area as stored";
    EXPECT_EQ(controller.codeCountText(), app::text("get_code_value")) << "the first second still reads the request";
    // Stopping one millisecond short of the second and then adding it shows that the first tick
    // comes at exactly 1000 ms.
    timers.advance(999);
    EXPECT_EQ(controller.phoneCount.value(), 60);
    timers.advance(1);
    EXPECT_EQ(controller.phoneCount.value(), 59);
    EXPECT_EQ(controller.codeCountText(), QStringLiteral("59 (S)"));

    // The phone count-down goes on from 59 to 49 here. The 5 seconds after the e-mail code then
    // bring it to 44, while the e-mail's own goes from 60 to 55.
    timers.advance(10'000);
    controller.setMode(1);
    EXPECT_EQ(controller.codeCountText(), app::text("get_code_value"));
    testing_support::await(controller.codeClick());
    ASSERT_EQ(server.requestsTo(kEmailCodeRoute).size(), 1);
    timers.advance(5'000);
    EXPECT_EQ(controller.emailCount.value(), 55);
    EXPECT_EQ(controller.phoneCount.value(), 44);
    controller.setMode(0);
    testing_support::await(controller.codeClick());
    EXPECT_EQ(server.requestsTo(kPhoneCodeRoute).size(), 1)
        << "no second code while the phone's count-down runs";

    // From 44 the phone needs 44 seconds to reach 0 and one more to return to 60, which makes 1 +
    // 10 + 5 + 45 = 61 seconds since its start. The e-mail drops from 55 to 10 in the same time.
    timers.advance(45'000);
    EXPECT_EQ(controller.phoneCount.value(), 60) << "back after 61 s";
    EXPECT_EQ(controller.phoneCountText.value(), app::text("get_code_value"));
    EXPECT_EQ(controller.emailCount.value(), 10);
    EXPECT_TRUE(controller.latestTimerRunning());
    // Ten seconds take the e-mail to 0 and the eleventh puts it back to 60, after which no
    // count-down is left to keep a timer running.
    timers.advance(11'000);
    EXPECT_EQ(controller.emailCount.value(), 60);
    EXPECT_FALSE(controller.latestTimerRunning());
}

TEST_F(ForgotPasswordTest, TheResetBodyFollowsTheModeAndSuccessClosesThePageWithAToast)
{
    struct Case {
        int mode;
        const char* body;
    };
    // Both accounts are filled in for both rows, so only the mode can decide which one is sent.
    // The area code belongs to the phone body alone.
    const Case cases[] = {
        {0, R"({"area":"351","phone":"5550100","password":"abc123","verifiycode":"4321","devicetype":"4"})"},
        {1, R"({"email":"a@b.com","password":"abc123","verifiycode":"4321","devicetype":"4"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TearDown();
        SetUp();
        server.on(kReset, ApiAnswer::success());
        app::ForgotPasswordController& controller = open();
        controller.setMode(c.mode);
        // The blanks on both sides must be gone from the body, which expects "351".
        controller.areaCode.setValue(QStringLiteral(" 351 "));
        controller.phoneInput.setValue(QStringLiteral("5550100"));
        controller.emailInput.setValue(QStringLiteral("a@b.com"));
        controller.codeInput.setValue(QStringLiteral("4321"));
        controller.passwordInput.setValue(QStringLiteral("abc123"));
        // The button is looked up again on every poll because a rebuild may replace it, and the
        // click must land on one that is already enabled.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            auto* sure = qobject_cast<app::CommonButton*>(page->part(QStringLiteral("sureButton")));
            return sure && sure->isButtonEnabled();
        }));
        QTest::mouseClick(page->part(QStringLiteral("sureButton")), Qt::LeftButton);
        ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kReset).size() == 1; }));
        EXPECT_EQ(compact(server.requestsTo(kReset).first().json()), QByteArray(c.body));
        ASSERT_TRUE(waitForRoute(QStringLiteral("/other_page")));
        EXPECT_TRUE(showsText(app::text("set_successfully") + QStringLiteral("!")));
    }
}

TEST_F(ForgotPasswordTest, RefusedResetsShowTheirTextInTheSnackBarAndThePageStays)
{
    struct Case {
        qint64 status;
        const char* shown;
    };
    // Both codes are shown as the app's own translated text; the "server words" sent along are not
    // what the user should see.
    const Case cases[] = {
        {90015, "code_error"},
        {90003, "password_character_latter_combination"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        TearDown();
        SetUp();
        server.on(kReset, ApiAnswer::failure(c.status, QStringLiteral("server words")));
        app::ForgotPasswordController& controller = open();
        controller.phoneInput.setValue(QStringLiteral("5550100"));
        controller.codeInput.setValue(QStringLiteral("4321"));
        controller.passwordInput.setValue(QStringLiteral("abc123"));
        // Awaiting the handler directly, without a click, means the reply has been dealt with by
        // the time the checks run.
        testing_support::await(controller.nextBtnClick());
        EXPECT_TRUE(showsText(app::text(c.shown)));
        EXPECT_EQ(navigator->currentName(), QStringLiteral("/forgot-password"));
        EXPECT_EQ(controller.codeInput.value(), QStringLiteral("4321"));
    }
}

} // namespace

namespace {

// The globe of the page opens the settings' language chooser in a dialog; a choice switches and closes it.
TEST_F(ForgotPasswordTest, TheLanguageButtonOpensTheChooserWhoseChoiceSwitchesAndClosesIt)
{
    (void)open();
    // Starting from English makes the later change to zh_TW a real one.
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
    auto* globe = page->findChild<QWidget*>(QStringLiteral("forgotLanguage"));
    ASSERT_NE(globe, nullptr);
    QTest::mouseClick(globe, Qt::LeftButton, {}, QPoint(globe->width() / 4, globe->height() / 2));
    // The clock stands still unless advanced, so anything the dialog's opening waits for on it has
    // to be run forward before polling.
    timers.advance(400);
    QWidget* dialog = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        dialog = window->findChild<QWidget*>(QStringLiteral("languageDialog"));
        return dialog && dialog->isVisible();
    }));
    EXPECT_EQ(dialog->size(), QSize(320, 224));
    const QList<QWidget*> rows = dialog->findChildren<QWidget*>(QStringLiteral("languageRow"));
    ASSERT_EQ(rows.size(), 4) << "Chinese, English, Chinese TW, Russian";
    // Index 2 relies on the row order given in the message above, which makes it the Chinese TW
    // row. The click goes to the tap area inside the row.
    auto* area = rows.at(2)->findChild<app::TapArea*>();
    ASSERT_NE(area, nullptr);
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() / 2, area->height() / 2));
    timers.advance(400);
    EXPECT_TRUE(testing_support::waitUntil([&] {
        // Searches the window afresh because the dialog pointer from above may dangle once the
        // dialog has closed.
        return !window->findChild<QWidget*>(QStringLiteral("languageDialog"));
    })) << "closed";
    EXPECT_EQ(framework::Translations::instance().localeName(), QStringLiteral("zh_TW"));
    EXPECT_EQ(app::UserData::instance().countryCode(), QStringLiteral("TW"));
    // The translations are one shared instance for the whole process, so the language is put back
    // for the tests that follow.
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
}

} // namespace
