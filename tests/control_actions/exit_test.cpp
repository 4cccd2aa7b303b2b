// The start's "exit" notice between two instances on one machine: the older instance ends. The parent test
// runs this test binary again as the older instance (the child below), with the real real-time client
// subscribed to the installation's channel of the fake service, and speaks to it through that service.
#include "app/core/file_utils.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/extension_message.h"
#include "app/messaging/message_router.h"
#include "app/messaging/pub_service.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "framework/task.h"
#include "realtime/scheduler.h"
#include "tests/fakes/await_task.h"
#include "tests/fakes/fake_realtime_server.h"
#include "tests/fakes/random_keys.h"
#include "tests/fakes/tls_certificate.h"
#include "tests/support/test_support.h"
#include "tools/dev_server/dev_speaker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kOwnUuid = QStringLiteral("exit-own-uuid");
const QString kDeviceChannel = QStringLiteral("device-exit-0001");
// The full name of the child test, handed over as the test filter. It must match the suite and
// test name below, or the started process would run no test and print no stamp.
constexpr char kChildTest[] = "ExitChild.RunsUntilAYoungerInstanceSpeaks";

struct Forwarding final : app::PubServiceHost {
    app::MessageRouter* router = nullptr;
    void addMessageForChannel(const app::ChatMessagePtr& message, const QString& channel) override {
        // The host's call returns nothing, so the routing runs as a started task. The router must
        // be set before the service delivers its first message.
        framework::startTask(router->addMessageForChannel(message, channel), QStringLiteral("route"));
    }
};

