/*
 * Runs the realtime client against a local fake server over TLS and checks publishing,
 * subscribing, history, encryption, retries and shutdown. A typical test starts a subscription for
 * one client, publishes from another, and waits until the envelopes are collected. The tests also
 * read the server's record of calls to see which cursor, region and channels were sent. Retry
 * delays run on a manual scheduler, so a test has to advance it for a failed poll to be tried
 * again, while network traffic runs in real time.
 */
#include "realtime/client.h"
#include "realtime/log.h"
#include "tests/fakes/await_task.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/manual_scheduler.h"
#include "tests/fakes/random_keys.h"
#include "tests/support/test_support.h"

#include <QScopeGuard>
#include <QSet>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using fakes::FakeRealtimeServer;
using realtime::Envelope;
using realtime::Json;
using fakes::awaitTask;
using testing_support::waitUntil;

// Gathers what a subscription delivers.
struct Received {
    // Holds messages and presence events together in order of arrival; messages() picks out the
    // normal ones.
    std::vector<Envelope> envelopes;
    QStringList failures;
    int finished = 0;

    // Call this before start(), or early signals are missed. The handlers capture this object's
    // address, so it must neither move nor die while the subscription can still emit. The tests
    // declare it ahead of the subscription, which makes it the later of the two to be destroyed.
    // Using the subscription as context drops the handlers when it is deleted.
    void attach(realtime::Subscription& subscription)
    {
        QObject::connect(&subscription, &realtime::Subscription::envelopeReceived, &subscription,
                         [this](const Envelope& envelope) { envelopes.push_back(envelope); });
        QObject::connect(&subscription, &realtime::Subscription::failed, &subscription,
                         [this](const QString& reason) { failures.append(reason); });
        QObject::connect(&subscription, &realtime::Subscription::finished, &subscription, [this] { ++finished; });
    }
    std::vector<Envelope> messages() const
    {
        std::vector<Envelope> normal;
        for (const Envelope& envelope : envelopes) {
            if (envelope.messageType == realtime::MessageType::normal) {
                normal.push_back(envelope);
            }
        }
        return normal;
    }
};

// Catches the client's log records while it lives.
struct RecordedLog {
    std::vector<realtime::LogRecord> records;

    // The sink is set by a free function, not per client, so records from several clients land in
    // the same list. It captures this object, so the recorder must stay where it was built until
    // the destructor clears the sink.
    RecordedLog()
    {
        realtime::setLogSink([this](const realtime::LogRecord& record) { records.push_back(record); });
    }
    ~RecordedLog() { realtime::setLogSink({}); }
    [[nodiscard]] int count(realtime::LogLevel level) const
    {
        return int(std::count_if(records.begin(), records.end(),
                                 [level](const realtime::LogRecord& record) { return record.level == level; }));
    }
    // No record shows a key or a request address.
    void expectNoSecrets(const fakes::RandomKeys& keys) const
    {
        for (const auto& record : records) {
            for (const QString& secret : {keys.subscribeKey, keys.publishKey, keys.cipherKeyBase64}) {
                EXPECT_FALSE(record.message.contains(secret)) << record.message.toStdString();
            }
            EXPECT_FALSE(record.message.contains(QLatin1String("/v2/"))) << record.message.toStdString();
        }
    }
};

// Each test gets fresh keys and its own server that knows them. Clients carry a plain default
// keyset, and a test passes a keyset with a cipher where a message should be encrypted.
class RealtimeClientTest : public ::testing::Test {
protected:
    RealtimeClientTest()
        : keys(fakes::RandomKeys::make())
        , server(keys.subscribeKey, keys.publishKey)
    {
    }

