/*
 * Drives the contact details controller against a scripted API server, a record of published
 * realtime messages and a local store, then checks what was sent, shown and stored. A test sets a
 * server answer with api.on, gets the controller from details(), runs an operation to its end with
 * await, and uses drain or waitUntil for the work that goes on afterwards. An answer must be set
 * before the call that needs it, and a later one for the same path replaces it. The service
 * account tests extend the friend fixture with one stored account and its look-up answer.
 */
#include "details_fixture.h"

#include "app/contacts/pc_contacts_details_view.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/messaging/message_body.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/main_destination.h"
#include "app/ui_kit/overlay_host.h"

#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace details_test;

// Records the main destinations the app switches to, so that a test can tell whether an operation
// opened a chat or stayed where it was.
class DetailsOperationsTest : public DetailsTest {
protected:
    void SetUp() override {
        DetailsTest::SetUp();
        // A success without a record leaves the friend data as it is, so a fetch at the first
        // showing can't overwrite the record a test handed to details().
        api.on(kFriendInfoPath, ApiAnswer::success());
        app::installMainDestinationSwitch(
            [this](app::MainDestination destination) { destinations.push_back(destination); });
    }
    void TearDown() override {
        // The installed switch captures this. It is replaced by an empty one before the fixture
        // goes away, or a later call would write to a destroyed vector.
        app::installMainDestinationSwitch({});
        DetailsTest::TearDown();
    }

    std::vector<app::MainDestination> destinations;
};

TEST_F(DetailsOperationsTest, AFriendRequestCarriesTheRequestTextAndTellsTheContact) {
    app::ContactsDeatilsController& controller = details(bob(0));
    drain();
    // Set by hand so that the first round can show that an accepted request clears it.
    app::pcMainContactController().showAddFriendDetail.setValue(true);

    struct Step {
        const char* name;
        std::optional<QString> edited;
    };
    const std::vector<Step> steps = {{"the default text", std::nullopt},
                                     {"an edited text", QStringLiteral("Hi Bob")}};
    // Counts the notices seen in earlier rounds. The notice may go out after addFriends has
    // finished, so the wait below asks for more than 0 in the first round and more than 1 in the
    // second. Waiting for a non-empty list would succeed at once in the second round and read the
    // old notice.
    std::size_t published = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.edited) {
            controller.requestTextController.setValue(*step.edited);
        }
        // Without an edit the controller sends its own starting text, the translated prefix
        // followed by a colon and the own name, here "Me".
        const QString expected = step.edited.value_or(tr("pre_request_add") + QStringLiteral(":Me"));
        await(controller.addFriends(*controller.friendInfo));
        // The whole body is compared, so an extra or missing key fails too. The remark has to be
        // there as an explicit null.
        EXPECT_EQ(bodiesTo(kApplyPath).back(), (Json{{"sendUserID", 1001},
                                                     {"receiveUserID", 12},
                                                     {"desc", expected.toStdString()},
                                                     {"remark", nullptr}}));
        EXPECT_EQ(toasts.last(), tr("add_friends_wait"));
        EXPECT_FALSE(app::pcMainContactController().showAddFriendDetail.value());
        ASSERT_TRUE(waitUntil([&] { return realtime.published(kBobOwnChannel).size() > published; }));
        ++published;
        EXPECT_EQ(plainPublished(kBobOwnChannel).back(), (Json{{"mType", "extension"},
                                                               {"text", "applyFriend"},
                                                               {"userChannel", kOwnChannel.toStdString()}}));
    }
}

TEST_F(DetailsOperationsTest, RequestsThatCannotBeMadeSendNothing) {
    app::ContactsDeatilsController& controller = details(bob(0));
    drain();
    // Bob's record under the signed-in user's id 1001, which makes the request one to oneself.
    FriendList self = bob(0);
    self.userId = 1001;
    FriendList blocked = bob(0);
    blocked.isBlackState = true;
    struct Case {
        const char* name;
        FriendList record;
        QString toast;
    };
    for (const Case& c : std::vector<Case>{{"own id", self, tr("add_channel_self")},
                                           {"blacklisted", blocked, tr("can_not_add_black_list_friend")}}) {
        SCOPED_TRACE(c.name);
        await(controller.addFriends(c.record));
        EXPECT_EQ(toasts.last(), c.toast);
    }
    // The server says the request waits for an answer already.
    api.on(kApplyPath, ApiAnswer::failure(90005, QStringLiteral("pending")));
    app::pcMainContactController().showAddFriendDetail.setValue(true);
    await(controller.addFriends(bob(0)));
    drain();
    // Three calls were made and one request arrived, the one answered with 90005. The own id and
    // the blacklisted contact were therefore turned down before anything was sent.
    EXPECT_EQ(api.requestsTo(kApplyPath).size(), 1);
    // Code 90005 has a text of its own in the app, which is shown in place of the server's
    // "pending".
    EXPECT_EQ(controller.errorMessage().value(), tr("added_await_receiver_sure"));
    // The request was not accepted, so the flag stays set and no notice goes to Bob's channel.
    EXPECT_TRUE(app::pcMainContactController().showAddFriendDetail.value());
    EXPECT_TRUE(realtime.published(kBobOwnChannel).empty());
}

