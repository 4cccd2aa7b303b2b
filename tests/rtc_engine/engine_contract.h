#pragma once

// The behaviour every engine owes the call pages, written once and run over any kind of engine: what a
// kind of engine hands the suite (EngineBackend) and the suite's fixture. The cases are in
// engine_contract_cases.h, which a test binary includes in exactly one of its files, instantiating the
// suite there with a backend that makes its engines and rooms:
//
//     #include "tests/rtc_engine/engine_contract_cases.h"
//
//     INSTANTIATE_TEST_SUITE_P(Program, RtcEngineContract,
//                              ::testing::Values(rtc_contract::BackendMaker{QStringLiteral("Program"), [] {
//                                  return std::make_unique<MyBackend>(); }}),
//                              rtc_contract::backendName);

#include "rtc/rtc_engine.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <iterator>
#include <ostream>
#include <memory>
#include <vector>

namespace rtc_contract {

// What the contract needs of a kind of engine. A backend is made fresh for each test.
class EngineBackend {
public:
    virtual ~EngineBackend() = default;

    // A new engine, not initialised yet.
    [[nodiscard]] virtual std::unique_ptr<rtc::IRtcEngine> createEngine() = 0;
    // A new room that admits exactly the given tokens, answering its channel id (unique per call). A real
    // engine's backend creates the media server's room with these tokens as its "allowed" list.
    [[nodiscard]] virtual QString createChannel(const QStringList& allowedTokens) = 0;
    // An app id the engines take.
    [[nodiscard]] virtual QString appId() const { return QStringLiteral("0123456789abcdef0123456789abcdef"); }
    // Lets the engines' time run on for the given span: a virtual clock steps, a real one runs the event loop.
    virtual void letTimePass(std::chrono::milliseconds span) = 0;
    // Lets time run until the condition holds, for at most limit of the engines' time; answers whether it held.
    [[nodiscard]] virtual bool waitFor(const std::function<bool()>& condition,
                                       std::chrono::milliseconds limit = std::chrono::seconds(10)) = 0;
    // A display id that names a screen the engines can capture.
    [[nodiscard]] virtual qint64 captureDisplayId() const { return 0; }
    // The next screen capture any engine of this backend starts is accepted and then fails.
    virtual void failNextCapture() = 0;
    // How long the engines take at most to report a connection's statistics.
    [[nodiscard]] virtual std::chrono::milliseconds statsInterval() const { return std::chrono::milliseconds(2000); }
    // How long to watch for events that must not come.
    [[nodiscard]] virtual std::chrono::milliseconds quietSpan() const { return std::chrono::milliseconds(500); }
};

struct BackendMaker {
    QString name;
    std::function<std::unique_ptr<EngineBackend>()> make;

    friend void PrintTo(const BackendMaker& maker, std::ostream* out) { *out << maker.name.toStdString(); }
};

inline std::string backendName(const ::testing::TestParamInfo<BackendMaker>& info)
{
    return info.param.name.toStdString();
}

// One delivered event, reduced to what the contract compares.
struct Event {
    QString name;
    rtc::RtcConnection connection;
    qint64 uid = 0;
    int value = 0; // the offline reason, the muted flag, the user count or the video state

    friend bool operator==(const Event&, const Event&) = default;
    friend void PrintTo(const Event& event, std::ostream* out)
    {
        *out << event.name.toStdString() << '(' << event.connection.channelId.toStdString() << ':'
             << event.connection.localUid << ", " << event.uid << ", " << event.value << ')';
    }
};

// Records every event and notes one that arrives while another is being delivered (an engine calling back
// inside an operation that a reaction started).
class RecordingHandler final : public rtc::IRtcEventHandler {
public:
    std::vector<Event> events;
    bool reentered = false;
    // Runs inside the delivery of each event, after it is recorded.
    std::function<void(const Event&)> reaction;

    [[nodiscard]] bool has(const Event& wanted) const
    {
        return std::find(events.begin(), events.end(), wanted) != events.end();
    }
    [[nodiscard]] std::vector<Event> named(const QString& name) const
    {
        std::vector<Event> found;
        std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                     [&](const Event& event) { return event.name == name; });
        return found;
    }
    [[nodiscard]] qsizetype indexOf(const Event& wanted) const
    {
        const auto found = std::find(events.begin(), events.end(), wanted);
        return found == events.end() ? -1 : found - events.begin();
    }

