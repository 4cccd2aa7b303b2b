#include "list_fixture.h"

#include "app/chat_screen/nav_search_view.h"
#include "app/contacts/search_message_row.h"
#include "app/core/translation_service.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/task_without_result.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/main_destination.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QSemaphore>
#include <QTest>

namespace list_test {
namespace {

using testing_support::await;
using testing_support::waitUntil;

const QString kSearchPath = QStringLiteral("manage/friend/and/group/search");
const QString kUsagePath = QStringLiteral("manage/config/app/operate/log");
const QString kClubChannel = QStringLiteral("chgp000042");

// The global search over a conversation store of its own with its contacts, the stored texts of the per-user
// database and the server search of the fake API, which finds by the text what each test sets.
class GlobalSearchTest : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        anna = friendOf(11, "Anna Apple", "channa0001");
        bob = friendOf(12, "Bob Apple", "chbob00001");
        conversations->contacts().friends.add(1, anna);
        conversations->contacts().friends.add(2, bob);
        club.id = 42;
        club.chatGroupName = QStringLiteral("Apple Club");
        club.groupChannelName = kClubChannel;
        conversations->contacts().groups.add(42, club);
        contacts.groups[kClubChannel] = club;
        ghost.id = 99;
        ghost.chatGroupName = QStringLiteral("Apple Ghosts");
        ghost.groupChannelName = QStringLiteral("chgp000099");
        MessageBodyPtr clubConversation = listed(kClubChannel, 0, {}, true);
        clubConversation->remarkName = QStringLiteral("Apple Club");

        conversations->messageBodyList.push_back(peer);
        peer->nickName = QStringLiteral("Peer");
        Json text = Json::object();
        text["mType"] = "text";
        text["text"] = "apple pie";
        listedMessage(peer, text);
        other = conversation(QStringLiteral("chother001"));
        other->nickName = QStringLiteral("Other");
        conversations->messageBodyList.push_back(other);
        text["text"] = "apricot jam";
        listedMessage(other, text);
        text["text"] = "apple tart";
        listedMessage(other, text);
        answerAll(found({anna, bob}, {ghost, club}));

        app::NavSearchController::Options options;
        options.store = conversations.get();
        options.database = messages.get();
        search = &framework::Registry::instance().put(
            std::make_unique<app::NavSearchController>(*repository, options));
    }

    void TearDown() override {
        settle();
        framework::Registry::instance().remove<app::NavSearchController>({}, true);
        framework::Registry::instance().remove<app::MessageController>({}, true);
        framework::Registry::instance().remove<app::RemoteDataSource>(
            QString::fromLatin1(app::RemoteDataSource::kTag), true);
        settle();
        ListTest::TearDown();
    }

    static app::FriendList friendOf(qint64 userId, const char* nick, const char* channel) {
        app::FriendList made;
        made.id = userId;
        made.userId = userId;
        made.randomUid = 100 + userId;
        made.nickName = QString::fromUtf8(nick);
        made.userUUid = QStringLiteral("uuid-%1").arg(userId);
        made.chatChannelName = QString::fromUtf8(channel);
        made.isFriend = 1;
        return made;
    }
    static Json found(const QList<app::FriendList>& friends, const QList<app::GroupModel>& groups) {
        Json friendList = Json::array();
        for (const app::FriendList& each : friends) {
            friendList.push_back(each.toJson());
        }
        Json groupList = Json::array();
        for (const app::GroupModel& each : groups) {
            groupList.push_back(each.toJson());
        }
        return Json{{"friend_list", {{"total", friendList.size()}, {"list", friendList}}},
                    {"group_list", {{"total", groupList.size()}, {"list", groupList}}}};
    }
    void answerAll(const Json& data) { server.on(kSearchPath, fakes::ApiAnswer::success(data)); }

    void type(const QString& text) {
        await(search->searchValueChanged(text));
        settle();
    }

