// The newer layout's paged member list against the API fake: the pages asked for, the end of the list, the
// reload after the picker changed the members, the server search, the taps on the grid and the page's cells
// and result rows.
#include "group_panel_fixture.h"

#include "app/core/config.h"
#include "app/groups/group_more_member_controller.h"
#include "app/groups/group_more_member_view.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle.h"
#include "app/core/translation_service.h"

#include <QLineEdit>

namespace {

using namespace group_panel_test;
using app::GroupMoreMemberController;
using app::ZavezozorGroupMoreMemberView;

// With pages of 50 this size gives two full pages and a last one of 20, so the tests meet a full
// page with more to come as well as a short page that reaches the total.
constexpr int kRosterSize = 120;
const QString kMoreUsagePath = QStringLiteral("manage/config/app/operate/log");

class NewerMemberListTest : public GroupPanelTest {
protected:
    // The data source is built on the fixture's client, so the base setup has to run first. It is
    // converted to a pointer to the interface before registration, so that the entry is found
    // under the interface type and tag that TearDown removes.
    void SetUp() override {
        GroupPanelTest::SetUp();
        framework::Registry::instance().put(
            std::unique_ptr<app::RemoteDataSource>(
                std::make_unique<app::RemoteDataSourceImpl>(*client, [] { return app::HttpSession{}; })),
            QString::fromLatin1(app::RemoteDataSource::kTag));
        server.on(kMoreUsagePath, ApiAnswer::success());
        answerRoster(true);
    }

    // The view was built on a reference to the controller and therefore goes first. Deleting a
    // null pointer does nothing, which covers the tests that never make a view. The base teardown
    // comes last, because the data source uses the fixture's client.
    void TearDown() override {
        delete view;
        framework::Registry::instance().remove<GroupMoreMemberController>({}, true);
        framework::Registry::instance().remove<app::RemoteDataSource>(QString::fromLatin1(app::RemoteDataSource::kTag),
                                                                     true);
        GroupPanelTest::TearDown();
    }

    // A roster of 120 members answered from "pageNum" as an offset, "search" filtering the nicknames; the
    // reply names its total unless told not to.
    void answerRoster(bool withTotal) {
        server.on(kMemberListPath, [withTotal](const fakes::ApiRequest& request) {
            const Json body = request.json();
            const int offset = body.value("pageNum", 0);
            const int size = body.value("pageSize", 0);
            const std::string search = body.value("search", std::string());
            // The search is applied before the page is cut, so the total counts the matches and
            // not the roster. The comparison is a case-sensitive substring search: "Member 7"
            // finds 7 and 70 to 79, eleven entries.
            Json matching = Json::array();
            for (int i = 0; i < kRosterSize; ++i) {
                Json entry = member(i);
                if (search.empty() || entry["nickName"].get<std::string>().find(search) != std::string::npos) {
                    matching.push_back(entry);
                }
            }
            Json page = Json::array();
            // The first bound handles the short last page and an offset past the end. Offset 100
            // with size 50 yields entries 100 to 119, and offset 120 yields an empty list.
            for (int i = offset; i < int(matching.size()) && i < offset + size; ++i) {
                page.push_back(matching[std::size_t(i)]);
            }
            Json data{{"pageNum", offset}, {"pageSize", size}, {"list", page}};
            if (withTotal) {
                data["total"] = matching.size();
            }
            return ApiAnswer::success(data);
        });
    }

    // One recorded call of the openRoute hook. The parameters are an ordered list here, so tests
    // can check their positions, and closed takes the page's result: nullopt for closing without a
    // change, 1 for changed members.
    struct Opened {
        QString name;
        QVariant arguments;
        QList<std::pair<QString, QString>> parameters;
        std::function<void(std::optional<int>)> closed;
    };

