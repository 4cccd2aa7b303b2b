// The friend-request road end to end: this client against the development server's world, in which it is a
// seeded account, and another seeded account played by the test through the same server and, on the
// real-time fake, through the development server's speaker.
#include "add_friends_fixture.h"

#include "app/messaging/control_actions.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/extension_message.h"
#include "app/messaging/message_router.h"
#include "tests/contact_details/seeded_client.h"
#include "tools/dev_server/dev_speaker.h"
#include "tools/dev_server/dev_world.h"

#include <QFile>

namespace {

using namespace add_friends_test;

// The id is that of the account the barbara member plays. The channel has to be the one this
// client publishes its words to her on, or the waits on publishedWord below run out.
constexpr qint64 kBarbaraId = 10042;
const QString kBarbaraUuid = QStringLiteral("d3f1a001-0000-4000-8000-000000010042");
const QString kBarbaraOwnChannel = QStringLiteral("dev_user_10042");

// The seed with this client's account added to it.
devserver::DevWorld worldWithThisClient() {
    // The account is added to the parsed seed before the world is built from it. Its uuid, channel
    // and token are the fixture's own constants, so the world knows this client by the same values
    // the client uses.
    QFile file(QStringLiteral(MURVEL_DEV_SEED_FILE));
    // EXPECT and not ASSERT, because ASSERT can return only from a void function. If the file does
    // not open, the text is empty and the parse below throws.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    Json seed = Json::parse(file.readAll().toStdString());
    seed["accounts"].push_back(Json{{"userId", 1001},
                                    {"userUUid", kOwnUuid.toStdString()},
                                    {"nickName", "Me"},
                                    {"channelName", kOwnChannel.toStdString()},
                                    {"randomNo", "101001"},
                                    {"token", kToken.toStdString()},
                                    {"qk_account", "me"},
                                    {"password", "dev-password-me"},
                                    {"color", "#00B894"}});
    return devserver::DevWorld::fromJson(seed);
}

// Joins two roads. Repository calls of both accounts go to the world installed on the shared api,
// while real-time words reach this client's store, pass through the router and end in the
// installed dispatcher and actions. A test therefore has to play both halves of what Barbara does:
// the server call and the word her client would publish.
class FriendRoadTest : public AddFriendsTest {
protected:
    void SetUp() override {
        AddFriendsTest::SetUp();
        world.install(api);
        // Routing is started as a task and not awaited here, so the effects of a received word
        // show up later and the tests poll for them with waitUntil.
        store->receiveMessage = [this](const app::ChatMessagePtr& message, const QString& channel) {
            framework::startTask(router.addMessageForChannel(message, channel), QStringLiteral("route"));
        };
        app::ExtensionMessageOptions controls;
        controls.repository = repository.get();
        controls.deviceId = [this] { return pub->deviceId; };
        controls.currentRoute = [] { return QStringLiteral("/pcmain"); };
        controls.storedToken = [] { return kToken; };
        controls.ownChannel = [] { return kOwnChannel; };
        controls.quit = [] {};
        dispatcher = std::make_unique<app::ExtensionMessage>(controls);
        app::ControlActionsOptions options;
        options.repository = [this]() -> const app::RepositoryImpl& { return *repository; };
        options.user = [this]() -> app::UserData& { return user; };
        options.currentRoute = [] { return QStringLiteral("/pcmain"); };
        options.back = [] {};
        options.replacePage = [](const QString&) {};
        options.raiseFriendRequests = [] {};
        options.dismissOverlay = [] {};
        actions = std::make_unique<app::ControlActions>(*store, options);
        // The current parts are read, two pointers are changed and the whole is put back, so the
        // other parts stay as the base set them up.
        app::MessagingParts parts = app::messagingParts();
        parts.controls = dispatcher.get();
        parts.actions = actions.get();
        app::installMessagingParts(std::move(parts));
        // Waits until this client holds a subscribe, so that a word published by a test has a
        // listener.
        ASSERT_TRUE(waitUntil([&] { return realtime.heldSubscribes() >= 1; }));
    }
    void TearDown() override {
        // Pending work is drained while the dispatcher and actions are still installed. The
        // installed pointers are raw, so they are cleared here, before the unique_ptr members that
        // own the objects are destroyed.
        drain();
        app::MessagingParts parts = app::messagingParts();
        parts.controls = nullptr;
        parts.actions = nullptr;
        app::installMessagingParts(std::move(parts));
        AddFriendsTest::TearDown();
    }

