// The newer layout's list of groups or service numbers: the delayed filter on a virtual clock, repeated
// service numbers, the footer, the conversations the rows open and a second opening of the page.
#include "group_panel_fixture.h"

#include "app/core/common_dialog.h"
#include "app/core/im_event_bus.h"
#include "app/core/translation_service.h"
#include "app/groups/contact_group_chat_list_controller.h"
#include "app/groups/contact_group_chat_search_list_controller.h"
#include "app/groups/group_chat_list_view.h"
#include "app/groups/group_chat_rows.h"
#include "app/groups/sub_group_search_head.h"
#include "app/messaging/messaging_events.h"
#include "app/ui_kit/main_destination.h"
#include "app/ui_kit/ui_timers.h"
#include "tests/support/registered_routes.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using namespace group_panel_test;
using app::ContactGroupChatListController;
using app::ContactGroupChatSearchListController;
using app::GroupModel;
using app::ServiceModel;

// Only its presence counts: while a strategy is installed the search filters the local lists, and
// once a test sets it to null the search asks the server.
struct GroupListAppState final : app::CommonFuncationStrategy {
    void initBinding() override {}
};

GroupModel listGroup(qint64 id, std::optional<QString> name, QList<std::pair<QString, QString>> members = {}) {
    GroupModel group;
    group.id = id;
    group.chatGroupName = std::move(name);
    // The id is padded to four digits, so 7 gives "chgp0007" and 404 gives "chgp0404", the one
    // group channel for which openList makes no conversation.
    group.groupChannelName = QStringLiteral("chgp%1").arg(id, 4, 10, QLatin1Char('0'));
    // Without members the list stays unset instead of becoming an empty list.
    if (!members.isEmpty()) {
        std::vector<app::Members> list;
        for (const auto& [nick, remark] : members) {
            app::Members member;
            member.nickName = nick;
            // An empty remark is left unset, so the member has only a nickname to show.
            if (!remark.isEmpty()) {
                member.friendRemark = remark;
            }
            // Built from the nickname even when a remark exists, so the member shown as Benny
            // still has Ben.png.
            member.avatar = QStringLiteral("https://127.0.0.1/%1.png").arg(nick);
            list.push_back(member);
        }
        group.list = list;
    }
    return group;
}

ServiceModel listService(qint64 id, QString name) {
    ServiceModel service;
    service.id = id;
    service.serviceName = std::move(name);
    service.chatChannelName = QStringLiteral("chsn%1").arg(id);
    service.serviceAvatar = QStringLiteral("https://127.0.0.1/s%1.png").arg(id);
    return service;
}

class NewerGroupListTest : public GroupPanelTest {
protected:
    // Runs after the group fixture's setup and replaces the app's outlets with recorders:
    // destination switches land in destinations, and the conversations to open land in
    // openedChats.
    void SetUp() override {
        GroupPanelTest::SetUp();
        app::CommonFuncation::instance().setStrategy(std::make_unique<GroupListAppState>());
        app::installMainDestinationSwitch([this](app::MainDestination destination) { destinations << int(destination); });
        subscription = app::IMEventBus::instance().on<app::ChatListEvent>([this](const app::ChatListEvent& event) {
            // Other chat list events pass by unrecorded, so openedChats counts only requests to
            // open a conversation.
            if (event.type == app::ChatListEventType::goChatView) {
                openedChats.push_back(event.messageBody);
            }
        });
    }

    void TearDown() override {
        // The view was built on the search controller, and the search controller points to the
        // list controller, so they go in that order: view, search, list.
        delete listView;
        framework::Registry::instance().remove<ContactGroupChatSearchListController>({}, true);
        framework::Registry::instance().remove<ContactGroupChatListController>({}, true);
        // The subscription and the destination switch both capture this fixture, so they must be
        // gone before it is destroyed.
        subscription.cancel();
        app::installMainDestinationSwitch({});
        app::CommonFuncation::instance().setStrategy(nullptr);
        GroupPanelTest::TearDown();
    }