    // Registers a list controller with recording hooks and returns once its first page is shown. A
    // group record with the given member count is stored only when a count is passed, and only
    // after registration. The registry keeps ownership, so the pointer is valid until remove.
    GroupMoreMemberController* openList(int authorType, std::optional<qint64> memberCount = std::nullopt) {
        auto made = std::make_unique<GroupMoreMemberController>();
        made->routeParameters = [authorType] {
            return QMap<QString, QString>{{QStringLiteral("authorType"), QString::number(authorType)},
                                          {QStringLiteral("groupId"), QStringLiteral("42")}};
        };
        made->openRoute = [this](const QString& name, const QVariant& arguments,
                                 const QList<std::pair<QString, QString>>& parameters,
                                 std::function<void(std::optional<int>)> closed) {
            opened.push_back({name, arguments, parameters, std::move(closed)});
        };
        made->showLoadingBox = [this] { ++loadingShown; };
        made->dismissLoadingBox = [this] { ++loadingDismissed; };
        // The open group conversation asks for members of its own; count from the moment that request landed.
        EXPECT_TRUE(waitUntil([&] { return !bodiesTo(kMemberListPath).empty(); }));
        // Everything logged up to here belongs to others, and memberBodies cuts it off. The
        // baseline must be read before put, or this list's own first request could be counted
        // among them.
        baseline = bodiesTo(kMemberListPath).size();
        auto& list = framework::Registry::instance().put(std::move(made));
        if (memberCount) {
            app::GroupModel record;
            record.id = 42;
            record.groupChannelName = kGroupChannel;
            record.memberCount = *memberCount;
            list.groupModel = record;
        }
        // Having items is not enough: the spinner must have stopped as well, or a test could start
        // its next load while the first is still finishing.
        EXPECT_TRUE(waitUntil([&] { return list.pagingData.items.size() > 0 && !list.refresher().isSpinning(); }));
        drain();
        return &list;
    }

    // The member pages this list asked for.
    std::vector<Json> memberBodies() const {
        std::vector<Json> all = bodiesTo(kMemberListPath);
        // The smaller of the two numbers keeps the erase inside the vector. Should the log ever be
        // shorter than the baseline, the result is empty instead of an iterator past the end.
        all.erase(all.begin(), all.begin() + std::ptrdiff_t(std::min(baseline, all.size())));
        return all;
    }