    // Barbara speaks on the real-time fake as her own client does.
    void barbaraSays(const QString& channel, const Json& map) {
        // The speaker uses the client's own origin and keys, cipher key included, so its words
        // arrive on the same fake in a form this client can read. The uuid makes Barbara the
        // sender. The speaker is a local, which is enough because awaitTask waits for the publish
        // to finish. A failed publish ends only this helper, not the calling test.
        devserver::SpeakerService speaking;
        speaking.origin = realtime.origin();
        speaking.subscribeKey = keys.subscribeKey;
        speaking.publishKey = keys.publishKey;
        speaking.cipherKeyBase64 = keys.cipherKeyBase64;
        speaking.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        devserver::DevSpeaker speaker(speaking, kBarbaraUuid);
        ASSERT_TRUE(fakes::awaitTask(speaker.publish(channel, map)));
    }
    std::vector<FriendList> barbarasRequests() {
        return barbara.run(barbara.repository->getNewFriends(barbara.userId))
            .list.value_or(std::vector<FriendList>{});
    }
    // Asks the server from Barbara's side, so it proves the friendship there and says nothing
    // about this client's contacts.
    bool barbaraHasMe() {
        const auto friends = barbara.run(barbara.repository->getFriendList(barbara.userId, 0, 200))
                                 .list.value_or(std::vector<FriendList>{});
        return std::any_of(friends.begin(), friends.end(),
                           [](const FriendList& one) { return one.userId == 1001; });
    }
    // True when the friend is stored, has a chat channel and the message store holds a
    // conversation for that channel. The order matters: each test guards the dereference that
    // follows it.
    bool storedWithConversation(qint64 userId) {
        const std::optional<FriendList> stored = contacts().friends.getByKey(userId);
        return stored && stored->chatChannelName && store->conversationOf(*stored->chatChannelName);
    }

