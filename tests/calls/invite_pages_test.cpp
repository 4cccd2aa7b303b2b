/*
 * Exercises the pages that pick people for a call, from the sorting by letter up to the list
 * handed back to the opener. The fixture fills the shared contact store, opens a page by its route
 * and keeps the awaited outcome in result, while group members come from answers scripted on the
 * test server. Tests click real widgets, let the event loop run, and then compare the rows, the
 * strip of avatars and the returned people. Since pages load and close asynchronously, a check on
 * loaded rows or on a result has to wait for it first.
 */
#include "tests/calls/call_people_fixture.h"

#include "app/calls/call_operations.h"
#include "app/calls/call_pickers.h"
#include "app/ui_kit/index_bar_list.h"
#include "framework/task.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace people_test;

TEST(InviteLetters, IndexLettersAndHeadersByLetterWithHashLast)
{
    // The Chinese name files under its romanised sound, Zhang, the accent of É is dropped and
    // leading blanks are skipped. A name that starts with a digit, or is empty, goes to "#".
    const std::pair<const char*, const char*> cases[] = {
        {"张三", "Z"}, {"bob", "B"}, {"123", "#"}, {"", "#"}, {"Émile", "E"}, {"  ann", "A"}};
    for (const auto& [name, letter] : cases) {
        app::FriendList person = friendEntry(1, QString::fromUtf8(name), QStringLiteral("u"));
        EXPECT_EQ(app::call_people::letterOf(person), QString::fromLatin1(letter)) << name;
    }
    // Given in the letter order #, B, Z, B, A, so a sort that did nothing would fail. "bob" and
    // "Bea" also differ in case yet must share a letter.
    QList<app::FriendList> people{friendEntry(1, QStringLiteral("123"), QStringLiteral("a")),
                                  friendEntry(2, QStringLiteral("bob"), QStringLiteral("b")),
                                  friendEntry(3, QStringLiteral("张三"), QStringLiteral("c")),
                                  friendEntry(4, QStringLiteral("Bea"), QStringLiteral("d")),
                                  friendEntry(5, QStringLiteral("ann"), QStringLiteral("e"))};
    app::call_people::sortByLetter(people);
    QStringList order;
    QStringList headers;
    for (const app::FriendList& person : people) {
        order << app::call_people::letterOf(person);
        // Only the first person of a letter carries the header mark, so the five people yield four
        // headers, with B appearing once.
        if (person.isShowSuspension()) {
            headers << app::call_people::letterOf(person);
        }
    }
    EXPECT_EQ(order, (QStringList{"A", "B", "B", "Z", "#"}));
    EXPECT_EQ(headers, (QStringList{"A", "B", "Z", "#"}));
    // Sorting an empty list must be harmless, since there is no first person to mark.
    QList<app::FriendList> none;
    app::call_people::sortByLetter(none);
    EXPECT_TRUE(none.isEmpty());
}

