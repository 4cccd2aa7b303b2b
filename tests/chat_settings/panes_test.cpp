/*
 * Drives the friend pane and the user card as real widgets: clicks, keys and focus events go in,
 * and labels, switches, toasts, requests and published messages are read back. One top-level
 * window hosts the overlays, so the card and its confirm pop-up are found as the host's top
 * content. Results arrive through the event loop, which is why the tests wait for a condition
 * before they look at the rest. The blacklist test walks one card through cancel, refusal,
 * confirmation and removal, each stage starting from the state the last one left.
 */
#include "chat_settings_fixture.h"

#include "app/chat_screen/pc_friend_info_right_view.h"
#include "app/chat_screen/pc_user_info_widget.h"
#include "app/groups/group_pc_manager_controller.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/settings_rows.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace chat_settings_test;
using app::PCFriendInfoRightView;
using app::PCUserInfoWidget;

// The panes in a window of their own that shows the overlays.
class PanesTest : public ChatSettingsTest {
protected:
    void SetUp() override {
        // The base fixture goes first, because the server that gets its handler below belongs to
        // it.
        ChatSettingsTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(1000, 760);
        app::OverlayHost::install(window.get());
        window->show();
        QApplication::setActiveWindow(window.get());
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Each friend's record by the uuid asked for.
        server.on(kFriendInfoPath, [this](const fakes::ApiRequest& request) {
            // A request without a uuid reads as an empty string, and whatever is not carol-uuid is
            // answered with Bob's record.
            const std::string uuid = request.json().value("uuid", "");
            if (uuid == "carol-uuid") {
                return ApiAnswer::success(Json{{"userId", 13},
                                               {"userUUid", "carol-uuid"},
                                               {"nickName", "Carol"},
                                               {"chatChannelName", "chcarol0001"},
                                               {"randomNo", "im77"}});
            }
            return ApiAnswer::success(bobRecord());
        });
    }

    void TearDown() override {
        // Overlays are dismissed while the window and the controllers still exist. The controllers
        // then leave the registry, and the base fixture is taken down last.
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
        framework::Registry::instance().remove<app::PCFriendInfoRightController>({}, true);
        framework::Registry::instance().remove<app::GroupPCManagerController>({}, true);
        // Deletes the panes and fields too: the tests create them with new and leave them to their
        // Qt parent.
        window.reset();
        ChatSettingsTest::TearDown();
    }

    PCUserInfoWidget* showCard(const app::FriendList& user) {
        // The pass through the event loop lets the card settle before it is looked up. The cast
        // gives null if something else is on top, so callers assert the result before using it.
        app::PCUserInfoWidget::show(user);
        QCoreApplication::processEvents();
        return qobject_cast<PCUserInfoWidget*>(app::OverlayHost::current()->topContent());
    }

