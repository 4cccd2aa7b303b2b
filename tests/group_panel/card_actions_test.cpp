// The member card's actions through the panel's controller: blocking, the friend request with its dialog,
// the forwarded card and the complaint.
#include "group_panel_fixture.h"

#include "app/chat_screen/group_pc_add_member_to_friend_view.h"
#include "app/chat_screen/pc_user_info_widget.h"
#include "app/conversation/chat_show_events.h"
#include "app/core/config.h"
#include "app/messaging/message_management_service.h"
#include "app/ui_kit/complaint_dialog.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using namespace group_panel_test;

// Someone of the group who is no friend of the user, with his own channel.
app::FriendList stranger() {
    // The id 40 and the channel "dan_self" come back in the tests below, as the receiver of the
    // request and as the place where its notice is looked for.
    app::FriendList record;
    record.userId = 40;
    record.userUUid = QStringLiteral("dan-uuid");
    record.nickName = QStringLiteral("Dan");
    record.selfChannelName = QStringLiteral("dan_self");
    return record;
}

class CardActionsTest : public GroupPanelTest {
protected:
    // The card on top of the overlays; null, with what lies on top instead, when something else covers it.
    app::PCUserInfoWidget* showCard(const app::FriendList& user) {
        app::PCUserInfoWidget::show(user);
        // Runs the events that showing the card has queued, so that the look at the top overlay
        // finds the settled state.
        QCoreApplication::processEvents();
        QWidget* top = app::OverlayHost::current()->topContent();
        auto* card = qobject_cast<app::PCUserInfoWidget*>(top);
        // An ASSERT cannot be used in a function that returns a value, so the failure is only
        // recorded here and the tests assert the returned card themselves.
        EXPECT_NE(card, nullptr) << "on top: " << (top ? top->metaObject()->className() : "nothing");
        return card;
    }
    app::GroupPCAddMemberToFriendView* addFriendDialog() const {
        // Null while anything else is on top, which lets openAddFriend poll it until the dialog
        // has come.
        return qobject_cast<app::GroupPCAddMemberToFriendView*>(app::OverlayHost::current()->topContent());
    }
    app::GroupPCAddMemberToFriendView* openAddFriend(app::PCUserInfoWidget* card) {
        // Relies on the add-friend action being the first of the card's icons.
        QTest::mouseClick(card->actionIcons().front(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return addFriendDialog() != nullptr; }));
        // Moves the fixture's timers on, as the blocking test does between its clicks, so that a
        // later click does not fall on the same moment as this one.
        timers.advance(400);
        return addFriendDialog();
    }
};

// The three rounds build on each other on one card: the dismissal leaves the switch off, the
// confirmation turns it on, and the refused unblock has to find it on.
TEST_F(CardActionsTest, BlockingConfirmedCancelledAndDismissedAndARefusedUnblockShowsTheBlockAgain) {
    app::PCUserInfoWidget* card = showCard(bob);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->blacklistSwitch(), nullptr);
    GroupPCManagerController* owner = card->controller();

    // Dismissed by a click beside it: nothing sent, the switch off.
    QTest::mouseClick(card->blacklistSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    app::OverlayHost::current()->dismissId(card->pullBlackDialog());
    ASSERT_TRUE(waitUntil([&] { return popUp() == nullptr; }));
    // The pop-up is gone by now, but what its closing has queued must run before the unchanged
    // state means anything.
    QCoreApplication::processEvents();
    EXPECT_FALSE(owner->isBlack.value());
    EXPECT_TRUE(server.requestsTo(kAddBlackPath).isEmpty());

    // Confirmed: one request, the block told to the friend's conversation.
    timers.advance(400);
    // The answer is set before the click, because the request goes out as soon as the pop-up is
    // confirmed.
    server.on(kAddBlackPath, ApiAnswer::success());
    QTest::mouseClick(card->blacklistSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    QTest::mouseClick(popUp()->okButton(), Qt::LeftButton);
    // Waits for the card's own record to change. A count of requests would only show that one was
    // sent, not that its answer was taken in.
    ASSERT_TRUE(waitUntil([&] { return card->user().isBlackState; }));
    EXPECT_EQ(server.requestsTo(kAddBlackPath).size(), 1);
    EXPECT_TRUE(owner->isBlack.value());

    // A refused unblock: the server still blocks him, and so does the card.
    timers.advance(400);
    // No pop-up is awaited this time: switching the block off sends its request straight from the
    // click.
    server.on(kRemoveBlackPath, ApiAnswer::failure(1001, QStringLiteral("Not now")));
    QTest::mouseClick(card->blacklistSwitch(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return toasts.contains(QStringLiteral("Not now")); }));
    QCoreApplication::processEvents();
    // The block is held in three places, the controller, the card's user record and the switch,
    // and all have to agree after the refusal.
    EXPECT_TRUE(owner->isBlack.value());
    EXPECT_TRUE(card->user().isBlackState);
    EXPECT_TRUE(card->blacklistSwitch()->value());
    // The friend must not be told of an unblock that the server refused.
    EXPECT_TRUE(notices(kPeerChannel, "removeFromBlacklist").empty());
}

