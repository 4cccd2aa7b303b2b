/*
 * Takes one account's screen lock from no code through setting, changing and resetting it to
 * closing the lock, against the development server. SetUp loads the seed data into a world,
 * installs it on the fixture's server and sets the account's token, so the repository's requests
 * are answered from that world. ask() turns a reply or a failure into Json. The steps build on the
 * code stored by earlier ones, so their order matters.
 */
#include "tests/app_lock/app_lock_fixture.h"

#include "tools/dev_server/dev_world.h"

namespace app_lock_tests {
namespace {

// The development server's lock operations, asked through the client's own repository as the seeded
// account "ada".
class DevLockTest : public AppLockFixture {
protected:
    void SetUp() override
    {
        AppLockFixture::SetUp();
        world = std::make_unique<devserver::DevWorld>(devserver::DevWorld::fromFile(
            testing_support::sourceDir() + QStringLiteral("/tools/dev_server/seed.json")));
        world->install(server);
        app::UserData::instance().setToken(QStringLiteral("dev-token-10001"));
        app::UserData::instance().setUserId(QStringLiteral("10001"));
    }

    app::RepositoryImpl& repository() { return framework::find<app::RepositoryImpl>(app::Repository::kTag); }

    // The reply's data, or the failure's message.
    Json ask(QCoro::Task<app::ApiResponse> request)
    {
        // A failure becomes an object with the key "failed", so contains() tells refusal from
        // success; exceptions of other types still escape.
        try {
            return testing_support::await(std::move(request)).data;
        } catch (const app::BaseException& failure) {
            return Json{{"failed", failure.message().toStdString()}};
        }
    }

    std::unique_ptr<devserver::DevWorld> world;
};

TEST_F(DevLockTest, TheServerKeepsEachAccountsCodeAndDelay)
{
    app::RepositoryImpl& repo = repository();
    // The default is the opposite of the expected value, here and below, so a reply without the
    // field fails the check.
    EXPECT_EQ(ask(repo.screenLockVerify(QStringLiteral("1357"))).value("sn_bool", true), false);
    EXPECT_FALSE(ask(repo.screenLockCreate(QStringLiteral("1357"))).contains("failed"));
    EXPECT_EQ(ask(repo.screenLockVerify(QStringLiteral("1357"))).value("sn_bool", false), true);
    EXPECT_EQ(ask(repo.screenLockVerify(QStringLiteral("1358"))).value("sn_bool", true), false);
    EXPECT_TRUE(ask(repo.screenLockUpdateTime(QStringLiteral("0000"), QStringLiteral("60"))).contains("failed"))
        << "the delay needs the current code";
    EXPECT_FALSE(ask(repo.screenLockUpdateTime(QStringLiteral("1357"), QStringLiteral("60"))).contains("failed"));
    // The delay went out as the text "60" and comes back as a number.
    const Json record = ask(repo.getUserInfo());
    EXPECT_EQ(record.value("screen_time", Json()), Json(60)) << "the login record carries the stored delay";
    // The new code comes first and the current one second, unlike the delay call, which starts
    // with the current code.
    EXPECT_FALSE(ask(repo.screenLockUpdate(QStringLiteral("2468"), QStringLiteral("1357"))).contains("failed"));
    EXPECT_EQ(ask(repo.checkLoginPassword(QStringLiteral("dev-password-ada"))).value("is_verify", false), true);
    EXPECT_EQ(ask(repo.checkLoginPassword(QStringLiteral("guess"))).value("is_verify", true), false);
    EXPECT_TRUE(
        ask(repo.screenLockUpdateReset(QStringLiteral("guess"), QStringLiteral("1111"))).contains("failed"));
    EXPECT_FALSE(
        ask(repo.screenLockUpdateReset(QStringLiteral("dev-password-ada"), QStringLiteral("1111"))).contains("failed"));
    EXPECT_EQ(ask(repo.screenLockVerify(QStringLiteral("1111"))).value("sn_bool", false), true);
    EXPECT_FALSE(ask(repo.screenLockClose(QStringLiteral("1111"))).contains("failed"));
    // Closing the lock also puts the delay back from 60 to 0.
    EXPECT_EQ(ask(repo.getUserInfo()).value("screen_time", Json()), Json(0));
}

} // namespace
} // namespace app_lock_tests
