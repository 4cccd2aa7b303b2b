#include "tests/http/http_fixture.h"
#include "tools/dev_server/dev_world.h"

#include "app/service/http/app_exception.h"

namespace {

using devserver::DevWorld;
using http_tests::run;

// The development world's group routes over the real API client: a group made during the run, renamed,
// listed and cut down by its owner only.
class DevGroupsTest : public http_tests::HttpFixture {
protected:
    void SetUp() override {
        HttpFixture::SetUp();
        world = std::make_unique<DevWorld>(DevWorld::fromFile(QString::fromLatin1(MURVEL_DEV_SEED_FILE)));
        world->install(server);
        token = world->account(10001)->token();
        userId = QStringLiteral("10001");
    }

    std::unique_ptr<DevWorld> world;
};

TEST_F(DevGroupsTest, AGroupIsMadeRenamedListedAndCutDownByItsOwner) {
    const app::GroupModel made = run(repository->createGroup(QStringLiteral("10001"), {10002, 10003}));
    ASSERT_TRUE(made.id.has_value());
    const QString groupId = QString::number(*made.id);
    EXPECT_EQ(made.groupChannelName, QStringLiteral("chgpdev") + groupId);
    EXPECT_EQ(made.list.value_or(std::vector<app::Members>()).size(), 3u);

    app::RepositoryImpl::Json rename{{"userId", 10001}, {"groupId", *made.id}, {"groupName", "Engine room"}};
    run(repository->modifyGroupInfo(rename));
    EXPECT_EQ(run(repository->getGroupInfo(QStringLiteral("10001"), groupId)).chatGroupName,
              QStringLiteral("Engine room"));

    // An ordinary member adds people but removes nobody.
    token = world->account(10002)->token();
    userId = QStringLiteral("10002");
    EXPECT_NE(failureOf(repository->kickOutGroupsMember(QStringLiteral("10002"), groupId, {10003})), nullptr);
    run(repository->addFriendToGroup(QStringLiteral("10002"), groupId, {10004}));
    EXPECT_EQ(run(repository->getGroupMember(QStringLiteral("10001"), groupId)).list->size(), 4u);
    token = world->account(10001)->token();
    userId = QStringLiteral("10001");
    run(repository->kickOutGroupsMember(QStringLiteral("10001"), groupId, {10003, 10001}));
    const app::GroupMembersModel page = run(repository->getGroupMember(QStringLiteral("10001"), groupId));
    std::vector<qint64> left;
    for (const app::Members& member : page.list.value_or(std::vector<app::Members>())) {
        left.push_back(member.userId.value_or(0));
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<qint64>{10001, 10002, 10004}));
}

} // namespace