// The voice room's invitation pages, opened on the app's routes.
class InvitePages : public PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        // The store is a single shared instance, so it is emptied here and again in TearDown to
        // keep friends from leaking into other tests.
        app::ContactManageSevice& store = app::ContactManageSevice::instance();
        store.friends.clear();
        const QStringList names{QStringLiteral("Ann"), QStringLiteral("bob"), QStringLiteral("张三"),
                                QStringLiteral("Cy"), QStringLiteral("Dora"), QStringLiteral("Eve"), QStringLiteral("123")};
        for (int index = 0; index < names.size(); ++index) {
            // Ids run from 20 to 26 and uuids from f-0 to f-6 in the order of names, so bob is 21
            // and f-1. Tests below rely on these pairs.
            store.friends.add(20 + index, friendEntry(20 + index, names[index], QStringLiteral("f-%1").arg(index)));
        }
        // An eighth record with a cancelled account. The pages must leave it out, which is why the
        // tests expect seven rows and not eight.
        app::FriendList gone = friendEntry(40, QStringLiteral("Gone"), QStringLiteral("gone"));
        gone.isCancelAccount = true;
        store.friends.add(40, gone);
    }
    void TearDown() override
    {
        app::ContactManageSevice::instance().friends.clear();
        PeopleFixture::TearDown();
    }
    // Null when the current page is of another type, so a test can assert on the result to check
    // which page is open.
    template <typename Page> Page* top() const { return qobject_cast<Page*>(navigator->current()->widget.data()); }
    // Returns the rows as seen from top to bottom. findChildren gives no such order, hence the
    // sort by y, and rows the page has hidden are skipped. An index into the result is therefore
    // only good until the list changes, and tests call this again after each click.
    QList<QWidget*> rows() const
    {
        QList<QWidget*> found;
        for (QWidget* row : navigator->current()->widget->findChildren<QWidget*>(QStringLiteral("inviteRow"))) {
            if (!row->isHidden()) {
                found << row;
            }
        }
        std::sort(found.begin(), found.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        return found;
    }
    QString nameOf(QWidget* row) const { return row->findChild<QLabel*>(QStringLiteral("name"))->text(); }

    // The outer optional is empty while the page is open. Once it has closed, the inner one tells
    // whether the page returned a value or was left without one.
    std::optional<std::optional<QVariant>> result;
    void openForResult(const QString& route, const QVariantMap& arguments)
    {
        result.reset();
        // A coroutine that outlives this call, so it captures nothing and takes all it needs as
        // parameters, which are copied into its own frame. Captures would vanish with the lambda
        // at the end of this function.
        auto waiting = [](framework::Navigator* on, QString name, QVariantMap given,
                          std::optional<std::optional<QVariant>>* into) -> QCoro::Task<> {
            auto opened = on->openForResult(name, given);
            *into = co_await std::move(opened);
        };
        // Started without being awaited: it stays suspended until the page closes and then writes
        // into result. The spin after it gives the page time to appear.
        framework::startTask(waiting(navigator.get(), route, arguments, &result));
        testing_support::spin();
    }
};

TEST_F(InvitePages, TheFriendPageListsTicksAndReturnsThePickedInOrder)
{
    // The participant f-1 is bob, who thereby counts as already in the room.
    QVariantMap arguments{{QStringLiteral("isGroup"), false},
                          {QStringLiteral("engineChannel"), QStringLiteral("chpeer0777")},
                          {QStringLiteral("userList"), app::participantArgument({participant(QStringLiteral("f-1"))})}};
    openForResult(QStringLiteral("/invite_friends"), arguments);
    auto* page = top<app::FriendListPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([this] { return rows().size() == 7; }));
    QStringList names;
    for (QWidget* row : rows()) {
        names << nameOf(row);
    }
    EXPECT_EQ(names.first(), QStringLiteral("Ann"));
    EXPECT_EQ(names.last(), QStringLiteral("123"));
    // Seven friends give seven letters here because no two share one; the "#" of "123" comes last.
    EXPECT_EQ(page->list()->indexBar()->letters(), (QStringList{"A", "B", "C", "D", "E", "Z", "#"}));
    QStringList headers;
    for (QLabel* header : page->list()->headers()) {
        headers << header->text();
    }
    EXPECT_EQ(headers, (QStringList{"A", "B", "C", "D", "E", "Z", "#"}));
    QWidget* bob = rows()[1];
    EXPECT_EQ(nameOf(bob), QStringLiteral("bob"));
    // Someone already in the room is shown ticked but dimmed, and the click further down must not
    // select him.
    EXPECT_DOUBLE_EQ(bob->findChild<QLabel*>(QStringLiteral("tick"))->property("opacity").toDouble(), 0.45);
    EXPECT_EQ(bob->findChild<QLabel*>(QStringLiteral("tick"))->property("asset"),
              QStringLiteral("assets/images/chat/pitch_on-v4.png"));
    EXPECT_EQ(page->selectLabel(), QStringLiteral("Select"));

    QTest::mouseClick(bob, Qt::LeftButton); // already in the room
    EXPECT_TRUE(page->logic().state.selected.isEmpty());
    // Indexes into the sorted rows: Dora, Ann, Cy and Eve. Row 1 is left out because bob cannot be
    // picked.
    const int picks[] = {3, 0, 2, 4};
    for (int index : picks) {
        QTest::mouseClick(rows()[index], Qt::LeftButton);
        testing_support::spin();
    }
    EXPECT_EQ(page->selectLabel(), QStringLiteral("Select(4)"));
    // Each avatar takes 36, so four make 144 and still fit beside the indent of 16.
    EXPECT_EQ(page->strip()->stripWidth(), 4 * 36);
    EXPECT_EQ(page->strip()->indent(), 16);
    // Row 5 is 张三, the fifth pick. Five avatars would need 180, so the strip stops at 162, gives
    // up its indent and starts to scroll.
    QTest::mouseClick(rows()[5], Qt::LeftButton);
    testing_support::spin();
    EXPECT_EQ(page->strip()->stripWidth(), 162);
    EXPECT_EQ(page->strip()->indent(), 0);
    QScrollBar* bar = page->strip()->scrollArea()->horizontalScrollBar();
    // The strip must follow the newest avatar to its end. The test for a maximum above 0 matters,
    // because a bar with nothing to scroll has value and maximum both at 0 and would pass at once.
    ASSERT_TRUE(waitUntil([bar] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, std::chrono::seconds(2)));

    QTest::mouseClick(page->selectButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    // Checks the inner optional: the page closed with a value and was not merely left.
    ASSERT_TRUE(*result);
    const QList<app::ChatUserModel> chosen = (*result)->value<QList<app::ChatUserModel>>();
    QStringList uuids;
    for (const app::ChatUserModel& person : chosen) {
        uuids << person.uuid;
        // Outside a group call the picked friends are not marked as group members, and they are
        // handed over muted.
        EXPECT_FALSE(person.isGroupMember);
        EXPECT_TRUE(person.isMute);
    }
    EXPECT_EQ(uuids.size(), 5);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
    // No record of the contact store keeps a tick or a mark of the page.
    for (const app::FriendList& stored : app::ContactManageSevice::instance().friends.toList()) {
        // An unset flag counts as not ticked, so a record the page did not touch passes as well.
        EXPECT_FALSE(stored.isSelected.value_or(false));
        EXPECT_FALSE(stored.isShowSuspension());
        EXPECT_FALSE(stored.isGroupMember);
    }
}

