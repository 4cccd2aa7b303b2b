/*
 * Runs the messaging service against a fake realtime server and checks what a send returns, what
 * the server stores and what the host is handed. The fixture brings up a service that is already
 * listening on the user's own channel. A test starts a send, waits for the server to reach a known
 * state, then moves the virtual clock through the service's waits until the result slot fills.
 * Incoming traffic takes the other way: a second client publishes, and the service passes the
 * decrypted message to Host. The preferences store is shared by the whole process, so each test
 * loads it at the start and unloads it at the end.
 */
#include "app/core/file_utils.h"
#include "app/messaging/pub_service.h"
#include "app/service/local_files.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "engine/method_channel.h"
#include "framework/task.h"
#include "tests/fakes/await_task.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/manual_scheduler.h"
#include "tests/fakes/random_keys.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using fakes::FakeRealtimeServer;
using testing_support::waitUntil;

// Records what the service hands over, in order of arrival, so tests can check both the content
// and the number of calls. The service holds on to this object, so it has to outlive the service.
struct Host final : app::PubServiceHost {
    std::vector<std::pair<app::ChatMessagePtr, QString>> received;
    // The answer networkStatus() gives. Changing it tells the service nothing by itself; a test
    // that wants a reaction also calls onNetworkStatusChanged().
    app::LinkStatus network = app::LinkStatus::connected;
    std::vector<std::pair<QString, std::optional<QString>>> uploads;
    void uploadPushToken(const QString& pushToken, const std::optional<QString>& voipToken) override
    {
        uploads.emplace_back(pushToken, voipToken);
    }
    void addMessageForChannel(const app::ChatMessagePtr& message, const QString& channel) override
    {
        received.emplace_back(message, channel);
    }
    app::LinkStatus networkStatus() const override { return network; }
};

class PubServiceTest : public ::testing::Test {
protected:
    PubServiceTest()
        : keys(fakes::RandomKeys::make())
        , server(keys.subscribeKey, keys.publishKey)
    {
        // Server and service share one manual clock, so their times agree and move when a test
        // advances it.
        server.setClock(&scheduler);
        // The directory is new for each test, so there is no file yet and load() has to accept
        // that.
        EXPECT_TRUE(app::PreferencesStore::instance().load(dir.filePath(QStringLiteral("preferences.json"))));
        user.setUuid(QStringLiteral("me-uuid"));
        user.setUserChannel(QStringLiteral("chme"));
        app::PubServiceSettings settings;
        settings.subscribeKey = keys.subscribeKey;
        settings.publishKey = keys.publishKey;
        settings.cipherKeyBase64 = keys.cipherKeyBase64;
        settings.defaultOrigin = server.origin();
        settings.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        service = std::make_unique<app::PubService>(settings, host, user, scheduler, &messenger);
        fakes::awaitTask(service->init());
        scheduler.advance(std::chrono::seconds(1)); // the subscribe debounce
        // A held subscribe means the service is listening before the test body starts. ASSERT
        // macros cannot be used in a constructor, so a failure here is recorded and the body still
        // runs.
        EXPECT_TRUE(waitUntil([&] { return server.heldSubscribes() == 1; }));
    }
    ~PubServiceTest() override
    {
        // The service goes first, while the store, the scheduler, the server and the host it was
        // built on are still there.
        service.reset();
        app::PreferencesStore::instance().unload();
    }

