/*
 * Checks the contacts page controller and the pane controller beside it through their observable
 * values, with no widgets drawn. Typically a test scripts replies on the fake server, runs one of
 * the controller's coroutines to its end and reads the lists, counts and flags it left. A new
 * friend count also travels over the event bus to the main page's badge, and reloads are started
 * by events on the same bus. Those effects arrive on a later turn of the event loop, so they are
 * waited for instead of read at once.
 */
#include "contacts_fixture.h"

#include "app/contacts/add_channel_controller.h"
#include "app/contacts/audit_friend_controller.h"
#include "app/contacts/contacts_details_controller.h"
#include "app/core/config.h"
#include "app/messaging/messaging_events.h"
#include "app/service/records/friends_and_group_json.h"
#include "app/shell/main_controller.h"
#include "framework/task.h"

namespace {

using namespace contacts_tests;
using testing_support::waitUntil;

// Entries are numbered from 1, so requestPage(5) holds "applicant 1" to "applicant 5" with user
// ids 101 to 105. For 0 the list is still an array, not null.
Json requestPage(int entries) {
    Json list = Json::array();
    for (int i = 1; i <= entries; ++i) {
        list.push_back({{"id", i},
                        {"userId", 100 + i},
                        {"nickName", "applicant " + std::to_string(i)},
                        {"desc", "hello"},
                        {"status", 1}});
    }
    return {{"pageNum", 0}, {"pageSize", 20}, {"total", entries}, {"list", list}};
}

class ContactsControllerTest : public ContactsFixture {
protected:
    // Blocks until the coroutine has finished, so the page's own list and count can be read
    // straight after it. The badge cannot, as its event may still be on the way.
    void loop(app::ContactsNewController& page) { testing_support::await(page.loopNewFriends()); }

