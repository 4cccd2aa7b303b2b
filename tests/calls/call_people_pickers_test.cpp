/*
 * Exercises how the desktop pickers load, search, pick and answer, with the data coming from
 * outside the page. The group-member picker loads from the fake server and is shown as a dialog,
 * so its tests wait for the answer, click rows and chips, and read what onClose delivers. The call
 * window's picker asks the main window for its people instead; a scripted method handler plays
 * that part and the merged candidate list is checked. Both searches are held to the same rules,
 * where a remark replaces the nickname. Most widgets are looked up afresh after a spin, because a
 * pick may rebuild them.
 */
#include "tests/calls/call_people_fixture.h"

#include "app/calls/window/select_chips.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/index_bar_list.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace people_test;

// Holds the user's own record besides the three others, four entries in all. It is deliberately
// not first, so finding it at the top shows that the picker moved it.
Json threeMembers()
{
    return Json::array({memberEntry(8, QStringLiteral("Ann"), QStringLiteral("ann-uuid")),
                        memberEntry(7, QStringLiteral("Me"), kOwnUuid),
                        memberEntry(9, QStringLiteral("Bea"), QStringLiteral("bea-uuid"), QStringLiteral("Beatrice")),
                        memberEntry(10, QStringLiteral("Cy"), QStringLiteral("cy-uuid"))});
}

// The group-member picker of the desktop input bar, shown in the window's overlays.
class GroupMemberPicker : public PeopleFixture {
protected:
    // The server's answer is scripted before the page exists, so the load cannot get ahead of it.
    // The dialog is handed to the overlay host, and the test keeps only a guarded pointer.
    void open(const Json& members)
    {
        membersAre(members);
        QVariantMap arguments{{QStringLiteral("groupId"), QStringLiteral("501")},
                              {QStringLiteral("groupChannel"), kGroupChannel}};
        page = new app::PcSelectMemberPage(arguments);
        page->onClose = [this](std::optional<QList<app::ChatUserModel>> chosen) {
            ++closes;
            answer = std::move(chosen);
        };
        host->showDialog(page);
    }
    // Waits until members have arrived. It is of no use for an empty or failed load, where the
    // list stays empty and the wait would run out; such tests wait for something else.
    void loaded() { ASSERT_TRUE(waitUntil([this] { return !logic().state.members.isEmpty(); })); }
    app::PcSelectMemberLogic& logic() { return page->logic(); }
    // Looks only at the row's own hidden flag, so a row counts even when a parent is not on
    // screen.
    QList<QWidget*> rows() const
    {
        QList<QWidget*> found;
        for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("memberRow"))) {
            if (!row->isHidden()) {
                found << row;
            }
        }
        return found;
    }
    QString rowName(QWidget* row) const { return row->findChild<QLabel*>(QStringLiteral("name"))->text(); }
    QList<app::MemberSelectWidget*> chips() const
    {
        QList<app::MemberSelectWidget*> found;
        for (auto* chip : page->findChildren<app::MemberSelectWidget*>()) {
            if (!chip->isHidden()) {
                found << chip;
            }
        }
        return found;
    }

    // Turns null by itself once the dialog is deleted, which the fixture does not control.
    QPointer<app::PcSelectMemberPage> page;
    int closes = 0;
    std::optional<QList<app::ChatUserModel>> answer;
};

