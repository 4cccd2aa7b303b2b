/*
 * Runs client repositories against the seeded development world, served by a fake API server in
 * the same process. SetUp installs the world in the server, and the clients then sign in as
 * different seeded users and share its state. What one client changes is checked through later
 * requests, by the same user or by another one.
 */
#include "tests/contact_details/seeded_client.h"
#include "tools/dev_server/dev_world.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;
using details_test::SeededClient;

class DevDetailsTest : public ::testing::Test {
protected:
    void SetUp() override { world.install(server); }

    devserver::DevWorld world = devserver::DevWorld::fromFile(QStringLiteral(MURVEL_DEV_SEED_FILE));
    // Members are built in this order and ada needs the server, so the server has to stay above
    // her.
    fakes::FakeApiServer server;
    SeededClient ada{server, QStringLiteral("10001")};
};

TEST_F(DevDetailsTest, RequestsReachTheReceiverAndASecondOneWaits) {
    SeededClient barbara(server, QStringLiteral("10042"));
    // The seed may already hold requests for this user, so the test compares with the count from
    // before. A reply without a list counts as 0.
    const qint64 before = barbara.run(barbara.repository->getNewFriends(QStringLiteral("10042")))
                              .list.value_or(std::vector<app::FriendList>{})
                              .size();
    ada.run(ada.repository->applyAddFriends(QStringLiteral("10001"), QStringLiteral("10042"),
                                            QStringLiteral("Hi"), {}));
    const app::FriendsModel requests =
        barbara.run(barbara.repository->getNewFriends(QStringLiteral("10042")));
    ASSERT_TRUE(requests.list.has_value());
    ASSERT_EQ(qint64(requests.list->size()), before + 1);
    EXPECT_EQ(requests.list->back().desc, QStringLiteral("Hi"));
    // The first request is still unanswered, so the server refuses the second and run passes the
    // failure on as an exception.
    EXPECT_THROW(ada.run(ada.repository->applyAddFriends(QStringLiteral("10001"), QStringLiteral("10042"),
                                                         QStringLiteral("Again"), {})),
                 app::AppException);
}

TEST_F(DevDetailsTest, ARemovedFriendLeavesTheListAndIsFoundByNumberAsAStranger) {
    // Asks the server anew at each call, so the same helper shows the list before and after the
    // delete.
    const auto friendIds = [this] {
        QList<qint64> ids;
        for (const app::FriendList& one :
             ada.run(ada.repository->getFriendList(QStringLiteral("10001"), 0, 200))
                 .list.value_or(std::vector<app::FriendList>{})) {
            ids << one.userId.value_or(0);
        }
        return ids;
    };
    ASSERT_TRUE(friendIds().contains(10002));
    ada.run(ada.repository->deleteChannel(QStringLiteral("10001"), 10002));
    EXPECT_FALSE(friendIds().contains(10002));
    const app::ApiResponse found =
        ada.run(ada.repository->searchFriendUserIM(QStringLiteral("10001"), QStringLiteral("100002")));
    // The default of -1 keeps a missing is_friend from passing as 0, the stranger's value.
    EXPECT_EQ(found.data.value("is_friend", -1), 0);
    const app::ApiResponse nobody =
        ada.run(ada.repository->searchFriendUserIM(QStringLiteral("10001"), QStringLiteral("999")));
    // A number nobody has is no failure: the call succeeds with null data.
    EXPECT_TRUE(nobody.data.is_null());
}

TEST_F(DevDetailsTest, FollowsAreKeptPerViewer) {
    // Gives -1 when the service isn't on the page or has no is_friend, so neither case can pass
    // for followed or not followed.
    const auto followState = [](SeededClient& who, qint64 serviceId) {
        // Kept in a named local because the loop walks a reference into it.
        const Json page = who.run(who.repository->getServiceList(who.userId, 0));
        for (const Json& service : page["list"]) {
            if (service.value("id", 0) == serviceId) {
                return service.value("is_friend", -1);
            }
        }
        return -1;
    };
    EXPECT_EQ(followState(ada, 301), 1);
    EXPECT_EQ(followState(ada, 302), 0);
    ada.run(ada.repository->followServiceMethod(302, QStringLiteral("1")));
    EXPECT_EQ(followState(ada, 302), 1);
    SeededClient grace(server, QStringLiteral("10002"));
    // Ada's follow of 302 is in the same server by now, yet another viewer still sees 0.
    EXPECT_EQ(followState(grace, 302), 0);
    const app::ApiResponse service =
        ada.run(ada.repository->searchFriendUserIM(QStringLiteral("10001"), QStringLiteral("sn302")));
    EXPECT_EQ(service.data.value("chatChannelName", ""), "chsndev302");
    // The look-up names the service account's id, which its follow takes.
    EXPECT_EQ(service.data.value("id", 0), 302);
    EXPECT_EQ(service.data.value("is_friend", -1), 1);
    // Status "2" takes back the follow that "1" made.
    ada.run(ada.repository->followServiceMethod(302, QStringLiteral("2")));
    EXPECT_EQ(followState(ada, 302), 0);
}

} // namespace
