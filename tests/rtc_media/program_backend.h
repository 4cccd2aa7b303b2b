#pragma once

// The program's engines against the media server of the binary, in the call network: the contract suite's
// backend and the fixture of the two-client tests.

#include "rtc/gst_rtc_engine.h"
#include "tests/fakes/call_network.h"
#include "tests/rtc_engine/engine_contract.h"
#include "tests/rtc_media/media_environment.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>

#include <memory>

namespace rtc_media {

// The engines' settings for the call network: the server's address, the clients' end of the pair, and
// media ends that need no device (a silent voice, frames of a test pattern for a screen capture).
inline rtc::GstEngineSettings engineSettings()
{
    rtc::GstEngineSettings settings;
    settings.server = mediaServer().address();
    settings.localAddress = QString::fromLatin1(fakes::CallNetwork::clientAddress);
    settings.ends.audioSource = QStringLiteral("audiotestsrc is-live=true wave=silence");
    settings.ends.audioRecorder = [](const rtc::RtcConnection&, qint64, const QByteArray&) {};
    settings.statsInterval = std::chrono::milliseconds(1000);
    return settings;
}

class ProgramBackend final : public rtc_contract::EngineBackend {
public:
    std::unique_ptr<rtc::IRtcEngine> createEngine() override
    {
        rtc::GstEngineSettings settings = engineSettings();
        std::shared_ptr<bool> failNext = m_failNext;
        settings.ends.captureSource = [failNext](const QString&) {
            if (std::exchange(*failNext, false)) {
                // A display nobody serves: the capture is accepted and fails once it tries to run.
                return QStringLiteral("ximagesrc display-name=:4242 use-damage=false");
            }
            return QStringLiteral("videotestsrc is-live=true pattern=smpte");
        };
        return std::make_unique<rtc::GstRtcEngine>(std::move(settings));
    }

    QString createChannel(const QStringList& allowedTokens) override
    {
        const QString room = uniqueRoom(QStringLiteral("contract"));
        EXPECT_TRUE(testing_support::await(mediaServer().createRoom(room, allowedTokens)));
        return room;
    }

    void letTimePass(std::chrono::milliseconds span) override { testing_support::spin(span); }

    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) override
    {
        return testing_support::waitUntil(condition, std::max(limit, std::chrono::milliseconds(15000)));
    }

    void failNextCapture() override { *m_failNext = true; }
    std::chrono::milliseconds statsInterval() const override { return std::chrono::milliseconds(1500); }

private:
    std::shared_ptr<bool> m_failNext = std::make_shared<bool>(false);
};

} // namespace rtc_media