    // The counts that reached the main page's badge, in order.
    QList<int> badge;
    // Declared after badge, so the list exists before the callback can write to it.
    app::IMEventSubscription badgeWatch = app::IMEventBus::instance().on<app::NewFriendCountEvent>(
        [this](const app::NewFriendCountEvent& event) { badge << event.count; });
};

TEST_F(ContactsControllerTest, TheRequestListIsCutToTheServersCount) {
    app::ContactsNewController& page = contactsPage();
    // The list carries five entries and the count says 3, so the two replies disagree on purpose:
    // the first three entries stay and the last two are dropped.
    server.on(kApplyList, ApiAnswer::success(requestPage(5)));
    server.on(kApplyCount, ApiAnswer::success({{"count", 3}}));
    loop(page);
    EXPECT_EQ(page.newFriendsCount.value(), 3);
    ASSERT_EQ(page.newFriendsList.size(), 3);
    EXPECT_EQ(page.newFriendsList.at(0).nickName, QStringLiteral("applicant 1"));
    ASSERT_TRUE(waitUntil([&] { return !badge.isEmpty() && badge.last() == 3; }));
    const QList<fakes::ApiRequest> lists = server.requestsTo(kApplyList);
    ASSERT_EQ(lists.size(), 1);
    // The body is compared byte for byte, so the order of the keys and the explicit nulls are part
    // of what is checked.
    EXPECT_EQ(lists.first().body,
              QByteArray(R"({"userId":7,"pageNum":0,"pageSize":20,"query_type":null,"search":null})"));

    // A count reply without a count changes nothing.
    server.on(kApplyList, ApiAnswer::success(requestPage(5)));
    // Without a count there is nothing to cut to: all five new entries stay, while the count keeps
    // the 3 from the first run.
    server.on(kApplyCount, ApiAnswer::success({{"other", 1}}));
    loop(page);
    EXPECT_EQ(page.newFriendsCount.value(), 3);
    EXPECT_EQ(page.newFriendsList.size(), 5);
    // Lets a late badge event arrive first; otherwise the check below could pass merely by being
    // early.
    testing_support::spin();
    EXPECT_EQ(badge.last(), 3);
}

TEST_F(ContactsControllerTest, TheCachedCountArrivesFirstAndAFailedCountIsOnlyPrinted) {
    app::ContactsNewController& page = contactsPage();
    server.on(kApplyList, ApiAnswer::success(requestPage(2)));
    server.on(kApplyCount, ApiAnswer::success({{"count", 2}}));
    // This run succeeds so that its count reply of 2 is kept; the second run depends on that copy.
    loop(page);
    ASSERT_EQ(page.newFriendsCount.value(), 2);

    // The network now fails: the kept reply still gives its count, the failure goes to the console.
    page.newFriendsCount.setValue(0);
    server.on(kApplyCount, ApiAnswer::http(500, "down"));
    QList<int> seen;
    page.newFriendsCount.listen(&page, [&](int count) { seen << count; });
    loop(page);
    // Exactly one value: the cached 2 is delivered, and the failed request adds no second one, not
    // even a 0.
    EXPECT_EQ(seen, QList<int>{2});
    EXPECT_TRUE(console.filter(QStringLiteral("Error fetching data: ")).size() == 1)
        << console.join('\n').toStdString();

    // The cached envelope's rules.
    const struct {
        const char* name;
        Json reply;
        // Zero and no value differ here. With status 0 and a data object there is a number,
        // falling back to 0 when the count is missing or is not numeric; null data or another
        // status gives no value, so a caller can leave its count alone.
        std::optional<int> count;
    } cases[] = {
        {"a number", {{"status", 0}, {"data", {{"count", 4}}}}, 4},
        {"decimal text", {{"status", 0}, {"data", {{"count", "6"}}}}, 6},
        {"text that is no number", {{"status", 0}, {"data", {{"count", "many"}}}}, 0},
        {"no count", {{"status", 0}, {"data", Json::object()}}, 0},
        {"no data", {{"status", 0}, {"data", nullptr}}, std::nullopt},
        {"another status", {{"status", 7}, {"msg", "busy"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::countOfCachedReply(c.reply), c.count) << c.name;
    }
}

TEST_F(ContactsControllerTest, AFailedRequestListKeepsEverythingAndAsksNoCount) {
    app::ContactsNewController& page = contactsPage();
    server.on(kApplyList, ApiAnswer::success(requestPage(4)));
    server.on(kApplyCount, ApiAnswer::success({{"count", 4}}));
    loop(page);
    ASSERT_EQ(page.newFriendsCount.value(), 4);
    ASSERT_TRUE(waitUntil([&] { return !badge.isEmpty() && badge.last() == 4; }));
    testing_support::spin();
    // Taken after the wait and the spin, so that late events of the first run are already included
    // and any growth belongs to the failed one.
    const qsizetype told = badge.size();

    // Forgets the first run's requests; its count request would otherwise make the emptiness check
    // below fail.
    server.clearRequests();
    server.on(kApplyList, ApiAnswer::failure(90002, QStringLiteral("bad input")));
    loop(page);
    EXPECT_EQ(toasts().size(), 1) << "the failure's text, as callDataService shows it";
    EXPECT_EQ(page.newFriendsList.size(), 4);
    EXPECT_EQ(page.newFriendsCount.value(), 4);
    // The count is asked for only once the list has succeeded, so a refused list ends the run
    // before that step.
    EXPECT_TRUE(server.requestsTo(kApplyCount).isEmpty());
    testing_support::spin();
    EXPECT_EQ(badge.size(), told) << "the badge is left as it is";
}

TEST_F(ContactsControllerTest, TheMainPagesBadgeFollowsTheCount) {
    app::MainController& main = framework::Registry::instance().put(std::make_unique<app::MainController>());
    // Its listener starts once it is ready, on the next turn.
    ASSERT_TRUE(waitUntil([&] { return main.isInitialized(); }));
    // An event fired before the listener exists would be lost, and being initialized does not yet
    // mean listening, hence the extra turns.
    testing_support::spin(std::chrono::milliseconds(50));
    app::ContactsNewController& page = contactsPage();
    server.on(kApplyList, ApiAnswer::success(requestPage(1)));
    // The count of 9 is far from the single entry in the list, so the badge can reach 9 only from
    // the count and not from the list's length.
    server.on(kApplyCount, ApiAnswer::success({{"count", 9}}));
    loop(page);
    EXPECT_TRUE(waitUntil([&] { return main.newFriendCount.value() == 9; })) << main.newFriendCount.value();
}

TEST_F(ContactsControllerTest, ReloadsFollowTheEventsAndAnAcceptedFriendOpensWhenStored) {
    app::ContactsNewController& page = contactsPage();
    testing_support::spin();
    // The log line shows that the page is subscribed; events fired any earlier would go unheard.
    EXPECT_TRUE(logLines.contains(QStringLiteral("_chatListSubscription开始监听")));

    // No friends: empty lists, and the views are still told.
    const int key = page.refreshKey.value();
    page.loadData();
    EXPECT_TRUE(page.friendsList.isEmpty());
    EXPECT_TRUE(page.groupedContacts.value().isEmpty());
    EXPECT_EQ(page.refreshKey.value(), key + 1);

    storeFriends({contact(1, QStringLiteral("bob")), contact(2, QStringLiteral("Anna"))});
    // Storing friends does not reload the page by itself; this event does. "bob" was stored first,
    // yet "Anna" leads the result because the page sorts by name.
    app::IMEventBus::instance().fire(app::ChangeRemarkEvent{});
    ASSERT_TRUE(waitUntil([&] { return page.friendsList.size() == 2; }));
    EXPECT_EQ(namesOf(page.friendsList.value()), (QStringList{"Anna", "bob"}));
    EXPECT_TRUE(logLines.contains(QStringLiteral("ChangeRemarkEvent----")));

    // Adds to the stored friends instead of replacing them, so the two from before and "Cy" make
    // the three expected below.
    storeFriends({contact(3, QStringLiteral("Cy"))});
    app::ContactsEvent changed;
    changed.type = app::ContactsEventType::updateFrientData;
    app::IMEventBus::instance().fire(changed);
    ASSERT_TRUE(waitUntil([&] { return page.friendsList.size() == 3; }));
    EXPECT_TRUE(logLines.contains(QStringLiteral("updateFrientData---")));

    QStringList updated;
    QObject::connect(&page, &app::ContactsNewController::updateViews, &page,
                     [&](const QString& id) { updated << id; });
    app::ContactsEvent closed;
    closed.type = app::ContactsEventType::updateSearchBarView;
    app::IMEventBus::instance().fire(closed);
    // The whole list is compared, so the signal has to come exactly once and with this id alone.
    ASSERT_TRUE(waitUntil([&] { return updated == QStringList{"getRefreshKeyContactsWithSearchBar"}; }));

    // An accepted request: a stored friend opens in the detail panel, an unknown one only clears the uuid.
    server.on(kApplyList, ApiAnswer::success(requestPage(0)));
    app::PcMainContactController& pane = app::pcMainContactController();
    app::ContactsEvent accepted;
    accepted.type = app::ContactsEventType::addFriendComplete;
    page.agreedFriendUuid = QStringLiteral("uuid-404");
    app::IMEventBus::instance().fire(accepted);
    // The cleared uuid is the sign that the event was handled. Checking the pane before that would
    // prove nothing, since it starts out closed.
    ASSERT_TRUE(waitUntil([&] { return !page.agreedFriendUuid.has_value(); }));
    EXPECT_FALSE(pane.showContactDetail.value());

    page.agreedFriendUuid = QStringLiteral("uuid-3");
    app::IMEventBus::instance().fire(accepted);
    ASSERT_TRUE(waitUntil([&] { return pane.showContactDetail.value(); }));
    EXPECT_FALSE(page.agreedFriendUuid.has_value());
    auto& details = framework::find<app::ContactsDeatilsController>();
    ASSERT_TRUE(details.friendInfo.has_value());
    EXPECT_EQ(details.friendInfo->nickName, QStringLiteral("Cy"));
    EXPECT_TRUE(details.agreedByVerify.value());
    // The detail controller serves friends and service numbers alike, so opening a friend must
    // leave the service flag off.
    EXPECT_FALSE(details.isService.value());
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(kApplyList).isEmpty(); })) << "the requests reload";
}