TEST_F(DetailsOperationsTest, TheStoredCopyShowsFirstAndTheServersRecordUpdatesTheFriend) {
    storeBob();
    // The first fetch leaves its reply in the cache; the second shows it before the server answers.
    api.on(kFriendInfoPath, ApiAnswer::success(bobMap(1, Json{{"friendRemark", "Cached"}})));
    app::ContactsDeatilsController& controller = details(bob(1));
    await(controller.fetchRecord());
    api.on(kFriendInfoPath,
           ApiAnswer::success(bobMap(1, Json{{"friendRemark", "Fresh"}, {"isBlackState", 1}})));
    // Takes the remark at the moment of each refreshFlag change. Two entries in this order prove
    // that the cached record was shown first and then replaced; checking the end state alone would
    // miss the first step.
    std::vector<QString> seen;
    QObject context;
    controller.refreshFlag.listen(
        &context, [&](bool) { seen.push_back(controller.friendInfo->friendRemark.value_or(QString())); });
    // Drops the events of the first fetch, so that the search below can find just those of the
    // second.
    contactsEvents.clear();
    await(controller.fetchRecord());
    drain();
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("Cached"), QStringLiteral("Fresh")}));
    // The fresh record carries isBlackState 1, which has to reach the switch as well as the
    // record.
    EXPECT_TRUE(controller.isBlacklisted.value());
    EXPECT_EQ(contacts().friendByUserId(12)->friendRemark, QStringLiteral("Fresh"));
    // Looks for the event anywhere in the list, because other contact events may come before or
    // after it.
    EXPECT_NE(
        std::find(contactsEvents.begin(), contactsEvents.end(), app::ContactsEventType::updateFrientData),
        contactsEvents.end());

    // A reply without a record changes nothing.
    api.on(kFriendInfoPath, ApiAnswer::success());
    await(controller.fetchRecord());
    EXPECT_EQ(controller.friendInfo->friendRemark, QStringLiteral("Fresh"));
}

TEST_F(DetailsOperationsTest, ADeleteTheServerRefusesLeavesPanelAndFriend) {
    storeBob();
    app::ContactsDeatilsController& controller = details(bob(1));
    drain();
    // Opens the contact panel, so that the refused delete has something to leave open and the
    // accepted one something to close.
    app::pcMainContactController().updateRightContactDetail(bob(1));
    api.on(kRemovePath, ApiAnswer::failure(1001, QStringLiteral("Try later")));
    await(controller.deleteFriend());
    drain();
    EXPECT_TRUE(app::pcMainContactController().showContactDetail.value());
    EXPECT_TRUE(contacts().friendByUserId(12).has_value());
    EXPECT_TRUE(store->conversationOf(kBobChannel) != nullptr);
    // For this code the server's own message is shown unchanged, unlike the 90005 of a friend
    // request.
    EXPECT_EQ(controller.errorMessage().value(), QStringLiteral("Try later"));

    api.on(kRemovePath, ApiAnswer::success());
    await(controller.deleteFriend());
    EXPECT_EQ(bodiesTo(kRemovePath).back(), (Json{{"userId", 1001}, {"friendUserId", 12}}));
    EXPECT_FALSE(app::pcMainContactController().showContactDetail.value());
    EXPECT_EQ(toasts.last(), tr("delete_friend_complete"));
    // The friend may leave the contact list after deleteFriend has finished, so the removal is
    // waited for and not read at once.
    ASSERT_TRUE(waitUntil([&] { return !contacts().friendByUserId(12).has_value(); }));
    // The notice goes to two channels, Bob's own and the user's own.
    EXPECT_EQ(plainPublished(kBobOwnChannel).back()["text"], "delete_friend");
    EXPECT_EQ(plainPublished(kOwnChannel).back()["text"], "delete_friend");
}