TEST_F(InvitePages, ARowShowsTheNameItIsFiledUnder)
{
    // The last argument is the remark. Nickname and remark fall under different letters, G and A,
    // so the row's text shows which of the two was used.
    app::ContactManageSevice::instance().friends.add(
        50, friendEntry(50, QStringLiteral("Grace Hopper"), QStringLiteral("f-grace"), QStringLiteral("Amazing Grace")));
    QVariantMap arguments{{QStringLiteral("isGroup"), false},
                          {QStringLiteral("engineChannel"), QStringLiteral("chpeer0777")},
                          {QStringLiteral("userList"), app::participantArgument({})}};
    openForResult(QStringLiteral("/invite_friends"), arguments);
    ASSERT_NE(top<app::FriendListPage>(), nullptr);
    ASSERT_TRUE(waitUntil([this] { return rows().size() == 8; }));
    QStringList names;
    for (QWidget* row : rows()) {
        names << nameOf(row);
    }
    // Filed under A by its remark, so the row reads the remark too, beside "Ann".
    EXPECT_TRUE(names.mid(0, 2).contains(QStringLiteral("Amazing Grace"))) << qPrintable(names.join(", "));
    EXPECT_FALSE(names.contains(QStringLiteral("Grace Hopper")));
}

TEST_F(InvitePages, TheLetterBarJumpsToALetterAndShowsItInTheHintBubble)
{
    openForResult(QStringLiteral("/invite_friends"), {});
    auto* page = top<app::FriendListPage>();
    ASSERT_TRUE(waitUntil([this] { return rows().size() == 7; }));
    // Made low enough that seven rows no longer fit. Without that the list could not scroll and
    // the check on the scroll bar below would fail.
    window->resize(420, 300);
    testing_support::spin(std::chrono::milliseconds(50));
    app::IndexBar* bar = page->list()->indexBar();
    EXPECT_EQ(bar->height(), 7 * app::IndexBar::kLetterHeight);
    EXPECT_EQ(bar->width(), app::IndexBar::kLetterWidth);
    // The letters are A, B, C, D, E, Z, #, so Z has index 5 and this point lies 3 pixels inside
    // its cell.
    const QPoint onZ(10, 5 * app::IndexBar::kLetterHeight + 3);
    EXPECT_EQ(bar->letterAt(onZ), QStringLiteral("Z"));
    // Press and release are sent apart because the bubble shows only while the button is held.
    QTest::mousePress(bar, Qt::LeftButton, {}, onZ);
    EXPECT_TRUE(page->list()->hint()->isVisible());
    EXPECT_EQ(page->list()->hint()->text(), QStringLiteral("Z"));
    EXPECT_GT(page->list()->scrollArea()->verticalScrollBar()->value(), 0);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, onZ);
    EXPECT_FALSE(page->list()->hint()->isVisible());
}