// One controller serves all four attempts, so its fields carry over: the remark entered before the
// pending answer is the one that the successful request sends.
TEST_F(CardActionsTest, TheFriendRequestRefusesOneselfAndTheLimitAndSendsTheGreetingAndTheRemark) {
    GroupPCManagerController* owner = openController();
    QStringList messages;
    const auto showMessage = [&messages](QString text) { messages << text; };

    app::FriendList self = stranger();
    // 7 is the signed-in user's own id, the same that the request below carries as "sendUserID".
    self.userId = 7;
    testing_support::await(owner->addFriends(self, showMessage));
    EXPECT_TRUE(toasts.contains(QStringLiteral("You cannot add yourself")));

    // A reference into the service that the whole process shares, so writing to it changes the
    // count for every later test.
    int& friends = app::MessageManagementService::instance().contacts().friendCount;
    const int before = friends;
    // Exactly the maximum has to be refused already, not only one more than it.
    friends = app::AppConfig::maxFriends();
    testing_support::await(owner->addFriends(stranger(), showMessage));
    // Put back before the checks, so the raised count is gone whatever they find.
    friends = before;
    // Just one text: the limit is told through the callback, while the refusal of oneself went to
    // a toast.
    EXPECT_EQ(messages, QStringList{QStringLiteral("You have reached the maximum number of friends")});
    EXPECT_TRUE(server.requestsTo(kApplyPath).isEmpty());

    // The controller answers this code with its own sentence and not with the server's "pending".
    server.on(kApplyPath, ApiAnswer::failure(90005, QStringLiteral("pending")));
    owner->remarkController.setValue(QStringLiteral("Dan from the club"));
    testing_support::await(owner->addFriends(stranger(), showMessage));
    EXPECT_EQ(owner->errorMessage().value(), QStringLiteral("Request sent, waiting for the other side to accept"));
    EXPECT_EQ(owner->remarkText.value(), QStringLiteral("Dan from the club")) << "kept for another try";

    server.on(kApplyPath, ApiAnswer::success());
    testing_support::await(owner->addFriends(stranger(), showMessage));
    // The last of two requests; the first is the one that was answered with 90005.
    const Json sent = bodiesTo(kApplyPath).back();
    EXPECT_EQ(sent.value("sendUserID", 0), 7);
    EXPECT_EQ(sent.value("receiveUserID", 0), 40);
    // The test never enters a greeting, so this is the one the controller makes from the user's
    // name.
    EXPECT_EQ(sent.value("desc", std::string()), "I am:Mia");
    EXPECT_EQ(sent.value("remark", std::string()), "Dan from the club");
    EXPECT_TRUE(toasts.contains(QStringLiteral("Request sent, waiting for the answer")));
    // Success empties both fields, whereas the pending answer above kept the remark.
    EXPECT_TRUE(owner->remarkText.value().isEmpty());
    EXPECT_TRUE(owner->greetingText.value().isEmpty());
    // The notice may still be on its way when addFriends has ended, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !notices(QStringLiteral("dan_self"), "applyFriend").empty(); }));
    // Comparing the whole dumped text also fails on a key too many, which single lookups would
    // miss.
    EXPECT_EQ(notices(QStringLiteral("dan_self"), "applyFriend").front().dump(),
              Json({{"mType", "extension"}, {"text", "applyFriend"}, {"userChannel", kOwnChannel.toStdString()}}).dump());
}

