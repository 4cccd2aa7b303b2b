/*
 * Drives the account pages end to end against a development server world seeded from a JSON file.
 * Values are set on the page controllers while taps go to the widgets, and the test waits for a
 * route or a controller value before it reads what depends on it. The account made in the first
 * half is the one recovered in the second, so the stages cannot be reordered.
 */
#include "tests/registration/registration_fixture.h"

#include "app/account/forget_password_pages.h"
#include "app/account/init_register.h"
#include "app/account/question_menu.h"
#include "app/account/register_pages.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/custom_popup_menu.h"
#include "tools/dev_server/dev_world.h"

#include <QImage>
#include <QUrl>
#include <QTest>

namespace {

using namespace registration_tests;

// The whole road against the development server's own routes: a new account registers by security
// questions, sets its profile and reaches the main page; later it recovers its password by the same
// questions and signs in with the new one.
class DevWorldRoadTest : public RegistrationFixture {
protected:
    void SetUp() override
    {
        RegistrationFixture::SetUp();
        world = std::make_unique<devserver::DevWorld>(
            devserver::DevWorld::fromFile(testing_support::sourceDir() + QStringLiteral("/tools/dev_server/seed.json")));
        world->install(server);
    }

    // The picture sources are set outside the fixture, so they are emptied here for later tests.
    // The world goes last, after the base fixture is done with the server it was installed on.
    void TearDown() override
    {
        app::setProfilePictureSources({});
        RegistrationFixture::TearDown();
        world.reset();
    }

    // Moves the manual timers by 400 before the click, so timers due by then have run, and lets
    // the event loop work off the click before returning.
    void tap(QWidget* widget)
    {
        timers.advance(400);
        QTest::mouseClick(widget, Qt::LeftButton);
        testing_support::spin();
    }

    // Slots are numbered from 1 but menu rows from 0. The panel exists only once the menu is open,
    // hence the check before it is used.
    void choose(app::QuestionSlotView* slot, int row)
    {
        slot->openMenu();
        ASSERT_NE(slot->openPanel(), nullptr);
        tap(slot->openPanel()->row(row));
    }

    std::unique_ptr<devserver::DevWorld> world;
};

TEST_F(DevWorldRoadTest, ANewAccountRegistersSetsItsProfileReachesTheMainPageAndRecoversItsPassword)
{
    navigator->open(QStringLiteral("/other_page"));
    navigator->open(QStringLiteral("/register"));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/register")));
    auto* page = qobject_cast<app::RegisterView*>(navigator->view()->currentWidget());
    ASSERT_NE(page, nullptr);
    app::RegisterController& controller = *page->controller();
    // The questions arrive asynchronously, and rows 0 and 1 are tapped below, so two of them must
    // be there.
    ASSERT_TRUE(testing_support::waitUntil([&] { return controller.questions().size() >= 2; }));
    tap(page->methodTab(2));
    choose(page->questionSlot(1), 0);
    choose(page->questionSlot(2), 1);
    controller.accountInput.setValue(QStringLiteral("newcomer"));
    controller.passwordInput.setValue(QStringLiteral("hopper42"));
    controller.repeatInput.setValue(QStringLiteral("hopper42"));
    controller.firstAnswer.setValue(QStringLiteral("Rex"));
    controller.secondAnswer.setValue(QStringLiteral("New York"));
    tap(page->registerButton());
    // The fixture's own sign-in step writes this text, so its presence shows that registering got
    // as far as signing in.
    ASSERT_TRUE(testing_support::waitUntil([&] { return steps.contains(QStringLiteral("signing-out flag cleared")); }));
    EXPECT_FALSE(app::UserData::instance().token().isEmpty());
    timers.advance(0);
    ASSERT_TRUE(waitForRoute(QStringLiteral("/init_register")));

    auto* profile = qobject_cast<app::InitInfoRegister*>(navigator->view()->currentWidget());
    ASSERT_NE(profile, nullptr);
    const QString picture = folder.filePath(QStringLiteral("grace.png"));
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(picture));
    app::ProfilePictureSources sources;
    // Stands in for the user's choice of a file. The path is captured by value because the sources
    // are stored beyond this statement.
    sources.pickImage = [picture] { return std::optional<QString>(picture); };
    app::setProfilePictureSources(std::move(sources));
    profile->controller()->chooseAvatar();
    // The avatar holds an https address only once the upload has been answered.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return profile->controller()->avatar.value().startsWith(QLatin1String("https://")); }));
    const QString uploaded = profile->controller()->avatar.value();
    profile->controller()->nicknameInput.setValue(QStringLiteral("Grace"));
    tap(profile->doneButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/main")));

    // The uploaded picture is kept on the server for the run.
    EXPECT_TRUE(QUrl(uploaded).path().startsWith(QLatin1String("/dev/upload/"))) << uploaded.toStdString();

    // Recovery by the same questions, then a password login with the new password.
    navigator->open(QStringLiteral("/forgot_password"));
    ASSERT_TRUE(waitForRoute(QStringLiteral("/forgot_password")));
    auto* recovery = qobject_cast<app::ForgetPasswordView*>(navigator->view()->currentWidget());
    ASSERT_NE(recovery, nullptr);
    app::ForgetPasswordController& forget = *recovery->controller();
    timers.advance(200);
    // Neither value was entered on this page: 2 is the tab tapped at registration, and the account
    // name is the one registered.
    EXPECT_EQ(forget.method.value(), 2) << "the stored method";
    EXPECT_EQ(forget.accountInput.value(), QStringLiteral("newcomer"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return forget.questions().size() >= 2; }));
    choose(recovery->questionSlot(1), 0);
    choose(recovery->questionSlot(2), 1);
    // Registered as "Rex": the answer is accepted in another letter case.
    forget.firstAnswer.setValue(QStringLiteral("rex"));
    forget.secondAnswer.setValue(QStringLiteral("New York"));
    tap(recovery->footerButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/ResetPasswordQuestion")));
    auto* next = qobject_cast<app::ResetPasswordQuestion*>(navigator->view()->currentWidget());
    ASSERT_NE(next, nullptr);
    // The next page works on the same controller, so the passwords are set on the one taken from
    // the recovery page.
    forget.passwordInput.setValue(QStringLiteral("fresh1"));
    forget.confirmInput.setValue(QStringLiteral("fresh1"));
    tap(next->doneButton());
    ASSERT_TRUE(waitForRoute(QStringLiteral("/main")));
    auto& repository = framework::find<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag));
    const app::LoginModel record = testing_support::await(
        repository.login(QString(), QString(), QStringLiteral("fresh1"), QStringLiteral("newcomer")));
    // The nickname set on the profile page shows that the new password opens the same account.
    EXPECT_EQ(record.nickName.value_or(QString()), QStringLiteral("Grace"));
}

} // namespace