// Tells two ways of leaving apart: confirming with no pick yields a value holding an empty list,
// while the back arrow yields no value at all.
TEST_F(InvitePages, NothingPickedReturnsAnEmptyListAndTheBackArrowNothing)
{
    openForResult(QStringLiteral("/invite_friends"), {});
    auto* page = top<app::FriendListPage>();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->selectButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    EXPECT_TRUE((*result)->value<QList<app::ChatUserModel>>().isEmpty());

    // Opening again resets result first, so the wait below cannot be satisfied by the outcome of
    // the first page.
    openForResult(QStringLiteral("/invite_friends"), {});
    page = top<app::FriendListPage>();
    ASSERT_NE(page, nullptr);
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    EXPECT_FALSE(*result);
}

// Both pages: the field's search reaches the logic, a search finding nobody shows the empty body, and a pick
// clears the search and joins the strip of picked avatars.
TEST_F(InvitePages, BothPagesSearchAndAPickClearsTheSearchAndJoinsTheStrip)
{
    struct Case {
        const char* route;
        const char* found;
        int rows;
        // Avatars in the strip after one pick. The group page begins with the user's own entry
        // selected, so it ends with 2 where the friend page has 1.
        int pickedAfter;
    };
    // The search words are in capitals while the names are not, so a match also shows that case is
    // ignored.
    const Case cases[] = {{"/invite_friends", "DORA", 7, 1}, {"/group_member_list", "BEA", 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        // Gives each route a fresh fixture. The first round undoes the SetUp that the framework
        // ran, and the framework's closing TearDown matches the SetUp of the last round, so the
        // pairs stay balanced.
        TearDown();
        SetUp();
        // Scripted before the page opens, since the group page asks for its members on opening.
        // The friend page shows its seven friends from the store instead.
        membersAre(Json::array({memberEntry(8, QStringLiteral("Ann"), QStringLiteral("ann-uuid")),
                                memberEntry(7, QStringLiteral("Me"), kOwnUuid),
                                memberEntry(9, QStringLiteral("Bea"), QStringLiteral("bea-uuid"))}));
        openForResult(QString::fromLatin1(c.route), {{QStringLiteral("groupId"), QStringLiteral("501")},
                                                     {QStringLiteral("groupChannel"), kGroupChannel}});
        auto* page = qobject_cast<app::InvitePageFrame*>(navigator->current()->widget.data());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(waitUntil([&] { return rows().size() == c.rows; }));
        // Blanks alone count as a search that finds nobody, not as an empty field that would show
        // everyone.
        page->searchField()->setText(QStringLiteral("  "));
        testing_support::spin();
        EXPECT_TRUE(page->showsNoResult());
        page->searchField()->setText(QString::fromLatin1(c.found));
        testing_support::spin();
        EXPECT_FALSE(page->showsNoResult());
        // Has to stop the test on failure, because the next line takes the first row.
        ASSERT_EQ(rows().size(), 1);
        QTest::mouseClick(rows()[0], Qt::LeftButton);
        testing_support::spin();
        EXPECT_TRUE(page->searchField()->text().isEmpty());
        // The full list is back, which shows that the cleared field reached the filter and not
        // just the text box.
        EXPECT_EQ(rows().size(), c.rows);
        int picked = 0;
        for (QWidget* avatar : page->strip()->findChildren<QWidget*>(QStringLiteral("pickedAvatar"))) {
            // Hidden avatars are passed over, so only those on display count.
            picked += avatar->isHidden() ? 0 : 1;
        }
        EXPECT_EQ(picked, c.pickedAfter);
    }
}

TEST_F(InvitePages, AGroupCallAddsTheGroupsMembersFirstAsMembers)
{
    // bob is both a member and the friend f-1, Zoe is a member only, and the third entry is the
    // user.
    membersAre(Json::array({memberEntry(7, QStringLiteral("Me"), kOwnUuid),
                            memberEntry(21, QStringLiteral("bob"), QStringLiteral("f-1")),
                            memberEntry(60, QStringLiteral("Zoe"), QStringLiteral("z-uuid"))}));
    openForResult(QStringLiteral("/invite_friends"),
                  {{QStringLiteral("isGroup"), true}, {QStringLiteral("groupId"), QStringLiteral("501")}});
    auto* page = top<app::FriendListPage>();
    // Seven friends plus Zoe make 8: bob is merged with his friend record and the user's own entry
    // is left out.
    ASSERT_TRUE(waitUntil([page] { return page->logic().state.friends.size() == 8; }));
    EXPECT_EQ(server.requestsTo(kMembersPath).at(0).json()["pageSize"], 50);
    int members = 0;
    for (const app::FriendList& person : page->logic().state.friends.value()) {
        EXPECT_NE(person.userUUid, kOwnUuid);
        members += person.isGroupMember ? 1 : 0;
    }
    // bob and Zoe. The merged record must keep the member mark although bob is a friend too.
    EXPECT_EQ(members, 2);
}

TEST_F(InvitePages, TheGroupPageKeepsTheOwnEntryFirstPickedAndCounted)
{
    membersAre(Json::array({memberEntry(8, QStringLiteral("Ann"), QStringLiteral("ann-uuid")),
                            memberEntry(7, QStringLiteral("Me"), kOwnUuid),
                            memberEntry(9, QStringLiteral("Bea"), QStringLiteral("bea-uuid"))}));
    openForResult(QStringLiteral("/group_member_list"),
                  {{QStringLiteral("groupId"), QStringLiteral("501")}, {QStringLiteral("groupChannel"), kGroupChannel},
                   {QStringLiteral("engineChannel"), QStringLiteral("chpeer0777")}});
    auto* page = top<app::GroupListPage>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([this] { return rows().size() == 3; }));
    const QString select = framework::translate(QStringLiteral("select"));
    // With just the own entry selected the label shows no number; the number appears once somebody
    // else is picked, and then includes the own entry.
    EXPECT_EQ(page->selectLabel(), select);
    QWidget* own = rows()[2]; // "Me" under M
    ASSERT_EQ(nameOf(own), QStringLiteral("Me"));
    // Full opacity, unlike the 0.45 of a person already in the room on the friend page.
    EXPECT_DOUBLE_EQ(own->findChild<QLabel*>(QStringLiteral("tick"))->property("opacity").toDouble(), 1.0);
    QTest::mouseClick(own, Qt::LeftButton);
    testing_support::spin();
    // The click on the own row neither removes the entry nor adds it a second time.
    EXPECT_EQ(page->logic().state.selected.size(), 1);
    // Bea is picked before Ann, against the order of the rows, so the returned list can prove that
    // it follows the picking.
    QTest::mouseClick(rows()[1], Qt::LeftButton); // Bea
    testing_support::spin();
    QTest::mouseClick(rows()[0], Qt::LeftButton); // Ann
    testing_support::spin();
    EXPECT_EQ(page->selectLabel(), select + QStringLiteral("(3)"));
    QTest::mouseClick(page->selectButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return result.has_value(); }));
    ASSERT_TRUE(*result);
    const QList<app::ChatUserModel> chosen = (*result)->value<QList<app::ChatUserModel>>();
    ASSERT_EQ(chosen.size(), 3);
    // The own entry leads, followed by the others in the order they were clicked.
    EXPECT_EQ(chosen[0].uuid, kOwnUuid);
    EXPECT_EQ(chosen[1].uuid, QStringLiteral("bea-uuid"));
    EXPECT_EQ(chosen[2].uuid, QStringLiteral("ann-uuid"));
    EXPECT_EQ(chosen[1].fromChannelName, kOwnChannel);
    // The groupChannel argument given on opening comes back on each person checked here as the
    // chat channel.
    EXPECT_EQ(chosen[1].chatChannel, kGroupChannel);
}