// The older instance: only when the parent starts it. It prints its start stamp, then runs the event loop
// until something ends it, and ends with the loop's code.
TEST(ExitChild, RunsUntilAYoungerInstanceSpeaks) {
    // The variable is the switch between the two roles. In an ordinary run of the whole binary it
    // is absent, and the skip keeps that run from staying in the event loop below.
    const QString origin = qEnvironmentVariable("MURVEL_EXIT_CHILD_ORIGIN");
    if (origin.isEmpty()) {
        GTEST_SKIP() << "started by ExitNotice only";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(app::PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
    app::UserData::instance().setUuid(kOwnUuid);
    // Log lines go to standard output because the parent looks there for the refusal. Output to a
    // pipe is buffered, so without the flush a line could stay inside the running child.
    app::FileUtils::setStore({[](const QString& text) {
                                  std::printf("log %s\n", qPrintable(text));
                                  std::fflush(stdout);
                              },
                              [] {}});
    app::PubServiceSettings settings;
    settings.subscribeKey = qEnvironmentVariable("MURVEL_EXIT_CHILD_SUBSCRIBE_KEY");
    settings.publishKey = qEnvironmentVariable("MURVEL_EXIT_CHILD_PUBLISH_KEY");
    settings.cipherKeyBase64 = qEnvironmentVariable("MURVEL_EXIT_CHILD_CIPHER_KEY");
    settings.defaultOrigin = origin;
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates(QSslCertificate::fromPath(qEnvironmentVariable("MURVEL_EXIT_CHILD_CERTIFICATE")));
    trust.setPeerVerifyMode(QSslSocket::VerifyPeer);
    settings.sslConfiguration = trust;

    app::MessageRouter router;
    Forwarding host;
    host.router = &router;
    app::PubService pub(settings, host, app::UserData::instance(), realtime::SystemScheduler::shared());
    // The dispatcher as the app makes it: the process's own start stamp, the application's exit.
    app::ExtensionMessage dispatcher;
    // The dispatcher and the own uuid are installed before the service starts, so that the first
    // notice already finds them.
    app::MessagingParts parts;
    parts.controls = &dispatcher;
    parts.ownUuid = [] { return kOwnUuid; };
    app::installMessagingParts(std::move(parts));
    fakes::awaitTask(pub.init());
    pub.addNewSubscribe({kDeviceChannel});
    std::printf("stamp %s\n", qPrintable(app::PubService::timeStampId()));
    std::fflush(stdout);
    // The loop's code becomes the process's exit code. _Exit runs no destructors and does not
    // return to the test framework, whose own result would otherwise decide the code; it need not
    // flush the streams either, hence the flush before it.
    const int code = QCoreApplication::exec();
    std::fflush(stdout);
    std::_Exit(code);
}

TEST(ExitNotice, ALargerStampEndsTheOlderInstanceWithCodeZeroAfterAMoment) {
    const fakes::RandomKeys keys = fakes::RandomKeys::make();
    fakes::FakeRealtimeServer realtime(keys.subscribeKey, keys.publishKey);
    QTemporaryDir folder;
    const QString certificate = folder.filePath(QStringLiteral("certificate.pem"));
    {
        // The inner scope closes the file, so the whole certificate is written out before the
        // child reads it.
        QFile file(certificate);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fakes::TlsIdentity::forThisRun().certificate.toPem());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MURVEL_EXIT_CHILD_ORIGIN"), realtime.origin());
    environment.insert(QStringLiteral("MURVEL_EXIT_CHILD_SUBSCRIBE_KEY"), keys.subscribeKey);
    environment.insert(QStringLiteral("MURVEL_EXIT_CHILD_PUBLISH_KEY"), keys.publishKey);
    environment.insert(QStringLiteral("MURVEL_EXIT_CHILD_CIPHER_KEY"), keys.cipherKeyBase64);
    environment.insert(QStringLiteral("MURVEL_EXIT_CHILD_CERTIFICATE"), certificate);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QByteArray output;
    QObject::connect(&child, &QProcess::readyReadStandardOutput,
                     [&] { output += child.readAllStandardOutput(); });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(kChildTest)});
    ASSERT_TRUE(child.waitForStarted());
    const auto ended = [&] { return child.state() == QProcess::NotRunning; };

    // The wait also ends when the child dies early; the check after it then fails with the child's
    // output instead of a plain timeout.
    ASSERT_TRUE(testing_support::waitUntil([&] { return output.contains("stamp ") || ended(); }));
    const qsizetype at = output.indexOf("stamp ");
    ASSERT_GE(at, 0) << output.toStdString();
    // The six characters of "stamp " are skipped and the next 13 taken: "stamp 1700000000000"
    // gives 1700000000000. Text that is no number gives 0, which the next check catches.
    const qint64 stamp = output.mid(at + 6, 13).toLongLong();
    ASSERT_GT(stamp, 0);
    // Held: the child's long-poll of the installation's channel.
    ASSERT_TRUE(testing_support::waitUntil([&] {
        for (const auto& call : realtime.subscribeCalls()) {
            // A subscribe with time token 0 is the handshake. A later one carries a position in
            // the channel, so notices published from here on reach the child.
            if (call.channels.contains(kDeviceChannel) && call.timetoken > 0) {
                return realtime.heldSubscribes() >= 1;
            }
        }
        return false;
    }));

    devserver::SpeakerService service;
    service.origin = realtime.origin();
    service.subscribeKey = keys.subscribeKey;
    service.publishKey = keys.publishKey;
    service.cipherKeyBase64 = keys.cipherKeyBase64;
    service.sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
    devserver::DevSpeaker own(service, kOwnUuid);
    devserver::DevSpeaker stranger(service, QStringLiteral("mallory"));
    const auto say = [&](devserver::DevSpeaker& speaker, qint64 value) {
        return fakes::awaitTask(
            speaker.publish(kDeviceChannel, app::ControlMessages::exit(QString::number(value))));
    };
    // An older instance's notice, the own one and a forged younger one leave it running.
    ASSERT_TRUE(say(own, stamp - 1));
    ASSERT_TRUE(say(own, stamp));
    ASSERT_TRUE(say(stranger, stamp + 1));
    ASSERT_TRUE(testing_support::waitUntil([&] { return output.contains("refused control message exit"); }));
    // An exit started by one of these notices would come with a delay, so the test keeps watching
    // for 600 ms, longer than the 200 ms it demands of the real exit further down.
    testing_support::spin(std::chrono::milliseconds(600));
    EXPECT_FALSE(ended()) << output.toStdString();
    // One refusal for three notices: the two from the own uuid pass the sender check and change
    // nothing because their stamps, stamp - 1 and stamp, are not larger than the child's.
    EXPECT_EQ(output.count("refused control message exit on " + kDeviceChannel.toUtf8()), 1);

    QElapsedTimer sinceNotice;
    sinceNotice.start();
    ASSERT_TRUE(say(own, stamp + 1));
    ASSERT_TRUE(testing_support::waitUntil(ended, std::chrono::seconds(20)));
    EXPECT_GE(sinceNotice.elapsed(), 200) << "the exit waits a moment";
    // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
}

} // namespace