TEST_F(GroupMemberPicker, LoadsTheFirstPageWithTheOwnRecordFirstPickedAndLocked)
{
    // The server sends Ann, Me, Bea, Cy; the picker shows Me, Ann, Beatrice, Cy. The row indices
    // used below follow that second order.
    open(threeMembers());
    loaded();
    const QList<fakes::ApiRequest> asked = server.requestsTo(kMembersPath);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].json()["pageNum"], 0);
    EXPECT_EQ(asked[0].json()["pageSize"], 50);
    testing_support::spin();
    const QList<QWidget*> shown = rows();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(rowName(shown[0]), QStringLiteral("Me"));
    EXPECT_EQ(rowName(shown[2]), QStringLiteral("Beatrice"));
    EXPECT_EQ(shown[0]->findChild<QLabel*>(QStringLiteral("tick"))->property("asset"), QStringLiteral("ic_selected_box"));
    EXPECT_EQ(shown[1]->findChild<QLabel*>(QStringLiteral("tick"))->property("asset"), QStringLiteral("ic_unselected_box"));
    // The own record is picked from the start and counted, so the label says 1 before anyone has
    // been clicked.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("chosenCount"))->text(),
              QStringLiteral("1 ") + framework::translate(QStringLiteral("contacts")));
    ASSERT_EQ(chips().size(), 1);
    // The own chip has no remove mark, which leaves no way to unpick it from the chips either.
    EXPECT_EQ(chips()[0]->removeMark(), nullptr);
    auto* finish = page->findChild<app::MyButton*>(QStringLiteral("finishButton"));
    EXPECT_EQ(finish->backgroundColor(), QColor(0xFFAAAAAA));

    // With only the own record chosen, finish() called directly is refused too, so the rule does
    // not rest on the button's grey colour alone.
    page->finish();
    QTest::mouseClick(shown[0], Qt::LeftButton); // the own record cannot be unpicked
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(logic().state.selected.size(), 1);

    // Picks Cy at index 3 and then Ann at index 1. The chips follow the picks, not the list: Me,
    // Cy, Ann.
    QTest::mouseClick(shown[3], Qt::LeftButton);
    testing_support::spin();
    QTest::mouseClick(rows()[1], Qt::LeftButton);
    testing_support::spin();
    EXPECT_EQ(chips().size(), 3);
    ASSERT_NE(chips()[1]->removeMark(), nullptr);
    EXPECT_EQ(chips()[1]->markAsset(), QStringLiteral("cancel_select"));
    EXPECT_EQ(finish->backgroundColor(), QColor(0xFF6715FF));

    // The chip's mark unpicks; a tap on the chip itself does nothing.
    QTest::mouseClick(chips()[2], Qt::LeftButton, {}, QPoint(20, 60));
    EXPECT_EQ(logic().state.selected.size(), 3);
    // The last chip is Ann's, so her pick goes and Me and Cy remain. Clicking row 2 then adds Bea,
    // which makes the final order Me, Cy, Bea.
    QTest::mouseClick(chips()[2]->removeMark(), Qt::LeftButton);
    testing_support::spin();
    EXPECT_EQ(logic().state.selected.size(), 2);
    QTest::mouseClick(rows()[2], Qt::LeftButton);
    testing_support::spin();

    // Keeps watch on the logic after the page closes. Finishing takes it out of the registry at
    // once, while its deletion is only checked after the event loop has run.
    QPointer<app::PcSelectMemberLogic> controller = &logic();
    page->finish();
    ASSERT_EQ(closes, 1);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 3);
    EXPECT_EQ(answer->at(0).uuid, kOwnUuid);
    EXPECT_EQ(answer->at(1).uuid, QStringLiteral("cy-uuid"));
    EXPECT_EQ(answer->at(2).uuid, QStringLiteral("bea-uuid"));
    // The own record is answered along with the others, and all three carry the user's channel as
    // the sender and the group's channel as the chat. They start muted and not yet joined.
    for (const app::ChatUserModel& chosen : *answer) {
        EXPECT_EQ(chosen.fromChannelName, kOwnChannel);
        EXPECT_EQ(chosen.chatChannel, kGroupChannel);
        EXPECT_TRUE(chosen.isMute);
        EXPECT_FALSE(chosen.isJoin);
    }
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::PcSelectMemberLogic>());
    testing_support::spin();
    EXPECT_FALSE(controller);
}

TEST_F(GroupMemberPicker, OffersOnlyTheFirstFiftyMembers)
{
    // 61 entries with the own one in front. The picker asks for one page of 50 and the fixture
    // cuts the list there, so Me and M0 to M48 arrive and the last 11 are never offered.
    Json many = Json::array();
    many.push_back(memberEntry(7, QStringLiteral("Me"), kOwnUuid));
    for (int index = 0; index < 60; ++index) {
        many.push_back(memberEntry(100 + index, QStringLiteral("M%1").arg(index), QStringLiteral("m-%1").arg(index)));
    }
    open(many);
    loaded();
    EXPECT_EQ(logic().state.members.size(), 50);
}