    // The client is pointed at the fake server and given the TLS settings that accept this run's
    // certificate. Without them the connection is refused, as the certificate test below shows.
    realtime::ClientConfiguration configuration() const
    {
        realtime::ClientConfiguration result;
        result.origin = server.origin();
        result.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        return result;
    }
    realtime::Keyset plainKeyset(const QString& user) const { return {keys.subscribeKey, keys.publishKey, user}; }
    // The result of withCipherKey is dereferenced without a check, which relies on the generated
    // key being a valid one.
    realtime::Keyset cipherKeyset(const QString& user) const
    {
        return *plainKeyset(user).withCipherKey(keys.cipherKeyBase64);
    }
    std::unique_ptr<realtime::Client> makeClient(const QString& user)
    {
        return std::make_unique<realtime::Client>(configuration(), plainKeyset(user), scheduler);
    }
    // Subscribes and waits until the handshake is done and the loop holds a long-poll.
    std::shared_ptr<realtime::Subscription> listen(realtime::Client& client, const QStringList& channels,
                                                   Received& received, bool presence = false)
    {
        // Counted by calls, not by open polls: a poll of an earlier, cancelled subscription may still be
        // open on the server and close meanwhile.
        const qsizetype calls = server.subscribeCalls().size();
        auto subscription = client.subscribe(channels, presence, cipherKeyset(client.defaultKeyset().userId()));
        received.attach(*subscription);
        subscription->start();
        // Two new calls are needed: the handshake with cursor 0 and the long-poll that follows it.
        // Waiting also for a held poll means a message published afterwards meets an open
        // subscription. This is an EXPECT because the function returns a value, which rules out
        // the ASSERT macros.
        EXPECT_TRUE(waitUntil([&] { return server.subscribeCalls().size() >= calls + 2 && server.heldSubscribes() > 0; }));
        return subscription;
    }

    // The declaration order matters: members are initialised in this order and the server's
    // constructor reads the keys.
    fakes::RandomKeys keys;
    FakeRealtimeServer server;
    fakes::ManualScheduler scheduler;
};

// Checks the whole path: content, sender, channel and order at the receiver, and unreadable
// content at the server.
TEST_F(RealtimeClientTest, TwoClientsExchangeEncryptedMessagesInOrder)
{
    auto alice = makeClient(QStringLiteral("alice"));
    auto bob = makeClient(QStringLiteral("bob"));
    Received atAlice;
    auto subscription = listen(*alice, {QStringLiteral("chat-1")}, atAlice);

    std::vector<qint64> sent;
    for (int index = 0; index < 5; ++index) {
        const Json message = {{"mType", "text"}, {"text", "message " + std::to_string(index)}, {"n", index}};
        // Awaiting each publish before the next one fixes the sending order, so the received order
        // can be compared index by index.
        const auto result = awaitTask(bob->publish(QStringLiteral("chat-1"), message, cipherKeyset(QStringLiteral("bob"))));
        ASSERT_TRUE(result.isSuccess()) << result.description.toStdString();
        sent.push_back(result.timetoken);
    }
    ASSERT_TRUE(waitUntil([&] { return atAlice.messages().size() == 5; }));

    const auto got = atAlice.messages();
    const auto stored = server.published(QStringLiteral("chat-1"));
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(got[index].payload.at("n"), index);
        EXPECT_EQ(got[index].payload.at("mType"), "text");
        EXPECT_FALSE(got[index].decryptionFailed);
        EXPECT_EQ(got[index].channel, QStringLiteral("chat-1"));
        EXPECT_EQ(got[index].publisher, QStringLiteral("bob"));
        // The time token that publish returned to the sender is the one the receiver sees, so both
        // sides can identify a message by it.
        EXPECT_EQ(got[index].timetoken, sent[index]);
        EXPECT_GT(got[index].timetoken, 10'000'000'000'000'000LL) << "17-digit time tokens";
        if (index > 0) {
            EXPECT_GT(got[index].timetoken, got[index - 1].timetoken);
        }
        // On the wire the message is a base64 string, not the map.
        ASSERT_TRUE(stored[index].payload.is_string());
        EXPECT_EQ(stored[index].payload.get<std::string>().find("mType"), std::string::npos);
    }
}