    // The confirm pop-up on top of the overlays.
    app::MyPopUpBox* popUp() const {
        // With the card itself on top the cast fails and gives null. The tests use that as the
        // sign that the pop-up has closed, so they wait for null as well as for non-null.
        return qobject_cast<app::MyPopUpBox*>(app::OverlayHost::current()->topContent());
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(PanesTest, ThePaneShowsTheFriendOfEachOpeningAndHisNumberWithoutIm) {
    auto* pane = new PCFriendInfoRightView(window.get());
    pane->build(QStringLiteral("peer-uuid"), peer, true);
    ASSERT_TRUE(waitUntil([&] { return pane->nameLabel()->text() == QStringLiteral("Bob"); }));
    EXPECT_EQ(pane->numberLabel()->text(), QStringLiteral("IM：20481"));
    EXPECT_EQ(pane->muteIcon(), QStringLiteral("ic_unmut"));
    EXPECT_FALSE(pane->muteSwitch()->value());
    ASSERT_TRUE(waitUntil([&] { return pane->isVisible(); })) << "slid in";

    // Closes the pane with false and opens it for someone else. The name, the number and the
    // controller's uuid must then all be Carol's, with nothing left from Bob.
    pane->build(QStringLiteral("peer-uuid"), peer, false);
    const MessageBodyPtr carol = conversation(QStringLiteral("chcarol0001"));
    pane->build(QStringLiteral("carol-uuid"), carol, true);
    ASSERT_TRUE(waitUntil([&] { return pane->nameLabel()->text() == QStringLiteral("Carol"); }));
    EXPECT_EQ(pane->controller()->friendUuid, QStringLiteral("carol-uuid"));
    // Carol's record holds im77: the prefix is dropped and the label puts its own in front of 77.
    EXPECT_EQ(pane->numberLabel()->text(), QStringLiteral("IM：77"));
}

TEST_F(PanesTest, AMutedFriendShowsTheMutedRowAndTheRemarkFieldSavesOncePerLeaving) {
    // From here the answer is a Bob whose voice value is 2, which the pane shows as muted.
    server.on(kFriendInfoPath, ApiAnswer::success(bobRecord(std::nullopt, 2)));
    auto* other = new QLineEdit(window.get());
    auto* pane = new PCFriendInfoRightView(window.get());
    pane->build(QStringLiteral("peer-uuid"), peer, true);
    ASSERT_TRUE(waitUntil([&] { return pane->nameLabel()->text() == QStringLiteral("Bob"); }));
    EXPECT_EQ(pane->muteIcon(), QStringLiteral("ic_mute"));
    EXPECT_EQ(pane->muteLabel()->text(), QStringLiteral("Notifications muted"));
    EXPECT_TRUE(pane->muteSwitch()->value());

    // Earlier traffic is forgotten, so the count below covers only the saves of this one leaving.
    server.clearRequests();
    // Into the field and out again, as a click elsewhere moves the focus.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    // sendEvent delivers at once, so the field sees entering and leaving in this order whatever
    // the window system does with the focus.
    QApplication::sendEvent(pane->remarkField(), &in);
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(pane->remarkField(), &out);
    // A real focus change follows the two sent events, and the total must still be a single save.
    other->setFocus();
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Saved")); }));
    // The toast proves one save. Draining gives a second one the time to reach the server, so that
    // the count of 1 means something.
    drain();
    const std::vector<Json> saves = bodiesTo(kFriendUpdatePath);
    ASSERT_EQ(saves.size(), 1u);
    // Nothing was typed, so the remark is sent as an empty string and not left out.
    EXPECT_EQ(saves.front(), (Json{{"friend_user_id", 12}, {"userId", 7}, {"friendRemark", ""}}));
}

TEST_F(PanesTest, ANonFriendsCardOffersOnlyTheFriendRequestAndKeepsItsRemark) {
    app::FriendList stranger;
    stranger.userId = 40;
    stranger.nickName = QStringLiteral("Dan");
    stranger.randomNo = QStringLiteral("im555");
    PCUserInfoWidget* card = showCard(stranger);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->complaintRow(), nullptr);
    EXPECT_EQ(card->blacklistSwitch(), nullptr);
    // The request to become friends is the only action. The complaint row and the blacklist switch
    // are absent altogether, their accessors being null.
    ASSERT_EQ(card->actionIcons().size(), 1);
    EXPECT_EQ(card->actionIcons().front()->objectName(), QStringLiteral("ic_add_friend"));
    EXPECT_EQ(card->nameLabel()->text(), QStringLiteral("Dan"));
    // isVisibleTo asks whether the line would show if the card did, so the answer does not depend
    // on the card being on screen.
    EXPECT_FALSE(card->nicknameLine()->isVisibleTo(card));

    server.clearRequests();
    QTest::keyClicks(card->remarkField(), QStringLiteral("Dan from work"));
    QTest::keyClick(card->remarkField(), Qt::Key_Return);
    drain();
    // Return ends the editing, yet no update goes out for someone who is not a friend. The text is
    // kept only in the card's controller.
    EXPECT_TRUE(server.requestsTo(kFriendUpdatePath).isEmpty());
    EXPECT_EQ(card->controller()->remarkController.value(), QStringLiteral("Dan from work"));
}

TEST_F(PanesTest, AFriendsCardReadsTheRemarkFirstAndTheBlacklistFollowsThePopUp) {
    // A copy, so that the fixture's bob keeps his record without a remark.
    app::FriendList friendWithRemark = bob;
    friendWithRemark.friendRemark = QStringLiteral("Bobby");
    PCUserInfoWidget* card = showCard(friendWithRemark);
    ASSERT_NE(card, nullptr);
    // The remark takes the place of the name, and the nickname moves to a line of its own.
    EXPECT_EQ(card->nameLabel()->text(), QStringLiteral("Bobby"));
    EXPECT_EQ(card->nicknameLine()->text(), QStringLiteral("Nickname: Bob"));
    EXPECT_EQ(card->remarkField()->placeholderText(), QStringLiteral("Bobby"));
    ASSERT_NE(card->blacklistSwitch(), nullptr);

    // On, then "cancel": nothing is sent and the switch is off again.
    server.clearRequests();
    QTest::mouseClick(card->blacklistSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    // The switch runs ahead of the result: isBlack is already true while the pop-up waits, whereas
    // the user's isBlackState changes only after the server agrees. Cancelling therefore has to
    // put isBlack back.
    EXPECT_TRUE(card->controller()->isBlack.value());
    QTest::mouseClick(popUp()->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(card->controller()->isBlack.value());
    EXPECT_FALSE(card->blacklistSwitch()->value());
    EXPECT_FALSE(card->user().isBlackState);
    EXPECT_TRUE(server.requestsTo(kAddBlackPath).isEmpty());

    // A refused blacklisting shows the server's message and leaves the switch off.
    server.on(kAddBlackPath, ApiAnswer::failure(1001, QStringLiteral("Cannot block an official account")));
    QTest::mouseClick(card->blacklistSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    QTest::mouseClick(popUp()->okButton(), Qt::LeftButton);
    // A refusal leaves isBlackState as it was, so the toast is the event to wait for.
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Cannot block an official account")); }));
    EXPECT_FALSE(card->controller()->isBlack.value());
    EXPECT_FALSE(card->user().isBlackState);

    // A confirmed one goes to the server and is told to the user's conversation.
    server.on(kAddBlackPath, ApiAnswer::success());
    QTest::mouseClick(card->blacklistSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    QTest::mouseClick(popUp()->okButton(), Qt::LeftButton);
    // This flag turns only after the server's success, which makes it the end of the confirmed
    // path.
    ASSERT_TRUE(waitUntil([&] { return card->user().isBlackState; }));
    EXPECT_TRUE(card->controller()->isBlack.value());
    EXPECT_TRUE(card->blacklistSwitch()->value());
    EXPECT_EQ(bodiesTo(kAddBlackPath).back(), (Json{{"user_id", 7}, {"black_user_id", 12}, {"description", ""}}));
    const Json told = unstamped(published(kPeerChannel, 1).back());
    // The uuid is that of the user who blocks, not of the one being blocked.
    EXPECT_EQ(told, (Json{{"mType", "extension"}, {"text", "addToBlacklist"}, {"uuid", kOwnUuid.toStdString()}}));
    EXPECT_TRUE(toasts.contains(QStringLiteral("Blocked"))) << toasts.join(QLatin1Char('|')).toStdString();

    // Off again: no pop-up, the removal goes to the server and is told in the user's language.
    server.on(kRemoveBlackPath, ApiAnswer::success());
    QTest::mouseClick(card->blacklistSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !card->user().isBlackState; }));
    EXPECT_TRUE(toasts.contains(QStringLiteral("Unblocked"))) << toasts.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(card->blacklistSwitch()->value());
}

} // namespace