TEST_F(GroupMemberPicker, AFailedLoadToastsAndLeavesFinishedDisabled)
{
    // open() is not used because it would script a successful answer. The page is shown by hand
    // and the toast marks the moment the failure has been handled.
    server.on(kMembersPath, ApiAnswer::failure(500, QStringLiteral("down")));
    QVariantMap arguments{{QStringLiteral("groupId"), QStringLiteral("501")}, {QStringLiteral("groupChannel"), kGroupChannel}};
    page = new app::PcSelectMemberPage(arguments);
    host->showDialog(page);
    ASSERT_TRUE(waitUntil([this] { return toasts.contains(framework::translate(QStringLiteral("Failed to load group members"))); }));
    EXPECT_TRUE(logic().state.members.isEmpty());
    // A failed load brings no own record and no one to pick, so finishing stays closed.
    EXPECT_FALSE(logic().canFinish());
}

TEST_F(GroupMemberPicker, WithoutArgumentsNothingLoadsAndALateAnswerIsDropped)
{
    page = new app::PcSelectMemberPage();
    host->showDialog(page);
    testing_support::spin(std::chrono::milliseconds(100));
    // Without a group id there is nothing to ask for, so not a single request may reach the
    // server.
    EXPECT_TRUE(server.requestsTo(kMembersPath).isEmpty());
    logic().state.searchText.setValue(QStringLiteral("x")); // the listener is attached all the same
    testing_support::spin();
    // Pages share the registered logic, so it has to go before the second page is built; otherwise
    // that page would take over the one created without arguments.
    framework::Registry::instance().remove<app::PcSelectMemberLogic>();

    // The server keeps the request open, so the test can remove the logic while the load is still
    // under way and release the answer afterwards.
    server.on(kMembersPath, ApiAnswer::hold());
    QVariantMap arguments{{QStringLiteral("groupId"), QStringLiteral("501")}, {QStringLiteral("groupChannel"), kGroupChannel}};
    auto* second = new app::PcSelectMemberPage(arguments);
    host->showDialog(second);
    ASSERT_TRUE(waitUntil([this] { return server.heldCount() == 1; }));
    // Guarded, because the logic is expected to be gone by the time it is looked at again. The
    // pause of 200 milliseconds gives the late answer time to arrive and do harm if it could.
    QPointer<app::PcSelectMemberLogic> controller = second->logicOrNull();
    framework::Registry::instance().remove<app::PcSelectMemberLogic>();
    server.releaseHeld(ApiAnswer::success(Json{{"list", threeMembers()}}));
    testing_support::spin(std::chrono::milliseconds(200));
    EXPECT_FALSE(controller);
    EXPECT_TRUE(toasts.isEmpty());
}

// The search of both desktop dialogs.
struct SearchCase {
    const char* text;
    QStringList found; // uuids, in list order
    // Needed beside the uuids because an empty result has two meanings: a search that found
    // nobody, and no search at all.
    bool noResultShown;
};

TEST_F(GroupMemberPicker, SearchesTheRemarkElseTheNicknameIgnoringCase)
{
    open(threeMembers());
    loaded();
    // Outer blanks are trimmed, so "  cy " finds Cy. Three blanks still count as a search and show
    // the notice, while an empty field ends the search without it.
    const SearchCase cases[] = {
        {"ANN", {QStringLiteral("ann-uuid")}, false},
        {"beatr", {QStringLiteral("bea-uuid")}, false},
        {"bea", {QStringLiteral("bea-uuid")}, false},
        {"  cy ", {QStringLiteral("cy-uuid")}, false},
        {"Bea ", {QStringLiteral("bea-uuid")}, false},
        {"zz", {}, true},
        {"   ", {}, true},
        {"", {}, false},
    };
    auto* field = page->findChild<QLineEdit*>(QStringLiteral("memberSearch"));
    for (const SearchCase& test : cases) {
        field->setText(QString::fromUtf8(test.text));
        testing_support::spin();
        QStringList found;
        for (const app::Members& member : logic().state.searchResults.value()) {
            found << member.userUUid.value_or(QString());
        }
        EXPECT_EQ(found, test.found) << test.text;
        // The label may be absent or present but hidden, and both count as not shown. Checking
        // only that it exists would fail on cases that follow a search without results.
        EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("noSearchResult")) != nullptr &&
                      !page->findChild<QLabel*>(QStringLiteral("noSearchResult"))->isHidden(),
                  test.noResultShown)
            << test.text;
    }
    // A nickname match with a remark set that does not match is not found.
    field->setText(QStringLiteral("Bea"));
    testing_support::spin();
    EXPECT_EQ(logic().state.searchResults.size(), 1);
    // Index 2 is Bea, after Me and Ann. This is a copy, so renaming it below leaves the picker's
    // own members alone.
    app::Members remarked = logic().state.members.at(2);
    ASSERT_EQ(remarked.userUUid, QStringLiteral("bea-uuid"));
    EXPECT_TRUE(app::call_people::matching(QList<app::Members>{remarked}, QStringLiteral("xyz")).isEmpty());
    // Now the nickname matches "zed" but the remark "Beatrice" does not. The result stays empty,
    // since a remark hides the nickname from the search.
    remarked.nickName = QStringLiteral("Zed");
    EXPECT_TRUE(app::call_people::matching(QList<app::Members>{remarked}, QStringLiteral("zed")).isEmpty());

    // A pick clears the search.
    field->setText(QStringLiteral("ann"));
    testing_support::spin();
    // The search has narrowed the list to Ann, so the first row is hers. After the click the field
    // is empty and all four rows are back.
    ASSERT_EQ(rows().size(), 1);
    QTest::mouseClick(rows()[0], Qt::LeftButton);
    testing_support::spin();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(logic().state.searchResults.isEmpty());
    EXPECT_EQ(rows().size(), 4);
}