// Follows the cursor through three calls: the handshake, the poll held when the message is
// published, and the poll after its delivery.
TEST_F(RealtimeClientTest, LongPollCarriesTheCursorAndRegionOfThePreviousAnswer)
{
    auto alice = makeClient(QStringLiteral("alice"));
    auto bob = makeClient(QStringLiteral("bob"));
    Received received;
    auto subscription = listen(*alice, {QStringLiteral("c")}, received);
    const auto first = awaitTask(bob->publish(QStringLiteral("c"), Json{{"k", 1}}, cipherKeyset(QStringLiteral("bob"))));
    // Delivery alone is not enough: the third call must also have reached the server, or calls[2]
    // below would not exist.
    ASSERT_TRUE(waitUntil([&] { return received.messages().size() == 1 && server.subscribeCalls().size() >= 3; }));

    const auto calls = server.subscribeCalls();
    // The handshake sends cursor 0 and no region. The answer supplies both, and the next call must
    // carry them.
    EXPECT_EQ(calls[0].timetoken, 0);
    EXPECT_FALSE(calls[0].region.has_value());
    EXPECT_EQ(calls[0].userId, QStringLiteral("alice"));
    EXPECT_GT(calls[1].timetoken, 0);
    EXPECT_EQ(calls[1].region, 4);
    // The held poll's cursor comes from the handshake, made before the publish, so it must be
    // lower than the token of the message.
    EXPECT_LT(calls[1].timetoken, first.timetoken);
    EXPECT_EQ(calls[2].timetoken, first.timetoken) << "the next poll starts after the delivered message";
    EXPECT_EQ(calls[2].region, 4);
}

// Separates two kinds of failure. An answer from the service, even a refusal, comes back as a
// result with status 0 and a description, while a server error or a lost connection is thrown as
// RealtimeError.
TEST_F(RealtimeClientTest, PublishAnswersAndFailures)
{
    auto bob = makeClient(QStringLiteral("bob"));
    // The status and description of a case are not looked at when expectThrow is set.
    struct Case {
        const char* name;
        std::optional<FakeRealtimeServer::Fault> fault;
        bool wrongKey;
        bool expectThrow;
        int status;
        const char* description;
    };
    const Case cases[] = {
        {"accepted", std::nullopt, false, false, 1, "Sent"},
        {"error answer", FakeRealtimeServer::Fault::errorAnswer, false, false, 0, "Error"},
        {"refused key", std::nullopt, true, false, 0, "Forbidden"},
        {"server error", FakeRealtimeServer::Fault::serverError, false, true, 0, ""},
        {"dropped connection", FakeRealtimeServer::Fault::dropConnection, false, true, 0, ""},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        if (item.fault) {
            // Qt sends a request again by itself, a few times, when a connection closes before any answer:
            // the fault lasts for the whole case.
            server.failNext(FakeRealtimeServer::Endpoint::publish, 10, *item.fault);
        }
        realtime::Keyset keyset = item.wrongKey ? realtime::Keyset(keys.subscribeKey, QStringLiteral("pub-c-wrong"),
                                                                   QStringLiteral("bob"))
                                                : plainKeyset(QStringLiteral("bob"));
        // The server keeps messages from earlier cases, so the checks compare with the count
        // before this publish instead of an absolute number.
        const auto before = server.published(QStringLiteral("c")).size();
        // Ten faults are armed but a case may use fewer. The guard clears the rest at the end of
        // each pass, also when the throwing cases leave through continue, so the next case starts
        // without them.
        const auto cleanUp = qScopeGuard([&] { server.clearFaults(); });
        if (item.expectThrow) {
            EXPECT_THROW(awaitTask(bob->publish(QStringLiteral("c"), Json{{"a", 1}}, keyset)), realtime::RealtimeError);
            continue;
        }
        const auto result = awaitTask(bob->publish(QStringLiteral("c"), Json{{"a", 1}}, keyset));
        EXPECT_EQ(result.status, item.status);
        EXPECT_EQ(result.description.toStdString(), item.description);
        if (item.status == 1) {
            ASSERT_EQ(server.published(QStringLiteral("c")).size(), before + 1);
            EXPECT_EQ(result.timetoken, server.published(QStringLiteral("c")).back().timetoken);
            EXPECT_EQ(server.published(QStringLiteral("c")).back().payload, (Json{{"a", 1}}));
        } else {
            EXPECT_EQ(server.published(QStringLiteral("c")).size(), before);
        }
    }
}