// The dialog is opened three times. The greeting starts afresh at each opening, while the remark
// lives on in between and is emptied only by a successful request.
TEST_F(CardActionsTest, TheDialogShowsTheGreetingAgainAfterAnEditAndAfterASuccess) {
    server.on(kApplyPath, ApiAnswer::success());
    app::PCUserInfoWidget* card = showCard(stranger());
    ASSERT_NE(card, nullptr);
    app::GroupPCAddMemberToFriendView* dialog = openAddFriend(card);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->greetingField()->toPlainText(), QStringLiteral("I am:Mia"));
    EXPECT_FALSE(dialog->remarkField()->isClearButtonEnabled());
    // This text is dropped with the dialog; the next opening has to show the default greeting
    // again.
    dialog->greetingField()->setPlainText(QStringLiteral("Hello from the group"));
    // Of 25 typed characters the field keeps the first 20, and that is also what the request
    // carries further down.
    QTest::keyClicks(dialog->remarkField(), QString(25, QLatin1Char('r')));
    EXPECT_EQ(dialog->remarkField()->text().size(), 20) << "at most 20 characters";
    app::OverlayHost::current()->dismissAll();
    QCoreApplication::processEvents();

    card = showCard(stranger());
    ASSERT_NE(card, nullptr);
    dialog = openAddFriend(card);
    EXPECT_EQ(dialog->greetingField()->toPlainText(), QStringLiteral("I am:Mia"));
    EXPECT_EQ(dialog->remarkField()->text(), QString(20, QLatin1Char('r'))) << "the remark stays as typed";
    // The clear button goes with the content: off for the empty field of the first opening, on now
    // that a remark is there.
    EXPECT_TRUE(dialog->remarkField()->isClearButtonEnabled());
    QTest::mouseClick(dialog->completeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kApplyPath).size() == 1; }));
    // The wait above only shows that the request was sent. Its answer has to be worked off too,
    // since that is what empties the remark before the third opening.
    drain();
    EXPECT_EQ(bodiesTo(kApplyPath).front().value("remark", std::string()), std::string(20, 'r'));

    timers.advance(400);
    card = showCard(stranger());
    ASSERT_NE(card, nullptr);
    dialog = openAddFriend(card);
    EXPECT_EQ(dialog->greetingField()->toPlainText(), QStringLiteral("I am:Mia"));
    EXPECT_TRUE(dialog->remarkField()->text().isEmpty());
}

// Forwarding is seen from outside, through the event that the controller sends on the bus with the
// finished message.
TEST_F(CardActionsTest, TheForwardedCardCarriesDeviceFourInItsOwnOrder) {
    GroupPCManagerController* owner = openController();
    std::vector<app::ChatMessagePtr> forwarded;
    auto watch = app::IMEventBus::instance().on<app::ShowPcTranspondViewEvent>(
        [&forwarded](const app::ShowPcTranspondViewEvent& event) { forwarded = event.messages; });
    app::FriendList member = bob;
    // The fixture's record is changed in a copy. Channel and avatar are set here because the card
    // has to carry both.
    member.selfChannelName = QStringLiteral("bob_self");
    member.avatar = QStringLiteral("https://cdn.example/bob.png");
    owner->shareFriendInfoCard(member);
    ASSERT_TRUE(waitUntil([&] { return !forwarded.empty(); }));
    const app::ChatMessage& card = *forwarded.front();
    // The dumped text is compared as a whole, so a missing or an additional key fails as well as a
    // wrong value.
    EXPECT_EQ(card.map->dump(), Json({{"mType", "card"},
                                      {"channel", "bob_self"},
                                      {"uuid", "peer-uuid"},
                                      {"device", 4},
                                      {"cardAvatar", "https://cdn.example/bob.png"},
                                      {"fName", "Bob"},
                                      {"id", "im20481"},
                                      {"fUserId", 12}})
                                    .dump());
    // Avatar and name stand twice in the message, as fields of the record and inside its map.
    EXPECT_EQ(card.avatar, QStringLiteral("https://cdn.example/bob.png"));
    EXPECT_EQ(card.nickName, QStringLiteral("Bob"));
}

