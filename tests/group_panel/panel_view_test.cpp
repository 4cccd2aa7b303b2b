// The panel as the owner and as an ordinary member sees it: its rows, the grid's marks, the leave texts, one
// card per double click, and no history without the group's conversation.
#include "group_panel_fixture.h"

#include "app/chat_screen/group_pc_member_widget.h"
#include "app/chat_screen/pc_user_info_widget.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"

#include <QLabel>

namespace {

using namespace group_panel_test;

TEST_F(GroupPanelTest, TheOwnerSeesEveryRowAndDissolvesWhileAnOrdinaryMemberOnlyLeaves) {
    // The eleven members take indices 0 to 10, and only the record at index 4 is a closed account.
    // The checks on tiles 4 and 3 below show that the mark follows that record alone.
    answerMembers(11, {{4, Json{{"isCancelAccount", 1}}}});
    openPanel();
    app::GroupPCMemberWidget* grid = panel->memberGrid();
    EXPECT_TRUE(panel->managersRow()->isVisible());
    EXPECT_EQ(panel->leaveLabel()->text(), QStringLiteral("Dissolve the group"));
    // 11 members and the add tile; the remove tile behind the expand control.
    ASSERT_EQ(grid->tiles().size(), 12);
    EXPECT_EQ(grid->tiles().back()->objectName(), QStringLiteral("addTile"));
    ASSERT_NE(grid->expandControl(), nullptr);
    EXPECT_EQ(grid->tiles().at(0)->findChild<QLabel*>(QStringLiteral("roleLabel"))->text(), QStringLiteral("Owner"));
    EXPECT_NE(grid->tiles().at(4)->findChild<QLabel*>(QStringLiteral("cancelledMark")), nullptr);
    EXPECT_EQ(grid->tiles().at(3)->findChild<QLabel*>(QStringLiteral("cancelledMark")), nullptr);
    QTest::mouseClick(grid->expandControl(), Qt::LeftButton);
    // Opened, the grid has its thirteenth tile: 11 members, add and remove. Collapsed it stops at
    // twelve, so the add tile still fitted and the remove tile did not.
    ASSERT_EQ(grid->tiles().size(), 13);
    EXPECT_EQ(grid->tiles().back()->objectName(), QStringLiteral("removeTile"));

    QTest::mouseClick(panel->leaveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    EXPECT_FALSE(popUp()->hasTitle());
    EXPECT_NE(popUp()->findChild<QLabel*>(), nullptr);
    QStringList texts;
    // The box has no title, so the question may sit in whichever label; the texts are gathered and
    // printed if the check fails.
    for (const QLabel* label : popUp()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Dissolve this group for all its members?"))) << texts.join('|').toStdString();
    QTest::mouseClick(popUp()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() == nullptr; }));
    // The box is already closed here, so an empty list means that neither asking nor cancelling
    // sent the request.
    EXPECT_TRUE(server.requestsTo(kQuitPath).isEmpty());
}

TEST_F(GroupPanelTest, AnOrdinaryMemberSeesNoAdministratorsAndGetsThePromptForTheName) {
    // The creator is 99 while the signed-in user is 7, so the panel must treat the user as someone
    // who does not own the group.
    answerGroup(2, 99, 13, 0);
    answerMembers(13);
    openPanel();
    EXPECT_FALSE(panel->managersRow()->isVisible());
    EXPECT_EQ(panel->leaveLabel()->text(), QStringLiteral("Leave the group"));
    EXPECT_EQ(panel->memberGrid()->tiles().size(), 12);
    // With 13 members the twelve collapsed places all go to members; no place is kept for an
    // action tile.
    EXPECT_EQ(panel->memberGrid()->tiles().back()->objectName(), QStringLiteral("memberTile"));
    QTest::mouseClick(panel->memberGrid()->expandControl(), Qt::LeftButton);
    EXPECT_EQ(panel->memberGrid()->tiles().size(), 13) << "all members, no action tile";

    panel->nameField()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    // The prompt and the loss of focus are waited for separately, because either may come an event
    // turn after the other.
    ASSERT_TRUE(waitUntil([&] { return !panel->nameField()->hasFocus(); }));
    QStringList texts;
    for (const QLabel* label : popUp()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Only group owners and administrators can edit")));
    app::OverlayHost::current()->dismissAll();
    drain();
    EXPECT_TRUE(server.requestsTo(kGroupUpdatePath).isEmpty()) << "leaving the field renames nothing";
}

TEST_F(GroupPanelTest, TheAdministratorsRowWaitsForTheMemberPage) {
    Json members{{"pageNum", 0}, {"pageSize", 200}, {"total", 1}, {"list", Json::array({member(0)})}};
    ApiAnswer late = ApiAnswer::success(members);
    // The delay opens a gap in which the group is known and its members are not, the state the
    // first checks look at.
    late.delay = std::chrono::milliseconds(600);
    server.on(kMemberListPath, late);
    panel = new GroupPCManagerView(window.get());
    panel->build(QStringLiteral("42"), group, true);
    ASSERT_TRUE(waitUntil([&] { return panel->controller()->groupModel.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->controller()->membersModel.has_value());
    // isVisibleTo asks whether the row would show if the panel did, so the answer does not depend
    // on the window being on screen.
    EXPECT_FALSE(panel->managersRow()->isVisibleTo(panel));
    ASSERT_TRUE(waitUntil([&] { return panel->controller()->membersModel.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(panel->managersRow()->isVisibleTo(panel));
}

TEST_F(GroupPanelTest, ADoubleClickOnAMemberOpensOneCard) {
    server.on(kFriendInfoPath, ApiAnswer::success(Json{{"userId", 101},
                                                       {"userUUid", "member-1"},
                                                       {"nickName", "Member 1"},
                                                       {"isBlackState", 1}}));
    openPanel();
    // Requests made while opening are dropped, so the count below covers the two clicks only.
    server.clearRequests();
    app::ThrottleButton* tile = panel->memberGrid()->tiles().at(1);
    QTest::mouseClick(tile, Qt::LeftButton);
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return qobject_cast<app::PCUserInfoWidget*>(app::OverlayHost::current()->topContent()) != nullptr;
    }));
    // Time for a second request to arrive; without it a count of one could merely be early.
    drain();
    EXPECT_EQ(server.requestsTo(kFriendInfoPath).size(), 1);
    EXPECT_EQ(server.requestsTo(kFriendInfoPath).front().json().value("uuid", std::string()), "member-1");
    EXPECT_TRUE(panel->controller()->isBlack.value()) << "the card's switch follows the record";
    auto* card = qobject_cast<app::PCUserInfoWidget*>(app::OverlayHost::current()->topContent());
    EXPECT_EQ(card->member().userUUid, QStringLiteral("member-1"));
    // The friend answer above has no memberType, so this value cannot have come from it.
    EXPECT_EQ(card->member().memberType, 3);
}

TEST_F(GroupPanelTest, TheHistoryOpensNothingWithoutTheGroupsConversation) {
    openPanel();
    // Kept for a comparison by pointer: the same content on top, or still none, means nothing was
    // opened.
    const QWidget* before = app::OverlayHost::current()->topContent();
    QTest::mouseClick(panel->historyRow(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(app::OverlayHost::current()->topContent(), before);
    EXPECT_TRUE(framework::Registry::instance().isRegistered<app::PCGroupChatManagersController>());
}

} // namespace