TEST_F(InvitePages, ACachedCopyFillsTheGroupPageAndTheLaterReplyChangesNothing)
{
    membersAre(Json::array({memberEntry(7, QStringLiteral("Me"), kOwnUuid), memberEntry(8, QStringLiteral("Ann"), QStringLiteral("ann-uuid"))}));
    // Shared by both openings, so the second asks for the same group and finds the copy left by
    // the first.
    const QVariantMap arguments{{QStringLiteral("groupId"), QStringLiteral("501")}, {QStringLiteral("groupChannel"), kGroupChannel}};
    openForResult(QStringLiteral("/group_member_list"), arguments);
    ASSERT_TRUE(waitUntil([this] { return rows().size() == 2; }));
    navigator->back();
    testing_support::spin();

    // The server now knows a third member, which makes it visible whether the page shows the copy
    // or the new reply.
    membersAre(Json::array({memberEntry(7, QStringLiteral("Me"), kOwnUuid), memberEntry(8, QStringLiteral("Ann"), QStringLiteral("ann-uuid")),
                            memberEntry(9, QStringLiteral("Bea"), QStringLiteral("bea-uuid"))}));
    // Forgets the request of the first opening, so the count of one below belongs to the second.
    server.clearRequests();
    openForResult(QStringLiteral("/group_member_list"), arguments);
    auto* page = top<app::GroupListPage>();
    ASSERT_TRUE(waitUntil([this] { return server.requestsTo(kMembersPath).size() == 1; }));
    // Nothing visible marks the arrival of a reply that changes nothing, so the test allows it a
    // fixed time before checking that two members remain.
    testing_support::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(page->logic().state.members.size(), 2);
    // The own entry is selected when the list comes from the copy as well.
    EXPECT_EQ(page->logic().state.selected.size(), 1);
    EXPECT_FALSE(page->logic().loading.value());
}