    std::vector<Opened> opened;
    std::size_t baseline = 0;
    int loadingShown = 0;
    int loadingDismissed = 0;
    ZavezozorGroupMoreMemberView* view = nullptr;
};

// pageNum is an offset, not a page index: the three requests send 0, 50 and 100. After 50 and 100
// entries the list is still below the total of 120; the third page reaches it, which clears
// hasMore and puts the control into noMore.
TEST_F(NewerMemberListTest, PagesAskForTheCountAlreadyAskedForAndEndAtTheTotal) {
    GroupMoreMemberController* list = openList(1);
    ASSERT_EQ(memberBodies().size(), 1U);
    const Json first = memberBodies().front();
    EXPECT_EQ(first.value("pageNum", -1), 0);
    EXPECT_EQ(first.value("pageSize", -1), 50);
    // The fallback "x" differs from the expected empty text, so a missing key fails instead of
    // passing as an empty search. The -1 fallbacks do the same for the numbers.
    EXPECT_EQ(first.value("search", std::string("x")), "");
    EXPECT_EQ(first.value("query_type", -1), 0);
    EXPECT_EQ(first.value("groupId", 0), 42);
    EXPECT_EQ(list->authorType, 1);
    EXPECT_EQ(list->pagingData.length(), 50);
    EXPECT_TRUE(list->pagingData.hasMore.value());
    EXPECT_EQ(list->total, kRosterSize);

    testing_support::await(list->loadMoreData());
    EXPECT_EQ(memberBodies().back().value("pageNum", -1), 50);
    EXPECT_EQ(list->pagingData.length(), 100);
    EXPECT_TRUE(list->pagingData.hasMore.value());
    EXPECT_EQ(list->refresher().loadState(), app::RefreshLoadControl::Load::completed);
    testing_support::await(list->loadMoreData());
    EXPECT_EQ(memberBodies().back().value("pageNum", -1), 100);
    EXPECT_EQ(list->pagingData.length(), kRosterSize);
    EXPECT_FALSE(list->pagingData.hasMore.value()) << "the loaded count reached the total";
    EXPECT_EQ(list->refresher().loadState(), app::RefreshLoadControl::Load::noMore);

    // A failed page keeps what was loaded.
    server.on(kMemberListPath, ApiAnswer::failure(500, QStringLiteral("down")));
    testing_support::await(list->refreshData());
    EXPECT_EQ(list->pagingData.length(), kRosterSize);
}

// Without a total the list cannot know of further pages, so it ends after the first one and takes
// the loaded 50 as its total. The reload after the picker then has only that number to build its
// page size from.
TEST_F(NewerMemberListTest, AReplyWithoutATotalEndsTheListAndCountsFiftyForTheReload) {
    answerRoster(false);
    GroupMoreMemberController* list = openList(1);
    EXPECT_EQ(list->pagingData.length(), 50);
    EXPECT_FALSE(list->pagingData.hasMore.value());
    EXPECT_EQ(list->total, 50);

    // Members take the indexes 0 to 49 here, so the length, 50, is the entry for adding and 51 the
    // one for removing.
    list->membersOperation(int(list->pagingData.length()), {});
    ASSERT_EQ(opened.size(), 1U);
    opened.back().closed(1);
    ASSERT_TRUE(waitUntil([&] { return loadingDismissed == 1; }));
    EXPECT_EQ(list->pageSize, 100) << "no reply named a total: 50 + 50";
}

TEST_F(NewerMemberListTest, ThePickersResultOneReloadsAllMembersUnderTheLoadingBoxEvenWhenItFails) {
    GroupMoreMemberController* list = openList(1);
    list->membersOperation(int(list->pagingData.length()) + 1, {});
    ASSERT_EQ(opened.size(), 1U);
    const std::size_t before = memberBodies().size();

    // Closed without a change: nothing is reloaded.
    opened.back().closed(std::nullopt);
    drain();
    EXPECT_EQ(memberBodies().size(), before);
    EXPECT_EQ(loadingShown, 0);

    // One request from offset 0 must fetch everything, so its size is the known total plus 50,
    // here 170. That leaves room for members added in the picker, and the 120 entries come back as
    // a single page with nothing more to load.
    opened.back().closed(1);
    ASSERT_TRUE(waitUntil([&] { return loadingDismissed == 1; }));
    EXPECT_EQ(loadingShown, 1);
    ASSERT_EQ(memberBodies().size(), before + 1);
    EXPECT_EQ(memberBodies().back().value("pageSize", 0), kRosterSize + 50);
    EXPECT_EQ(memberBodies().back().value("pageNum", -1), 0);
    EXPECT_EQ(list->pagingData.length(), kRosterSize) << "the whole list as one page";
    EXPECT_FALSE(list->pagingData.hasMore.value());

    // The recorded callback can be called again to play a second change. Even when the reload
    // fails, the loading box has to be dismissed, or it would stay over the page; the 120 loaded
    // members remain.
    server.on(kMemberListPath, ApiAnswer::failure(500, QStringLiteral("down")));
    opened.back().closed(1);
    ASSERT_TRUE(waitUntil([&] { return loadingDismissed == 2; }));
    EXPECT_EQ(loadingShown, 2);
    EXPECT_EQ(list->pagingData.length(), kRosterSize);
}

TEST_F(NewerMemberListTest, ATypedKeyLoadsItsMatchesAndAnEmptiedKeyTheWholeFirstPageAgain) {
    GroupMoreMemberController* list = openList(1);
    list->onSearchCommitted(QStringLiteral("Member 11"));
    // The first request was the opening load, so the search is the second. Waiting for the spinner
    // too makes sure that the reply has been applied before the length is read.
    ASSERT_TRUE(waitUntil([&] { return memberBodies().size() == 2U && !list->refresher().isSpinning(); }));
    drain();
    EXPECT_EQ(memberBodies().back().value("search", std::string()), "Member 11");
    EXPECT_EQ(memberBodies().back().value("pageNum", -1), 0);
    EXPECT_EQ(list->pagingData.length(), 11) << "Member 11 and Member 110 to 119";

    // The same committed text again asks for nothing.
    list->onSearchCommitted(QStringLiteral("Member 11"));
    drain();
    EXPECT_EQ(memberBodies().size(), 2U);

    list->onSearchCommitted(QString());
    ASSERT_TRUE(waitUntil([&] { return memberBodies().size() == 3U && !list->refresher().isSpinning(); }));
    drain();
    EXPECT_EQ(memberBodies().back().value("search", std::string("x")), "");
    EXPECT_EQ(list->pagingData.length(), 50);
    EXPECT_EQ(list->searchKey.value(), QString());
}

TEST_F(NewerMemberListTest, GridTapsOpenDetailsOrThePickerAndTheLimitRefusesOnlyAdding) {
    // The limit is read from the configuration, so the test follows it if it changes. The member
    // count comes from the stored group record, not from the number of loaded entries, which is
    // only 50.
    const int limit = app::AppConfig::maxGroupMembers();
    GroupMoreMemberController* list = openList(1, limit);
    const int n = int(list->pagingData.length());

    list->membersOperation(3, {});
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened.back().name, QStringLiteral("/contacts-deatils"));
    const auto contact = opened.back().arguments.value<app::FriendList>();
    EXPECT_EQ(contact.userUUid, QStringLiteral("member-3"));
    EXPECT_EQ(contact.isFriend, 0);
    EXPECT_EQ(opened.back().parameters,
              (QList<std::pair<QString, QString>>{{QStringLiteral("chat_type"), QStringLiteral("group")},
                                                  {QStringLiteral("group_chat_channel"), kGroupChannel}}));

