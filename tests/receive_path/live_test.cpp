/*
 * Runs the real publish and subscribe client against a fake server, from a second client's publish
 * to the conversation and the database row. Setup builds the chain in order of need: keys, server,
 * settings, service and dispatcher. It then subscribes and waits until a long-poll is held, so a
 * test can publish at once without losing the message. Client and server share one manual
 * scheduler, and time for them moves when a test advances it. Arrival is not awaited directly, so
 * tests poll for an effect and then settle before they look at rows.
 */
#include "app/messaging/control_messages.h"
#include "app/messaging/extension_message.h"
#include "app/messaging/pub_service.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "framework/task.h"
#include "receive_fixture.h"
#include "tests/fakes/await_task.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/manual_scheduler.h"
#include "tests/fakes/random_keys.h"
#include "tests/fakes/tls_certificate.h"

#include <QCryptographicHash>

namespace receive_test {
namespace {

// The router returns a task but this callback returns void, so the task is started and not
// awaited. A test therefore cannot expect results as soon as a publish returns. The router pointer
// must be set before the service delivers anything.
struct Forwarding final : app::PubServiceHost {
    app::MessageRouter* router = nullptr;
    void addMessageForChannel(const ChatMessagePtr& message, const QString& channel) override {
        framework::startTask(router->addMessageForChannel(message, channel),
                             QStringLiteral("addMessageForChannel"));
    }
};

// Records one entry per logout call. A call without a device is kept as an empty string, so the
// size of the list still equals the number of sign-outs.
struct SignOut final : app::ControlActionsLink {
    std::vector<QString> devices;
    void logout(bool, std::optional<QString> device) override {
        devices.push_back(device.value_or(QString()));
    }
};

// The real real-time client against the fake service: what a second client publishes arrives through the
// subscription and the receive path.
class LiveTest : public ReceiveTest {
protected:
    void SetUp() override {
        ReceiveTest::SetUp();
        ASSERT_TRUE(app::PreferencesStore::instance().load(dir.filePath(QStringLiteral("prefs.json"))));
        // These match what the fixture's parts return for ownUuid and ownUserId, so the service
        // and the router agree on who the user is.
        app::UserData::instance().setUuid(kOwnUuid);
        app::UserData::instance().setUserChannel(kOwnChannel);
        app::UserData::instance().setUserId(kOwnUserId);
        keys = std::make_unique<fakes::RandomKeys>(fakes::RandomKeys::make());
        realtimeServer = std::make_unique<fakes::FakeRealtimeServer>(keys->subscribeKey, keys->publishKey);
        // The server reads the same clock that the client gets below, so advancing the scheduler
        // moves the time on both sides together.
        realtimeServer->setClock(&scheduler);
        app::PubServiceSettings settings;
        settings.subscribeKey = keys->subscribeKey;
        settings.publishKey = keys->publishKey;
        settings.cipherKeyBase64 = keys->cipherKeyBase64;
        settings.defaultOrigin = realtimeServer->origin();
        settings.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        host.router = &router;
        pub = std::make_unique<app::PubService>(settings, host, app::UserData::instance(), scheduler);
        app::ExtensionMessageOptions options;
        // The sign-out test sends a different install id and the digest of a different token, so
        // its notice cannot be taken for one from this install.
        options.deviceId = [] { return QStringLiteral("this-install"); };
        options.currentRoute = [] { return QStringLiteral("/pcmain"); };
        options.storedToken = [] { return QStringLiteral("stored-login-token"); };
        dispatcher = std::make_unique<app::ExtensionMessage>(options);
        // The base SetUp already ran this override while dispatcher was still null. It runs again
        // here so that the real dispatcher becomes the controls part.
        installParts();
        fakes::awaitTask(pub->init());
        pub->addNewSubscribe({kPeerChannel});
        scheduler.advance(std::chrono::seconds(1)); // the subscribe debounce
        // Held: the long-poll of the subscription that holds both channels.
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& call : realtimeServer->subscribeCalls()) {
                // A call with time token 0 is the handshake that asks for a cursor. A positive
                // token shows that the client now listens from a known point.
                if (call.channels.contains(kPeerChannel) && call.timetoken > 0) {
                    return realtimeServer->heldSubscribes() == 1;
                }
            }
            return false;
        }));
        // A publish at the handshake's very instant would share the cursor's time token.
        scheduler.advance(std::chrono::milliseconds(1));
    }
    // Work in flight is drained while the parts and the database are still there. The service goes
    // next, because it could otherwise call the router after the base has removed the parts.
    void TearDown() override {
        settle();
        pub.reset();
        ReceiveTest::TearDown();
        app::PreferencesStore::instance().unload();
    }
    // Installing replaces the whole set, so this starts from the parts the base has just installed
    // and swaps two of them. The other fakes stay in place.
    void installParts() override {
        ReceiveTest::installParts();
        app::MessagingParts parts = app::messagingParts();
        parts.controls = dispatcher.get();
        parts.actions = &signOut;
        app::installMessagingParts(std::move(parts));
    }

    // Publishes as another client of the service, configured with the given user id.
    void publishAs(const QString& userId, const QString& channel, const Json& map) {
        realtime::ClientConfiguration configuration;
        configuration.origin = realtimeServer->origin();
        configuration.tls = true;
        configuration.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        // The user id given here arrives as the publisher on the receiving side, apart from any
        // uuid in the payload. That lets a test make the two agree or differ.
        const realtime::Keyset keyset = *realtime::Keyset(keys->subscribeKey, keys->publishKey, userId)
                                             .withCipherKey(keys->cipherKeyBase64);
        realtime::Client other(configuration, keyset, scheduler);
        const realtime::PublishResult result = fakes::awaitTask(other.publish(channel, map, keyset));
        ASSERT_TRUE(result.isSuccess()) << result.description.toStdString();
    }

    // Members are destroyed in reverse order, so the service goes before the host, the server and
    // the scheduler that it was built with.
    std::unique_ptr<fakes::RandomKeys> keys;
    fakes::ManualScheduler scheduler;
    std::unique_ptr<fakes::FakeRealtimeServer> realtimeServer;
    Forwarding host;
    SignOut signOut;
    std::unique_ptr<app::PubService> pub;
    std::unique_ptr<app::ExtensionMessage> dispatcher;
};