TEST_F(ContactsControllerTest, TheFriendLimitRefusesTheAddFriendPage) {
    app::ContactsNewController& page = contactsPage();
    app::PcMainContactController& pane = app::pcMainContactController();
    const struct {
        int friends;
        bool opens;
    } cases[] = {{app::AppConfig::maxFriends() - 1, true}, {app::AppConfig::maxFriends(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.friends);
        // Clears the flag that the first case leaves set; without it the refused case would still
        // read true.
        pane.showLeftContact();
        // Sets the stored number directly, which spares the test from creating that many friends.
        store().friendCount = c.friends;
        int limited = 0;
        page.addFriends([&] { ++limited; });
        EXPECT_EQ(pane.showAddFriendList.value(), c.opens);
        EXPECT_EQ(limited, c.opens ? 0 : 1);
    }
}

TEST_F(ContactsControllerTest, TheServerSearchAnswersNoneForAnEmptyTextOrAFailure) {
    app::ContactsNewController& page = contactsPage();
    const QString path = QStringLiteral("manage/friend/and/group/search");
    // An empty text is answered without asking the server, as the empty request list on the next
    // line confirms.
    EXPECT_FALSE(testing_support::await(page.searchContactsAndGroupChatFromNet(QString())).has_value());
    EXPECT_TRUE(server.requestsTo(path).isEmpty());

    server.on(path, ApiAnswer::success(
                        {{"friend_list",
                          {{"total", 1}, {"list", Json::array({{{"userId", 5}, {"nickName", "Eve"}}})}}},
                         {"group_list", nullptr}}));
    const auto found = testing_support::await(page.searchContactsAndGroupChatFromNet(QStringLiteral("eve")));
    ASSERT_TRUE(found.has_value());
    ASSERT_TRUE(found->friendList.has_value());
    EXPECT_EQ(found->friendList->list->front().nickName, QStringLiteral("Eve"));
    EXPECT_FALSE(found->groupList.has_value());
    // Absent values are written in two ways: the missing page numbers become explicit nulls, while
    // the missing group list is left out altogether.
    EXPECT_EQ(app::friendsAndGroupJson(*found).dump(),
              R"({"friend_list":{"pageNum":null,"pageSize":null,"total":1,"list":[)" +
                  found->friendList->list->front().toJson().dump() + "]}}");
    EXPECT_EQ(server.requestsTo(path).first().body,
              QByteArray(R"({"userId":7,"search":"eve","pageNum":0,"pageSize":100})"));

    // The same text succeeded just before, so an empty answer now shows that a failure does not
    // fall back on the earlier result.
    server.on(path, ApiAnswer::failure(90001, QStringLiteral("no")));
    EXPECT_FALSE(
        testing_support::await(page.searchContactsAndGroupChatFromNet(QStringLiteral("eve"))).has_value());
}

// Each pane operation from a pane with every flag set and from one with none.
TEST_F(ContactsControllerTest, EachPaneOperationSetsTheFourFlags) {
    app::PcMainContactController& pane = app::pcMainContactController();
    struct Flags {
        bool addFriendList, contactDetail, addFriendDetail, verifyFriend;
        // Lets one comparison cover all four flags.
        bool operator==(const Flags&) const = default;
    };
    // The values are matched to the struct by position, so their order here must follow the order
    // of its fields, as must the braces in the table below.
    auto flags = [&] {
        return Flags{pane.showAddFriendList.value(), pane.showContactDetail.value(),
                     pane.showAddFriendDetail.value(), pane.showVerifyFriend.value()};
    };
    auto set = [&](bool value) {
        pane.showAddFriendList.setValue(value);
        pane.showContactDetail.setValue(value);
        pane.showAddFriendDetail.setValue(value);
        pane.showVerifyFriend.setValue(value);
    };
    storeFriends({contact(1, QStringLiteral("Ann"))});
    // The friend has to be stored and loaded first: showAddFriendPage sends a stored friend to the
    // contact detail and a stranger to the add-friend detail.
    contactsPage().loadData();
    app::ServiceModel service;
    service.serviceName = QStringLiteral("Help");
    const struct {
        const char* name;
        std::function<void()> operation;
        // The two starting points tell set, cleared and untouched flags apart. For
        // showLeftAddFriend, the first flag is true in both results, so it is set; the second and
        // fourth are false in both, so they are cleared; the third keeps its starting value, so it
        // is left alone.
        Flags fromAll;
        Flags fromNone;
    } cases[] = {
        {"showLeftContact",
         [&] { pane.showLeftContact(); },
         {false, false, false, false},
         {false, false, false, false}},
        {"showLeftAddFriend",
         [&] { pane.showLeftAddFriend(); },
         {true, false, true, false},
         {true, false, false, false}},
        {"hideAddFriendPage",
         [&] { pane.hideAddFriendPage(); },
         {true, true, false, true},
         {false, false, false, false}},
        {"hideVerifyFriendPage",
         [&] { pane.hideVerifyFriendPage(); },
         {true, true, true, false},
         {false, false, false, false}},
        {"updateRightContactDetail",
         [&] { pane.updateRightContactDetail(contact(1, QStringLiteral("Ann"))); },
         {false, true, true, false},
         {false, true, false, false}},
        {"updateRightContactServiceDetail",
         [&] { pane.updateRightContactServiceDetail(service); },
         {false, true, true, false},
         {false, true, false, false}},
        {"showVerifyFriendPage",
         [&] { pane.showVerifyFriendPage(contact(9, QStringLiteral("Req"))); },
         {true, false, false, true},
         {false, false, false, true}},
        {"showAddFriendPage of a stranger",
         [&] { pane.showAddFriendPage(contact(8, QStringLiteral("New"))); },
         {true, false, true, false},
         {false, false, true, false}},
        {"showAddFriendPage of a stored friend",
         [&] { pane.showAddFriendPage(contact(1, QStringLiteral("Ann"))); },
         {true, true, true, false},
         {true, true, false, false}},
        {"gotoChat", [&] { pane.gotoChat(); }, {true, true, true, true}, {false, false, false, false}},
    };
    for (const auto& c : cases) {
        // Names the case in a failure message, as the two comparisons in the loop are otherwise
        // the same for each row.
        SCOPED_TRACE(c.name);
        set(true);
        c.operation();
        EXPECT_EQ(flags(), c.fromAll);
        set(false);
        c.operation();
        EXPECT_EQ(flags(), c.fromNone);
    }
    // The operations also hand their contact to another controller, which the flags cannot show,
    // so the last contact each one received is checked here.
    auto& audit = framework::find<app::AuditFriendController>();
    EXPECT_EQ(audit.applyInfo->nickName, QStringLiteral("Req"));
    EXPECT_EQ(audit.decision.value(), 0);
    // Still the stranger, although the stored friend "Ann" went through showAddFriendPage
    // afterwards: a stored friend does not become the candidate.
    EXPECT_EQ(framework::find<app::AddChannelController>().candidate.value().nickName, QStringLiteral("New"));
}

TEST_F(ContactsControllerTest, TheSectionOperationsReachTheirPanels) {
    app::ContactsNewController& page = contactsPage();
    app::PcMainContactController& pane = app::pcMainContactController();
    page.changeExpand(app::ContactsNewController::requests, true);
    page.changeExpand(app::ContactsNewController::friends, false);
    EXPECT_TRUE(page.expandNewFriends.value());
    EXPECT_FALSE(page.expandContacts.value());
    // No call above names the groups section, so this checks that changing one section leaves the
    // others as they were.
    EXPECT_FALSE(page.expandGroups.value());

    app::ServiceModel service;
    service.serviceName = QStringLiteral("Help");
    page.updateServiceInfo(service);
    auto& details = framework::find<app::ContactsDeatilsController>();
    EXPECT_TRUE(details.isService.value());
    EXPECT_EQ(details.serviceInfo->serviceName, QStringLiteral("Help"));
    page.goAudit(contact(4, QStringLiteral("Req")));
    EXPECT_TRUE(pane.showVerifyFriend.value());
    // The audit panel takes the place of the service detail opened just before, so both flags are
    // checked.
    EXPECT_FALSE(pane.showContactDetail.value());
    page.changeCurrentUserInfo(contact(5, QStringLiteral("Five")));
    EXPECT_TRUE(pane.showContactDetail.value());
    // Read through the reference obtained for the service, which shows that the same controller is
    // reused. Its service flag therefore has to go back to false, or the friend would be shown as
    // a service number.
    EXPECT_EQ(details.friendInfo->nickName, QStringLiteral("Five"));
    EXPECT_FALSE(details.isService.value());
}

} // namespace
