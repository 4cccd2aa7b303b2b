/*
 * Runs the page that sets a new password after sign-in, from its route arguments to the screen
 * that follows. arguments() builds the map a caller would pass, open() lays the login page
 * underneath if wanted, and typeAndTap() enters a password as a user would. The tests follow the
 * order of the work: local checks, the request body, a refusal that leaves the page in place, and
 * a success that opens the database, starts the realtime step and moves on to the main page. The
 * realtime step is replaced by one that only records its call.
 */
#include "tests/account_upkeep/upkeep_fixture.h"
#include "app/core/translation_service.h"

#include "app/account/login_controller.h"
#include "app/account/reset_password_controller.h"
#include "app/account/reset_password_page.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/translations.h"

#include <QLineEdit>
#include <QVariantMap>

namespace {

using namespace upkeep_tests;

// The isFromAutoLogin key is left out when the flag is false, so the page also gets tested with
// the key absent. The user id travels as text and is turned into a number for the request.
QVariantMap arguments(const QString& userId, const QString& oldPassword, bool automatic)
{
    QVariantMap map;
    map.insert(QStringLiteral("areaCode"), QStringLiteral("55"));
    map.insert(QStringLiteral("phone"), QStringLiteral("5550100"));
    map.insert(QStringLiteral("userId"), userId);
    map.insert(QStringLiteral("oldPassword"), oldPassword);
    if (automatic) {
        map.insert(QStringLiteral("isFromAutoLogin"), true);
    }
    return map;
}

class ResetPasswordTest : public UpkeepFixture {
protected:
    // The base fixture has to be ready before the recording step is installed, and signIn() comes
    // last so that it already runs with that step in place.
    void SetUp() override
    {
        UpkeepFixture::SetUp();
        // Rows that call SetUp() again reuse the same test object, so records from the row before
        // would otherwise still be here.
        steps.clear();
        app::SignInSteps installed;
        installed.startRealtime = [this](bool isLogin) -> QCoro::Task<> {
            steps << (isLogin ? QStringLiteral("realtime login") : QStringLiteral("realtime"));
            co_return;
        };
        app::installSignInSteps(std::move(installed));
        signIn();
    }

    // Pass false for overLogin when the test has already arranged the pages underneath itself.
    app::ZavezozorResetPasswordView* open(const QVariantMap& args, bool overLogin = true)
    {
        if (overLogin) {
            navigator->open(QStringLiteral("/zavezozor-login"));
            EXPECT_TRUE(waitForRoute(QStringLiteral("/zavezozor-login")));
        }
        return openPage<app::ZavezozorResetPasswordView>(QStringLiteral("/reset-password"), args);
    }

    // Sends key events and does not set the value directly, so the field's own length limit and
    // input binding take part.
    void typeAndTap(app::ZavezozorResetPasswordView* page, const QString& password)
    {
        QLineEdit* field = page->passwordField()->field();
        field->setFocus();
        QTest::keyClicks(field, password);
        QTest::mouseClick(page->loginButton(), Qt::LeftButton);
    }

