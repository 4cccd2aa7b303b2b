#include "app/service/http/repository_impl.h"
#include "realtime/cryptor.h"
#include "tests/fakes/await_task.h"
#include "tests/fakes/fake_api_server.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/random_keys.h"
#include "tests/fakes/tls_certificate.h"
#include "tests/http/http_fixture.h"
#include "tests/support/test_support.h"
#include "tools/dev_server/dev_speaker.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

devserver::DevWorld seededWorld() {
    return devserver::DevWorld::fromFile(testing_support::sourceDir() +
                                         QStringLiteral("/tools/dev_server/seed.json"));
}

// What a seeded account says reaches the service with that account as its publisher, in the message cipher,
// in the forms a client of the account writes.
TEST(DevSpeakerTest, PublishesAsTheSeededAccountInTheClientsForms) {
    const devserver::DevWorld world = seededWorld();
    const fakes::RandomKeys keys = fakes::RandomKeys::make();
    fakes::FakeRealtimeServer realtime(keys.subscribeKey, keys.publishKey);
    devserver::SpeakerService service;
    service.origin = realtime.origin();
    service.subscribeKey = keys.subscribeKey;
    service.publishKey = keys.publishKey;
    service.cipherKeyBase64 = keys.cipherKeyBase64;
    service.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
    const devserver::DevWorld::Account* grace = world.account(10002);
    ASSERT_TRUE(grace);
    const QString uuid = QString::fromStdString(grace->record.value("userUUid", std::string()));
    devserver::DevSpeaker speaker(service, uuid);

    const QString channel = devserver::oneToOneChannel(10002, 10001);
    EXPECT_EQ(channel, devserver::oneToOneChannel(10001, 10002));
    const Json text = devserver::DevSpeaker::textMessage(world, *grace, QStringLiteral("127.0.0.1:1"),
                                                         QStringLiteral("Hello Ada"), 17000000000000001);
    const Json scan = devserver::DevSpeaker::scanFinished(world, *grace, QStringLiteral("127.0.0.1:1"));
    ASSERT_TRUE(fakes::awaitTask(speaker.publish(channel, text)));
    ASSERT_TRUE(fakes::awaitTask(speaker.publish(QStringLiteral("dev_pc_login_1"), scan)));

    const realtime::Keyset keyset =
        *realtime::Keyset(keys.subscribeKey, keys.publishKey, QStringLiteral("reader"))
             .withCipherKey(keys.cipherKeyBase64);
    const auto readBack = [&](const QString& on) {
        const auto entries = realtime.published(on);
        EXPECT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.front().publisher, uuid);
        const auto plain =
            keyset.cryptor()->decryptText(QString::fromStdString(entries.front().payload.get<std::string>()));
        return plain ? Json::parse(plain->toStdString()) : Json();
    };
    const Json said = readBack(channel);
    EXPECT_EQ(said.dump(), text.dump());
    EXPECT_EQ(said["mType"], "text");
    EXPECT_EQ(said["uuid"], uuid.toStdString());
    EXPECT_EQ(said["channel"], "dev_user_10002");
    EXPECT_EQ(said["nickName"], "Grace Hopper");
    EXPECT_EQ(said["sendTimeToken"], "17000000000000001");
    EXPECT_EQ(said["messageId"], 17000000000000001);
    const Json scanned = readBack(QStringLiteral("dev_pc_login_1"));
    EXPECT_EQ(scanned["text"], "appScanFinish");
    EXPECT_EQ(scanned["appChannel"], "dev_user_10002");
    EXPECT_EQ(scanned["avatar"], "https://127.0.0.1:1/dev/avatar/10002.svg");
}

} // namespace