    // The list controller of one opening, its conversations made for every channel but "chgp0404".
    ContactGroupChatListController* openList(const QString& kind, const QVariant& arguments) {
        auto made = std::make_unique<ContactGroupChatListController>();
        // The hooks are set before put because registering the controller starts it, and that
        // start already reads the kind, the arguments and the reload.
        made->routeType = [kind] { return kind; };
        made->routeArguments = [arguments] { return arguments; };
        // Counts the reload and finishes at once, so the tests can check how often the service
        // numbers were asked for without a store behind them.
        made->reloadServices = [this]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        };
        // The channel is taken by value because a coroutine keeps its own copy of such a
        // parameter, while a reference could outlive its string. An empty channel gets no
        // conversation either.
        made->conversationOf = [](QString channel) -> QCoro::Task<app::MessageBodyPtr> {
            if (channel == QLatin1String("chgp0404") || channel.isEmpty()) {
                co_return app::MessageBodyPtr();
            }
            co_return app::MessageBody::create(std::nullopt, channel);
        };
        auto& list = framework::Registry::instance().put(std::move(made));
        drain();
        return &list;
    }

    // Call it after openList, since the search works on the list controller that is already
    // registered.
    ContactGroupChatSearchListController* openSearch() {
        return &framework::Registry::instance().put(std::make_unique<ContactGroupChatSearchListController>());
    }

    static QStringList groupNames(const ContactGroupChatListController& list) {
        QStringList names;
        for (const GroupModel& group : list.shownGroups.value()) {
            // A group without a name shows up as "-", so it still counts in the size checks.
            names << group.chatGroupName.value_or(QStringLiteral("-"));
        }
        return names;
    }
    static QStringList serviceNames(const ContactGroupChatListController& list) {
        QStringList names;
        for (const ServiceModel& service : list.shownServices.value()) {
            names << service.serviceName.value_or(QStringLiteral("-"));
        }
        return names;
    }

    // Chosen for the case test: two names with a capital T, one in lower case and one group
    // without a name.
    QList<GroupModel> groups{listGroup(1, QStringLiteral("Team")), listGroup(2, QStringLiteral("team b")),
                             listGroup(3, std::nullopt), listGroup(4, QStringLiteral("Teammates"))};
    QList<int> destinations;
    std::vector<app::MessageBodyPtr> openedChats;
    app::IMEventSubscription subscription;
    int reloads = 0;
    app::GroupChatListView* listView = nullptr;
};

TEST_F(NewerGroupListTest, TheFilterRunsOnce800MsAfterTheLastChangeCaseSensitiveAndAnEmptyKeyShowsAll) {
    // Time moves only through advance, so the 800 ms wait is exact and costs no real time. The
    // clock is installed before the controllers are made.
    app::ManualUiTimers timers;
    app::ScopedUiTimers scoped(&timers);
    ContactGroupChatListController* list = openList(QStringLiteral("group"), QVariant::fromValue(groups));
    ContactGroupChatSearchListController* search = openSearch();
    ASSERT_EQ(search->listController, list);
    EXPECT_EQ(groupNames(*list).size(), 4);

    search->searchController.setValue(QStringLiteral("te"));
    // The text itself changes at once; only the filtering waits.
    EXPECT_EQ(search->searchText.value(), QStringLiteral("te"));
    // On the virtual clock "te" is set at 0 and "Te" at 500. A wait that was not restarted would
    // end at 800, but at 1299 all four groups still show, and the filter runs at 1300.
    timers.advance(500);
    search->searchController.setValue(QStringLiteral("Te"));
    timers.advance(799);
    EXPECT_EQ(groupNames(*list).size(), 4) << "the change restarted the wait";
    timers.advance(1);
    EXPECT_EQ(groupNames(*list), (QStringList{QStringLiteral("Team"), QStringLiteral("Teammates")}))
        << "the capital finds only names with it; a group without a name never matches";

    // "team b" was not in the previous result, so finding it shows that each filter starts from
    // the full list and does not narrow the last result.
    search->searchController.setValue(QStringLiteral("team"));
    timers.advance(800);
    EXPECT_EQ(groupNames(*list), QStringList{QStringLiteral("team b")});

    // The group without a name returns as well, since an empty key skips the matching.
    search->searchController.setValue(QString());
    timers.advance(800);
    EXPECT_EQ(groupNames(*list).size(), 4);
}

TEST_F(NewerGroupListTest, TheServiceKindFiltersOnlyServiceNumbersAndShowsRepeatedIdsOnce) {
    app::ManualUiTimers timers;
    app::ScopedUiTimers scoped(&timers);
    // Id 1 occurs twice. The first entry stays, so "News again" must not appear, neither on
    // opening nor after the filter, although it contains the key.
    const QList<ServiceModel> services{listService(1, QStringLiteral("News")), listService(2, QStringLiteral("Weather")),
                                       listService(1, QStringLiteral("News again")),
                                       listService(3, QStringLiteral("Newsletter"))};
    ContactGroupChatListController* list = openList(QStringLiteral("service"), QVariant::fromValue(services));
    ContactGroupChatSearchListController* search = openSearch();
    EXPECT_EQ(reloads, 1) << "the store reloads the service numbers first";
    EXPECT_EQ(serviceNames(*list),
              (QStringList{QStringLiteral("News"), QStringLiteral("Weather"), QStringLiteral("Newsletter")}));
    EXPECT_TRUE(list->shownGroups.value().isEmpty()) << "the arguments are no groups";

    search->searchController.setValue(QStringLiteral("News"));
    timers.advance(800);
    EXPECT_EQ(serviceNames(*list), (QStringList{QStringLiteral("News"), QStringLiteral("Newsletter")}));

    // Removes by id from the rows that are showing, here the filtered ones, and needs no new
    // filter run.
    list->removeShownService(3);
    EXPECT_EQ(serviceNames(*list), QStringList{QStringLiteral("News")});
}

