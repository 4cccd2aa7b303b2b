#include "app/core/file_utils.h"
#include "app/messaging/pub_service.h"
#include "app/messaging/service_connection_feed.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/network_bars.h"
#include "framework/task.h"
#include "tests/fakes/await_task.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/manual_scheduler.h"
#include "tests/fakes/random_keys.h"
#include "tests/support/test_support.h"

#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using fakes::FakeRealtimeServer;
using testing_support::waitUntil;

struct QuietHost final : app::PubServiceHost {
    int arrived = 0;
    void addMessageForChannel(const app::ChatMessagePtr&, const QString&) override { ++arrived; }
};

QByteArray randomBytes(int count) {
    QByteArray bytes(count, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = char(QRandomGenerator::global()->bounded(256));
    }
    return bytes;
}

// A client made with a cipher key of the test's choice, against the fake service, with the log caught.
class CipherKeyTest : public ::testing::Test {
protected:
    CipherKeyTest()
        : keys(fakes::RandomKeys::make())
        , server(keys.subscribeKey, keys.publishKey) {
        server.setClock(&scheduler);
        EXPECT_TRUE(app::PreferencesStore::instance().load(dir.filePath(QStringLiteral("preferences.json"))));
        user.setUuid(QStringLiteral("me-uuid"));
        user.setUserChannel(QStringLiteral("chme"));
        app::FileUtils::setStore({[this](const QString& text) { log << text; }, [] {}});
    }
    ~CipherKeyTest() override {
        service.reset();
        app::FileUtils::setStore({});
        app::PreferencesStore::instance().unload();
    }

    void start(const QString& cipherKeyBase64) {
        app::PubServiceSettings settings;
        settings.subscribeKey = keys.subscribeKey;
        settings.publishKey = keys.publishKey;
        settings.cipherKeyBase64 = cipherKeyBase64;
        settings.defaultOrigin = server.origin();
        settings.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        keyUsable = settings.hasCipherKey();
        service = std::make_unique<app::PubService>(settings, host, user, scheduler);
        service->deviceId = QStringLiteral("device-1");
        fakes::awaitTask(service->init());
        scheduler.advance(std::chrono::seconds(1)); // the subscribe debounce
    }

    app::ChatMessagePtr outgoing(const char* text) {
        auto map = std::make_shared<app::MessageMap>(
            app::MessageMap{{"mType", "text"}, {"text", text}, {"uuid", "me-uuid"}, {"device", 3}});
        return std::make_shared<app::ChatMessage>(scheduler.nowUs() * 10, map, QString(), QString(), 4);
    }

    app::MessageResult send(const QString& channel, const app::ChatMessagePtr& message) {
        return fakes::awaitTask(service->sendMessage(channel, message));
    }

    QTemporaryDir dir;
    fakes::RandomKeys keys;
    fakes::ManualScheduler scheduler;
    FakeRealtimeServer server;
    app::UserData user;
    QuietHost host;
    QStringList log;
    bool keyUsable = false;
    std::unique_ptr<app::PubService> service;
};