    QStringList hitTexts() const {
        QStringList texts;
        for (const app::SearchChatMessage& hit : search->messageHits.value()) {
            texts << hit.body->nickName.value_or(QString()) + QLatin1Char(':') +
                         QString::fromStdString(hit.message->map->value("text", std::string()));
        }
        return texts;
    }
    QStringList roomNames() const {
        QStringList names;
        for (const MessageBodyPtr& room : search->chatRoomList.value()) {
            names << room->messageBodyName();
        }
        return names;
    }
    void trackUsage() {
        framework::Registry::instance().put(
            std::unique_ptr<app::RemoteDataSource>(
                std::make_unique<app::RemoteDataSourceImpl>(*client, [] { return app::HttpSession{}; })),
            QString::fromLatin1(app::RemoteDataSource::kTag));
    }
    QStringList usageCodes() const {
        QStringList codes;
        for (const fakes::ApiRequest& request : server.requestsTo(kUsagePath)) {
            codes << QString::fromStdString(request.json().value("current_spstring", std::string()));
        }
        return codes;
    }

    app::FriendList anna;
    app::FriendList bob;
    app::GroupModel club;
    app::GroupModel ghost;
    MessageBodyPtr other;
    app::NavSearchController* search = nullptr;
};

TEST_F(GlobalSearchTest, MessagesComeInTheStoresOrderThenTheServersHitsWithTheirConversations) {
    // Carl is nobody's contact here: no conversation, no row, and the rows after him keep their own friend.
    answerAll(found({friendOf(13, "Carl Apple", "chcarl0001"), anna, bob}, {ghost, club}));
    type(QStringLiteral("apple"));
    EXPECT_TRUE(search->hasText.value());
    EXPECT_EQ(hitTexts(), (QStringList{"Peer:apple pie", "Other:apple tart"}));
    // The group without a conversation here is left out, also from the groups' rows.
    EXPECT_EQ(roomNames(), (QStringList{"Anna Apple", "Bob Apple", "Apple Club"}));
    EXPECT_EQ(search->getFriendLength(), 3);
    EXPECT_EQ(search->getGroupLength(), 2);
    EXPECT_EQ(search->serviceLength(), 0);
    ASSERT_EQ(search->friendRooms().size(), 2u);
    for (const app::SearchRoom& room : search->friendRooms()) {
        ASSERT_TRUE(room.friendHit);
        EXPECT_EQ(room.friendHit->chatChannelName, room.conversation->sendChannel);
    }
    EXPECT_EQ(search->friendRooms().front().friendHit->userId, 11);
    const std::vector<app::SearchPageRow> rows =
        app::searchPageRows(0, int(search->friendRooms().size()), int(search->groupRooms().size()), 0,
                            int(search->messageHits.size()));
    ASSERT_EQ(rows.size(), 8u) << "three headers, two friends, a group, two messages";
    EXPECT_EQ(app::searchRoomAt(*search, rows.at(4)).groupHit->groupChannelName, kClubChannel);
    ASSERT_EQ(search->groupRooms().size(), 1u);
    EXPECT_EQ(search->groupRooms().front().groupHit->groupChannelName, kClubChannel);
    const QList<fakes::ApiRequest> asked = server.requestsTo(kSearchPath);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().body, QByteArray(R"({"userId":7,"search":"apple","pageNum":0,"pageSize":100})"));

    type(QString());
    EXPECT_FALSE(search->hasText.value());
    EXPECT_TRUE(search->messageHits.isEmpty());
    EXPECT_TRUE(search->chatRoomList.isEmpty());
    EXPECT_EQ(search->getFriendLength() + search->getGroupLength(), 0);
    EXPECT_TRUE(search->friendRooms().empty());
    EXPECT_EQ(server.requestsTo(kSearchPath).size(), 1) << "the empty text asks nobody";
}

TEST_F(GlobalSearchTest, AFailedServerSearchKeepsTheEarlierHitsAndShowsTheNewMessages) {
    type(QStringLiteral("apple"));
    server.on(kSearchPath, fakes::ApiAnswer::failure(90001, QStringLiteral("busy")));
    type(QStringLiteral("apricot"));
    EXPECT_EQ(hitTexts(), QStringList{"Other:apricot jam"});
    EXPECT_EQ(roomNames(), (QStringList{"Anna Apple", "Bob Apple", "Apple Club"}));
    EXPECT_EQ(search->getFriendLength(), 2);
}