// Needs no fixture, as the search works only on the logic's own state.
TEST(CallPeopleSearch, TheCallWindowPickerSearchesAsTheMemberPickerDoes)
{
    app::PcFriendListLogic logic;
    logic.state.friends.assign({friendEntry(8, QStringLiteral("Ann"), QStringLiteral("a")),
                                friendEntry(9, QStringLiteral("Bea"), QStringLiteral("b"), QStringLiteral("Queen"))});
    // The cases run on one logic in this order, so each call has to replace the earlier results:
    // "QUEEN" finds Bea by her remark, and "bea" right after it must fall back to none.
    const std::pair<const char*, qsizetype> cases[] = {{"ann", 1}, {"QUEEN", 1}, {"bea", 0}, {"   ", 0}, {"", 0}};
    for (const auto& [text, count] : cases) {
        logic.searchFriend(QString::fromUtf8(text));
        EXPECT_EQ(logic.state.searchResults.size(), count) << text;
    }
}

// The call window's candidates, asked from a scripted main window.
class CallWindowCandidates : public PeopleFixture {
protected:
    void SetUp() override
    {
        PeopleFixture::SetUp();
        // Stands in for the main window. Each call is noted as method, colon and argument, such as
        // "getFriendListFromServer:501", and answered from the map; a method without an entry gets
        // an invalid QVariant.
        platform::MultiWindow::instance().setMethodHandler(
            platform::MultiWindow::kMainWindowId,
            [this](QString method, QVariant argument, qint64) -> QCoro::Task<QVariant> {
                asked << method + QLatin1Char(':') + argument.toString();
                co_return answers.value(method);
            });
    }
    // The main window answers with JSON text and not a structured value, so the list is wrapped
    // under "friendList" and dumped to a string.
    static QVariant listOf(const Json& entries) { return QString::fromStdString(Json{{"friendList", entries}}.dump()); }
    // Starts with a fresh logic, runs the load to its end and returns the uuids in list order. A
    // person without a uuid shows up as "-", which keeps them apart from one whose uuid is an
    // empty string. The logic stays in the fixture so that a test can look further.
    QStringList loadUuids(bool group, QList<app::ChatUserModel> inCall = {})
    {
        logic = std::make_unique<app::PcFriendListLogic>();
        logic->state.isGroup = group;
        logic->state.groupId = QStringLiteral("501");
        logic->state.roomMembers = std::move(inCall);
        testing_support::await(logic->getCombinedFriendAndGroupMembers());
        QStringList uuids;
        for (const app::FriendList& person : logic->state.friends.value()) {
            uuids << person.userUUid.value_or(QStringLiteral("-"));
        }
        return uuids;
    }

    QMap<QString, QVariant> answers;
    // Grows over the whole test; a second loadUuids() adds to it and does not start it again.
    QStringList asked;
    std::unique_ptr<app::PcFriendListLogic> logic;
};