TEST_F(DetailsOperationsTest, SendMessageOpensTheChatAndRefreshesAJustAcceptedFriendOnce) {
    storeBob(Json{{"friendRemark", "Bobby"}});
    app::ContactsDeatilsController& controller = details(bob(1, Json{{"friendRemark", "Bobby"}}));
    // Marks the friend as just accepted. The first sendChannel uses the mark up and clears it.
    controller.agreedByVerify.setValue(true);
    drain();
    int listRefreshes = 0;
    auto refreshes = app::IMEventBus::instance().on<app::ChatListEvent>(
        [&](const app::ChatListEvent&) { ++listRefreshes; });
    // The first round finds agreedByVerify set and refreshes the chat list; the second finds it
    // cleared and doesn't. So listRefreshes ends at 1 while openChatCounter reaches 2, as the chat
    // opens both times.
    for (int round = 0; round < 2; ++round) {
        await(controller.sendChannel());
        drain();
    }
    EXPECT_EQ(listRefreshes, 1);
    EXPECT_TRUE(controller.initialChatRefreshed.value());
    EXPECT_FALSE(controller.agreedByVerify.value());
    EXPECT_EQ(destinations.back(), app::MainDestination::conversations);
    EXPECT_EQ(store->currentChannelId, kBobChannel);
    EXPECT_EQ(store->conversationOf(kBobChannel)->remarkName, QStringLiteral("Bobby"));
    auto* area = framework::Registry::instance().tryFind<app::PcMainChatController>();
    // tryFind can give null, so the test has to stop here before the counter is read through the
    // pointer.
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->openChatCounter.value(), 2);
}

// Stores one service account with id 5 and number im900, and answers the look-up with the same
// account. The look-up reply calls it userId 900, so a test can tell which of the two ids was
// used.
class ServiceAccountTest : public DetailsOperationsTest {
protected:
    void SetUp() override {
        DetailsOperationsTest::SetUp();
        app::ServiceModel stored;
        stored.id = 5;
        stored.serviceName = QStringLiteral("News");
        stored.randomNo = QStringLiteral("im900");
        stored.chatChannelName = kServiceChannel;
        stored.channelName = kServiceChannel;
        contacts().services.push_back(stored);
        api.on(kLookUpPath, ApiAnswer::success(Json{{"userId", 900},
                                                    {"nickName", "News"},
                                                    {"randomNo", "im900"},
                                                    {"chatChannelName", kServiceChannel.toStdString()}}));
    }
    // Shows the stored account with the given follow state: 0 is not followed, 1 is followed, and
    // empty is unknown. The state is set on a copy, so the entry in the contact list keeps its
    // own. serviceInfo is filled before isService is switched on, so that whatever reacts to the
    // switch finds the account.
    app::ContactsDeatilsController& serviceDetails(std::optional<qint64> isFriend) {
        app::ContactsDeatilsController& controller = details();
        app::ServiceModel shown = contacts().services.front();
        shown.isFriend = isFriend;
        controller.serviceInfo = shown;
        controller.isService.setValue(true);
        drain();
        return controller;
    }
    bool tableExists(const QString& channel) { return run(database->isTableExists(channel)); }
};

TEST_F(ServiceAccountTest, FollowingSubscribesCreatesTheTableAndGreetsTheAccount) {
    app::ContactsDeatilsController& controller = serviceDetails(0);
    QString asked;
    // With state 0 the call hands the question's title to the callback and goes no further. No
    // look-up is sent until the test itself starts the follow below.
    controller.serviceSendChannel([&](const QString& title) { asked = title; });
    EXPECT_EQ(asked, tr("attention_service_id") + QStringLiteral("(im900)"));
    EXPECT_TRUE(api.requestsTo(kLookUpPath).isEmpty());

    await(controller.attentionServiceRandomNo());
    // The service_id is the stored account's id 5, not the userId 900 of the look-up.
    EXPECT_EQ(bodiesTo(kFollowPath).back(), (Json{{"user_id", 1001}, {"service_id", 5}, {"status", 1}}));
    EXPECT_EQ(controller.serviceInfo->isFriend, 1);
    EXPECT_EQ(bodiesTo(kLookUpPath).back(), (Json{{"userId", 1001}, {"search", "im900"}}));
    EXPECT_TRUE(tableExists(kServiceChannel));
    // The greeting may be published after the follow call has finished, hence the wait. It carries
    // the follower's uuid and channel.
    ASSERT_TRUE(waitUntil([&] { return !realtime.published(kServiceChannel).empty(); }));
    EXPECT_EQ(plainPublished(kServiceChannel).back(), (Json{{"mType", "service"},
                                                            {"serviceType", "text"},
                                                            {"text", "/init_follow"},
                                                            {"uuid", kOwnUuid.toStdString()},
                                                            {"channel", kOwnChannel.toStdString()}}));
    EXPECT_TRUE(pub->subscribedChannels().contains(kServiceChannel));
    const app::MessageBodyPtr conversation = store->conversationOf(kServiceChannel);
    ASSERT_NE(conversation, nullptr);
    EXPECT_TRUE(conversation->isServiceNumber);
    EXPECT_EQ(conversation->serviceRandomNo, QStringLiteral("im900"));
}