TEST_F(LiveTest, AMessageOfASecondClientReachesItsConversationAndRow) {
    publishAs(kPeerUuid, kPeerChannel,
              Json{{"mType", "text"},
                   {"text", "hello from afar"},
                   {"uuid", kPeerUuid.toStdString()},
                   {"device", 1}});
    ASSERT_TRUE(waitUntil([&] {
        // Uses find and not at, because the store makes the conversation only while the message is
        // being received.
        const auto found = store.conversations.find(kPeerChannel);
        return found != store.conversations.end() &&
               !app::MessageModelExt::getChatMessageList(*found->second).empty();
    }));
    const MessageBodyPtr conversation = store.conversations.at(kPeerChannel);
    // The list can also hold time separators, so the first entry that is not one is taken.
    const ChatMessagePtr arrived = app::MessageModelExt::firstMessageWhereOrNull(
        *conversation, [](const ChatMessagePtr& entry) { return !entry->isTimeMessage; });
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->map->at("text"), "hello from afar");
    EXPECT_EQ(arrived->publisher, std::optional<QString>(kPeerUuid));
    EXPECT_FALSE(arrived->position);
    EXPECT_EQ(conversation->updateTime(), std::optional<qint64>(arrived->timetoken));
    // The wait above ends when the message is listed. Its row may still be on the way to the
    // database.
    settle();
    EXPECT_TRUE(stored(kPeerChannel, arrived->timetoken));
}

TEST_F(LiveTest, SingleLoginFromAnotherDesktopOfTheAccountSignsOutAndAForgedOneDoesNot) {
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayLiteral("a-newer-token"), QCryptographicHash::Sha256).toHex());
    const Json notice = app::ControlMessages::singleLogin(digest, QStringLiteral("other-install"));
    // The foreign notice goes first. By the time the user's own notice has caused a sign-out, the
    // earlier one has had its chance, and the single recorded entry shows that it had no effect.
    publishAs(QStringLiteral("mallory"), kOwnChannel, notice);
    publishAs(kOwnUuid, kOwnChannel, notice);
    ASSERT_TRUE(waitUntil([&] { return !signOut.devices.empty(); }));
    settle();
    EXPECT_EQ(signOut.devices, std::vector<QString>{QStringLiteral("window")});
    EXPECT_EQ(appLogLinesWith(QStringLiteral("refused control message single_login on ") + kOwnChannel), 1);
}

} // namespace
} // namespace receive_test
