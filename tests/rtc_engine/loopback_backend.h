#pragma once

// The loopback engines over a hub of their own on a virtual clock: the contract suite's backend and the
// fixture of the loopback's own tests.

#include "rtc/loopback/loopback_hub.h"
#include "rtc/loopback/loopback_rtc_engine.h"
#include "tests/fakes/manual_scheduler.h"
#include "tests/rtc_engine/engine_contract.h"

#include <QCoreApplication>

namespace rtc_loopback_tests {

class LoopbackBackend final : public rtc_contract::EngineBackend {
public:
    LoopbackBackend() { hub.setScheduler(&clock); }
    ~LoopbackBackend() override { hub.reset(); }

    std::unique_ptr<rtc::IRtcEngine> createEngine() override { return std::make_unique<rtc::LoopbackRtcEngine>(hub); }

    QString createChannel(const QStringList& allowedTokens) override
    {
        const QString channel = QStringLiteral("loopback_%1").arg(++m_channels);
        hub.setAllowedTokens(channel, allowedTokens);
        return channel;
    }

    void letTimePass(std::chrono::milliseconds span) override
    {
        settle();
        for (std::chrono::milliseconds passed{0}; passed < span; passed += kStep) {
            clock.advance(std::min(kStep, span - passed));
            settle();
        }
    }

    bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) override
    {
        for (std::chrono::milliseconds passed{0};; passed += kStep) {
            settle();
            if (condition()) {
                return true;
            }
            if (passed >= limit) {
                return false;
            }
            clock.advance(kStep);
        }
    }

    void failNextCapture() override { hub.failNextCapture(); }
    std::chrono::milliseconds statsInterval() const override { return rtc::LoopbackHub::kStatsInterval; }

    // Delivers what the engines have queued, and what that queues in turn.
    static void settle()
    {
        for (int turn = 0; turn < 10; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    fakes::ManualScheduler clock;
    rtc::LoopbackHub hub;

private:
    static constexpr std::chrono::milliseconds kStep{50};
    int m_channels = 0;
};

} // namespace rtc_loopback_tests