TEST_F(NewerGroupListTest, AnotherKindChangesNothingAndWithoutTheAppTheServerIsAsked) {
    app::ManualUiTimers timers;
    app::ScopedUiTimers scoped(&timers);
    // A kind that is neither group nor service still shows the groups it was given; what it lacks
    // is filtering.
    ContactGroupChatListController* list = openList(QStringLiteral("other"), QVariant::fromValue(groups));
    ContactGroupChatSearchListController* search = openSearch();
    // Calls the filter directly, so there is no delay to advance. "Team" would leave two of the
    // four groups if this kind were filtered.
    search->filter(QStringLiteral("Team"));
    EXPECT_EQ(groupNames(*list).size(), 4);

    // From here on the same filter call goes to the server instead of the local list.
    app::CommonFuncation::instance().setStrategy(nullptr);
    const QString path = QStringLiteral("manage/friend/and/group/search");
    Json found = Json::object();
    found["id"] = 9;
    found["chatGroupName"] = "Found";
    found["groupChannelName"] = "chgp0009";
    Json page = Json::object();
    page["list"] = Json::array({found});
    Json data = Json::object();
    // The found groups sit two levels deep, in "list" inside "group_list".
    data["group_list"] = page;
    server.on(path, ApiAnswer::success(data));
    search->filter(QStringLiteral("Fo"));
    // The answer arrives asynchronously and not through the virtual timers, so this waits in real
    // time. On failure the message gives the number of requests sent.
    ASSERT_TRUE(waitUntil([&] { return search->groupResults.size() == 1; })) << server.requestsTo(path).size();
    const Json body = bodiesTo(path).back();
    EXPECT_EQ(body.value("search", std::string()), "Fo");
    EXPECT_EQ(body.value("pageSize", 0), 100);
    EXPECT_EQ(groupNames(*list).size(), 4) << "no page shows the server's results";
}

TEST_F(NewerGroupListTest, GroupRowsOpenTheirConversationNamedAfterTheMembersWhenUnnamed) {
    // The first group has no name, so its title is joined from its members, taking the remark
    // where there is one: Ann has none and Ben has Benny, which gives "Ann、Benny". The second has
    // a name but no conversation.
    const QList<GroupModel> given{
        listGroup(7, std::nullopt, {{QStringLiteral("Ann"), QString()}, {QStringLiteral("Ben"), QStringLiteral("Benny")}}),
        listGroup(404, QStringLiteral("Gone"))};
    ContactGroupChatListController* list = openList(QStringLiteral("group"), QVariant::fromValue(given));
    openSearch();

    testing_support::await(list->gotoGroupChat(given.at(0)));
    drain();
    // An assertion rather than an expectation, because front() on an empty vector is undefined.
    ASSERT_EQ(openedChats.size(), 1U);
    const app::MessageBodyPtr chat = openedChats.front();
    EXPECT_TRUE(chat->isGroup);
    EXPECT_EQ(chat->nickName, QStringLiteral("Ann、Benny"));
    EXPECT_EQ(chat->memberAvatars,
              (QStringList{QStringLiteral("https://127.0.0.1/Ann.png"), QStringLiteral("https://127.0.0.1/Ben.png")}));
    // Opening a conversation also switches the main view once, to destination 0. The list must
    // stay the same after the failed opening below, so the switch has to wait until a conversation
    // exists.
    EXPECT_EQ(destinations, QList<int>{0});

    testing_support::await(list->gotoGroupChat(given.at(1)));
    drain();
    EXPECT_EQ(openedChats.size(), 1U) << "no conversation, nothing opens";
    EXPECT_EQ(destinations, QList<int>{0});

    // A service number goes the same way but is marked as one, and it takes its name and avatar
    // from the service itself instead of from members.
    testing_support::await(list->gotoServiceChat(listService(5, QStringLiteral("News"))));
    drain();
    ASSERT_EQ(openedChats.size(), 2U);
    EXPECT_TRUE(openedChats.back()->isServiceNumber);
    EXPECT_EQ(openedChats.back()->nickName, QStringLiteral("News"));
    EXPECT_EQ(openedChats.back()->avatar, QStringLiteral("https://127.0.0.1/s5.png"));
}

