/*
 * Tests the page of received friend requests and the contacts search beside it against canned api
 * answers. The list controller loads when it is registered, splits the requests into recent and
 * older ones by a pinned clock, then sends a read mark whose success raises a count event of zero.
 * The search controller waits until the typed text has settled before it asks, which manual timers
 * make exact to the millisecond. Answers must be set before a controller is registered, because
 * registering already sends requests.
 */
#include "add_friends_fixture.h"

#include "app/ui_kit/ui_timers.h"

namespace {

using namespace add_friends_test;

// 10 March 2026, noon, local time: the clock the request ages are counted on.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0));

// Pins the clock and records the count events, so both the grouping and the read mark's effect can
// be checked.
class NewFriendsListTest : public AddFriendsTest {
protected:
    void SetUp() override {
        AddFriendsTest::SetUp();
        // Set before a controller exists, since the load that follows its registration groups by
        // this clock.
        app::NewFriendsListController::setClock([] { return kNow; });
        // The default answer; a test that needs a failing read mark replaces it before it creates
        // the controller.
        api.on(kReadMarkPath, ApiAnswer::success());
        counts = app::IMEventBus::instance().on<app::NewFriendCountEvent>(
            [this](const app::NewFriendCountEvent& event) { countEvents.push_back(event.count); });
    }
    void TearDown() override {
        // The handler captures this fixture and the clock is static, so both would outlast the
        // test if they were not undone here.
        counts.cancel();
        app::NewFriendsListController::setClock({});
        AddFriendsTest::TearDown();
    }

    // Builds one waiting request. The nickname is a Json so that a test can pass null, and without
    // a time the createTime key is left out altogether. The user id is derived from the request
    // id: request 3 comes from user 103.
    static Json requestMap(qint64 id, Json nickName, const char* desc, std::optional<QDateTime> made) {
        Json map{{"id", id},
                 {"userId", 100 + id},
                 {"userUUid", "uuid-" + std::to_string(id)},
                 {"nickName", nickName},
                 {"desc", desc},
                 {"status", 1}};
        if (made) {
            map["createTime"] = made->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
        }
        return map;
    }
    static Json page(const Json& list) {
        return Json{{"pageNum", 0}, {"pageSize", 20}, {"total", list.size()}, {"list", list}};
    }

    // The list controller as the route's binding registers it; its ready step loads the first page.
    app::NewFriendsListController& listController() {
        // The registry takes ownership, and the reference stays usable while the controller is
        // registered.
        return framework::Registry::instance().put(
            std::make_unique<app::NewFriendsListController>(*repository));
    }

    // Shows each request as nickname/description, with "-" for a missing nickname, so that one
    // comparison checks content and order.
    static QStringList names(const QList<FriendList>& requests) {
        QStringList shown;
        for (const FriendList& request : requests) {
            shown << request.nickName.value_or(QStringLiteral("-")) + QStringLiteral("/") + request.desc;
        }
        return shown;
    }