// A search still waiting for the server when the next keystroke arrives neither adds its messages nor
// replaces the newer results with its late reply.
TEST_F(GlobalSearchTest, ASlowOlderSearchAddsNothingToANewerOne) {
    server.on(kSearchPath, [this](const fakes::ApiRequest& request) {
        const bool older = request.json().value("search", std::string()) == "ap";
        return older ? fakes::ApiAnswer::success(found({anna}, {})).after(std::chrono::milliseconds(300))
                     : fakes::ApiAnswer::success(found({bob}, {}));
    });
    framework::startTask(search->searchValueChanged(QStringLiteral("ap")));
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kSearchPath).size() == 1; }));
    type(QStringLiteral("apple"));
    testing_support::spin(std::chrono::milliseconds(500));
    settle();
    EXPECT_EQ(roomNames(), QStringList{"Bob Apple"});
    EXPECT_EQ(hitTexts(), (QStringList{"Peer:apple pie", "Other:apple tart"}));
    EXPECT_EQ(search->searchText.value(), QStringLiteral("apple"));

    // Overtaken while still reading the stored messages: it stops before it asks the server. The database is
    // held until the newer search has started, so the older one's read ends only after that.
    server.clearRequests();
    QSemaphore held;
    framework::startTask(app::withoutResult(
        messages->useConnection([&held](SQLite::Database&) { held.acquire(); })));
    framework::startTask(search->searchValueChanged(QStringLiteral("apri")));
    framework::startTask(search->searchValueChanged(QStringLiteral("tart")));
    held.release();
    EXPECT_TRUE(waitUntil([&] { return hitTexts() == QStringList{"Other:apple tart"}; }));
    settle();
    EXPECT_EQ(server.requestsTo(kSearchPath).size(), 1);
}

// ---- The page ----

class GlobalSearchPageTest : public GlobalSearchTest {
protected:
    void SetUp() override {
        GlobalSearchTest::SetUp();
        page = std::make_unique<app::NewNavSearchView>();
        page->resize(420, 700);
        page->show();
    }
    void TearDown() override {
        page.reset();
        GlobalSearchTest::TearDown();
    }
    void typeInPage(const QString& text) {
        page->field()->setText(text);
        ASSERT_TRUE(waitUntil([&] { return search->searchText.value() == text && !server.requestsTo(kSearchPath).isEmpty(); }));
        settle();
        testing_support::spin(std::chrono::milliseconds(20));
        settle();
    }
    // Past the rows' tap throttle.
    static void pastThrottle() { testing_support::spin(std::chrono::milliseconds(320)); }

    std::unique_ptr<app::NewNavSearchView> page;
};

TEST_F(GlobalSearchPageTest, TheTabsSelectTheirValuesSendTheirCodesAndOutliveNewSearches) {
    trackUsage();
    std::vector<std::pair<int, QString>> shown;
    for (const auto& tab : app::NewNavSearchView::tabs()) {
        shown.emplace_back(tab.number, QString::fromLatin1(tab.labelKey) + QLatin1Char(' ') +
                                           QString::fromLatin1(tab.usageCode));
    }
    EXPECT_EQ(shown, (std::vector<std::pair<int, QString>>{{0, "tab_all abl***003"},
                                                          {2, "group_chat abl***004"},
                                                          {1, "contacts abl***005"},
                                                          {4, "message abl***007"}}));
    for (const int number : {2, 1, 4, 0}) {
        page->tapTab(number);
        EXPECT_EQ(search->resultTab.value(), number);
    }
    ASSERT_TRUE(waitUntil([&] { return usageCodes().size() == 4; }));
    QStringList codes = usageCodes();
    codes.sort();
    EXPECT_EQ(codes, (QStringList{"abl***003", "abl***004", "abl***005", "abl***007"}));

    page->tapTab(2);
    typeInPage(QStringLiteral("apple"));
    EXPECT_EQ(search->resultTab.value(), 2) << "a new search keeps the tab";
    EXPECT_EQ(page->rowTexts(), (QStringList{"#group_chat", "Apple Club"}));
    EXPECT_EQ(app::searchTabScrollTarget(0, 380, 420), 0);
    EXPECT_EQ(app::searchTabScrollTarget(10, 450, 420), 70);
}