TEST_F(NewerGroupListTest, ThePageShowsItsRowsTheFooterAndTheSearchHeadsField) {
    app::ManualUiTimers timers;
    app::ScopedUiTimers scoped(&timers);
    const QList<GroupModel> three{listGroup(1, QStringLiteral("Team")), listGroup(2, QStringLiteral("Family")),
                                  listGroup(3, std::nullopt, {{QStringLiteral("Ann"), QString()}})};
    openList(QStringLiteral("group"), QVariant::fromValue(three));
    ContactGroupChatSearchListController* search = openSearch();
    // The window is the parent, but TearDown deletes the view earlier, while the search controller
    // it refers to still exists.
    listView = new app::GroupChatListView(*search, window.get());
    listView->resize(400, 700);
    listView->show();
    drain();
    EXPECT_EQ(listView->title(), app::text("group_chat"));
    // Stops the test on a wrong count, since at(2) below needs three rows.
    ASSERT_EQ(listView->rows().size(), 3);
    auto* unnamed = qobject_cast<app::ZavezozorBuildContactsGroupItemWidget*>(listView->rows().at(2));
    ASSERT_NE(unnamed, nullptr);
    // The group has no name, so the row falls back to its only member, Ann, as the conversation
    // title does.
    EXPECT_EQ(unnamed->nameLabel()->toolTip(), QStringLiteral("Ann"));
    ASSERT_NE(listView->footer(), nullptr);
    EXPECT_EQ(listView->footer()->text(), QStringLiteral("3 ") + app::text("group_chat"));
    EXPECT_EQ(listView->footer()->height(), 48);

    // Real key events check the path from the field through the search controller to the rows. The
    // virtual clock stands still while the three letters are typed, so 800 ms afterwards the
    // filter runs with "Fam" and leaves only Family.
    QTest::keyClicks(listView->searchHead()->field(), QStringLiteral("Fam"));
    timers.advance(800);
    drain();
    ASSERT_EQ(listView->rows().size(), 1);
    // The footer counts the rows that are showing, not all groups, so it falls from 3 to 1 with
    // the filter.
    EXPECT_EQ(listView->footer()->text(), QStringLiteral("1 ") + app::text("group_chat"));
}

TEST_F(NewerGroupListTest, TheServicesOpenedAfterTheGroupsShowTheServiceNumbers) {
    auto navigator = std::make_unique<framework::Navigator>(
        testing_support::registeredRoutes({"/start", "/group_chat_list"}));
    framework::Navigator::setInstance(navigator.get());
    // Puts a page under the list, so that back() at the end has one to return to.
    navigator->open(QStringLiteral("/start"));
    // The list of an earlier opening is still registered.
    openList(QStringLiteral("group"), QVariant::fromValue(groups));
    // With its fixed kind and arguments cleared, the registered controller has to take both from
    // the route opened next. Otherwise it would go on showing the groups from openList.
    framework::Registry::instance().tryFind<ContactGroupChatListController>()->routeType = {};
    framework::Registry::instance().tryFind<ContactGroupChatListController>()->routeArguments = {};
    const QList<ServiceModel> services{listService(1, QStringLiteral("News"))};
    // The services travel as the route's arguments and the kind as its "type" parameter, the two
    // values that openList sets through hooks.
    navigator->open(QStringLiteral("/group_chat_list"), QVariant::fromValue(services),
                    {{QStringLiteral("type"), QStringLiteral("service")}});
    drain();
    auto* page = qobject_cast<app::GroupChatListView*>(navigator->current()->widget.data());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), app::text("service_number"));
    // The rows follow the reload and may come after the page itself, so this waits for them before
    // at(0) is used.
    ASSERT_TRUE(waitUntil([&] { return page->rows().size() == 1; }));
    EXPECT_NE(qobject_cast<app::ZavezozorBuildContactsServiceItemWidget*>(page->rows().at(0)), nullptr);
    // Only the hook set in openList raises this count: once for the groups' opening and once for
    // this one. A count of 2 therefore also shows that the earlier controller is used again.
    EXPECT_EQ(reloads, 2) << "the new opening's service numbers come after a reload too";
    navigator->back();
    // The global pointer is cleared before the navigator is destroyed, so nothing can reach it
    // through the instance afterwards.
    framework::Navigator::setInstance(nullptr);
    navigator.reset();
    // The navigator's routes are gone, so the registry goes back to route 0 before TearDown
    // removes the controllers.
    framework::Registry::instance().setCurrentRoute(0);
}

} // namespace