    // Built with the fixture, but it answers nothing until SetUp installs it on api.
    devserver::DevWorld world = worldWithThisClient();
    details_test::SeededClient barbara{api, QStringLiteral("10042")};
    // The lambda is called on the spot to fill the options before the router is constructed from
    // them. The empty prefetchVoice keeps voice messages from being fetched.
    app::MessageRouter router{[] {
        app::MessageRouterOptions options;
        options.currentRoute = [] { return QStringLiteral("/pcmain"); };
        options.prefetchVoice = [](const QString&) {};
        return options;
    }()};
    std::unique_ptr<app::ExtensionMessage> dispatcher;
    std::unique_ptr<app::ControlActions> actions;
};

TEST_F(FriendRoadTest, ARequestFromHereReachesHerAndHerAcceptanceMakesHerAFriendHere) {
    app::pcMainContactController().showLeftAddFriend();
    app::AddChannelController& controller = addChannel();
    // This is the number typed into the search, not the user id: 100042 is expected to resolve to
    // user 10042.
    controller.searchController.setValue(QStringLiteral("100042"));
    ASSERT_TRUE(waitUntil(
        [&] { return controller.found.value() && controller.candidate.value().userId == kBarbaraId; }));
    await(controller.addFriends({}));

    const auto requests = barbarasRequests();
    const auto mine = std::find_if(requests.begin(), requests.end(),
                                   [](const FriendList& one) { return one.userId == 1001; });
    ASSERT_NE(mine, requests.end());
    // No text of her own choosing was entered, so the request carries the controller's default
    // one.
    EXPECT_EQ(mine->desc, controller.defaultRequestText());
    ASSERT_TRUE(waitUntil([&] { return !publishedWord(kBarbaraOwnChannel, "applyFriend").empty(); }));
    // The word names this client's own channel as the sender's.
    EXPECT_EQ(publishedWord(kBarbaraOwnChannel, "applyFriend").back().value("userChannel", std::string()),
              kOwnChannel.toStdString());

    // She accepts on her client: the server makes the friendship, her client tells this one.
    barbara.run(barbara.repository->auditFriends(QString::number(*mine->id), QStringLiteral("1"), {}));
    // The server has made the friendship, yet this client's contacts are unchanged: it is the
    // agreeApply word below that brings her in.
    EXPECT_FALSE(contacts().friends.containsKey(kBarbaraId));
    barbaraSays(kOwnChannel, app::ControlMessages::agreeApply(kBarbaraUuid, QStringLiteral("Barbara Liskov"),
                                                              QStringLiteral("Me")));
    ASSERT_TRUE(waitUntil([&] { return storedWithConversation(kBarbaraId); }));
    EXPECT_EQ(contacts().friends.getByKey(kBarbaraId)->isFriend, 1);
    // Polled separately, since the stored friend does not tell whether the event has been raised
    // yet.
    ASSERT_TRUE(waitUntil([&] {
        return std::count(contactsEvents.begin(), contactsEvents.end(),
                          app::ContactsEventType::addFriendComplete) > 0;
    }));
}

TEST_F(FriendRoadTest, HerRequestReloadsTheContactsPageAndAcceptingItMakesBothFriends) {
    auto& page = framework::Registry::instance().put(std::make_unique<app::ContactsNewController>());
    ASSERT_TRUE(waitUntil([&] { return !api.requestsTo(kApplyCountPath).isEmpty(); }));
    // The first load has to settle before the count is taken, because the later checks compare
    // with it: before + 1 while her request waits, and before again once it is accepted.
    drain();
    const int before = page.newFriendsCount.value();

    // The request must be on the server before the word is spoken. The word makes the page reload,
    // and a reload that ran first would still find the old count.
    barbara.run(barbara.repository->applyAddFriends(barbara.userId, kOwnUserId,
                                                    QStringLiteral("Hello from Barbara"), {}));
    barbaraSays(kOwnChannel, app::ControlMessages::applyFriend(kBarbaraOwnChannel));
    ASSERT_TRUE(waitUntil([&] { return page.newFriendsCount.value() == before + 1; }));
    // A copy of the list, so hers stays valid while the page reloads during the acceptance.
    const QList<FriendList> listed = page.newFriendsList.value();
    const auto hers = std::find_if(listed.begin(), listed.end(),
                                   [](const FriendList& one) { return one.userId == kBarbaraId; });
    ASSERT_NE(hers, listed.end());
    EXPECT_EQ(hers->desc, QStringLiteral("Hello from Barbara"));

    app::AuditFriendController& review = audit(*hers);
    await(review.dealFriend(hers->id.value_or(0), hers->userUUid.value_or(QString()),
                            app::AuditFriendController::kAccept, QString(), {}));
    ASSERT_TRUE(waitUntil([&] { return review.decision.value() == 1; }));
    // Accepting here has to show in both places: her friend list on the server, and this client's
    // stored contacts with a conversation.
    EXPECT_TRUE(barbaraHasMe());
    EXPECT_TRUE(storedWithConversation(kBarbaraId));
    ASSERT_TRUE(waitUntil([&] { return !publishedWord(kBarbaraOwnChannel, "agreeApply").empty(); }));
    EXPECT_EQ(publishedWord(kBarbaraOwnChannel, "agreeApply").back().value("uuid", std::string()),
              kOwnUuid.toStdString());
    // The acceptance is published twice, once on her own channel and once on the new chat channel,
    // where it travels as a notification. The channel's name comes from the friend record just
    // stored.
    const QString chat = contacts().friends.getByKey(kBarbaraId)->chatChannelName.value_or(QString());
    ASSERT_TRUE(waitUntil([&] { return !publishedWord(chat, "agreeApply").empty(); }));
    EXPECT_EQ(publishedWord(chat, "agreeApply").back().value("mType", std::string()), "notification");
    // The request waits no more, and the reload shows it.
    ASSERT_TRUE(waitUntil([&] { return page.newFriendsCount.value() == before; }));
}

} // namespace