// User ids, channel names and message text full of reserved characters must come back exactly as
// given, both from the envelope and from the server's record.
TEST_F(RealtimeClientTest, ChannelNamesAndPayloadsSurviveEncoding)
{
    auto alice = makeClient(QStringLiteral("alice user/1"));
    auto bob = makeClient(QStringLiteral("bob+?&="));
    // The literal %20 shows up a wrong number of decodings: decoded once too often, it would turn
    // into a space. The slash, question mark and ampersand would break the address if sent
    // unencoded.
    const QString channel = QStringLiteral("ch a/b?c&d=é~%20");
    Received received;
    auto subscription = listen(*alice, {channel, QStringLiteral("other")}, received);
    // The value of userList is a string that happens to contain JSON. It must stay a string and
    // not be parsed into a map.
    const Json message = {{"text", "100% & more + \"quotes\" / 你好"}, {"userList", "{\"userId\":\"7\"}"}};
    ASSERT_TRUE(awaitTask(bob->publish(channel, message, cipherKeyset(QStringLiteral("bob+?&=")))).isSuccess());
    ASSERT_TRUE(waitUntil([&] { return received.messages().size() == 1; }));
    EXPECT_EQ(received.messages()[0].channel, channel);
    EXPECT_EQ(received.messages()[0].publisher, QStringLiteral("bob+?&="));
    EXPECT_EQ(received.messages()[0].payload.dump(), message.dump()) << "key order and text kept";
    EXPECT_EQ(server.subscribeCalls().front().userId, QStringLiteral("alice user/1"));
}

// A payload that cannot be decrypted is still delivered, flagged and unchanged, and must not end
// the subscription. Five messages are sent: three corrupt ones, one under another key, and a good
// one last that proves the loop went on.
TEST_F(RealtimeClientTest, UndecryptablePayloadsArriveAsTheyCameAndTheLoopGoesOn)
{
    RecordedLog log;
    auto alice = makeClient(QStringLiteral("alice"));
    auto plainSender = makeClient(QStringLiteral("mallory"));
    Received received;
    auto subscription = listen(*alice, {QStringLiteral("c")}, received);
    // A 16-byte key of the same form as a real one, but not the receiver's, so the message is
    // properly encrypted and still unreadable to the receiver.
    const auto other = realtime::Keyset(keys.subscribeKey, keys.publishKey, QStringLiteral("mallory"))
                           .withCipherKey(QString::fromLatin1(QByteArray(16, 'x').toBase64()));
    const std::pair<const char*, Json> corrupt[] = {
        {"not base64", Json("%%% not base64 %%%")},
        {"base64 of no cipher text", Json("aGVsbG8gd29ybGQ=")},
        {"plain map, no cipher", Json{{"mType", "text"}}},
    };
    for (const auto& [name, payload] : corrupt) {
        ASSERT_TRUE(awaitTask(plainSender->publish(QStringLiteral("c"), payload, plainKeyset(QStringLiteral("mallory")))).isSuccess());
    }
    ASSERT_TRUE(awaitTask(plainSender->publish(QStringLiteral("c"), Json{{"x", 1}}, *other)).isSuccess());
    ASSERT_TRUE(awaitTask(plainSender->publish(QStringLiteral("c"), Json{{"ok", true}}, cipherKeyset(QStringLiteral("mallory")))).isSuccess());
    ASSERT_TRUE(waitUntil([&] { return received.messages().size() == 5; }));

    const auto got = received.messages();
    // The first three results line up with the corrupt table because the messages were published
    // one after another.
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(corrupt[index].first);
        EXPECT_TRUE(got[index].decryptionFailed);
        EXPECT_EQ(got[index].payload, corrupt[index].second);
    }
    EXPECT_TRUE(got[3].decryptionFailed) << "another cipher key";
    // One warning for each unreadable message: three corrupt payloads and one with the wrong key.
    // The good message adds none.
    EXPECT_EQ(log.count(realtime::LogLevel::warning), 4);
    log.expectNoSecrets(keys);
    EXPECT_FALSE(got[4].decryptionFailed);
    EXPECT_EQ(got[4].payload, (Json{{"ok", true}}));
    EXPECT_TRUE(received.failures.isEmpty());
    EXPECT_FALSE(subscription->isCancelled());
}