    app::IMEventSubscription counts;
    std::vector<int> countEvents;
};

TEST_F(NewFriendsListTest, ALoadGroupsByWholeDaysAndMarksTheRequestsRead) {
    // The limit is three full days of elapsed time. Three days less an hour is 259200 - 3600 =
    // 255600 seconds, which makes two whole days, so Ann is recent; Ben, at exactly 259200
    // seconds, is older. Counting calendar dates instead would put both at three, as both requests
    // fall on 7 March. A request without a time counts as recent.
    api.on(kApplyListPath, ApiAnswer::success(page(Json::array(
                               {requestMap(1, "Ann", "just under", kNow.addSecs(-(3 * 86400 - 3600))),
                                requestMap(2, "Ben", "exactly three", kNow.addSecs(-3 * 86400)),
                                requestMap(3, "Cid", "no time", std::nullopt),
                                requestMap(4, "Dee", "a month", kNow.addDays(-30))}))));
    app::NewFriendsListController& controller = listController();
    // The read mark follows the load, so once it has been sent the list request and both groups
    // can be checked.
    ASSERT_TRUE(waitUntil([&] { return !api.requestsTo(kReadMarkPath).isEmpty(); }));
    EXPECT_EQ(
        bodiesTo(kApplyListPath).front(),
        (Json{{"userId", 1001}, {"pageNum", 0}, {"pageSize", 20}, {"query_type", ""}, {"search", nullptr}}));
    EXPECT_EQ(bodiesTo(kReadMarkPath).front(), (Json{{"userId", 1001}}));
    EXPECT_EQ(names(controller.recentRequests.value()), (QStringList{"Ann/just under", "Cid/no time"}));
    EXPECT_EQ(names(controller.olderRequests.value()), (QStringList{"Ben/exactly three", "Dee/a month"}));
    // The count event depends on the read mark's answer and not on its sending, hence a second
    // wait.
    ASSERT_TRUE(waitUntil([&] { return !countEvents.empty(); }));
    EXPECT_EQ(countEvents.back(), 0);
}

TEST_F(NewFriendsListTest, TheKeywordIgnoresCaseAndLooksAtNicknameAndDescription) {
    api.on(kApplyListPath,
           ApiAnswer::success(page(
               Json::array({requestMap(1, "Bob", "hello", kNow), requestMap(2, "Eve", "about orbits", kNow),
                            requestMap(3, nullptr, "bobsleigh", kNow.addDays(-5)),
                            requestMap(4, "Carl", "nothing", kNow)}))));
    app::NewFriendsListController& controller = listController();
    ASSERT_TRUE(waitUntil([&] { return !api.requestsTo(kReadMarkPath).isEmpty(); }));
    controller.searchController.setValue(QStringLiteral("BOB"));
    EXPECT_EQ(controller.keyword.value(), QStringLiteral("BOB"));
    // Setting the text changes the keyword at once; the regrouping is called directly here, so the
    // check needs no wait.
    controller._filterAndGroupFriends();
    EXPECT_EQ(names(controller.recentRequests.value()), QStringList{"Bob/hello"});
    // Found by its description, although the nickname is null; being five days old, it lands in
    // the older group.
    EXPECT_EQ(names(controller.olderRequests.value()), QStringList{"-/bobsleigh"});
    controller.searchController.setValue(QStringLiteral("ORBIT"));
    controller._filterAndGroupFriends();
    // Eve was not among the matches for "BOB", so this shows that the filter starts again from the
    // full loaded list and not from the previous result.
    EXPECT_EQ(names(controller.recentRequests.value()), QStringList{"Eve/about orbits"});
    EXPECT_TRUE(controller.olderRequests.isEmpty());
}

TEST_F(NewFriendsListTest, AFailedLoadToastsKeepsTheGroupsAndSendsNoReadMark) {
    api.on(kApplyListPath, ApiAnswer::success(page(Json::array({requestMap(1, "Ann", "hi", kNow)}))));
    app::NewFriendsListController& controller = listController();
    ASSERT_TRUE(waitUntil([&] { return !api.requestsTo(kReadMarkPath).isEmpty(); }));
    // Forgets the first load's read mark, so that the last check sees only what the failed load
    // sends.
    api.clearRequests();
    api.on(kApplyListPath, ApiAnswer::failure(500, QStringLiteral("list failed")));
    await(controller.loopNewFriends());
    EXPECT_EQ(controller.errorMessage().value(), QStringLiteral("list failed"));
    EXPECT_EQ(names(controller.recentRequests.value()), QStringList{"Ann/hi"});
    // Gives a read mark that was wrongly started the chance to arrive before its absence is
    // checked.
    drain();
    EXPECT_TRUE(api.requestsTo(kReadMarkPath).isEmpty());
}

TEST_F(NewFriendsListTest, AFailedReadMarkKeepsTheCount) {
    api.on(kApplyListPath, ApiAnswer::success(page(Json::array())));
    api.on(kReadMarkPath, ApiAnswer::failure(500, QStringLiteral("mark failed")));
    app::NewFriendsListController& controller = listController();
    // The list is empty and the mark is still attempted: an empty page does not skip it.
    ASSERT_TRUE(
        waitUntil([&] { return controller.errorMessage().value() == QStringLiteral("mark failed"); }));
    drain();
    EXPECT_TRUE(countEvents.empty());
    EXPECT_TRUE(controller.recentRequests.isEmpty());
    EXPECT_TRUE(controller.olderRequests.isEmpty());
}

// Puts a real contacts page controller in the registry, because the search controller looks it up
// there and reports its focus to it.
class NewFriendsSearchTest : public AddFriendsTest {
protected:
    void SetUp() override {
        AddFriendsTest::SetUp();
        // The page controller asks for both its list and its count, so these answers come before
        // it is registered; the drain then lets those requests finish before a test starts.
        api.on(kApplyListPath, ApiAnswer::success(Json{{"list", Json::array()}}));
        api.on(kApplyCountPath, ApiAnswer::success(Json{{"count", 0}}));
        page = &framework::Registry::instance().put(std::make_unique<app::ContactsNewController>());
        drain();
        page->userId = kOwnUserId;
    }

