/*
 * Checks the pickers that choose people for a call, first through their logics alone and then
 * through built pages. The early tests fill a logic's state by hand, tap entries and read back the
 * selected list, the entry's own flag and the search text, which have to change together. The
 * later tests show a page, find its widgets by object name, click or type, and let the event loop
 * run before reading the rows again. A person counts as already in the call when their uuid
 * matches a member's, so the helpers below build friends and members around uuids of the form
 * "uuid-1".
 */
#include "app/calls/call_invite_pickers.h"
#include "app/calls/window/pc_select_member_page.h"
#include "tests/calls/call_people_fixture.h"
#include "app/core/translation_service.h"
#include "app/ui_kit/avatar_views.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "tests/support/test_support.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Derives the identifying fields from the id so that entries never clash: id 3 gives "uuid-3",
// random uid 503 and channel "own-3". The remark is assigned even when it is empty, so a friend
// without one carries an empty string here.
app::FriendList friendOf(qint64 id, const QString& name, const QString& remark = {})
{
    app::FriendList entry;
    entry.userId = id;
    entry.userUUid = QStringLiteral("uuid-") + QString::number(id);
    entry.nickName = name;
    entry.friendRemark = remark;
    entry.randomUid = 500 + id;
    entry.selfChannelName = QStringLiteral("own-") + QString::number(id);
    return entry;
}

// Sets the uuid alone, which is enough for the pickers to recognise a friend as already present.
// It must have the form friendOf() builds, or no friend will match.
app::ChatUserModel memberWithUuid(const QString& uuid)
{
    app::ChatUserModel member;
    member.uuid = uuid;
    return member;
}

// The logics reach the repository, so the pickers run against the fake API.
class InvitePickers : public people_test::PeopleFixture {};

// Ann's "uuid-1" is in the user list and Bea's "uuid-2" is not, so the same tap is ignored for one
// and toggles the other.
TEST_F(InvitePickers, TheRoomPickerIgnoresMembersAndTogglesOthers)
{
    app::FriendListLogic logic;
    logic.state.userList = {memberWithUuid(QStringLiteral("uuid-1"))};
    logic.state.friends.assign({friendOf(1, QStringLiteral("Ann")), friendOf(2, QStringLiteral("Bea"))});
    logic.state.searchText.setValue(QStringLiteral("be"));

    logic.selectFriend(logic.state.friends.at(0));
    EXPECT_TRUE(logic.state.selected.isEmpty());
    EXPECT_EQ(logic.state.searchText.value(), QStringLiteral("be")); // an ignored tap changes nothing

    logic.selectFriend(logic.state.friends.at(1));
    // One tap has three effects: the entry joins the selected list, its own flag in the friends
    // list turns on, and the search text "be" is cleared.
    ASSERT_EQ(logic.state.selected.size(), 1);
    EXPECT_EQ(logic.state.friends.at(1).isSelected, true);
    EXPECT_TRUE(logic.state.searchText.value().isEmpty());
    // The entry is read from the list again because the first tap changed its flag there. The
    // second tap has to undo both the selected list and that flag.
    logic.selectFriend(logic.state.friends.at(1));
    EXPECT_TRUE(logic.state.selected.isEmpty());
    EXPECT_EQ(logic.state.friends.at(1).isSelected, false);
}

TEST_F(InvitePickers, TheDesktopPickerKeepsTheOrderChosenAndFadesMembers)
{
    app::PcFriendListLogic logic;
    logic.state.roomMembers = {memberWithUuid(QStringLiteral("uuid-1"))};
    logic.state.friends.assign(
        {friendOf(1, QStringLiteral("Ann")), friendOf(2, QStringLiteral("Bea")), friendOf(3, QStringLiteral("Cy"))});
    // A member's row is drawn at 0.45 and anyone else's at full opacity. Ann matches the room
    // member "uuid-1" and Bea matches nobody.
    EXPECT_DOUBLE_EQ(logic.getOpacity(logic.state.friends.at(0)), 0.45);
    EXPECT_DOUBLE_EQ(logic.getOpacity(logic.state.friends.at(1)), 1.0);

    // The taps go to ids 1, 3 and 2. Id 1 is in the room and drops out, which leaves 3 before 2:
    // the order of the taps, not that of the friends list.
    logic.selectFriend(logic.state.friends.at(0));
    logic.selectFriend(logic.state.friends.at(2));
    logic.selectFriend(logic.state.friends.at(1));
    ASSERT_EQ(logic.state.selected.size(), 2);
    EXPECT_EQ(logic.state.selected.at(0).userId, 3);
    EXPECT_EQ(logic.state.selected.at(1).userId, 2);

    // A search is set first to show that removing a chosen friend clears it, just as picking one
    // does. The removed entry is id 3, which sits at index 2 of the friends list.
    logic.state.searchText.setValue(QStringLiteral("c"));
    logic.deleteSelectedFriend(logic.state.selected.at(0));
    EXPECT_EQ(logic.state.selected.size(), 1);
    EXPECT_EQ(logic.state.friends.at(2).isSelected, false);
    EXPECT_TRUE(logic.state.searchText.value().isEmpty());
}