    void onJoinChannelSuccess(const rtc::RtcConnection& connection, int) override
    {
        note({QStringLiteral("joined"), connection, connection.localUid, 0});
    }
    void onLeaveChannel(const rtc::RtcConnection& connection, const rtc::RtcStats&) override
    {
        note({QStringLiteral("left"), connection, connection.localUid, 0});
    }
    void onUserJoined(const rtc::RtcConnection& connection, qint64 uid, int) override
    {
        note({QStringLiteral("userJoined"), connection, uid, 0});
    }
    void onUserOffline(const rtc::RtcConnection& connection, qint64 uid, rtc::UserOfflineReasonType reason) override
    {
        note({QStringLiteral("userOffline"), connection, uid, static_cast<int>(reason)});
    }
    void onUserMuteAudio(const rtc::RtcConnection& connection, qint64 uid, bool muted) override
    {
        note({QStringLiteral("userMuteAudio"), connection, uid, muted ? 1 : 0});
    }
    void onRtcStats(const rtc::RtcConnection& connection, const rtc::RtcStats& stats) override
    {
        note({QStringLiteral("stats"), connection, connection.localUid, stats.userCount});
    }
    void onLocalVideoStateChanged(rtc::VideoSourceType, rtc::LocalVideoStreamState state,
                                  rtc::LocalVideoStreamReason) override
    {
        note({QStringLiteral("localVideo"), {}, 0, static_cast<int>(state)});
    }
    void onError(int err, const QString&) override { note({QStringLiteral("error"), {}, 0, err}); }

private:
    void note(const Event& event)
    {
        reentered = reentered || m_depth > 0;
        ++m_depth;
        events.push_back(event);
        if (reaction) {
            reaction(event);
        }
        --m_depth;
    }

    int m_depth = 0;
};

class RtcEngineContract : public ::testing::TestWithParam<BackendMaker> {
protected:
    struct Party {
        std::unique_ptr<rtc::IRtcEngine> engine;
        std::unique_ptr<RecordingHandler> handler;
    };

    void SetUp() override { backend = GetParam().make(); }

    void TearDown() override
    {
        for (Party& party : parties) {
            if (party.engine) {
                (void)testing_support::await(party.engine->release(true));
            }
        }
        parties.clear();
        backend.reset();
    }

    // An initialised engine with a recording handler registered.
    Party& party()
    {
        Party made{backend->createEngine(), std::make_unique<RecordingHandler>()};
        rtc::RtcEngineContext context;
        context.appId = backend->appId();
        EXPECT_EQ(testing_support::await(made.engine->initialize(context)), 0);
        EXPECT_EQ(made.engine->registerEventHandler(made.handler.get()), 0);
        parties.push_back(std::move(made));
        return parties.back();
    }

    static rtc::ChannelMediaOptions voiceOptions()
    {
        rtc::ChannelMediaOptions options;
        options.publishCameraTrack = false;
        options.publishMicrophoneTrack = true;
        options.autoSubscribeAudio = true;
        options.autoSubscribeVideo = true;
        options.clientRoleType = rtc::ClientRoleType::broadcaster;
        options.channelProfile = rtc::ChannelProfileType::liveBroadcasting;
        return options;
    }

    static rtc::ChannelMediaOptions shareOptions()
    {
        rtc::ChannelMediaOptions options;
        options.publishCameraTrack = false;
        options.publishMicrophoneTrack = false;
        options.publishScreenTrack = true;
        options.publishSecondaryScreenTrack = true;
        options.autoSubscribeAudio = false;
        options.autoSubscribeVideo = false;
        options.clientRoleType = rtc::ClientRoleType::broadcaster;
        return options;
    }

    int join(Party& who, const QString& token, const rtc::RtcConnection& connection,
             const rtc::ChannelMediaOptions& options)
    {
        return testing_support::await(who.engine->joinChannelEx(token, connection, options));
    }

    // Joins and waits for the join's own event.
    void joined(Party& who, const QString& token, const rtc::RtcConnection& connection,
                const rtc::ChannelMediaOptions& options)
    {
        ASSERT_EQ(join(who, token, connection, options), 0);
        ASSERT_TRUE(waitForEvent(who, {QStringLiteral("joined"), connection, connection.localUid, 0}));
    }

    bool waitForEvent(const Party& who, const Event& wanted)
    {
        return backend->waitFor([&] { return who.handler->has(wanted); });
    }

    std::unique_ptr<EngineBackend> backend;
    std::deque<Party> parties; // a deque: the references party() hands out stay valid
};

} // namespace rtc_contract