TEST_F(ServiceAccountTest, ThePanelAsksBeforeFollowingAndACancelChangesNothing) {
    // The panel takes no controller, so this one has to be in place before the panel is built.
    serviceDetails(0);
    QWidget window;
    window.resize(700, 700);
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new app::PcContactsDetailsView(&window);
    layout->addWidget(panel);
    app::OverlayHost* host = app::OverlayHost::install(&window);
    window.show();
    ASSERT_TRUE(panel->showsService());

    struct Step {
        const char* name;
        bool confirm;
    };
    // Cancel comes first: it must leave no follow request behind, so the single request counted at
    // the end can come from the confirm alone.
    for (const Step& step : std::vector<Step>{{"cancel", false}, {"confirm", true}}) {
        SCOPED_TRACE(step.name);
        QTest::mouseClick(panel->serviceButton(), Qt::LeftButton);
        auto* dialog = window.findChild<app::PCCommonAlterDialog*>();
        ASSERT_NE(dialog, nullptr);
        QTest::mouseClick(step.confirm ? dialog->sureButton() : dialog->cancelButton(), Qt::LeftButton);
        drain();
        // The closed dialog must really be gone before the next round, or findChild could return
        // the old one in place of the new.
        ASSERT_TRUE(waitUntil([&] { return window.findChild<app::PCCommonAlterDialog*>() == nullptr; }));
        EXPECT_EQ(host->dialogCount(), 0);
        if (!step.confirm) {
            EXPECT_TRUE(api.requestsTo(kFollowPath).isEmpty());
            EXPECT_TRUE(destinations.empty());
        }
    }
    // The follow goes on after the click. The switch to the chat is waited for, so that the
    // request count and the button text are read after it.
    ASSERT_TRUE(waitUntil([&] { return !destinations.empty(); }));
    EXPECT_EQ(bodiesTo(kFollowPath).size(), 1u);
    // Followed now: the panel offers the chat.
    EXPECT_EQ(static_cast<app::CommonButton*>(panel->serviceButton())->text(), tr("send_message"));
}

TEST_F(ServiceAccountTest, AFollowedAccountOnlyOpensItsChat) {
    // An unknown state is treated like a followed one: no question, no follow request and no
    // greeting, just the look-up and the chat.
    for (const std::optional<qint64> state : {std::optional<qint64>(1), std::optional<qint64>()}) {
        SCOPED_TRACE(state ? "followed" : "unknown");
        app::ContactsDeatilsController& controller = serviceDetails(state);
        bool asked = false;
        // The server record keeps the look-ups of the earlier round, so the wait compares with the
        // count from before this call.
        const qsizetype lookUps = api.requestsTo(kLookUpPath).size();
        controller.serviceSendChannel([&](const QString&) { asked = true; });
        ASSERT_TRUE(waitUntil([&] { return api.requestsTo(kLookUpPath).size() > lookUps; }));
        drain();
        EXPECT_FALSE(asked);
        EXPECT_TRUE(api.requestsTo(kFollowPath).isEmpty());
        EXPECT_TRUE(realtime.published(kServiceChannel).empty());
        EXPECT_NE(store->conversationOf(kServiceChannel), nullptr);
        // Takes the controller out, so that the next round starts with one that has the other
        // follow state.
        framework::Registry::instance().remove<app::ContactsDeatilsController>({}, true);
        drain();
    }
}

TEST_F(ServiceAccountTest, AFailedFollowChangesNothing) {
    app::ContactsDeatilsController& controller = serviceDetails(0);
    api.on(kFollowPath, ApiAnswer::failure(1001, QStringLiteral("no")));
    await(controller.attentionServiceRandomNo());
    drain();
    EXPECT_EQ(controller.serviceInfo->isFriend, 0);
    // The look-up comes after an accepted follow, so a refused one must end before it. That leaves
    // isFriend at 0 and creates no conversation.
    EXPECT_TRUE(api.requestsTo(kLookUpPath).isEmpty());
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_EQ(store->conversationOf(kServiceChannel), nullptr);
}

TEST_F(ServiceAccountTest, AChannelThatCannotNameATableGetsNothing) {
    // The quote inside the name would end a quoted table name early, so the name can't stand for a
    // table.
    api.on(kLookUpPath,
           ApiAnswer::success(Json{{"userId", 900}, {"chatChannelName", "chsn\"; DROP TABLE x"}}));
    app::ContactsDeatilsController& controller = serviceDetails(0);
    await(controller.attentionServiceRandomNo());
    drain();
    // The follow was accepted before the look-up returned the bad name, so the account counts as
    // followed. What is held back is the step after it: no chat is opened and the channel isn't
    // subscribed.
    EXPECT_EQ(controller.serviceInfo->isFriend, 1);
    EXPECT_TRUE(destinations.empty());
    EXPECT_FALSE(pub->subscribedChannels().contains(QStringLiteral("chsn\"; DROP TABLE x")));
}

} // namespace