TEST_F(CallWindowCandidates, GroupMembersFirstThenFriendsOnceEachWithoutOwnOrCancelled)
{
    // The group answer holds the own record, two people with an empty uuid and a cancelled
    // account. The friends repeat Ann and the own record, so only Dan adds someone new.
    answers[QStringLiteral("getFriendListFromServer")] = listOf(Json::array(
        {memberEntry(9, QStringLiteral("Bea"), QStringLiteral("bea-uuid")), memberEntry(7, QStringLiteral("Me"), kOwnUuid),
         memberEntry(11, QStringLiteral("NoId1"), QString()), memberEntry(8, QStringLiteral("Ann"), QStringLiteral("ann-uuid")),
         memberEntry(12, QStringLiteral("NoId2"), QString()),
         memberEntry(13, QStringLiteral("Gone"), QStringLiteral("gone-uuid"), {}, true)}));
    answers[QStringLiteral("getFriendList")] = listOf(Json::array(
        {memberEntry(20, QStringLiteral("Dan"), QStringLiteral("dan-uuid")), memberEntry(8, QStringLiteral("Ann"), QStringLiteral("ann-uuid")),
         memberEntry(7, QStringLiteral("Me"), kOwnUuid)}));
    const QStringList uuids = loadUuids(true, {participant(QStringLiteral("dan-uuid"))});
    // Six members shrink to three: Me and Gone are dropped, and the two empty uuids share one
    // place. Dan follows from the friends, after the members.
    EXPECT_EQ(uuids, (QStringList{QStringLiteral("bea-uuid"), QString(), QStringLiteral("ann-uuid"), QStringLiteral("dan-uuid")}));
    EXPECT_TRUE(asked.contains(QStringLiteral("getFriendListFromServer:501")));
    const QList<app::FriendList> candidates = logic->state.friends.value();
    EXPECT_TRUE(candidates[2].isGroupMember); // Ann, a friend and a member, as the member
    EXPECT_EQ(candidates[1].nickName, QStringLiteral("NoId2")); // the later duplicate in the earlier place
    EXPECT_FALSE(candidates[3].isGroupMember);
    EXPECT_EQ(candidates[3].isSelected, true); // already in the call: ticked, faded, not picked
    EXPECT_DOUBLE_EQ(logic->getOpacity(candidates[3]), 0.45);
    EXPECT_TRUE(logic->state.selected.isEmpty());
    // Being ticked does not make Dan a pick: a tap on him neither adds him nor clears his tick
    // into a selection.
    logic->selectFriend(candidates[3]);
    EXPECT_TRUE(logic->state.selected.isEmpty());
}

TEST_F(CallWindowCandidates, AnswersThatAreNoListOrNoJson)
{
    // Valid JSON without a friend list simply means no candidates, and nothing is logged.
    answers[QStringLiteral("getFriendList")] = QStringLiteral("{\"other\": 1}");
    EXPECT_TRUE(loadUuids(false).isEmpty());
    EXPECT_TRUE(console.filter(QStringLiteral("Error occurred")).isEmpty());

    // Text that cannot be parsed also ends with no candidates, but is logged once. The loading
    // flag has to be off again even on this path, or the picker would seem to load for good.
    answers[QStringLiteral("getFriendList")] = QStringLiteral("not json");
    EXPECT_TRUE(loadUuids(false).isEmpty());
    EXPECT_EQ(console.filter(QStringLiteral("Error occurred while combining friend and group members: ")).size(), 1);
    EXPECT_FALSE(logic->loading.value());
}

TEST_F(CallWindowCandidates, AOneToOneCallOffersFriendsOnly)
{
    // The member answer is scripted on purpose although it must not be used. Bea would appear if
    // the logic asked for it, and the list of calls shows that only the friends were requested.
    answers[QStringLiteral("getFriendListFromServer")] = listOf(Json::array({memberEntry(9, QStringLiteral("Bea"), QStringLiteral("bea-uuid"))}));
    answers[QStringLiteral("getFriendList")] = listOf(Json::array({memberEntry(20, QStringLiteral("Dan"), QStringLiteral("dan-uuid"))}));
    EXPECT_EQ(loadUuids(false), QStringList{QStringLiteral("dan-uuid")});
    EXPECT_EQ(asked, QStringList{QStringLiteral("getFriendList:")});
}

} // namespace