    QStringList limits;
    // At the limit the adding entry hands its message to the callback and opens nothing. The
    // removing entry next to it ignores the limit, so the number of messages stays at one.
    list->membersOperation(n, [&](const QString& shown) { limits << shown; });
    EXPECT_EQ(limits, QStringList{app::text("max_group_members")});
    EXPECT_EQ(opened.size(), 1U) << "the full group opens no picker";

    list->membersOperation(n + 1, [&](const QString& shown) { limits << shown; });
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_EQ(limits.size(), 1);
    EXPECT_EQ(opened.back().name, QStringLiteral("/friends-list"));
    const auto& parameters = opened.back().parameters;
    ASSERT_EQ(parameters.size(), 5);
    EXPECT_EQ(parameters.at(0).first, QStringLiteral("fUuids"));
    EXPECT_TRUE(parameters.at(0).second.startsWith(QStringLiteral("member-0,member-1,member-2,")));
    // Joining n ids takes n-1 commas, so 50 loaded members give 49. Only the loaded members are
    // listed, not the whole roster.
    EXPECT_EQ(parameters.at(0).second.count(QLatin1Char(',')), n - 1);
    EXPECT_EQ(parameters.at(1), (std::pair{QStringLiteral("groupId"), QStringLiteral("42")}));
    EXPECT_EQ(parameters.at(2), (std::pair{QStringLiteral("groupOwnerUserUUid"), QStringLiteral("member-0")}));
    EXPECT_EQ(parameters.at(3), (std::pair{QStringLiteral("groupManagerIds"), QStringLiteral("member-0,member-1")}));
    EXPECT_EQ(parameters.at(4), (std::pair{QStringLiteral("type"), QStringLiteral("deleteGroupNumber")}));

    // Below the limit adding opens the picker in its adding mode.
    list->groupModel->memberCount = limit - 1;
    list->membersOperation(n, {});
    ASSERT_EQ(opened.size(), 3U);
    EXPECT_EQ(opened.back().parameters.at(4).second, QStringLiteral("addFriendToGroup"));
}

// The only loaded member is not the owner, so the lookup finds none and must return an empty text
// instead of failing. Author type 3 does not manage members.
TEST_F(NewerMemberListTest, TheOwnerIsEmptyWithoutOneLoaded) {
    server.on(kMemberListPath, ApiAnswer::success(Json{{"pageSize", 50},
                                                        {"total", 1},
                                                        {"list", Json::array({member(2)})}}));
    GroupMoreMemberController* list = openList(3);
    EXPECT_EQ(list->getGroupOwnerUserUUid(), QString());
    EXPECT_FALSE(list->managesMembers());
}