    // Declared before scope, which is given its address, so the timers are destroyed last. As
    // members, both are in place before SetUp creates the first controller.
    app::ManualUiTimers timers;
    app::ScopedUiTimers scope{&timers};
    app::ContactsNewController* page = nullptr;
};

TEST_F(NewFriendsSearchTest, TheSettledTextIsSearchedAndAnEmptyAnswerKeepsTheResults) {
    const QString path = QStringLiteral("manage/friend/and/group/search");
    api.on(path, ApiAnswer::success(
                     Json{{"friend_list", Json{{"list", Json::array({bobMap()})}}},
                          {"group_list", Json{{"list", Json::array({Json{{"id", 5},
                                                                         {"groupName", "Chess"},
                                                                         {"channelName", "chgroup5"}}})}}}}));
    framework::Registry::instance().put(std::make_unique<app::NewFriendsSearchListController>());
    auto& search = *framework::Registry::instance().tryFind<app::NewFriendsSearchListController>();
    ASSERT_EQ(search.contactsNewController, page);

    search.textController.setValue(QStringLiteral("bo"));
    EXPECT_FALSE(search.isEmpty.value());
    // The wait is 800 ms from the last change. "bo" has waited 799 when "bob" restarts it, so
    // after another 799 nothing has been sent although 1598 ms have passed. One more millisecond
    // sends a single search, for "bob".
    timers.advance(799);
    drain();
    EXPECT_TRUE(api.requestsTo(path).isEmpty());
    search.textController.setValue(QStringLiteral("bob"));
    timers.advance(799);
    drain();
    EXPECT_TRUE(api.requestsTo(path).isEmpty());
    timers.advance(1);
    ASSERT_TRUE(waitUntil([&] { return search.friendResults.size() == 1; }));
    EXPECT_EQ(bodiesTo(path).size(), 1u);
    EXPECT_EQ(bodiesTo(path).back().value("search", std::string()), "bob");
    EXPECT_EQ(search.groupResults.size(), 1);

    // This answer has an empty friend list and no group list at all; neither clears what is shown.
    api.on(path, ApiAnswer::success(Json{{"friend_list", Json{{"list", Json::array()}}}}));
    search.textController.setValue(QStringLiteral("zz"));
    timers.advance(800);
    // The request being recorded does not mean its answer was handled, so the drain comes before
    // the results are compared.
    ASSERT_TRUE(waitUntil([&] { return bodiesTo(path).size() == 2; }));
    drain();
    EXPECT_EQ(search.friendResults.size(), 1);
    EXPECT_EQ(search.groupResults.size(), 1);

    // An emptied text is not searched.
    search.textController.setValue(QString());
    EXPECT_TRUE(search.isEmpty.value());
    timers.advance(800);
    drain();
    // Still the two earlier searches: the cleared field started none.
    EXPECT_EQ(bodiesTo(path).size(), 2u);
}

TEST_F(NewFriendsSearchTest, TheFieldsFocusIsTheContactsPagesSearchMode) {
    auto& search =
        framework::Registry::instance().put(std::make_unique<app::NewFriendsSearchListController>());
    // Sets the focus flag directly, so no widget has to be shown for the page to enter and leave
    // its search mode.
    search.focusNode.value()->hasFocus.setValue(true);
    EXPECT_TRUE(page->isSearching.value());
    search.focusNode.value()->hasFocus.setValue(false);
    EXPECT_FALSE(page->isSearching.value());
}

TEST_F(NewFriendsSearchTest, TheRoutesBindingRegistersTheSearchesAndTheListLazily) {
    app::NewFriendsListBinding().dependencies();
    framework::Registry& registry = framework::Registry::instance();
    EXPECT_NE(registry.tryFind<app::NewFriendsSearchListController>(), nullptr);
    auto* groupSearch = registry.tryFind<app::ContactGroupChatSearchListController>();
    ASSERT_NE(groupSearch, nullptr);
    EXPECT_NE(groupSearch->listController, nullptr) << "the group list comes first, so its search finds it";
    // The list controller is checked for its registration and not looked up, as its being prepared
    // and not yet used is the point here.
    EXPECT_TRUE(registry.isRegistered<app::NewFriendsListController>());
    EXPECT_TRUE(registry.isPrepared<app::NewFriendsListController>());
}

} // namespace