TEST_F(InvitePages, AFailedGroupLoadToastsAndLeavesTheListEmpty)
{
    // Group 502 is not used by the other tests here, so no copy of 501 can stand in for the failed
    // load.
    server.on(kMembersPath, ApiAnswer::failure(500, QStringLiteral("down")));
    openForResult(QStringLiteral("/group_member_list"),
                  {{QStringLiteral("groupId"), QStringLiteral("502")}, {QStringLiteral("groupChannel"), kGroupChannel}});
    auto* page = top<app::GroupListPage>();
    ASSERT_TRUE(waitUntil([this] { return toasts.contains(framework::translate(QStringLiteral("Failed to load group members"))); }));
    EXPECT_TRUE(page->logic().state.members.isEmpty());
    // A failure must end the loading state too, or the page would go on waiting.
    EXPECT_FALSE(page->logic().loading.value());
}

TEST_F(InvitePages, TheRoomsPickerWaitsForThePagesResult)
{
    // Nested like result: the outer optional tells that the picker has finished, the inner one
    // whether it gave a list.
    std::optional<std::optional<QList<app::ChatUserModel>>> picked;
    auto waiting = [](std::optional<std::optional<QList<app::ChatUserModel>>>* into) -> QCoro::Task<> {
        // Goes through the app's pickers and not the fixture's openForResult, which shows that
        // they open the same page and pass its result on.
        auto picking = app::callPickers().pickInvitees({});
        *into = co_await std::move(picking);
    };
    framework::startTask(waiting(&picked));
    testing_support::spin();
    ASSERT_NE(top<app::FriendListPage>(), nullptr);
    ASSERT_TRUE(waitUntil([this] { return rows().size() == 7; }));
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    QTest::mouseClick(top<app::FriendListPage>()->selectButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&picked] { return picked.has_value(); }));
    ASSERT_TRUE(*picked);
    ASSERT_EQ((*picked)->size(), 1);
    // Row 0 is Ann, the first name stored by SetUp and therefore f-0.
    EXPECT_EQ((*picked)->at(0).uuid, QStringLiteral("f-0"));
}

} // namespace