    // Holds "realtime login" or "realtime", depending on the isLogin flag of the call.
    QStringList steps;
};

TEST_F(ResetPasswordTest, TheLocalChecksStopBeforeAnyRequestInTheirOrder)
{
    struct Case {
        const char* typed;
        const char* message; // nullptr: the request goes out
    };
    // An empty entry has its own message and is checked first; five characters are too few. Six
    // digits are refused for being a number, and so is 1e5678, which reads as one in exponent
    // notation although it contains a letter. Letters alone go through.
    const Case cases[] = {
        {"", "login_pwd_tips"},
        {"12345", "password_fail"},
        {"123456", "password_fail"},
        {"1e5678", "password_fail"},
        {"abcdef", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        TearDown();
        SetUp();
        server.on(kUpdatePasswordRoute, ApiAnswer::failure(500, QStringLiteral("later")));
        auto* page = open(arguments(QStringLiteral("42"), QStringLiteral("old-pw-1"), false));
        ASSERT_NE(page, nullptr);
        typeAndTap(page, QString::fromUtf8(c.typed));
        if (c.message) {
            EXPECT_TRUE(showsText(app::text(c.message))) << "the modal alert";
            // Leaves 50 ms for a wrongly sent request to show up before its absence is checked.
            testing_support::spin(std::chrono::milliseconds(50));
            EXPECT_TRUE(server.requestsTo(kUpdatePasswordRoute).isEmpty());
        } else {
            EXPECT_TRUE(testing_support::waitUntil(
                [&] { return server.requestsTo(kUpdatePasswordRoute).size() == 1; }));
            // The reply is in before the case ends: the server's text in the toast.
            EXPECT_TRUE(showsText(QStringLiteral("later")));
        }
    }
}

TEST_F(ResetPasswordTest, TheFieldTakesSixteenCharactersAndTheFixedCaptionsStay)
{
    auto* page = open(arguments(QStringLiteral("42"), QString(), false));
    QLineEdit* field = page->passwordField()->field();
    field->setFocus();
    // Seventeen letters are typed and the last one, q, must be dropped.
    QTest::keyClicks(field, QStringLiteral("abcdefghijklmnopq"));
    EXPECT_EQ(page->controller()->password.value(), QStringLiteral("abcdefghijklmnop"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("请设置您的登录密码"));
    EXPECT_TRUE(page->controller()->hasText.value());
    // The captions are compared with literal text and not looked up through app::text().
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("设置密码")));
    EXPECT_TRUE(shownTexts().contains(QStringLiteral("密码限制8-12位数字+字母")));
}

TEST_F(ResetPasswordTest, TheRequestCarriesTheArgumentsAndAServiceRefusalShowsItsText)
{
    struct Case {
        const char* name;
        QString oldPassword;
        bool automatic;
        const char* body;
    };
    // The id goes out as the number 42 and the one typed password fills both newPassword and
    // confirmPassword. With no old password the key is still sent, as an empty string, and the
    // automatic flag does not appear in the body.
    const Case cases[] = {
        {"after a password login", QStringLiteral("old-pw-1"), false,
         R"({"userId":42,"oldPassword":"old-pw-1","newPassword":"abc123","confirmPassword":"abc123"})"},
        {"after an automatic sign-in", QString(), true,
         R"({"userId":42,"oldPassword":"","newPassword":"abc123","confirmPassword":"abc123"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        server.on(kUpdatePasswordRoute, ApiAnswer::failure(20068, QStringLiteral("wrong old")));
        auto* page = open(arguments(QStringLiteral("42"), c.oldPassword, c.automatic));
        typeAndTap(page, QStringLiteral("abc123"));
        ASSERT_TRUE(
            testing_support::waitUntil([&] { return server.requestsTo(kUpdatePasswordRoute).size() == 1; }));
        EXPECT_EQ(compact(server.requestsTo(kUpdatePasswordRoute).first().json()), QByteArray(c.body));
        // Code 20068 is shown as a translated text in place of the server's "wrong old".
        EXPECT_TRUE(showsText(app::text("old_password_error")));
        EXPECT_EQ(navigator->currentName(), QStringLiteral("/reset-password")) << "the page stays";
        EXPECT_FALSE(app::DataBaseTool::instance().isDataBaseOpen());
    }
}

TEST_F(ResetPasswordTest, AUserIdThatIsNoIntegerSendsNothing)
{
    // The id is not a whole number, so the conversion fails and the general error text appears
    // before anything is sent.
    auto* page = open(arguments(QStringLiteral("4x2"), QStringLiteral("old-pw-1"), false));
    typeAndTap(page, QStringLiteral("abc123"));
    EXPECT_TRUE(showsText(app::text("error")));
    EXPECT_TRUE(server.requestsTo(kUpdatePasswordRoute).isEmpty());
}

TEST_F(ResetPasswordTest, SuccessOpensTheDatabaseStartsTheClientAndReplacesThePageWithTheMainPage)
{
    server.on(kUpdatePasswordRoute, ApiAnswer::success());
    auto* page = open(arguments(QStringLiteral("42"), QStringLiteral("old-pw-1"), false));
    framework::Registry& registry = framework::Registry::instance();
    // Registered here only so that the end of the test can show that success removes it along with
    // the page's own controller.
    registry.lazyPut<app::LoginController>([] { return std::make_unique<app::LoginController>(); });
    ASSERT_TRUE(registry.isRegistered<app::ResetPasswordController>());
    typeAndTap(page, QStringLiteral("abc123"));
    // Waiting for "realtime" and not "realtime login" also proves that the step was called with
    // isLogin false.
    ASSERT_TRUE(testing_support::waitUntil([&] { return steps.contains(QStringLiteral("realtime")); }));
    EXPECT_TRUE(app::DataBaseTool::instance().isDataBaseOpen());
    // Advancing by zero runs the timers that are already due, without letting time pass.
    timers.advance(0);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/pcmain")));
    EXPECT_EQ(navigator->stackNames(), (QStringList{QStringLiteral("/zavezozor-login"), QStringLiteral("/pcmain")}))
        << "in place of the reset page";
    EXPECT_FALSE(registry.isRegistered<app::LoginController>());
    EXPECT_FALSE(registry.isRegistered<app::ResetPasswordController>());
}

TEST_F(ResetPasswordTest, TheBackActionDependsOnWhereThePageCameFrom)
{
    struct Case {
        const char* name;
        bool automatic;
        QStringList stack;
    };
    // After an automatic sign-in, back replaces the whole stack with the login page, so
    // /other_page is gone. After a password login it only closes the reset page and uncovers
    // /other_page.
    const Case cases[] = {
        {"after an automatic sign-in", true, {QStringLiteral("/zavezozor-login")}},
        {"after a password login", false, {QStringLiteral("/other_page")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        navigator->open(QStringLiteral("/other_page"));
        ASSERT_TRUE(waitForRoute(QStringLiteral("/other_page")));
        auto* page = open(arguments(QStringLiteral("42"), QString(), c.automatic), false);
        QTest::mouseClick(page->backButton(), Qt::LeftButton);
        ASSERT_TRUE(testing_support::waitUntil([&] { return navigator->stackNames() == c.stack; }))
            << navigator->stackNames().join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