// While polls fail, a second message is published. It must arrive once after the retries, with the
// subscription alive and no failure reported.
TEST_F(RealtimeClientTest, SubscribeRecoversFromFailuresWithinTheRetryPolicy)
{
    struct Case {
        const char* name;
        FakeRealtimeServer::Fault fault;
        int count;
    };
    const Case cases[] = {
        {"server errors", FakeRealtimeServer::Fault::serverError, 3},
        {"dropped connections", FakeRealtimeServer::Fault::dropConnection, 5},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        RecordedLog log;
        auto alice = makeClient(QStringLiteral("alice"));
        auto bob = makeClient(QStringLiteral("bob"));
        Received received;
        auto subscription = listen(*alice, {QStringLiteral("c")}, received);
        // Remembers where the calls of this case begin, since the server's record keeps growing
        // over both cases.
        const auto callsBefore = server.subscribeCalls().size();
        // The faults are armed after listen() has returned, so the handshake and the poll already
        // held are not hit by them.
        server.failNext(FakeRealtimeServer::Endpoint::subscribe, item.count, item.fault);
        // The held poll answers with the message; the following polls meet the faults.
        ASSERT_TRUE(awaitTask(bob->publish(QStringLiteral("c"), Json{{"n", 1}}, cipherKeyset(QStringLiteral("bob")))).isSuccess());
        ASSERT_TRUE(waitUntil([&] { return received.messages().size() == 1; }));
        ASSERT_TRUE(awaitTask(bob->publish(QStringLiteral("c"), Json{{"n", 2}}, cipherKeyset(QStringLiteral("bob")))).isSuccess());
        // Each failure waits under the policy; the virtual clock walks through the waits.
        int waits = 0;
        // Each turn waits for either a scheduled retry or the second message. The bound stops a
        // loop that never recovers: with three faults, at most four waits are played through.
        while (received.messages().size() < 2 && waits <= item.count) {
            ASSERT_TRUE(waitUntil([&] { return !scheduler.pendingDelays().isEmpty() || received.messages().size() == 2; }))
                << "wait " << waits;
            if (!scheduler.pendingDelays().isEmpty()) {
                EXPECT_LE(scheduler.pendingDelays().front(), 20000);
                // No single wait may exceed 20000 ms, as checked just above, so this step is long
                // enough to release the pending one.
                scheduler.advance(std::chrono::milliseconds(20000));
                ++waits;
            }
        }
        EXPECT_GE(waits, 1);
        ASSERT_TRUE(waitUntil([&] { return received.messages().size() == 2; }));
        EXPECT_EQ(received.messages()[1].payload.at("n"), 2);
        EXPECT_FALSE(subscription->isCancelled());
        EXPECT_TRUE(received.failures.isEmpty());
        // Each failed poll is a warning (Qt itself may try a dropped connection again, so one failure can
        // take two faults); a recovered loop reports nothing more serious.
        EXPECT_GE(log.count(realtime::LogLevel::warning), 1);
        EXPECT_LE(log.count(realtime::LogLevel::warning), item.count);
        EXPECT_EQ(log.count(realtime::LogLevel::severe), 0);
        log.expectNoSecrets(keys);
        // Retries keep the cursor: the message published meanwhile is not lost and not repeated.
        const auto calls = server.subscribeCalls();
        // A cursor of 0 here would mean that a retry had fallen back to a new handshake, which
        // could skip messages published in between.
        for (qsizetype index = callsBefore + 1; index < calls.size(); ++index) {
            EXPECT_GT(calls[index].timetoken, 0);
        }
        (void)awaitTask(subscription->cancel());
    }
}