// A key that is not 16 bytes of standard base64 would leave the cipher off: nothing may go out then, neither
// the messages, nor the connection probe, nor the QR login's exit notice, and the log says which setting is
// wrong without showing it.
TEST_F(CipherKeyTest, AMalformedKeyPublishesNothingAndNamesTheSetting) {
    const QByteArray fifteen = randomBytes(15);
    const QByteArray seventeen = randomBytes(17);
    QString notBase64 = keys.cipherKeyBase64;
    notBase64[3] = QLatin1Char('*');
    struct Case {
        const char* name;
        QString key;
        QByteArray bytes; // what the key decodes to, when it does
    };
    const Case cases[] = {
        {"15 bytes", QString::fromLatin1(fifteen.toBase64()), fifteen},
        {"17 bytes", QString::fromLatin1(seventeen.toBase64()), seventeen},
        {"not base64", notBase64, {}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        log.clear();
        start(item.key);
        EXPECT_FALSE(keyUsable);
        const int requestsBefore = server.requestCount();

        const auto message = outgoing("a secret between us");
        const app::MessageResult result = send(QStringLiteral("chat"), message);
        EXPECT_TRUE(result.isError);
        EXPECT_LT(result.timetoken, 0);
        EXPECT_EQ(result.description, QStringLiteral("realtime_cipher_key is not a key"));
        EXPECT_NE(message->sendType(), app::SendType::sendSuccess);
        EXPECT_EQ(service->pendingCount(), 0)
            << "refused, not left waiting for a connection that cannot come";

        // The probe, the reconnect check and the QR login's notice find the same refusal.
        scheduler.advance(std::chrono::seconds(120));
        service->mayNeedToReconnect();
        fakes::awaitTask(service->specialInit(QStringLiteral("scan-channel")));
        testing_support::spin(std::chrono::milliseconds(50));
        EXPECT_TRUE(fakes::awaitTask(service->sendReconnectTestMessage()).isError);
        EXPECT_THROW((void)service->encrypt(QStringLiteral("copy")), std::runtime_error);

        EXPECT_EQ(server.requestCount(), requestsBefore)
            << "nothing reached the service, not even a subscribe";
        EXPECT_EQ(server.publishRequests(), 0);
        EXPECT_TRUE(server.published(QStringLiteral("chat")).empty());
        EXPECT_TRUE(server.published(QStringLiteral("chme")).empty());

        EXPECT_FALSE(log.filter(QStringLiteral("\"realtime_cipher_key\"")).isEmpty())
            << log.join('\n').toStdString();
        for (const QString& line : std::as_const(log)) {
            EXPECT_FALSE(line.contains(item.key)) << "the key's text: " << line.toStdString();
            EXPECT_FALSE(line.contains(QLatin1String("a secret between us"))) << line.toStdString();
            if (!item.bytes.isEmpty()) {
                EXPECT_FALSE(line.toLatin1().contains(item.bytes)) << "the key's bytes";
                EXPECT_FALSE(line.contains(QString::fromLatin1(item.bytes.toHex()), Qt::CaseInsensitive))
                    << "the key's bytes in hex";
            }
        }
        service.reset();
    }
}

TEST_F(CipherKeyTest, AValidKeyPublishesTheMessageSealedAndOnce) {
    start(keys.cipherKeyBase64);
    EXPECT_TRUE(keyUsable);
    ASSERT_TRUE(waitUntil([&] { return server.heldSubscribes() == 1; }));
    const app::MessageResult result = send(QStringLiteral("chat"), outgoing("a secret between us"));
    EXPECT_FALSE(result.isError) << result.description.toStdString();
    EXPECT_EQ(server.publishRequests(), 1);
    const auto stored = server.published(QStringLiteral("chat"));
    ASSERT_EQ(stored.size(), 1u);
    ASSERT_TRUE(stored[0].payload.is_string()) << "sealed: a base64 text, not the map";
    const QString wire = QString::fromStdString(stored[0].payload.get<std::string>());
    EXPECT_FALSE(wire.contains(QLatin1String("secret")));
    const auto opened = realtime::Json::parse(service->decrypt(wire).toStdString());
    EXPECT_EQ(opened.at("text"), "a secret between us");
    EXPECT_TRUE(log.filter(QStringLiteral("realtime_cipher_key")).isEmpty());
}

// The banners show the service disconnected for the whole run when its key is not one, whatever the
// network does; with a key they follow the network.
TEST(ServiceConnectionFeedTest, AnUnusableServiceShowsDisconnected) {
    for (const bool usable : {false, true}) {
        SCOPED_TRACE(usable ? "usable" : "unusable");
        app::SettableConnectionFeed network(true);
        app::ServiceConnectionFeed feed(network, [usable] { return usable; });
        int changes = 0;
        QObject::connect(&feed, &app::ConnectionFeed::changed, [&changes] { ++changes; });
        app::PubnubNetStatusWidget strip(&feed);
        EXPECT_EQ(feed.isConnected(), usable);
        EXPECT_EQ(strip.showsWarning(), !usable);
        network.setConnected(false);
        EXPECT_FALSE(feed.isConnected());
        EXPECT_TRUE(strip.showsWarning());
        network.setConnected(true);
        EXPECT_EQ(strip.showsWarning(), !usable);
        EXPECT_EQ(changes, usable ? 2 : 0);
    }
}

} // namespace
