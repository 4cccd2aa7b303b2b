#include "send_path_fixture.h"

#include "app/messaging/resend_message.h"

namespace {

using namespace send_path_test;

// The send path over a client started with a cipher key of the test's choice, as a start of the program
// with that deployment setting makes it.
class CipherKeySendPathTest : public SendPathTest {
protected:
    void TearDown() override {
        settle();
        resend.reset();
        SendPathTest::TearDown();
    }

    void restartWith(const QString& cipherKeyBase64) {
        settle();
        resend.reset();
        manager.reset();
        sender.reset();
        pub.reset();
        app::PubServiceSettings settings;
        settings.subscribeKey = keys->subscribeKey;
        settings.publishKey = keys->publishKey;
        settings.cipherKeyBase64 = cipherKeyBase64;
        settings.defaultOrigin = realtimeServer->origin();
        settings.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        pub = std::make_unique<app::PubService>(settings, host, app::UserData::instance(), scheduler);
        fakes::awaitTask(pub->init());
        scheduler.advance(std::chrono::seconds(1)); // the subscribe debounce
        sender = std::make_unique<app::SendMessage>(*pub, repository.get());
        manager = std::make_unique<app::MessageSendManager>(*sender);
        app::MessagingParts parts = app::messagingParts();
        parts.sender = sender.get();
        app::installMessagingParts(std::move(parts));
        app::ResendMessage::Options options;
        options.networkStatus = [] { return app::NetworkStatus::connected; };
        options.takePending = [this](qint64 timetoken) { pub->takePending(timetoken); };
        resend = std::make_unique<app::ResendMessage>(*manager, *sender, options);
    }

    std::unique_ptr<app::ResendMessage> resend;
};

// With a cipher key that is not one, a text stays in its conversation and its row as not sent, nothing of it
// reaches the service or the server copy, and once the program runs with the right key the resend sends it,
// sealed, once.
TEST_F(CipherKeySendPathTest, AMessageStaysUnsentUntilTheKeyIsRight) {
    const QByteArray fifteen = QByteArray::fromBase64(keys->cipherKeyBase64.toLatin1()).left(15);
    restartWith(QString::fromLatin1(fifteen.toBase64()));
    const int requestsBefore = realtimeServer->requestCount();
    const ChatMessagePtr text = listedMessage(peer, Json{{"mType", "text"}, {"text", "not in clear"}});
    const qint64 local = text->timetoken;
    testing_support::await(resend->sendUnsendMessage(peer, text));
    ASSERT_TRUE(waitUntil([&] { return text->sendType() == SendType::sendFailed; }));
    settle();
    EXPECT_EQ(app::MessageModelExt::getChatMessageByTimeToken(*peer, local), text) << "still listed";
    const app::Rows rows = rowsOf(kPeerChannel, local);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().at("isSendType"), static_cast<int>(SendType::sendFailed));
    EXPECT_EQ(realtimeServer->requestCount(), requestsBefore);
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
    EXPECT_TRUE(server.requestsTo(kSavePath).empty()) << "no server copy either";
    EXPECT_FALSE(appLog.filter(QStringLiteral("\"realtime_cipher_key\"")).isEmpty());
    EXPECT_TRUE(appLog.filter(QStringLiteral("not in clear")).isEmpty());

    restartWith(keys->cipherKeyBase64);
    testing_support::await(resend->sendUnsendMessage(peer, text));
    ASSERT_TRUE(waitUntil([&] { return text->sendType() == SendType::sendSuccess; }));
    settle();
    ASSERT_EQ(realtimeServer->published(kPeerChannel).size(), 1u);
    EXPECT_TRUE(realtimeServer->published(kPeerChannel)[0].payload.is_string()) << "sealed";
    EXPECT_EQ(publishedOn(kPeerChannel)[0].at("text"), "not in clear");
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kSavePath).size() == 1; }));
    EXPECT_EQ(copies()[0].at("text"), "not in clear");
}

} // namespace
