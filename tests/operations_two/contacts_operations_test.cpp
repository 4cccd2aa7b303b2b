/*
 * Runs the friend and group operations of the repository against a fake server and checks the
 * request, the repeats, the use of stored replies and the result or failure. The tables go through
 * checkOperations, which calls every entry up to three times: against a failing server, against a
 * succeeding one, and offline. The other tests set an answer with server.on or setFallback, run an
 * operation to its end and look at its value, exception, log or recorded requests. Server,
 * repository, network state and user id belong to the fixture, so an answer has to be set before
 * the call it is meant for.
 */
#include "operations_fixture.h"

namespace {

using namespace operations_two;
using http_tests::run;

// Adds nothing to the fixture; a class of its own gives these tests their own suite name.
class FriendOperations : public OperationsFixture {};
class GroupOperations : public OperationsFixture {};

// Entries are filled by position: name, call, path, body, then cache first, idempotent and reply
// data. The last three may be left out and then mean not answered from the store, repeated after a
// failure, and an empty object. With three retries, a repeatable entry must reach the server 4
// times on a 500 reply, one marked false exactly once.
TEST_F(FriendOperations, SendTheirBodiesWithTheirCacheAndRepeatRules) {
    // The list operations get this valid page without rows as their reply. A success without a
    // page fails getFriendList, as the next test shows, so the default empty object is not used
    // for them.
    const Json page = {{"pageNum", 0}, {"pageSize", 20}, {"total", 0}, {"list", Json::array()}};
    // Bodies are compared byte for byte, so key order, nulls and the change of text ids to
    // integers all count. The success round uses ASSERT, which returns from checkOperations: an
    // entry that fails there also keeps the entries after it from running.
    checkOperations({
        {"getFriendList", [&] { return discard(repository->getFriendList(kUser7, 2, 30)); },
         "manage/friend/list", R"({"userId":7,"pageNum":2,"pageSize":30})", true, true, page},
        {"getFriedInfo", [&] { return discard(repository->getFriedInfo(kUser7, QStringLiteral("u-1"))); },
         "manage/friend/friend_info/uuid", R"({"uuid":"u-1","userId":7})", true},
        {"getFriedInfo2",
         [&] { return discard(repository->getFriedInfo2({}, kUser7, QStringLiteral("u-1"))); },
         "manage/friend/friend_info/uuid", R"({"uuid":"u-1","userId":7})", true},
        {"searchFriendUserIM",
         [&] { return discard(repository->searchFriendUserIM(kUser7, QStringLiteral("im123"))); },
         "manage/friend/friend_info/randomid", R"({"userId":7,"search":"im123"})", true},
        {"getFriendAndGroupSearchList",
         [&] { return discard(repository->getFriendAndGroupSearchList(kUser7, QStringLiteral("ab"))); },
         "manage/friend/and/group/search", R"({"userId":7,"search":"ab","pageNum":0,"pageSize":100})"},
        {"applyAddFriends with an empty remark",
         [&] {
             // The remark given as {} is sent as null, while the null QString given as the
             // description in the next entry is sent as an empty text. The two fields follow
             // different rules for a missing value.
             return discard(
                 repository->applyAddFriends(kUser7, QStringLiteral("9"), QStringLiteral("hi"), {}));
         },
         "manage/friend/apply", R"({"sendUserID":7,"receiveUserID":9,"desc":"hi","remark":null})", false,
         false},
        {"applyAddFriends with a remark",
         [&] {
             return discard(
                 repository->applyAddFriends(kUser7, QStringLiteral("9"), QString(), QStringLiteral("Bo")));
         },
         "manage/friend/apply", R"({"sendUserID":7,"receiveUserID":9,"desc":"","remark":"Bo"})", false,
         false},
        {"getNewFriends without named arguments", [&] { return discard(repository->getNewFriends(kUser7)); },
         "manage/friend/apply_list",
         R"({"userId":7,"pageNum":0,"pageSize":20,"query_type":null,"search":null})", true, true, page},
        {"getNewFriends with search and type",
         [&] {
             // The braces fill the named arguments by position: the callback for a stored copy,
             // left empty here, then the search text and the query type. The body has query_type
             // before search, so the order here is not the order in the JSON.
             return discard(repository->getNewFriends(kUser7, {{}, QStringLiteral("x"), 2}));
         },
         "manage/friend/apply_list", R"({"userId":7,"pageNum":0,"pageSize":20,"query_type":2,"search":"x"})",
         true, true, page},
        {"getNewFriendsNum", [&] { return discard(repository->getNewFriendsNum(kUser7, {})); },
         "manage/friend/apply_count", R"({"userId":7})", true},
        {"setNewFriendsNumRead", [&] { return discard(repository->setNewFriendsNumRead(kUser7, {})); },
         "manage/friend/change/read/status", R"({"userId":7})"},
        {"auditFriends",
         [&] {
             // A null QString as remark goes out as null. Both the apply id and the status are
             // text in the call and integers in the body, so "31" becomes 31.
             return discard(repository->auditFriends(QStringLiteral("31"), QStringLiteral("1"), QString()));
         },
         "manage/friend/audit", R"({"applyId":31,"status":1,"remark":null})"},
        {"deleteChannel", [&] { return discard(repository->deleteChannel(kUser7, 9)); },
         "manage/friend/remove", R"({"userId":7,"friendUserId":9})", false, false},
        {"addTempFriend", [&] { return discard(repository->addTempFriend(12)); },
         "manage/friend/stranger/create", R"({"stranger_user_id":12})", false, false},
        {"getTempFriendList", [&] { return discard(repository->getTempFriendList(kUser7, 3)); },
         "manage/friend/stranger/list", R"({"userId":7,"pageNum":3,"pageSize":100})", true, true, page},
        {"updateFriendInfor",
         [&] {
             // The map becomes the body as it is, with its keys in the order written here, which
             // ordered_json keeps. Ids therefore have to be integers already. updateFriendInfo
             // below uses the same path but builds its three keys from its arguments.
             return discard(
                 repository->updateFriendInfor({{"friend_user_id", 9}, {"userId", 7}, {"is_voice", 2}}));
         },
         "manage/friend/update/friend_info", R"({"friend_user_id":9,"userId":7,"is_voice":2})"},
        {"updateFriendInfo",
         [&] { return discard(repository->updateFriendInfo(9, QStringLiteral("Al"), kUser7)); },
         "manage/friend/update/friend_info", R"({"friend_user_id":9,"userId":7,"friendRemark":"Al"})"},
        {"addUserToBlackList", [&] { return discard(repository->addUserToBlackList(QStringLiteral("9"))); },
         "manage/friend/add/black_list", R"({"user_id":7,"black_user_id":9,"description":""})"},
        {"removeUserFromBlackList",
         [&] { return discard(repository->removeUserFromBlackList(QStringLiteral("9"))); },
         "manage/friend/del/black_list", R"({"user_id":7,"black_user_id":9,"description":""})"},
    });
}

// A success without data is read differently by each operation: no record for getFriedInfo and
// addTempFriend, an exception for the page of getFriendList, and plain true for updateFriendInfo,
// which needs no data.
TEST_F(FriendOperations, ResultsFollowTheDataTheServerSends) {
    const QString info = QStringLiteral("manage/friend/friend_info/uuid");
    server.on(info, ApiAnswer::success());
    EXPECT_FALSE(run(repository->getFriedInfo(kUser7, QStringLiteral("u"))).has_value());
    server.on(QStringLiteral("manage/friend/list"), ApiAnswer::success());
    EXPECT_THROW(run(repository->getFriendList(kUser7, 0, 10)), app::AppException);

    // The server sends the black list flag as the number 1, and the record must hold it as true.
    server.on(info, ApiAnswer::success({{"userId", 9}, {"nickName", "Ann"}, {"isBlackState", 1}}));
    const std::optional<app::FriendList> friendRecord =
        run(repository->getFriedInfo(kUser7, QStringLiteral("u")));
    // ASSERT stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(friendRecord.has_value());
    EXPECT_EQ(friendRecord->userId, 9);
    EXPECT_EQ(friendRecord->nickName, QStringLiteral("Ann"));
    EXPECT_TRUE(friendRecord->isBlackState);

    // Only count matters in this reply and other keys are ignored. Without it the call still
    // succeeds, and the result leaves count unset instead of claiming 0.
    server.on(QStringLiteral("manage/friend/apply_count"),
              ApiAnswer::success({{"count", 4}, {"other", "x"}}));
    EXPECT_EQ(run(repository->getNewFriendsNum(kUser7, {})).count, 4);
    server.on(QStringLiteral("manage/friend/apply_count"), ApiAnswer::success({{"other", 1}}));
    EXPECT_FALSE(run(repository->getNewFriendsNum(kUser7, {})).count.has_value());

    server.on(QStringLiteral("manage/friend/stranger/create"), ApiAnswer::success());
    EXPECT_FALSE(run(repository->addTempFriend(5)).has_value());

    server.on(QStringLiteral("manage/friend/update/friend_info"), ApiAnswer::success());
    EXPECT_TRUE(run(repository->updateFriendInfo(9, QStringLiteral("r"), kUser7)));
    // A refused update ends in an exception, not in a false return value, so a caller has to catch
    // it.
    server.on(QStringLiteral("manage/friend/update/friend_info"), ApiAnswer::failure(90001, "no"));
    EXPECT_THROW(run(repository->updateFriendInfo(9, QStringLiteral("r"), kUser7)), app::AppException);

    // A value of the wrong kind inside a page fails the call like a missing page.
    server.on(QStringLiteral("manage/friend/stranger/list"), ApiAnswer::success({{"pageNum", "one"}}));
    EXPECT_THROW(run(repository->getTempFriendList(kUser7, 0)), app::AppException);
}

// For this operation status 90005 has its own text, and 90001 gets the general one. Neither
// expectation is taken from the words the server sends along.
TEST_F(FriendOperations, TheDedicatedTextReplacesOnlyItsOwnStatus) {
    const QString apply = QStringLiteral("manage/friend/apply");
    // Builds a new task at every call, since a task runs to its end only once. The answer set for
    // the path can then change between two calls.
    const auto applyOnce = [&] {
        return failureMessage(repository->applyAddFriends(kUser7, QStringLiteral("9"), QString(), QString()));
    };
    server.on(apply, ApiAnswer::failure(90005, "exists"));
    EXPECT_EQ(applyOnce(), tr("added_await_receiver_sure"));
    server.on(apply, ApiAnswer::failure(90001, "other"));
    EXPECT_EQ(applyOnce(), tr("operation_error"));
}

TEST_F(FriendOperations, PagesAreCachedApartAndTheSamePageHandsOverItsStoredCopy) {
    // Sends back the page number it was asked for, so a mix-up between stored pages would show in
    // pageNum. It reads that key from every body, so each call in this test has to be one that
    // sends a page number.
    server.setFallback([](const fakes::ApiRequest& request) {
        const qint64 page = request.json()["pageNum"].get<qint64>();
        return ApiAnswer::success(
            {{"pageNum", page}, {"pageSize", 10}, {"total", 30}, {"list", Json::array()}});
    });
    (void)run(repository->getFriendList(kUser7, 0, 10));
    (void)run(repository->getFriendList(kUser7, 1, 10));
    // Pages 0 and 1 were stored by the calls above and can still be answered offline. Page 2 was
    // not asked for before, so it must fail with ConnectionErrorException and not hand out the
    // data of another page.
    network = app::NetworkStatus::notConnect;
    EXPECT_EQ(run(repository->getFriendList(kUser7, 0, 10)).pageNum, 0);
    EXPECT_EQ(run(repository->getFriendList(kUser7, 1, 10)).pageNum, 1);
    EXPECT_THROW(run(repository->getFriendList(kUser7, 2, 10)), app::ConnectionErrorException);

    network = app::NetworkStatus::connected;
    // Declared before both calls because their callbacks hold it by reference.
    std::vector<Json> stored;
    (void)run(repository->getNewFriends(kUser7, {[&](const Json& copy) { stored.push_back(copy); }}));
    // Nothing was stored for this list before the first call, so its callback stays silent. The
    // first reply is then stored, and the second call hands that copy to its callback.
    EXPECT_TRUE(stored.empty());
    (void)run(repository->getNewFriends(kUser7, {[&](const Json& copy) { stored.push_back(copy); }}));
    // The copy may reach the callback after the operation itself has ended, so the test waits for
    // it before reading front().
    ASSERT_TRUE(testing_support::waitUntil([&] { return !stored.empty(); }));
    // The callback gets the whole stored reply, including its status, and not just the data inside
    // it.
    EXPECT_EQ(stored.front()["status"], 0);
}

// Ids are text in the calls but integers in the bodies. One that is not a whole number must raise
// IdFormatException before any request leaves.
TEST_F(FriendOperations, AMalformedIdSendsNothing) {
    // Every path would answer with success, so the exceptions below cannot come from a refusal by
    // the server.
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
    // The bad ids are digits followed by a letter, an empty text, and a letter followed by a
    // digit. The other ids in these calls are well formed, so just one value is at fault in each.
    const std::function<QCoro::Task<>()> calls[] = {
        [&] { return discard(repository->getFriendList(QStringLiteral("7x"), 0, 10)); },
        [&] {
            return discard(repository->applyAddFriends(kUser7, QStringLiteral(""), QString(), QString()));
        },
        [&] {
            return discard(repository->auditFriends(QStringLiteral("a1"), QStringLiteral("1"), QString()));
        },
    };
    for (const auto& call : calls) {
        EXPECT_THROW(testing_support::await(call()), app::IdFormatException);
    }
    // addUserToBlackList takes no user id and uses the current one, so the bad value has to go
    // into the fixture's userId. The black-listed id "9" is valid.
    userId = QStringLiteral("me");
    EXPECT_THROW(run(repository->addUserToBlackList(QStringLiteral("9"))), app::IdFormatException);
    // Covers all four calls above, since the recorded requests are not cleared in between.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(GroupOperations, SendTheirBodiesWithTheirCacheAndRepeatRules) {
    const Json page = {{"pageNum", 0}, {"pageSize", 50}, {"total", 0}, {"list", Json::array()}};
    // Text in the calls, but the bodies below must carry it as the integer 300.
    const QString g = QStringLiteral("300");
    // An optional change time is left out of the body when it is not given, unlike query_type in
    // getNewFriends, which is sent as null. The sample time does not fit into 32 bits, so a
    // narrower integer would spoil the body.
    checkOperations({
        {"getAlreadyAddGroups without a change time",
         [&] { return discard(repository->getAlreadyAddGroups(kUser7, 1)); }, "manage/group/group_list",
         R"({"userId":7,"pageNum":1,"pageSize":150})", true, true, page},
        {"getAlreadyAddGroups with a change time",
         [&] { return discard(repository->getAlreadyAddGroups(kUser7, 1, 1700000000000)); },
         "manage/group/group_list", R"({"userId":7,"pageNum":1,"pageSize":150,"change_time":1700000000000})",
         true, true, page},
        {"getGroupInfo", [&] { return discard(repository->getGroupInfo(kUser7, g)); },
         "manage/group/info_detail", R"({"userId":7,"groupId":300})", true},
        {"getGroupMember with defaults", [&] { return discard(repository->getGroupMember(kUser7, g)); },
         "manage/group/member_list",
         R"({"userId":7,"groupId":300,"pageNum":0,"pageSize":50,"search":"","query_type":0})", true, true,
         page},
        {"getGroupMember with named arguments",
         [&] {
             // After the first, empty element come page number, page size, query type and search
             // text. With {} for the whole argument list, the entry above expects page 0, 50 rows,
             // an empty search and type 0.
             return discard(repository->getGroupMember(kUser7, g, {{}, 2, 20, 3, QStringLiteral("li")}));
         },
         "manage/group/member_list",
         R"({"userId":7,"groupId":300,"pageNum":2,"pageSize":20,"search":"li","query_type":3})", true, true,
         page},
        {"createGroup",
         [&] {
             // A repeated member id is sent once, at the place where it first appears: 9, 4, 9, 11
             // becomes [9,4,11]. Sorting the ids to drop repeats would break the expected order.
             return discard(repository->createGroup(kUser7, {9, 4, 9, 11}));
         },
         "manage/group/create_group", R"({"userId":7,"userIdArray":[9,4,11]})", false, false},
        {"addFriendToGroup",
         [&] {
             // Adding members may be repeated after a failed reply, while createGroup above and
             // kickOutGroupsMember below must be sent just once.
             return discard(repository->addFriendToGroup(kUser7, g, {4, 5}));
         },
         "manage/group/join_in_groups", R"({"userId":7,"groupId":300,"userIdArray":[4,5]})"},
        {"kickOutGroupsMember", [&] { return discard(repository->kickOutGroupsMember(kUser7, g, {4})); },
         "manage/group/kick_out_groups", R"({"userId":7,"groupId":300,"userIdArray":[4]})", false, false},
        {"groupManagerOperation kind 0 adds",
         [&] { return discard(repository->groupManagerOperation(kUser7, g, {4}, 0)); },
         "manage/group/add/manager", R"({"userId":7,"groupId":300,"userIdArray":[4]})"},
        {"groupManagerOperation kind 1 removes",
         [&] { return discard(repository->groupManagerOperation(kUser7, g, {4}, 1)); },
         "manage/group/remove/manager", R"({"userId":7,"groupId":300,"userIdArray":[4]})"},
        {"groupManagerOperation other kinds remove",
         [&] { return discard(repository->groupManagerOperation(kUser7, g, {4}, 7)); },
         "manage/group/remove/manager", R"({"userId":7,"groupId":300,"userIdArray":[4]})"},
        {"deleteGroup", [&] { return discard(repository->deleteGroup(kUser7, g)); },
         "manage/group/quit_groups", R"({"userId":7,"groupId":300})", false, false},
        {"modifyGroupInfo",
         [&] {
             return discard(
                 repository->modifyGroupInfo({{"userId", 7}, {"groupId", 300}, {"groupName", "N"}}));
         },
         "manage/group/update_group", R"({"userId":7,"groupId":300,"groupName":"N"})"},
        {"operationToMessageList",
         [&] { return discard(repository->operationToMessageList(QStringLiteral("chgp1"), 2, 1, kUser7)); },
         "manage/group/add_top", R"({"user_id":7,"do_type":1,"channel_name":"chgp1","chat_type":2})"},
        {"getToMessageList", [&] { return discard(repository->getToMessageList(kUser7)); },
         "manage/group/get_top_list", R"({"user_id":7})"},
    });
}

// Of the statuses tried, only 90004 counts as proof that the group is gone. It calls the removal
// hook and writes one log line, yet the caller still gets the failure with its status.
TEST_F(GroupOperations, AGoneGroupIsRemovedLocallyAndTheFailureGoesOn) {
    std::vector<qint64> removed;
    // The hook is set through the class and not through this repository, so it stays in place
    // after the test. It refers to the local vector, which is why the last line of the test
    // replaces it.
    app::RepositoryImpl::setRemoveGroupById([&](qint64 id) { removed.push_back(id); });
    const QString info = QStringLiteral("manage/group/info_detail");
    struct Case {
        qint64 status;
        bool removes;
    };
    for (const Case& c : {Case{90004, true}, Case{90001, false}, Case{2, false}}) {
        // Both records are emptied for every case, so the counts below belong to one status alone.
        removed.clear();
        log.appLog.clear();
        server.on(info, ApiAnswer::failure(c.status, "gone"));
        try {
            (void)run(repository->getGroupInfo(kUser7, QStringLiteral("300")));
            ADD_FAILURE() << "succeeded";
        } catch (const app::AppException& failure) {
            EXPECT_EQ(failure.status(), c.status);
        }
        EXPECT_EQ(removed, c.removes ? std::vector<qint64>{300} : std::vector<qint64>{}) << c.status;
        EXPECT_EQ(log.appLogCount(QStringLiteral("repository_impl getGroupInfo:userId:7 groupId:300 "
                                                 "不存在或者不是群成员，移除群信息和订阅")),
                  c.removes ? 1 : 0)
            << c.status;
    }
    // A transport failure is no answer about the group.
    removed.clear();
    // HTTP 500 carries no status of the API, so the group must stay even though the call fails.
    server.on(info, ApiAnswer::http(500));
    (void)failureOf(repository->getGroupInfo(kUser7, QStringLiteral("300")));
    EXPECT_TRUE(removed.empty());
    app::RepositoryImpl::setRemoveGroupById([](qint64) {});
}

TEST_F(GroupOperations, GroupRecordsComeFromTheData) {
    // The empty friendRemark stands for a missing value and must be read as unset, as must the
    // empty chatGroupName of the group. The 1 in isCancelAccount has to become true.
    const Json member = {{"id", "m1"}, {"userId", 4}, {"friendRemark", ""}, {"isCancelAccount", 1}};
    server.on(QStringLiteral("manage/group/create_group"),
              ApiAnswer::success({{"id", 300},
                                  {"chatGroupName", ""},
                                  {"groupChannelName", "chgp300"},
                                  {"list", Json::array({member})}}));
    const app::GroupModel group = run(repository->createGroup(kUser7, {4}));
    EXPECT_EQ(group.id, 300);
    EXPECT_FALSE(group.chatGroupName.has_value());
    ASSERT_TRUE(group.list.has_value());
    ASSERT_EQ(group.list->size(), 1u);
    EXPECT_EQ(group.list->front().id, QStringLiteral("m1"));
    EXPECT_FALSE(group.list->front().friendRemark.has_value());
    EXPECT_TRUE(group.list->front().isCancelAccount);

    // Two of the three rows share the channel chgp1. The first row of a channel wins, so ids 1 and
    // 3 remain and id 2 is dropped.
    server.on(QStringLiteral("manage/group/group_list"),
              ApiAnswer::success({{"pageNum", 0},
                                  {"total", 3},
                                  {"list", Json::array({Json{{"id", 1}, {"groupChannelName", "chgp1"}},
                                                        Json{{"id", 2}, {"groupChannelName", "chgp1"}},
                                                        Json{{"id", 3}, {"groupChannelName", "chgp3"}}})}}));
    const app::GroupsModel groups = run(repository->getAlreadyAddGroups(kUser7, 0));
    ASSERT_TRUE(groups.list.has_value());
    ASSERT_EQ(groups.list->size(), 2u);
    EXPECT_EQ(groups.list->at(0).id, 1);
    EXPECT_EQ(groups.list->at(1).id, 3);

    server.on(QStringLiteral("manage/group/get_top_list"),
              ApiAnswer::success(
                  {{"list", Json::array({Json{{"chat_channel_name", "chgp1"}, {"chat_type", 2}}})}}));
    const app::TopMessageListModel top = run(repository->getToMessageList(kUser7));
    ASSERT_TRUE(top.list.has_value());
    EXPECT_EQ(top.list->front().chatChannelName, QStringLiteral("chgp1"));
    // The same row with chat_type as the text "2" instead of a number fails the whole call; the
    // row is not skipped and the text is not converted.
    server.on(QStringLiteral("manage/group/get_top_list"),
              ApiAnswer::success(
                  {{"list", Json::array({Json{{"chat_channel_name", "chgp1"}, {"chat_type", "2"}}})}}));
    EXPECT_THROW(run(repository->getToMessageList(kUser7)), app::AppException);
}

} // namespace
