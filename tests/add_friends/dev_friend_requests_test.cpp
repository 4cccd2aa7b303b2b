/*
 * Drives the friend-request calls of two seeded accounts through one development world installed
 * on one fake server, so what one account sends is read back through the other's lists and counts.
 * The helpers unwrap the repository's optional answers, and the tests build on them: a request is
 * sent, listed, marked read, accepted or refused. Each test gets a fresh world, because gtest
 * constructs the fixture anew, so the expected numbers start from the two requests the seed holds
 * for the first account.
 */
#include "tests/contact_details/seeded_client.h"
#include "tools/dev_server/dev_world.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Json = nlohmann::ordered_json;
using details_test::SeededClient;

// The development server's friend-request road between two of its seeded accounts.
class DevFriendRequestsTest : public ::testing::Test {
protected:
    // Both clients are already constructed at this point, as they are members, but their calls
    // need the world's answers and so must come after this step.
    void SetUp() override { world.install(server); }

    // An answer without a list reads as an empty one.
    static std::vector<app::FriendList> listOf(const app::FriendsModel& page) {
        return page.list.value_or(std::vector<app::FriendList>{});
    }
    std::vector<app::FriendList> requestsOf(SeededClient& who, std::optional<Json> type = std::nullopt,
                                            std::optional<QString> search = std::nullopt) {
        app::RepositoryImpl::NewFriendsQuery query;
        query.type = std::move(type);
        query.search = std::move(search);
        return listOf(who.run(who.repository->getNewFriends(who.userId, std::move(query))));
    }
    // The -1 keeps a missing count apart from a real zero.
    qint64 countOf(SeededClient& who) {
        return who.run(who.repository->getNewFriendsNum(who.userId, {})).count.value_or(-1);
    }
    bool areFriends(SeededClient& who, qint64 other) {
        const auto friends = listOf(who.run(who.repository->getFriendList(who.userId, 0, 200)));
        return std::any_of(friends.begin(), friends.end(),
                           [other](const app::FriendList& one) { return one.userId == other; });
    }

    devserver::DevWorld world = devserver::DevWorld::fromFile(QStringLiteral(MURVEL_DEV_SEED_FILE));
    // Declared before the clients, which are built from it, so it is destroyed after them.
    fakes::FakeApiServer server;
    SeededClient ada{server, QStringLiteral("10001")};
    SeededClient barbara{server, QStringLiteral("10042")};
};

TEST_F(DevFriendRequestsTest, TheSeededRequestsWaitWithTheirAgesAndAReadMarkClearsTheCount) {
    const auto requests = requestsOf(ada, Json(""));
    ASSERT_EQ(requests.size(), 2u);
    for (const app::FriendList& request : requests) {
        EXPECT_EQ(request.status, 1);
        ASSERT_TRUE(request.createTime.has_value());
    }
    // One of the last days, one older: the list shows both age groups.
    const QDateTime now = QDateTime::currentDateTime();
    // daysTo counts date changes, not full 24-hour spans. The checks also fix the order: the newer
    // request comes first.
    EXPECT_LT(requests[0].createTime->time.daysTo(now), 3);
    EXPECT_GE(requests[1].createTime->time.daysTo(now), 3);
    EXPECT_EQ(countOf(ada), 2);
    ada.run(ada.repository->setNewFriendsNumRead(ada.userId, {}));
    EXPECT_EQ(countOf(ada), 0);
    // A request sent afterwards is counted again.
    barbara.run(barbara.repository->applyAddFriends(barbara.userId, ada.userId,
                                                    QStringLiteral("Hi from Barbara"), {}));
    // One and not three: the two seeded requests stay read.
    EXPECT_EQ(countOf(ada), 1);
    EXPECT_EQ(requestsOf(ada, Json("all"), QStringLiteral("HI FROM")).size(), 1u);
    EXPECT_EQ(requestsOf(ada, Json("all"), QStringLiteral("Barbara")).front().desc,
              QStringLiteral("Hi from Barbara"));
}

TEST_F(DevFriendRequestsTest, AnAcceptanceMakesBothFriendsAndARefusalOnlyEndsTheRequest) {
    ASSERT_FALSE(areFriends(ada, 10042));
    barbara.run(barbara.repository->applyAddFriends(barbara.userId, ada.userId, QStringLiteral("Hi"), {}));
    // This copy has to outlive the calls below, since fromBarbara points into it and its id is
    // used again after the acceptance.
    const auto waiting = requestsOf(ada);
    const auto fromBarbara = std::find_if(waiting.begin(), waiting.end(),
                                          [](const app::FriendList& one) { return one.userId == 10042; });
    ASSERT_NE(fromBarbara, waiting.end());
    // The decision "1" accepts and "2" refuses. The stored status is numbered differently: waiting
    // is 1 and accepted is 2.
    ada.run(ada.repository->auditFriends(QString::number(*fromBarbara->id), QStringLiteral("1"), {}));
    EXPECT_TRUE(areFriends(ada, 10042));
    EXPECT_TRUE(areFriends(barbara, 10001));
    // Three were waiting, the two seeded ones and Barbara's; the accepted one leaves this list but
    // still appears under "all".
    EXPECT_EQ(requestsOf(ada).size(), 2u);
    const auto all = requestsOf(ada, Json("all"));
    EXPECT_EQ(
        std::count_if(all.begin(), all.end(),
                      [](const app::FriendList& one) { return one.status == 2 && one.userId == 10042; }),
        1);
    const std::optional<app::FriendList> record =
        ada.run(ada.repository->getFriedInfo(ada.userId, fromBarbara->userUUid.value_or(QString())));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->isFriend, 1);
    // A second decision on it is refused.
    EXPECT_THROW(
        ada.run(ada.repository->auditFriends(QString::number(*fromBarbara->id), QStringLiteral("2"), {})),
        app::AppException);

    const qint64 seeded = *requestsOf(ada).front().id;
    ada.run(ada.repository->auditFriends(QString::number(seeded), QStringLiteral("2"), {}));
    EXPECT_EQ(requestsOf(ada).size(), 1u);
    // No read mark was sent in this test, so the count equals the one request still waiting.
    EXPECT_EQ(countOf(ada), 1);
}

} // namespace