TEST_F(InvitePickers, TheBindingsRegisterTheirLogicsOnFirstUse)
{
    framework::Registry& registry = framework::Registry::instance();
    // The fixture has emptied the registry, so whatever is registered after these two calls comes
    // from the bindings. SelectFriendLogic is expected as well, although no binding here carries
    // its name.
    app::FriendListBinding().dependencies();
    app::GroupListBinding().dependencies();
    EXPECT_TRUE(registry.isRegistered<app::FriendListLogic>());
    EXPECT_TRUE(registry.isRegistered<app::GroupListLogic>());
    EXPECT_TRUE(registry.isRegistered<app::SelectFriendLogic>());
    EXPECT_TRUE(registry.find<app::FriendListLogic>().state.selected.isEmpty());

    // Two pages built without arguments resolve to the same logic object, so state written through
    // one is seen by the other. A test that needs a fresh logic has to remove the old one from the
    // registry first.
    app::PcSelectMemberPage first;
    app::PcSelectMemberPage second;
    EXPECT_EQ(&first.logic(), &second.logic());
}

// The call window's friend picker and the chat's member picker lay out one card, each with its own sizes: six
// people picked show in rows of the picker's height with avatars of its side, and their chips fill grid rows
// of the picker's width.
TEST_F(InvitePickers, EachDesktopPickerKeepsItsOwnRowsAndChipRows)
{
    // Results go out through references because the ASSERT macros need a function returning void.
    // A failed ASSERT leaves only this lambda; the caller goes on and compares whatever has been
    // written so far, or zeros.
    const auto measure = [](QWidget& page, const QString& rowName, int& rowHeight, int& avatarSide, int& chipsPerRow) {
        page.show();
        testing_support::spin();
        QList<QWidget*> rows;
        for (QWidget* row : page.findChildren<QWidget*>(rowName)) {
            // Asks whether the row would show inside the page, so rows hidden by the picker are
            // left out of the count.
            if (row->isVisibleTo(&page)) {
                rows << row;
            }
        }
        ASSERT_EQ(rows.size(), 6);
        rowHeight = rows.first()->height();
        avatarSide = rows.first()->findChild<app::ImageLoad*>()->width();
        auto* grid = static_cast<QGridLayout*>(page.findChild<QWidget*>(QStringLiteral("chosenGrid"))->layout());
        ASSERT_EQ(grid->count(), 6);
        chipsPerRow = 0;
        // The widest column used, plus one, is the number of chips in a full row. Six chips at
        // four a row use columns 0 to 3 and then 0 to 1, giving 4; at five a row they use 0 to 4
        // and then 0, giving 5. Six people are enough to make both grids wrap.
        for (int index = 0; index < grid->count(); ++index) {
            int row = 0;
            int column = 0;
            int rowSpan = 0;
            int columnSpan = 0;
            grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
            chipsPerRow = std::max(chipsPerRow, column + 1);
        }
    };
    struct Case {
        const char* picker;
        int rowHeight;
        int avatarSide;
        int chipsPerRow;
    };
    const Case cases[] = {{"friends", 44, 32, 4}, {"members", 60, 48, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picker);
        int rowHeight = 0;
        int avatarSide = 0;
        int chipsPerRow = 0;
        // Wrapping the name in a QByteArray compares the characters; comparing two char pointers
        // would compare addresses.
        if (QByteArray(c.picker) == "friends") {
            QList<app::FriendList> people;
            for (int id = 1; id <= 6; ++id) {
                people.append(friendOf(id, QStringLiteral("Friend %1").arg(id)));
            }
            app::PcFriendListPage page(app::PcFriendListArguments{}, people);
            // Picks go through the logic before the page is shown, so rows and chips are measured
            // with all six people chosen.
            for (int index = 0; index < 6; ++index) {
                page.logic().selectFriend(page.logic().state.friends.at(index));
            }
            measure(page, QStringLiteral("candidateRow"), rowHeight, avatarSide, chipsPerRow);
        } else {
            app::PcSelectMemberPage page;
            QList<app::Members> people;
            for (int id = 1; id <= 6; ++id) {
                app::Members member;
                member.userId = id;
                member.userUUid = QStringLiteral("member-") + QString::number(id);
                member.nickName = QStringLiteral("Member %1").arg(id);
                people.append(member);
            }
            // This page is built without arguments, so its members are put straight into the state
            // instead of being loaded from the server.
            page.logic().state.members.assign(people);
            for (int index = 0; index < 6; ++index) {
                page.logic().selectFriend(page.logic().state.members.at(index));
            }
            measure(page, QStringLiteral("memberRow"), rowHeight, avatarSide, chipsPerRow);
            // The logic is held by the registry and outlives the page unless it is removed. This
            // page is never finished, so the removal is done by hand.
            framework::Registry::instance().remove<app::PcSelectMemberLogic>();
        }
        EXPECT_EQ(rowHeight, c.rowHeight);
        EXPECT_EQ(avatarSide, c.avatarSide);
        EXPECT_EQ(chipsPerRow, c.chipsPerRow);
    }
}