    app::ChatMessagePtr outgoing(const char* text)
    {
        auto map = std::make_shared<app::MessageMap>(
            app::MessageMap{{"mType", "text"}, {"text", text}, {"uuid", "me-uuid"}, {"device", 3}});
        // Microseconds times ten gives timetokens in units of 100 ns: one second of virtual time
        // adds 10,000,000.
        return std::make_shared<app::ChatMessage>(scheduler.nowUs() * 10, map, QString(), QString(), 4);
    }
    // Starts a send and hands back where its result will land.
    std::shared_ptr<std::optional<app::MessageResult>> send(const QString& channel, app::ChatMessagePtr message)
    {
        // Shared between the test and the task, so the slot stays valid if a failed ASSERT ends
        // the test while the send is still running. It is empty until sendMessage() returns, and
        // stays empty if that throws.
        auto slot = std::make_shared<std::optional<app::MessageResult>>();
        // The lambda captures nothing and takes what it needs as parameters. Parameters are kept
        // in the coroutine's frame, whereas captures would go with the temporary lambda while the
        // send is still suspended.
        framework::startTask([](app::PubService* pub, QString target, app::ChatMessagePtr item,
                                std::shared_ptr<std::optional<app::MessageResult>> out) -> QCoro::Task<> {
            *out = co_await pub->sendMessage(target, item);
        }(service.get(), channel, std::move(message), slot));
        return slot;
    }
    // Walks the virtual clock to the next wait of the given length.
    void passWait(std::chrono::milliseconds delay)
    {
        // The timer must be pending before the clock moves; advancing too early would leave a
        // timer that starts afterwards with its full wait still ahead. A failed ASSERT here leaves
        // this helper and not the calling test.
        ASSERT_TRUE(waitUntil([&] { return scheduler.hasPending(delay); })) << delay.count() << " ms wait";
        scheduler.advance(delay);
    }
    // Publishes as another client of the service ("peer"), sealed with the shared cipher.
    void publishAsPeer(const QString& channel, const realtime::Json& payload)
    {
        realtime::ClientConfiguration configuration;
        configuration.origin = server.origin();
        configuration.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        // The client lives for this one call, so the publish is awaited before returning;
        // otherwise it would be destroyed with its request still open.
        realtime::Client peer(configuration,
                              realtime::Keyset(keys.subscribeKey, keys.publishKey, QStringLiteral("peer")));
        const auto cipher = peer.defaultKeyset().withCipherKey(keys.cipherKeyBase64);
        (void)fakes::awaitTask(peer.publish(channel, payload, *cipher));
    }
    QString decryptedText(const FakeRealtimeServer::Entry& entry) const
    {
        // The server stores the payload as a JSON string of sealed text. Decrypting it gives the
        // JSON text of the message map.
        return service->decrypt(QString::fromStdString(entry.payload.get<std::string>()));
    }

    QTemporaryDir dir;
    // The declaration order matters: server is constructed from keys and is given a pointer to
    // scheduler, so both are declared before it and destroyed after it.
    fakes::RandomKeys keys;
    fakes::ManualScheduler scheduler;
    FakeRealtimeServer server;
    app::UserData user;
    Host host;
    engine::BinaryMessenger messenger;
    std::unique_ptr<app::PubService> service;
};

