/*
 * Exercises the change-password page from its OK button to the request and its outcome. open()
 * signs in, shows the page above another route and returns the controller from the registry, while
 * the page member keeps the widget for finding its boxes. Tests of the button and of sending type
 * real keys; the test of the checks writes the controller's values and calls changePassword()
 * itself, because the button is disabled for some of those inputs. The answer for the update route
 * has to be set before OK is clicked.
 */
#include "tests/account_upkeep/upkeep_fixture.h"
#include "app/core/translation_service.h"

#include "app/account/change_pwd_controller.h"
#include "app/ui_kit/pwd_input_box.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/translations.h"

#include <QLineEdit>

namespace {

using namespace upkeep_tests;

class ChangePwdTest : public UpkeepFixture {
protected:
    // The checks here are EXPECT because GoogleTest's ASSERT macros return without a value and so
    // do not fit a function that returns a reference.
    app::ChangePwdController& open()
    {
        signIn(QStringLiteral("77"));
        // Gives the page something to go back to; the success test waits for this route.
        navigator->open(QStringLiteral("/other_page"));
        EXPECT_TRUE(waitForRoute(QStringLiteral("/other_page")));
        navigator->open(QStringLiteral("/change-pwd"));
        EXPECT_TRUE(waitForRoute(QStringLiteral("/change-pwd")));
        testing_support::spin();
        page = navigator->view()->currentWidget();
        // Looked up once the route is showing, after the page has had its turn to be set up.
        return framework::Registry::instance().find<app::ChangePwdController>();
    }

    // Types into the page's three boxes, as a user does.
    void type(const QString& old, const QString& next, const QString& repeat)
    {
        const struct {
            const char* box;
            const QString& text;
        } fields[] = {{"oldPasswordBox", old}, {"newPasswordBox", next}, {"repeatPasswordBox", repeat}};
        for (const auto& entry : fields) {
            auto* box = page->findChild<app::PwdInputBoxNew*>(QString::fromLatin1(entry.box));
            ASSERT_NE(box, nullptr) << entry.box;
            QLineEdit* field = box->textField()->field();
            field->setFocus();
            // keyClicks sends nothing for an empty text, so old contents must be deleted by key
            // first. Otherwise the row with an empty old password would keep the "a" of the row
            // before.
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
            QTest::keyClicks(field, entry.text);
        }
    }