// Shows the call window's picker with three friends, of whom Ann is already in the room, and
// records how the dialog closes. Cy has a remark, "Cyrus", to show which name a row prefers.
class DesktopFriendPicker : public InvitePickers {
protected:
    void SetUp() override
    {
        InvitePickers::SetUp();
        app::PcFriendListArguments arguments;
        arguments.userId = QStringLiteral("7");
        arguments.channelName = QStringLiteral("chpeer0777");
        arguments.roomMembers = {memberWithUuid(QStringLiteral("uuid-1"))};
        page = std::make_unique<app::PcFriendListPage>(
            arguments, QList<app::FriendList>{friendOf(1, QStringLiteral("Ann")), friendOf(2, QStringLiteral("Bea")),
                                               friendOf(3, QStringLiteral("Cy"), QStringLiteral("Cyrus"))});
        page->onClose = [this](std::optional<QList<app::ChatUserModel>> chosen) {
            ++closes;
            answer = std::move(chosen);
        };
        page->show();
    }
    // The page goes before the base class takes down the registry, the window and the assets, so
    // it never outlives what it was built on.
    void TearDown() override
    {
        page.reset();
        InvitePickers::TearDown();
    }
    // Gathers the rows the page currently shows, in the order findChildren returns them. Call it
    // again after a click and a spin instead of keeping old pointers, since the page may have
    // rebuilt its rows.
    QList<QWidget*> rows() const
    {
        QList<QWidget*> found;
        for (QWidget* row : page->findChildren<QWidget*>(QStringLiteral("candidateRow"))) {
            if (row->isVisibleTo(page.get())) {
                found << row;
            }
        }
        return found;
    }

    std::unique_ptr<app::PcFriendListPage> page;
    int closes = 0;
    // Empty both before the dialog closes and after a cancel, so read it together with closes to
    // tell the two apart.
    std::optional<QList<app::ChatUserModel>> answer;
};

TEST_F(DesktopFriendPicker, RowsTickAndFadeAndAnswerInTheOrderChosen)
{
    QList<QWidget*> shown = rows();
    ASSERT_EQ(shown.size(), 3);
    // Ann's row is at index 0 and is faded through the tick's opacity property, the same 0.45 the
    // logic reports for a member.
    EXPECT_DOUBLE_EQ(shown[0]->findChild<QLabel*>(QStringLiteral("tick"))->property("opacity").toDouble(), 0.45);
    EXPECT_EQ(shown[2]->findChild<QLabel*>(QStringLiteral("name"))->text(), QStringLiteral("Cyrus"));

    page->finish();
    EXPECT_EQ(closes, 0); // nothing chosen: the dialog stays

    QTest::mouseClick(shown[0], Qt::LeftButton); // already in the call
    QTest::mouseClick(shown[2], Qt::LeftButton);
    testing_support::spin();
    // Cy was clicked first and Bea second. The spin in between lets the page take in the first
    // pick before the rows are looked up again.
    QTest::mouseClick(rows()[1], Qt::LeftButton);
    testing_support::spin();
    EXPECT_EQ(rows()[2]->findChild<QLabel*>(QStringLiteral("tick"))->property("asset").toString(),
              QStringLiteral("assets/images/chat/pitch_on.png"));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("chosenCount"))->text(),
              QStringLiteral("2 ") + framework::translate(QStringLiteral("contacts")));
    page->finish();
    ASSERT_EQ(closes, 1);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), 2);
    // The answer carries user ids as text: the friend with the number 3 comes back as "3". Cy
    // comes before Bea because he was picked first, although his row is lower.
    EXPECT_EQ(answer->at(0).userId, QStringLiteral("3"));
    EXPECT_EQ(answer->at(1).userId, QStringLiteral("2"));
    for (const app::ChatUserModel& chosen : *answer) {
        EXPECT_TRUE(chosen.isMute);
        EXPECT_FALSE(chosen.isJoin);
        EXPECT_FALSE(chosen.isOwner);
    }
}

TEST_F(DesktopFriendPicker, SearchingAndCancelling)
{
    auto* search = page->findChild<QLineEdit*>(QStringLiteral("friendSearch"));
    // Lower-case "bea" finds the friend "Bea", so one of the three rows stays. "zzz" leaves none
    // and brings up the notice, and clearing the field restores all three.
    search->setText(QStringLiteral("bea"));
    testing_support::spin();
    EXPECT_EQ(rows().size(), 1);
    search->setText(QStringLiteral("zzz"));
    testing_support::spin();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("noSearchResult")));
    search->setText(QString());
    testing_support::spin();
    EXPECT_EQ(rows().size(), 3);

    // Cancelling closes the dialog once and hands back no list at all, which a caller can tell
    // from a list of people.
    page->cancel();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(answer);
}

} // namespace