// The form is sent twice without being filled in again, so the second request proves that the
// refusal lost nothing.
TEST_F(CardActionsTest, AComplaintGoesOutWithItsReasonsInOrderAndARefusedOneKeepsTheForm) {
    openController();
    app::PCUserInfoWidget* card = showCard(bob);
    ASSERT_NE(card, nullptr);
    ASSERT_NE(card->complaintRow(), nullptr);
    QTest::mouseClick(card->complaintRow(), Qt::LeftButton);
    auto* dialog = qobject_cast<app::GroupPCComplaintDialog*>(app::OverlayHost::current()->topContent());
    ASSERT_NE(dialog, nullptr);
    app::GroupComplaintFields& fields = app::groupComplaintFields();
    // The global fields are the card's controller seen as its base class. The cast makes both
    // pointers the same type, so their addresses can be compared.
    EXPECT_EQ(&fields, static_cast<app::GroupComplaintFields*>(card->controller()));
    // Checking 3, 1 and 5 and then unchecking 3 leaves 1 and 5.
    fields.onItemChecked(QStringLiteral("3"), true);
    fields.onItemChecked(QStringLiteral("1"), true);
    fields.onItemChecked(QStringLiteral("5"), true);
    fields.onItemChecked(QStringLiteral("3"), false);
    EXPECT_EQ(fields.selectedReasons(), (QStringList{QStringLiteral("1"), QStringLiteral("5")}));
    EXPECT_TRUE(fields.submitEnabled().value());
    // Typed into the dialog but read back from the fields below, so this also covers the link
    // between the two.
    QTest::keyClicks(dialog->descriptionInput(), QStringLiteral("Spam in the group"));

    // submit() ends normally on a refusal; the only signs are the toast and the form that stays
    // filled in.
    server.on(kComplaintPath, ApiAnswer::failure(1001, QStringLiteral("Complaints are closed")));
    testing_support::await(dialog->submit());
    EXPECT_TRUE(toasts.contains(QStringLiteral("Complaints are closed")));
    EXPECT_EQ(fields.selectedReasons(), (QStringList{QStringLiteral("1"), QStringLiteral("5")}));
    EXPECT_EQ(fields.description().value(), QStringLiteral("Spam in the group"));
    EXPECT_EQ(app::OverlayHost::current()->topContent(), dialog) << "the dialog stays open";

    server.on(kComplaintPath, ApiAnswer::success());
    testing_support::await(dialog->submit());
    // The last request is the accepted one; the refused one came before it.
    const Json sent = bodiesTo(kComplaintPath).back();
    EXPECT_EQ(sent.value("plain_user_id", 0), 12);
    EXPECT_EQ(sent.value("chat_type", 0), 2);
    EXPECT_EQ(sent.value("channel_name", std::string()), kGroupChannel.toStdString());
    // The reasons are held as texts, "1" and "5", but go out as numbers.
    EXPECT_EQ(sent["plain_type"], Json::array({1, 5}));
    EXPECT_EQ(sent.value("description", std::string()), "Spam in the group");
    // Only the accepted complaint clears the reasons, and with none chosen the form can no longer
    // be submitted.
    EXPECT_TRUE(fields.selectedReasons().isEmpty());
    EXPECT_FALSE(fields.submitEnabled().value());
}

} // namespace