// Covers the two ways a subscription ends by itself. Both finish once and leave it cancelled, but
// the first uses up its retries and the second makes none.
TEST_F(RealtimeClientTest, SubscribeEndsCancelledWhenRetriesRunOutOrTheServiceRefuses)
{
    RecordedLog log;
    auto alice = makeClient(QStringLiteral("alice"));
    // Six faults cover the first attempt and five retries, so no attempt succeeds. That gives the
    // numbers checked below: six calls, five warnings, then one severe record when the client
    // gives up.
    server.failNext(FakeRealtimeServer::Endpoint::subscribe, 6, FakeRealtimeServer::Fault::serverError);
    Received received;
    auto subscription = alice->subscribe({QStringLiteral("c")}, false, cipherKeyset(QStringLiteral("alice")));
    received.attach(*subscription);
    subscription->start();
    // One advance may run several waits: a quick reply schedules the next wait inside the same advance.
    for (int advances = 0; received.finished == 0 && advances < 10; ++advances) {
        ASSERT_TRUE(waitUntil([&] { return !scheduler.pendingDelays().isEmpty() || received.finished == 1; }))
            << "advance " << advances;
        scheduler.advance(std::chrono::milliseconds(20000));
    }
    ASSERT_TRUE(waitUntil([&] { return received.finished == 1; }));
    EXPECT_TRUE(subscription->isCancelled());
    // Started stays true after the end: it records that start() was called, not that the loop is
    // still running.
    EXPECT_TRUE(subscription->isStarted());
    EXPECT_EQ(received.failures.size(), 1);
    EXPECT_EQ(server.subscribeCalls().size(), 6);
    EXPECT_EQ(log.count(realtime::LogLevel::warning), 5);
    EXPECT_EQ(log.count(realtime::LogLevel::severe), 1) << "giving up";

    // A refusal (wrong key) is final at once, without retries.
    realtime::Client stranger(configuration(), realtime::Keyset(QStringLiteral("sub-c-wrong"), keys.publishKey,
                                                               QStringLiteral("x")), scheduler);
    Received refused;
    auto denied = stranger.subscribe({QStringLiteral("c")}, false, stranger.defaultKeyset());
    refused.attach(*denied);
    denied->start();
    ASSERT_TRUE(waitUntil([&] { return refused.finished == 1; }));
    EXPECT_TRUE(denied->isCancelled());
    // A pending delay here would mean that the refusal had been scheduled for another try.
    EXPECT_TRUE(scheduler.pendingDelays().isEmpty());
    // The recorder has been running since the start of the test, so this is one record for giving
    // up plus one for the refusal.
    EXPECT_EQ(log.count(realtime::LogLevel::severe), 2) << "the refusal";
    log.expectNoSecrets(keys);
}

