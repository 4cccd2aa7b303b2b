#include "tests/rtc_media/media_environment.h"

#include "rtc/gst_peer.h"
#include "tests/fakes/call_network.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

namespace rtc_media {

namespace {

std::unique_ptr<fakes::MediaServer>& serverSlot()
{
    static std::unique_ptr<fakes::MediaServer> server;
    return server;
}

class MediaEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!fakes::CallNetwork::isReady()) {
            GTEST_SKIP() << "no network namespace for call media can be made here: "
                         << fakes::CallNetwork::whyNot().toStdString();
        }
        QString why;
        if (!rtc::ensureGStreamer(&why)) {
            GTEST_SKIP() << why.toStdString();
        }
        if (qEnvironmentVariableIsSet(kHelperVariable)) {
            return;
        }
        if (const QString reason = fakes::MediaServer::unavailableReason(); !reason.isEmpty()) {
            GTEST_SKIP() << reason.toStdString();
        }
        serverSlot() = std::make_unique<fakes::MediaServer>();
        const QString failure = serverSlot()->start();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    }

    void TearDown() override { serverSlot().reset(); }
};

[[maybe_unused]] const ::testing::Environment* const kMediaEnvironment =
    ::testing::AddGlobalTestEnvironment(new MediaEnvironment);

} // namespace

fakes::MediaServer& mediaServer() { return *serverSlot(); }

QString uniqueRoom(const QString& prefix)
{
    return QStringLiteral("%1-%2").arg(prefix).arg(QRandomGenerator::global()->generate64(), 0, 36);
}

} // namespace rtc_media