TEST_F(GlobalSearchPageTest, TheGroupsTabOpensTheGroupShownAndTheAllTabStartsWithGroupsWithoutFriends) {
    framework::Registry::instance().put(std::move(controller));
    answerAll(found({}, {ghost, club}));
    typeInPage(QStringLiteral("apple"));
    EXPECT_EQ(page->rowTexts(), (QStringList{"#group_chat", "Apple Club", "#message", "Peer: apple pie",
                                             "Other: apple tart"}));
    page->tapTab(2);
    ASSERT_EQ(page->rowTexts(), (QStringList{"#group_chat", "Apple Club"}));
    ASSERT_TRUE(page->tapRow(1));
    ASSERT_TRUE(waitUntil([&] { return !pane.opened.empty(); }));
    EXPECT_EQ(pane.opened.back().channel, kClubChannel);
    page->tapTab(1);
    EXPECT_EQ(page->rowTexts(), QStringList{"=" + app::text("no_search_result")});
}

TEST_F(GlobalSearchPageTest, ClearingEmptiesTheResultsAndTheEmptyStateHasNoText) {
    answerAll(found({}, {}));
    typeInPage(QStringLiteral("nothing like it"));
    EXPECT_EQ(page->rowTexts(), QStringList{"=" + app::text("no_search_result")});
    EXPECT_TRUE(page->clearButton()->isVisible());
    page->tapClear();
    settle();
    EXPECT_TRUE(page->field()->text().isEmpty());
    EXPECT_FALSE(search->hasText.value());
    EXPECT_FALSE(page->clearButton()->isVisible());
    EXPECT_EQ(page->rowTexts(), QStringList{"="});
}

// The message row: the search page closes over the main page, the contacts destination gives way, the
// conversation opens, and the jump follows 300 ms later on the UI clock.
TEST_F(GlobalSearchPageTest, AMessageRowOpensItsConversationAndJumpsThreeHundredMillisecondsLater) {
    framework::Registry::instance().put(std::move(controller));
    typeInPage(QStringLiteral("tart"));
    page->tapTab(4);
    ASSERT_EQ(page->rowTexts(), (QStringList{"#message", "Other: apple tart"}));
    QList<framework::RoutePage> routes;
    for (const char* name : {"/main", "/nav-search"}) {
        framework::RoutePage route;
        route.name = QString::fromLatin1(name);
        route.page = [] { return new QWidget; };
        routes.append(route);
    }
    framework::Navigator navigator(routes);
    framework::Navigator::setInstance(&navigator);
    navigator.open(QStringLiteral("/main"));
    navigator.open(QStringLiteral("/nav-search"));

    app::ManualUiTimers timers;
    app::ScopedUiTimers installed(&timers);
    app::MainDestination destination = app::MainDestination::contacts;
    app::installMainDestinationSwitch([&](app::MainDestination to) { destination = to; });
    app::installMainDestinationReader([&] { return destination; });
    std::vector<qint64> jumps;
    app::chatAreaHooks().jumpToMessage = [&](qint64 token) { jumps.push_back(token); };
    ASSERT_TRUE(page->tapRow(1));
    EXPECT_EQ(navigator.currentName(), QStringLiteral("/main")) << "the conversation comes to the front";
    EXPECT_EQ(destination, app::MainDestination::conversations);
    timers.advance(299);
    EXPECT_TRUE(jumps.empty());
    timers.advance(1);
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_EQ(jumps.front(), search->messageHits.at(0).message->timetoken);
    ASSERT_TRUE(waitUntil([&] { return !pane.opened.empty(); }));
    EXPECT_EQ(pane.opened.back().channel, other->sendChannel);
    app::installMainDestinationSwitch({});
    app::installMainDestinationReader({});
    app::chatAreaHooks().jumpToMessage = {};
    framework::Navigator::setInstance(nullptr);
}

} // namespace
} // namespace list_test