// One subscription over more names than a single address can carry must be split into several
// polls, yet behave as one for delivery, presence and leaving.
TEST_F(RealtimeClientTest, HundredsOfChannelsAreSplitWithinTheAddressLimit)
{
    QStringList channels;
    for (int index = 0; index < 300; ++index) {
        // Names that grow when encoded: together far beyond the service's 32 KiB address limit.
        channels.append(QStringLiteral("chgp群聊%1-%2").arg(index).arg(QUuid::createUuid().toString(QUuid::Id128)));
    }
    auto alice = makeClient(QStringLiteral("alice"));
    auto bob = makeClient(QStringLiteral("bob"));
    Received received;
    auto subscription = alice->subscribe(channels, true, cipherKeyset(QStringLiteral("alice")));
    received.attach(*subscription);
    subscription->start();
    // Every slice has made its handshake once every name is in a poll that carries a cursor.
    QSet<QString> seen;
    // The set is rebuilt from the server's record on each check. Polls with cursor 0 are left out,
    // so a name counts once its slice has finished the handshake. With presence on, each of the
    // 300 channels also has a -pnpres name, which makes 600.
    ASSERT_TRUE(waitUntil([&] {
        seen.clear();
        for (const auto& call : server.subscribeCalls()) {
            if (call.timetoken != 0) {
                seen.unite(QSet<QString>(call.channels.begin(), call.channels.end()));
            }
        }
        return seen.size() == 600;
    }));
    const auto calls = server.subscribeCalls();
    // A handshake is a call with cursor 0 and each slice makes its own, so two or more of them
    // show that the list was split.
    EXPECT_GE(std::count_if(calls.begin(), calls.end(), [](const auto& call) { return call.timetoken == 0; }), 2)
        << "more than one long-poll";
    for (const QString& channel : channels) {
        EXPECT_TRUE(seen.contains(channel)) << channel.toStdString();
        EXPECT_TRUE(seen.contains(channel + QStringLiteral("-pnpres")));
    }
    // The first, a middle and the last channel are used, so delivery is tried across the list and
    // not just at its start.
    for (int index : {0, 150, 299}) {
        ASSERT_TRUE(awaitTask(bob->publish(channels[index], Json{{"i", index}}, cipherKeyset(QStringLiteral("bob")))).isSuccess());
    }
    ASSERT_TRUE(waitUntil([&] { return received.messages().size() == 3; }));
    QStringList delivered;
    for (const auto& envelope : received.messages()) {
        delivered.append(envelope.channel);
    }
    // Compared without regard to order, because separate polls may deliver in a different order
    // than the messages were published.
    EXPECT_TRUE(delivered.contains(channels[0]) && delivered.contains(channels[150]) && delivered.contains(channels[299]));
    // Presence events travel beside the messages and are marked as such.
    EXPECT_TRUE(std::any_of(received.envelopes.begin(), received.envelopes.end(), [](const Envelope& envelope) {
        return envelope.messageType == realtime::MessageType::presence && envelope.payload.value("action", "") == "join";
    }));

    // Awaited first, so the leave calls have been made when the server's record is read.
    awaitTask(alice->unsubscribeAll());
    EXPECT_TRUE(subscription->isCancelled());
    // A list and not a set, so a channel left twice would raise the count above 300 and be
    // noticed.
    QStringList left;
    for (const auto& call : server.leaveCalls()) {
        left.append(call.channels);
    }
    EXPECT_EQ(left.size(), 300) << "every channel left once, presence names not";
    EXPECT_TRUE(waitUntil([&] { return server.heldSubscribes() == 0; }));
}