    void tapOk()
    {
        QWidget* ok = page->findChild<QWidget*>(QStringLiteral("changePwdOk"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    }

    QWidget* page = nullptr;
};

// The button looks at lengths only as far as these rows go: "ab" is one character short, "abc" is
// enough, and a single character will do for the old password. Passing here does not mean that the
// later checks pass.
TEST_F(ChangePwdTest, OkNeedsAnOldPasswordAndThreeCharactersInBothNewFields)
{
    app::ChangePwdController& controller = open();
    struct Case {
        const char* old;
        const char* next;
        const char* repeat;
        bool enabled;
    };
    const Case cases[] = {
        {"a", "ab", "ab", false}, {"a", "abc", "abc", true}, {"", "abc", "abc", false}, {"a", "abc", "ab", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.old) + "/" + c.next + "/" + c.repeat);
        type(QString::fromUtf8(c.old), QString::fromUtf8(c.next), QString::fromUtf8(c.repeat));
        EXPECT_EQ(controller.okEnabled.value(), c.enabled);
        EXPECT_EQ(controller.oldHasText.value(), !QString::fromUtf8(c.old).isEmpty());
    }
    // The flag is false while the field shows its text, so false must not be read as hidden.
    EXPECT_FALSE(controller.oldVisible.value());
    auto* box = page->findChild<app::PwdInputBoxNew*>(QStringLiteral("oldPasswordBox"));
    EXPECT_EQ(box->textField()->field()->echoMode(), QLineEdit::Normal) << "the texts start visible here";
}

// Each row passes the checks before the one it aims at. The old password comes first: empty, then
// its form, where digits alone or the five characters of "old12" fail. Then come an empty new one,
// an empty repetition and a difference in case alone. The form of the new password is tried with
// equal texts, so that the comparison cannot answer first.
TEST_F(ChangePwdTest, TheChecksRunInOrderAndSendNothing)
{
    struct Case {
        const char* old;
        const char* next;
        const char* repeat;
        const char* error;
    };
    const Case cases[] = {
        {"", "abc123", "abc123", "password_old"},
        {"123456", "abc123", "abc123", "password_fail"},
        {"old12", "abc123", "abc123", "password_fail"},
        {"old123", "", "abc123", "password_new"},
        {"old123", "abc123", "", "password_again"},
        {"old123", "abc123", "ABC123", "password_error"},
        {"old123", "123456", "123456", "password_fail"},
        {"old123", "ab", "ab", "password_fail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // A fresh page per row matters because several rows expect the same error, and a text left
        // from an earlier row would pass for a new one.
        TearDown();
        SetUp();
        app::ChangePwdController& controller = open();
        controller.oldPassword.setValue(QString::fromUtf8(c.old));
        controller.newPassword.setValue(QString::fromUtf8(c.next));
        controller.repeatPassword.setValue(QString::fromUtf8(c.repeat));
        testing_support::await(controller.changePassword());
        EXPECT_EQ(controller.errorText.value(), app::text(c.error));
        // Gives a request sent by mistake time to arrive before the check that there was none.
        testing_support::spin(std::chrono::milliseconds(30));
        EXPECT_TRUE(server.requestsTo(kUpdatePasswordRoute).isEmpty());
    }
}

// The body is compared as text, which also fixes the order of the keys and userId as a number,
// although the sign-in used the string "77". Status 20068 brings up the app's own
// old_password_error text, even though the server sent "wrong old".
TEST_F(ChangePwdTest, TheRequestCarriesTheStoredUserAndARefusalKeepsTheFields)
{
    server.on(kUpdatePasswordRoute, ApiAnswer::failure(20068, QStringLiteral("wrong old")));
    app::ChangePwdController& controller = open();
    type(QStringLiteral("old123"), QStringLiteral("new456"), QStringLiteral("new456"));
    tapOk();
    ASSERT_TRUE(
        testing_support::waitUntil([&] { return server.requestsTo(kUpdatePasswordRoute).size() == 1; }));
    EXPECT_EQ(compact(server.requestsTo(kUpdatePasswordRoute).first().json()),
              QByteArray(R"({"userId":77,"oldPassword":"old123","newPassword":"new456","confirmPassword":"new456"})"));
    EXPECT_TRUE(showsText(app::text("old_password_error")));
    // The typed text survives the refusal, so the user can correct it.
    EXPECT_EQ(controller.oldPassword.value(), QStringLiteral("old123"));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/change-pwd"));
}

TEST_F(ChangePwdTest, SuccessEmptiesTheFormSaysSoAndGoesBack)
{
    server.on(kUpdatePasswordRoute, ApiAnswer::success());
    app::ChangePwdController& controller = open();
    // The listeners keep the last values in locals, so the final checks need not touch the
    // controller after its page has been left. Starting from "unset" tells a value that was
    // emptied from one that was never announced.
    QString lastOld = QStringLiteral("unset");
    QString lastError = QStringLiteral("unset");
    controller.oldPassword.listen(window.get(), [&lastOld](const QString& value) { lastOld = value; });
    controller.errorText.listen(window.get(), [&lastError](const QString& value) { lastError = value; });
    // Puts an error in place first, so that an empty text at the end shows it was cleared.
    controller.errorText.setValue(QStringLiteral("left over"));
    type(QStringLiteral("old123"), QStringLiteral("new456"), QStringLiteral("new456"));
    tapOk();
    ASSERT_TRUE(showsText(app::text("update_success")));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/other_page")));
    EXPECT_TRUE(lastOld.isEmpty());
    EXPECT_TRUE(lastError.isEmpty());
}

} // namespace