// In the grid the two entries come first, so member 0 sits in cell 2, whereas membersOperation
// counts the members first and puts the entries behind them. The view has to translate between the
// two orders. Author type 3 gets the 50 members alone.
TEST_F(NewerMemberListTest, TheGridLeadsWithTheAddAndRemoveCellsOnlyForThoseWhoManageMembers) {
    struct Case {
        int authorType;
        bool entries;
    };
    for (const Case& c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
        GroupMoreMemberController* list = openList(c.authorType);
        view = new ZavezozorGroupMoreMemberView(*list, window.get());
        view->resize(400, 700);
        view->show();
        drain();
        const auto& cells = view->cells();
        ASSERT_EQ(cells.size(), 50 + (c.entries ? 2 : 0)) << c.authorType;
        if (c.entries) {
            EXPECT_EQ(cells.at(0)->objectName(), QStringLiteral("moreMemberAdd"));
            EXPECT_EQ(cells.at(1)->objectName(), QStringLiteral("moreMemberRemove"));
        }
        QWidget* first = cells.at(c.entries ? 2 : 0);
        EXPECT_EQ(first->objectName(), QStringLiteral("moreMemberCell"));
        EXPECT_LE(first->width(), app::GroupMoreMemberGrid::kMaxCellWidth);
        // A cell is three quarters as wide as it is high. The tolerance of one pixel absorbs
        // rounding to whole widget sizes.
        EXPECT_NEAR(first->height() * 0.75, first->width(), 1.0);
        // The view goes before the controller it refers to, and the pointer is cleared so that
        // TearDown does not delete it a second time. The drain lets leftover work finish before
        // the next case takes its baseline.
        delete view;
        view = nullptr;
        framework::Registry::instance().remove<GroupMoreMemberController>({}, true);
        drain();
    }
    // A width of 384 still fits six columns, and one pixel more starts a seventh, so cells get
    // narrower rather than exceed their greatest width.
    EXPECT_EQ(app::GroupMoreMemberGrid::columnsFor(368), 6);
    EXPECT_EQ(app::GroupMoreMemberGrid::columnsFor(384), 6);
    EXPECT_EQ(app::GroupMoreMemberGrid::columnsFor(385), 7);
}

TEST_F(NewerMemberListTest, TapsSendTheirUsageCodesAndTheSearchShowsHighlightedRows) {
    GroupMoreMemberController* list = openList(1);
    view = new ZavezozorGroupMoreMemberView(*list, window.get());
    view->resize(400, 700);
    view->show();
    drain();
    // Cell 2 is the first member, behind the add and remove cells. A tap on the grid and a tap on
    // a search result send different usage codes, so both are checked.
    QTest::mouseClick(view->cells().at(2), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo(kMoreUsagePath).isEmpty(); }));
    EXPECT_EQ(server.requestsTo(kMoreUsagePath).back().json().value("current_spstring", std::string()), "abp***002");
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(opened.back().name, QStringLiteral("/contacts-deatils"));

    QTest::keyClicks(view->searchField(), QStringLiteral("Member 7"));
    // The keys arrive one at a time, so shorter texts come first; the test waits for the complete
    // one. The result rows then replace the grid, which is why no cells may remain.
    ASSERT_TRUE(waitUntil([&] { return list->searchKey.value() == QStringLiteral("Member 7"); }));
    ASSERT_TRUE(waitUntil([&] { return view->resultRows().size() == 11 && !list->refresher().isSpinning(); }));
    EXPECT_TRUE(view->cells().isEmpty());
    auto* name = view->resultRows().at(0)->findChild<app::LightText*>(QStringLiteral("moreMemberResultName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(app::LightText::pieces(QStringLiteral("Member 7"), list->searchKey.value()),
              (QStringList{QString(), QStringLiteral("Member 7"), QString()}));
    // A second tap within the throttle interval could be swallowed, so the test waits it out with
    // 10 milliseconds to spare.
    QTest::qWait(int(app::kThrottleInterval.count()) + 10);
    QTest::mouseClick(view->resultRows().at(0), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kMoreUsagePath).size() == 2; }));
    EXPECT_EQ(server.requestsTo(kMoreUsagePath).back().json().value("current_spstring", std::string()), "abp***001");
    ASSERT_EQ(opened.size(), 2U);
    // The matches keep the roster's order, so the first row is member 7, ahead of 70 to 79.
    EXPECT_EQ(opened.back().arguments.value<app::FriendList>().userUUid, QStringLiteral("member-7"));

    // Emptying the box brings the grid of the whole first page back.
    view->searchField()->clear();
    // The 50 members of the first page plus the add and remove cells make 52.
    ASSERT_TRUE(waitUntil([&] { return view->cells().size() == 52 && !list->refresher().isSpinning(); }));
}

} // namespace