// Three messages with n from 0 to 2 are stored, then read back with different bounds and keysets.
TEST_F(RealtimeClientTest, HistoryHonoursEndMaxAndTheKeysetsCipher)
{
    auto bob = makeClient(QStringLiteral("bob"));
    std::vector<qint64> tokens;
    for (int index = 0; index < 3; ++index) {
        tokens.push_back(awaitTask(bob->publish(QStringLiteral("h"), Json{{"n", index}}, cipherKeyset(QStringLiteral("bob")))).timetoken);
    }
    // The first value is the maximum count and the last one the end token. With the end at the
    // second message the answer holds n = 1 and n = 2, older first.
    auto fromSecond = awaitTask(bob->fetchHistory(QStringLiteral("h"), {100, std::nullopt, tokens[1]}, cipherKeyset(QStringLiteral("bob"))));
    ASSERT_EQ(fromSecond[QStringLiteral("h")].size(), 2u) << "end is inclusive";
    EXPECT_EQ(fromSecond[QStringLiteral("h")][0].timetoken, tokens[1]);
    EXPECT_EQ(fromSecond[QStringLiteral("h")][0].message, (Json{{"n", 1}}));
    EXPECT_EQ(fromSecond[QStringLiteral("h")][1].message, (Json{{"n", 2}}));
    EXPECT_EQ(fromSecond[QStringLiteral("h")][1].publisher, QStringLiteral("bob"));

    // With a maximum of 1 and no bounds, the entry kept is the newest one, not the first stored.
    auto newest = awaitTask(bob->fetchHistory(QStringLiteral("h"), {1, std::nullopt, std::nullopt}, cipherKeyset(QStringLiteral("bob"))));
    ASSERT_EQ(newest[QStringLiteral("h")].size(), 1u);
    EXPECT_EQ(newest[QStringLiteral("h")][0].timetoken, tokens[2]);

    // With the default keyset the entries stay cipher text, for the caller to decrypt.
    auto raw = awaitTask(bob->fetchHistory(QStringLiteral("h"), {}, plainKeyset(QStringLiteral("bob"))));
    ASSERT_EQ(raw[QStringLiteral("h")].size(), 3u);
    ASSERT_TRUE(raw[QStringLiteral("h")][0].message.is_string());
    const auto plain = cipherKeyset(QStringLiteral("bob")).cryptor()->decryptText(
        QString::fromStdString(raw[QStringLiteral("h")][0].message.get<std::string>()));
    // The cipher text holds the message as compact JSON text, so a caller that decrypts it must
    // still parse the result.
    EXPECT_EQ(plain, QStringLiteral("{\"n\":0}"));

    // A channel with nothing stored gives an empty list, not an error.
    auto none = awaitTask(bob->fetchHistory(QStringLiteral("empty"), {}, plainKeyset(QStringLiteral("bob"))));
    EXPECT_TRUE(none[QStringLiteral("empty")].empty());
}

TEST_F(RealtimeClientTest, TimeAndTheCertificateTrust)
{
    auto client = makeClient(QStringLiteral("alice"));
    const qint64 now = awaitTask(client->time());
    EXPECT_GT(now, 10'000'000'000'000'000LL);

    // Without the run's certificate as authority the connection is refused, not waved through.
    realtime::ClientConfiguration untrusted = configuration();
    // Removing the TLS settings leaves the client without the fake server's certificate as an
    // authority. The origin stays the same, so trust is what differs from the client above.
    untrusted.sslConfiguration.reset();
    // With retries off, the failure does not depend on a wait in the manual scheduler, which
    // nothing advances in this test.
    untrusted.retryPolicy.maxRetries = 0;
    realtime::Client stranger(untrusted, plainKeyset(QStringLiteral("alice")), scheduler);
    try {
        (void)awaitTask(stranger.publish(QStringLiteral("c"), Json{{"a", 1}}, plainKeyset(QStringLiteral("alice"))));
        ADD_FAILURE() << "publish went through an untrusted certificate";
    } catch (const realtime::RealtimeError& error) {
        // The kind is checked too, so that a refusal by the service could not pass for a failed
        // connection.
        EXPECT_EQ(error.kind(), realtime::RealtimeError::Kind::transport);
    }
    // No publish request may have reached the server: the connection has to fail before any
    // message content is sent.
    EXPECT_EQ(server.publishRequests(), 0);
}

// Destroying the client must cancel its subscription and close the held poll, although the test
// still owns the subscription object.
TEST_F(RealtimeClientTest, AnAbandonedClientStopsItsLoops)
{
    auto alice = makeClient(QStringLiteral("alice"));
    Received received;
    auto subscription = listen(*alice, {QStringLiteral("c")}, received);
    alice.reset();
    EXPECT_TRUE(subscription->isCancelled());
    EXPECT_TRUE(waitUntil([&] { return server.heldSubscribes() == 0; }));
    // Starting again after the client has gone must do nothing. The publish below would otherwise
    // be delivered to a revived loop.
    subscription->start();
    auto bob = makeClient(QStringLiteral("bob"));
    ASSERT_TRUE(awaitTask(bob->publish(QStringLiteral("c"), Json{{"n", 1}}, cipherKeyset(QStringLiteral("bob")))).isSuccess());
    // A wrong delivery would need time to travel, so the loop runs for 50 ms of real time before
    // the empty result counts.
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(received.messages().empty());
}

} // namespace
