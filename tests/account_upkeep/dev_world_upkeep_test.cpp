/*
 * Runs the client's repository against the development server's own rules, with accounts read from
 * the seed file and no pages involved. SetUp installs that world on the fixture's server; the
 * tests then call repository operations and compare results or refusal codes. The world keeps
 * state between calls, so the order of steps within a test matters: a password changed in one step
 * decides how the next ones are answered.
 */
#include "tests/account_upkeep/upkeep_fixture.h"

#include "app/account/area_select_controller.h"
#include "app/service/http/app_exception.h"
#include "tools/dev_server/dev_world.h"

namespace {

using namespace upkeep_tests;

// The development server's account upkeep, through the client's own operations.
class DevWorldUpkeepTest : public UpkeepFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the world is then installed on its server.
        UpkeepFixture::SetUp();
        world = std::make_unique<devserver::DevWorld>(devserver::DevWorld::fromFile(
            testing_support::sourceDir() + QStringLiteral("/tools/dev_server/seed.json")));
        world->install(server);
    }

    app::RepositoryImpl& repository()
    {
        // The registry entry is found by type and tag together, so the tag must be the one the
        // repository was registered under.
        return framework::Registry::instance().find<app::RepositoryImpl>(
            QString::fromLatin1(app::Repository::kTag));
    }

    // Reduces a call to one number: 0 when it was accepted, otherwise the status of the refusal.
    // Only AppException is turned into a number; another kind of exception passes through and
    // fails the test.
    qint64 statusOf(QCoro::Task<app::ApiResponse> task)
    {
        try {
            testing_support::await(std::move(task));
            return 0;
        } catch (const app::AppException& failure) {
            return failure.status();
        }
    }

    std::unique_ptr<devserver::DevWorld> world;
};

TEST_F(DevWorldUpkeepTest, TheAreasIncludeOneAndTheSeededResetAccountAsksForANewPassword)
{
    const Json areas = testing_support::await(repository().queryAllAreaCode());
    QStringList codes;
    // The list is optional in the parsed reply. A missing one counts as empty and fails at the
    // checks below.
    for (const app::CountryModel& model : app::CountryModelList::fromJson(areas).list.value_or(QList<app::CountryModel>())) {
        codes << model.area;
    }
    EXPECT_TRUE(codes.contains(QStringLiteral("1")));
    EXPECT_TRUE(codes.contains(QStringLiteral("55")));

    const app::LoginModel edsger = testing_support::await(
        repository().login(QString(), QString(), QStringLiteral("dev-password-edsger"), QStringLiteral("edsger")));
    // "2" is the value that asks for a new password at sign-in; the second account shows that it
    // is not given to everybody.
    EXPECT_EQ(edsger.retpwd, QStringLiteral("2"));
    const app::LoginModel ada = testing_support::await(
        repository().login(QString(), QString(), QStringLiteral("dev-password-ada"), QStringLiteral("ada")));
    EXPECT_NE(ada.retpwd, QStringLiteral("2"));

    // The forced reset after an automatic sign-in sends no old password; after it the demand is gone.
    app::UserData::instance().setToken(QStringLiteral("dev-token-10005"));
    EXPECT_EQ(statusOf(repository().updatePassWord(QStringLiteral("10005"), QString(), QStringLiteral("fresh123"))),
              0);
    // Signing in with the new password proves that it was stored, and the reply shows that the
    // demand has been lifted.
    const app::LoginModel again = testing_support::await(
        repository().login(QString(), QString(), QStringLiteral("fresh123"), QStringLiteral("edsger")));
    EXPECT_NE(again.retpwd, QStringLiteral("2"));
    // The same call with an empty old password was accepted a moment ago; only the finished reset
    // makes the difference.
    EXPECT_EQ(statusOf(repository().updatePassWord(QStringLiteral("10005"), QString(), QStringLiteral("other123"))),
              20068)
        << "once reset, the old password is needed";
}

TEST_F(DevWorldUpkeepTest, ACancellationWithoutTheSentCodeIsRefusedAndKeepsTheAccount)
{
    app::UserData::instance().setToken(QStringLiteral("dev-token-10001"));
    // A code is sent first, so the refusals below happen while one is outstanding and not because
    // none was asked for.
    EXPECT_EQ(statusOf(repository().sendPhoneCode(QStringLiteral("44"), QStringLiteral("7700900001"))), 0);
    struct Case {
        const char* name;
        QString code;
        QString phone;
    };
    const Case cases[] = {
        {"no code", QString(), QStringLiteral("7700900001")},
        {"a wrong code", QStringLiteral("000000"), QStringLiteral("7700900001")},
        {"another account's phone", QStringLiteral("000000"), QStringLiteral("2025550102")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing code and a wrong one get the same status, so the client cannot tell them apart
        // by it.
        EXPECT_EQ(statusOf(repository().logoutAccount(c.code, QString(), QStringLiteral("44"), c.phone)), 90015);
    }
    // Unlike a cancellation, this request needs no code, and the account can still sign in with
    // its old password afterwards.
    EXPECT_EQ(statusOf(repository().logoutRequest()), 0);
    const app::LoginModel ada = testing_support::await(
        repository().login(QString(), QString(), QStringLiteral("dev-password-ada"), QStringLiteral("ada")));
    EXPECT_EQ(ada.userId, 10001) << "still there";
}

} // namespace