TEST_F(PubServiceTest, PublishStampsTheMessageAndReportsTheServiceToken)
{
    QStringList logLines;
    app::FileUtils::setStore({[&logLines](const QString& text) { logLines << text; }, [] {}});
    // The store writes into a local list, while the service lives on until the fixture is
    // destroyed. The guard takes the store away before the list is gone, also when an ASSERT
    // returns early.
    const auto restoreLog = qScopeGuard([] { app::FileUtils::setStore({}); });
    auto message = outgoing("hello");
    // Read before the send, because the service works on the same shared message object.
    const qint64 local = message->timetoken;
    auto result = send(QStringLiteral("chat"), message);
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE((*result)->isError);
    const auto stored = server.published(QStringLiteral("chat"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ((*result)->timetoken, stored[0].timetoken);
    const auto sent = realtime::Json::parse(decryptedText(stored[0]).toStdString());
    // The same local time is sent twice: as text in sendTimeToken and as a number in messageId.
    EXPECT_EQ(sent.at("sendTimeToken"), std::to_string(local));
    EXPECT_EQ(sent.at("messageId"), local);
    EXPECT_EQ(service->status()(), app::PubnubStatus::connected);
    // Shows that the log was captured at all; with an empty log the next check would pass without
    // proving anything.
    EXPECT_FALSE(logLines.filter(QStringLiteral("publishWithRetry")).isEmpty());
    EXPECT_TRUE(logLines.filter(QStringLiteral("hello")).isEmpty()) << "a message's text is never logged";
}

TEST_F(PubServiceTest, ALatePublishIsCheckedInTheHistoryBeforeTheSecondAttempt)
{
    struct Case {
        const char* name;
        FakeRealtimeServer::Fault fault;
        size_t expectedPublished; // in the log after the retry
    };
    const Case cases[] = {
        // Stored but answered too late: the history has it, no second publish.
        {"stored", FakeRealtimeServer::Fault::holdStored, 1},
        // Never stored: the history has nothing, so it is published again.
        {"lost", FakeRealtimeServer::Fault::holdUnstored, 1},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        // A channel of its own for each case keeps the first case's entry out of the second one's
        // count.
        const QString channel = QStringLiteral("late-") + QString::fromLatin1(item.name);
        // The fault is used up by the first publish, so a second attempt would meet a working
        // server.
        server.failNext(FakeRealtimeServer::Endpoint::publish, 1, item.fault);
        auto message = outgoing(item.name);
        auto result = send(channel, message);
        ASSERT_TRUE(waitUntil([&] { return server.heldPublishes() == 1; }));
        passWait(std::chrono::seconds(10)); // the first attempt's limit
        passWait(std::chrono::seconds(1));  // the resubscribe after the reconnect
        passWait(std::chrono::seconds(20)); // the wait before the second attempt
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        EXPECT_FALSE((*result)->isError) << (*result)->description.toStdString();
        const auto stored = server.published(channel);
        // Both cases end with one entry, for different reasons: "stored" has the first attempt's,
        // found in the history, and "lost" has the second attempt's. Publishing again without
        // looking would leave two in the first case.
        ASSERT_EQ(stored.size(), item.expectedPublished);
        EXPECT_EQ((*result)->timetoken, stored.back().timetoken);
        EXPECT_EQ(service->pendingCount(), 0);
        // Lets go of the held publish, so that the next case can wait for a count of exactly one
        // again.
        server.releaseHeld();
    }
}

TEST_F(PubServiceTest, AFailedPublishWaitsAndIsRepublishedWhenTheConnectionReturns)
{
    // Both attempts meet an error answer: the caller gets the failure and the message waits.
    server.failNext(FakeRealtimeServer::Endpoint::publish, 2, FakeRealtimeServer::Fault::errorAnswer);
    auto message = outgoing("later");
    auto result = send(QStringLiteral("chat"), message);
    ASSERT_TRUE(waitUntil([&] { return server.publishRequests() == 1; }));
    // The resubscribe after the reconnect, then the wait before the second attempt. The 10 second
    // limit of the late publishes plays no part, because the error answer arrives at once.
    passWait(std::chrono::seconds(1));
    passWait(std::chrono::seconds(20));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE((*result)->isError);
    EXPECT_TRUE(server.published(QStringLiteral("chat")).empty());
    // An error answer is not a time-out: the model is completed and not parked.
    EXPECT_EQ(service->pendingCount(), 0);

    // Offline while connecting: the send waits without a result, and the first good publish (the probe)
    // flushes it.
    service->setStatus(app::PubnubStatus::connecting);
    host.network = app::LinkStatus::notConnect;
    auto waiting = send(QStringLiteral("chat"), outgoing("queued"));
    ASSERT_TRUE(waitUntil([&] { return service->pendingCount() == 1; }));
    EXPECT_FALSE(waiting->has_value());
    host.network = app::LinkStatus::connected;
    service->onNetworkStatusChanged(app::LinkStatus::connected);
    ASSERT_TRUE(waitUntil([&] { return waiting->has_value(); }));
    EXPECT_FALSE((*waiting)->isError);
    // One entry, the queued message: "later" was reported as failed and not parked, so the flush
    // must not bring it back.
    ASSERT_EQ(server.published(QStringLiteral("chat")).size(), 1u);
    EXPECT_TRUE(decryptedText(server.published(QStringLiteral("chat"))[0]).contains(QStringLiteral("queued")));
    EXPECT_EQ(server.published(QStringLiteral("chme")).size(), 1u) << "the probe on the own channel";
}

TEST_F(PubServiceTest, EmptyChannelAndNoConnectionAnswerAtOnce)
{
    auto result = send(QString(), outgoing("nowhere"));
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_TRUE((*result)->isError);
    EXPECT_EQ((*result)->description, QStringLiteral("empty channel"));
    // The empty channel is refused before a request goes out.
    EXPECT_EQ(server.publishRequests(), 0);

    fakes::awaitTask(service->close());
    EXPECT_FALSE(service->hasConnection());
    // Without a connection the send throws instead of returning an error result. It is awaited
    // directly because send() would run it in a task of its own, where the exception would not
    // reach EXPECT_THROW.
    EXPECT_THROW(fakes::awaitTask(service->sendMessage(QStringLiteral("chat"), outgoing("x"))), std::runtime_error);
    // The server copies are sealed all the same: the cipher comes from the settings.
    EXPECT_EQ(service->decrypt(service->encrypt(QStringLiteral("x"))), QStringLiteral("x"));
}

// A reconnect whose close of the old connection runs past its limit (here the leave keeps failing) still
// ends with a connection that sends and receives: the old one, with its subscription already stopped, is not
// kept in place.
TEST_F(PubServiceTest, AReconnectWhoseCloseRunsPastItsLimitLeavesAWorkingConnection)
{
    // The error answer sets off the reconnect, and the failing leave calls then keep the close of
    // the old connection from finishing within its 3 seconds.
    server.failNext(FakeRealtimeServer::Endpoint::publish, 1, FakeRealtimeServer::Fault::errorAnswer);
    server.failNext(FakeRealtimeServer::Endpoint::leave, 3, FakeRealtimeServer::Fault::serverError);
    auto result = send(QStringLiteral("chat"), outgoing("through"));
    ASSERT_TRUE(waitUntil([&] { return server.leaveCalls().size() == 1; }));
    passWait(std::chrono::seconds(3));  // the close's limit
    passWait(std::chrono::seconds(1));  // the resubscribe after the reconnect
    passWait(std::chrono::seconds(20)); // the wait before the second attempt
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    EXPECT_FALSE((*result)->isError) << (*result)->description.toStdString();
    EXPECT_EQ(server.published(QStringLiteral("chat")).size(), 1u);

    ASSERT_TRUE(waitUntil([&] { return server.heldSubscribes() >= 1; })) << "listening again";
    // The successful publish shows that the connection sends; a message from the peer is needed to
    // show that it also receives.
    publishAsPeer(QStringLiteral("chme"), realtime::Json{{"mType", "text"}, {"uuid", "peer"}});
    EXPECT_TRUE(waitUntil([&] { return host.received.size() == 1; }));
}

TEST_F(PubServiceTest, ArrivingMessagesReachTheStoreAndOtherPayloadsAreDropped)
{
    // The unusable payload goes first, so the map that follows also shows that a dropped payload
    // does not stop later ones.
    publishAsPeer(QStringLiteral("chme"), realtime::Json("a text, not a map"));
    publishAsPeer(QStringLiteral("chme"), realtime::Json{{"mType", "text"}, {"uuid", "peer"}, {"nickName", "Pat"}});
    ASSERT_TRUE(waitUntil([&] { return host.received.size() == 1; }));
    // Gives a wrongly accepted second message time to arrive before the count is checked again.
    testing_support::spin(std::chrono::milliseconds(20));
    ASSERT_EQ(host.received.size(), 1u);
    EXPECT_EQ(host.received[0].second, QStringLiteral("chme"));
    EXPECT_EQ(host.received[0].first->nickName, QStringLiteral("Pat"));
    // The peer sent neither an avatar nor a position. The missing avatar reads as the text "null"
    // and not as an empty string, while the missing position stays unset.
    EXPECT_EQ(host.received[0].first->avatar, QStringLiteral("null"));
    EXPECT_FALSE(host.received[0].first->position);
}

TEST_F(PubServiceTest, TheNativeChannelKeepsTheFirstVoiceTokenAndMakesPngCopies)
{
    // Uses the messenger the service was given, and the name has to match the channel the service
    // answers on.
    engine::MethodChannel channel(messenger, QStringLiteral("com.pubnub.im.channel"));
    auto call = [&](const char* method, QVariant arguments) {
        return fakes::awaitTask(channel.invokeMethod(QString::fromLatin1(method), std::move(arguments)));
    };

    // The first voice token is stored and uploaded; a later one changes nothing.
    EXPECT_TRUE(call("getVoicePush", QStringLiteral("voip-1")).isSuccess());
    EXPECT_TRUE(call("getVoicePush", QStringLiteral("voip-2")).isSuccess());
    EXPECT_EQ(user.voiceToken(), QStringLiteral("voip-1"));
    ASSERT_EQ(host.uploads.size(), 1u);
    EXPECT_EQ(host.uploads[0].second, QStringLiteral("voip-1"));

    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // A picture this system can read, under a HEIC name, and files it cannot read.
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("holiday.heic")), "JPEG"));
    QFile undecodable(dir.filePath(QStringLiteral("camera.HEIC")));
    ASSERT_TRUE(undecodable.open(QIODevice::WriteOnly));
    // The length is passed because the data begins with zero bytes, which would otherwise end it
    // at once: 4 + 8 + 20 = 32. The literal is split after \x18 because the "f" that follows is a
    // hex digit and would be read as part of the escape.
    undecodable.write(QByteArray("\0\0\0\x18" "ftypheic" "not really a picture", 32));
    undecodable.close();

    struct Case {
        const char* name;
        QString source;
        bool converted;
    };
    const Case cases[] = {
        {"readable picture", dir.filePath(QStringLiteral("holiday.heic")), true},
        {"undecodable", dir.filePath(QStringLiteral("camera.HEIC")), false},
        {"missing", dir.filePath(QStringLiteral("gone.heic")), false},
        {"no path", QString(), false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const auto answer = call("heicTranformPng", QVariantMap{{QStringLiteral("heicString"), item.source}});
        if (!item.converted) {
            EXPECT_EQ(answer.kind, engine::MethodResponse::Kind::Error);
            EXPECT_EQ(answer.errorCode, QStringLiteral("heic_unsupported"));
            continue;
        }
        ASSERT_TRUE(answer.isSuccess());
        const QString copy = answer.value.toString();
        EXPECT_EQ(copy, app::LocalFiles::tempImagesFolder().value_or(QString()) + QStringLiteral("/holiday.png"));
        // The copy lands outside the test's own temporary directory, so it is removed by hand,
        // also when an ASSERT below returns early.
        const auto removeCopy = qScopeGuard([&] { QFile::remove(copy); });
        QImage decoded;
        // Naming the format makes the load fail if the copy were still JPEG data under a .png
        // name.
        ASSERT_TRUE(decoded.load(copy, "PNG"));
        EXPECT_EQ(decoded.size(), picture.size());
    }
    // An unknown method is answered as not implemented, which callers can tell apart from the
    // error a failed conversion gives.
    EXPECT_EQ(call("somethingElse", {}).kind, engine::MethodResponse::Kind::NotImplemented);
}

} // namespace
