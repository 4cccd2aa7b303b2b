#pragma once

// The cases of the engine contract (engine_contract.h). Include this header in exactly one file of a test
// binary, where the suite is instantiated.

#include "tests/rtc_engine/engine_contract.h"

namespace rtc_contract {

inline const QString kToken = QStringLiteral("room-token");

TEST_P(RtcEngineContract, TwoEnginesInOneChannelSeeEachOtherJoinAndLeave) {
    const QString channel = backend->createChannel({kToken});
    Party& a = party();
    Party& b = party();
    const rtc::RtcConnection atA{channel, 101};
    const rtc::RtcConnection atB{channel, 202};

    joined(a, kToken, atA, voiceOptions());
    joined(b, kToken, atB, voiceOptions());

    ASSERT_TRUE(waitForEvent(a, {QStringLiteral("userJoined"), atA, 202, 0}));
    ASSERT_TRUE(waitForEvent(b, {QStringLiteral("userJoined"), atB, 101, 0}));
    // The joiner hears of its own join before the users it finds there.
    EXPECT_LT(b.handler->indexOf({QStringLiteral("joined"), atB, 202, 0}),
              b.handler->indexOf({QStringLiteral("userJoined"), atB, 101, 0}));

    EXPECT_EQ(testing_support::await(b.engine->leaveChannelEx(atB)), 0);
    EXPECT_TRUE(waitForEvent(b, {QStringLiteral("left"), atB, 202, 0}));
    EXPECT_TRUE(waitForEvent(
        a, {QStringLiteral("userOffline"), atA, 202, static_cast<int>(rtc::UserOfflineReasonType::quit)}));
}

TEST_P(RtcEngineContract, ASecondConnectionOfOneEngineAppearsAsAUserOnItsFirst) {
    const QString channel = backend->createChannel({kToken, QStringLiteral("share-token")});
    Party& a = party();
    const rtc::RtcConnection main{channel, 101};
    const rtc::RtcConnection share{channel, 10000101};

    joined(a, kToken, main, voiceOptions());
    joined(a, QStringLiteral("share-token"), share, shareOptions());

    EXPECT_TRUE(waitForEvent(a, {QStringLiteral("userJoined"), main, share.localUid, 0}));
    EXPECT_TRUE(waitForEvent(a, {QStringLiteral("userJoined"), share, main.localUid, 0}));

    EXPECT_EQ(testing_support::await(a.engine->leaveChannelEx(share)), 0);
    EXPECT_TRUE(waitForEvent(a, {QStringLiteral("left"), share, share.localUid, 0}));
    EXPECT_TRUE(waitForEvent(a, {QStringLiteral("userOffline"), main, share.localUid,
                                 static_cast<int>(rtc::UserOfflineReasonType::quit)}));
}

// An update started right behind its join (neither awaited first) is taken once the join is done; one for a
// connection that is neither joined nor being joined is refused, and no event follows either.
TEST_P(RtcEngineContract, AnOptionsUpdateTakesEffectAfterItsJoinAndOnlyOnAJoinedConnection) {
    const QString channel = backend->createChannel({kToken});
    Party& a = party();
    const rtc::RtcConnection atA{channel, 101};
    rtc::ChannelMediaOptions update;
    update.publishMicrophoneTrack = false;
    update.autoSubscribeVideo = false;

    auto joining = a.engine->joinChannelEx(kToken, atA, voiceOptions());
    auto updating = a.engine->updateChannelMediaOptionsEx(update, atA);
    EXPECT_EQ(testing_support::await(std::move(joining)), 0);
    EXPECT_EQ(testing_support::await(std::move(updating)), 0);
    ASSERT_TRUE(waitForEvent(a, {QStringLiteral("joined"), atA, 101, 0}));

    const std::size_t before = a.handler->events.size();
    EXPECT_LT(testing_support::await(a.engine->updateChannelMediaOptionsEx(update, {channel, 999})), 0);
    backend->letTimePass(backend->quietSpan());
    for (std::size_t index = before; index < a.handler->events.size(); ++index) {
        EXPECT_NE(a.handler->events[index].name, QStringLiteral("error"))
            << "a refused update reports nothing";
    }
}

TEST_P(RtcEngineContract, StatisticsCountTheLocalUser) {
    const QString channel = backend->createChannel({kToken});
    Party& a = party();
    const rtc::RtcConnection atA{channel, 101};
    joined(a, kToken, atA, voiceOptions());

    EXPECT_TRUE(waitForEvent(a, {QStringLiteral("stats"), atA, 101, 1}))
        << "alone in the channel, the count is 1";

    Party& b = party();
    const rtc::RtcConnection atB{channel, 202};
    joined(b, kToken, atB, voiceOptions());
    ASSERT_TRUE(waitForEvent(a, {QStringLiteral("userJoined"), atA, 202, 0}));
    EXPECT_TRUE(waitForEvent(a, {QStringLiteral("stats"), atA, 101, 2}));

    // A's share connection is A's second connection, not a third user: neither side counts it.
    const rtc::RtcConnection share{channel, 10000101};
    joined(a, kToken, share, shareOptions());
    ASSERT_TRUE(waitForEvent(b, {QStringLiteral("userJoined"), atB, share.localUid, 0}));
    backend->letTimePass(3 * backend->statsInterval());
    auto lastCount = [](const Party& who, const rtc::RtcConnection& connection) {
        int count = 0;
        for (const Event& event : who.handler->named(QStringLiteral("stats"))) {
            if (event.connection == connection) {
                count = event.value;
            }
        }
        return count;
    };
    EXPECT_EQ(lastCount(a, atA), 2);
    EXPECT_EQ(lastCount(b, atB), 2);
}

TEST_P(RtcEngineContract, AfterUnregisteringALeaveDeliversNothing) {
    const QString channel = backend->createChannel({kToken});
    Party& a = party();
    Party& b = party();
    const rtc::RtcConnection atA{channel, 101};
    joined(a, kToken, atA, voiceOptions());
    joined(b, kToken, {channel, 202}, voiceOptions());
    ASSERT_TRUE(waitForEvent(b, {QStringLiteral("userJoined"), {channel, 202}, 101, 0}));
    // A mute just before the unregistering: its report to the peer is on the way, none may come back to a.
    EXPECT_EQ(testing_support::await(a.engine->muteLocalAudioStreamEx(true, atA)), 0);

    ASSERT_EQ(a.engine->unregisterEventHandler(a.handler.get()), 0);
    const std::size_t before = a.handler->events.size();
    EXPECT_EQ(testing_support::await(a.engine->leaveChannel()), 0);

    // The leave happened: the peer sees a go.
    EXPECT_TRUE(waitForEvent(b, {QStringLiteral("userOffline"),
                                 {channel, 202},
                                 101,
                                 static_cast<int>(rtc::UserOfflineReasonType::quit)}));
    backend->letTimePass(std::max(backend->quietSpan(), backend->statsInterval()));
    EXPECT_EQ(a.handler->events.size(), before);
}

TEST_P(RtcEngineContract, NoEventArrivesInsideTheCallThatCausedIt) {
    const QString channel = backend->createChannel({kToken});
    Party& a = party();
    const rtc::RtcConnection atA{channel, 101};
    std::vector<QCoro::Task<int>> started;
    // Each reaction calls the engine again; an engine that delivers inside that call re-enters the handler.
    a.handler->reaction = [&](const Event& event) {
        if (event.name == QLatin1String("joined")) {
            started.push_back(a.engine->muteLocalAudioStreamEx(true, atA));
            started.push_back(a.engine->leaveChannelEx(atA));
        }
    };

    const rtc::ChannelMediaOptions options = voiceOptions();
    QCoro::Task<int> joining = a.engine->joinChannelEx(kToken, atA, options);
    EXPECT_TRUE(a.handler->events.empty()) << "the join's events came inside the join";
    EXPECT_EQ(testing_support::await(std::move(joining)), 0);

    EXPECT_TRUE(waitForEvent(a, {QStringLiteral("left"), atA, 101, 0}));
    EXPECT_FALSE(a.handler->reentered);
    for (QCoro::Task<int>& task : started) {
        EXPECT_EQ(testing_support::await(std::move(task)), 0);
    }
}

TEST_P(RtcEngineContract, CaptureStatesFollowStartPublishAndStop) {
    const QString channel = backend->createChannel({QStringLiteral("share-token")});
    Party& a = party();
    const auto state = [](rtc::LocalVideoStreamState s) {
        return Event{QStringLiteral("localVideo"), {}, 0, static_cast<int>(s)};
    };

    const rtc::Rectangle whole;
    const rtc::ScreenCaptureParameters parameters;
    ASSERT_EQ(testing_support::await(
                  a.engine->startScreenCaptureByDisplayId(backend->captureDisplayId(), whole, parameters)),
              0);
    ASSERT_TRUE(waitForEvent(a, state(rtc::LocalVideoStreamState::capturing)));
    EXPECT_FALSE(a.handler->has(state(rtc::LocalVideoStreamState::encoding)))
        << "encoding before anything publishes";

    joined(a, QStringLiteral("share-token"), {channel, 10000101}, shareOptions());
    ASSERT_TRUE(waitForEvent(a, state(rtc::LocalVideoStreamState::encoding)));

    EXPECT_EQ(testing_support::await(a.engine->stopScreenCapture()), 0);
    ASSERT_TRUE(waitForEvent(a, state(rtc::LocalVideoStreamState::stopped)));

    const std::vector<Event> states = a.handler->named(QStringLiteral("localVideo"));
    const std::vector<Event> expected{state(rtc::LocalVideoStreamState::capturing),
                                      state(rtc::LocalVideoStreamState::encoding),
                                      state(rtc::LocalVideoStreamState::stopped)};
    EXPECT_EQ(states, expected);
}

TEST_P(RtcEngineContract, AnInjectedCaptureFailureGivesFailed) {
    Party& a = party();
    backend->failNextCapture();

    const rtc::Rectangle whole;
    const rtc::ScreenCaptureParameters parameters;
    EXPECT_EQ(testing_support::await(
                  a.engine->startScreenCaptureByDisplayId(backend->captureDisplayId(), whole, parameters)),
              0);
    ASSERT_TRUE(waitForEvent(
        a, {QStringLiteral("localVideo"), {}, 0, static_cast<int>(rtc::LocalVideoStreamState::failed)}));
    EXPECT_FALSE(a.handler->has(
        {QStringLiteral("localVideo"), {}, 0, static_cast<int>(rtc::LocalVideoStreamState::capturing)}));
}

TEST_P(RtcEngineContract, AMalformedAppIdIsRefusedWithoutAnEvent) {
    const QString ids[] = {
        QString(),
        QStringLiteral("0123456789ABCDEF0123456789ABCDEF"),  // upper case
        QStringLiteral("0123456789abcdef0123456789abcde"),   // 31 characters
        QStringLiteral("0123456789abcdef0123456789abcdef0"), // 33 characters
        QStringLiteral("0123456789abcdef0123456789abcdeg"),
        QStringLiteral(" 123456789abcdef0123456789abcdef"),
    };
    for (const QString& id : ids) {
        std::unique_ptr<rtc::IRtcEngine> engine = backend->createEngine();
        RecordingHandler handler;
        engine->registerEventHandler(&handler);
        rtc::RtcEngineContext context;
        context.appId = id;
        EXPECT_LT(testing_support::await(engine->initialize(context)), 0) << id.toStdString();
        backend->letTimePass(backend->quietSpan());
        EXPECT_TRUE(handler.events.empty()) << id.toStdString();
        engine->unregisterEventHandler(&handler);
        (void)testing_support::await(engine->release(true));
    }
}

// A join without a token or channel is the caller's mistake: refused, nothing told. A token the room does not
// let in is refused by the room: the handlers hear of it once, with the same code.
TEST_P(RtcEngineContract, ARefusedJoinIsReportedOnlyWhenTheRoomRefusedIt) {
    const QString channel = backend->createChannel({kToken});
    Party& a = party();
    Party& b = party();
    joined(b, kToken, {channel, 202}, voiceOptions());

    struct Case {
        const char* what;
        QString token;
        rtc::RtcConnection connection;
        bool reported;
    };
    const Case cases[] = {
        {"empty token", QString(), {channel, 101}, false},
        {"empty channel", kToken, {QString(), 101}, false},
        {"token the room does not allow", QStringLiteral("other-token"), {channel, 101}, true},
    };
    for (const Case& c : cases) {
        const std::size_t before = a.handler->events.size();
        const int result = join(a, c.token, c.connection, voiceOptions());
        EXPECT_LT(result, 0) << c.what;
        backend->letTimePass(backend->quietSpan());
        std::vector<Event> after(a.handler->events.begin() + static_cast<std::ptrdiff_t>(before),
                                 a.handler->events.end());
        if (c.reported) {
            ASSERT_EQ(after.size(), 1u) << c.what;
            EXPECT_EQ(after.front().name, QStringLiteral("error")) << c.what;
            EXPECT_EQ(after.front().value, result) << c.what;
        } else {
            EXPECT_TRUE(after.empty()) << c.what;
        }
    }
    EXPECT_FALSE(b.handler->has({QStringLiteral("userJoined"), {channel, 202}, 101, 0}))
        << "the peer saw a refused join";

    // The room still takes its own token from the same engine.
    joined(a, kToken, {channel, 101}, voiceOptions());
    EXPECT_TRUE(waitForEvent(b, {QStringLiteral("userJoined"), {channel, 202}, 101, 0}));
}

TEST_P(RtcEngineContract, EveryCallAfterReleaseIsRefusedWithoutAnEvent) {
    const QString channel = backend->createChannel({kToken});
    Party& a = party();
    Party& b = party();
    const rtc::RtcConnection atA{channel, 101};
    joined(a, kToken, atA, voiceOptions());
    joined(b, kToken, {channel, 202}, voiceOptions());
    ASSERT_TRUE(waitForEvent(a, {QStringLiteral("userJoined"), atA, 202, 0}));

    ASSERT_EQ(testing_support::await(a.engine->release(true)), 0);
    const std::size_t before = a.handler->events.size();
    rtc::IRtcEngine& engine = *a.engine;

    const rtc::ChannelMediaOptions options = voiceOptions();
    const rtc::Rectangle whole;
    const rtc::ScreenCaptureParameters parameters;
    rtc::RtcEngineContext context;
    context.appId = backend->appId();
    const std::vector<std::pair<const char*, std::function<int()>>> calls{
        {"initialize", [&] { return testing_support::await(engine.initialize(context)); }},
        {"release", [&] { return testing_support::await(engine.release(true)); }},
        {"registerEventHandler", [&] { return engine.registerEventHandler(a.handler.get()); }},
        {"setAudioScenario", [&] { return engine.setAudioScenario(rtc::AudioScenarioType::chatRoom); }},
        {"setAudioProfile",
         [&] {
             return engine.setAudioProfile(rtc::AudioProfileType::speechStandard,
                                           rtc::AudioScenarioType::defaultScenario);
         }},
        {"setChannelProfile",
         [&] { return engine.setChannelProfile(rtc::ChannelProfileType::liveBroadcasting); }},
        {"setLogLevel", [&] { return engine.setLogLevel(rtc::LogLevel::error); }},
        {"enableAudio", [&] { return testing_support::await(engine.enableAudio()); }},
        {"setClientRole",
         [&] { return testing_support::await(engine.setClientRole(rtc::ClientRoleType::broadcaster)); }},
        {"setAINSMode", [&] { return engine.setAINSMode(true, rtc::AudioAinsMode::aggressive); }},
        {"setEnableSpeakerphone", [&] { return testing_support::await(engine.setEnableSpeakerphone(true)); }},
        {"joinChannel",
         [&] { return testing_support::await(engine.joinChannel(kToken, channel, 303, options)); }},
        {"joinChannelEx", [&] { return testing_support::await(engine.joinChannelEx(kToken, atA, options)); }},
        {"leaveChannelEx", [&] { return testing_support::await(engine.leaveChannelEx(atA)); }},
        {"leaveChannel", [&] { return testing_support::await(engine.leaveChannel()); }},
        {"updateChannelMediaOptionsEx",
         [&] { return testing_support::await(engine.updateChannelMediaOptionsEx(options, atA)); }},
        {"muteLocalAudioStreamEx",
         [&] { return testing_support::await(engine.muteLocalAudioStreamEx(false, atA)); }},
        {"enableAudioVolumeIndicationEx",
         [&] { return testing_support::await(engine.enableAudioVolumeIndicationEx(255, 10, true, atA)); }},
        {"startScreenCaptureByDisplayId",
         [&] {
             return testing_support::await(
                 engine.startScreenCaptureByDisplayId(backend->captureDisplayId(), whole, parameters));
         }},
        {"startScreenCaptureByWindowId",
         [&] { return testing_support::await(engine.startScreenCaptureByWindowId(1, whole, parameters)); }},
        {"stopScreenCapture", [&] { return testing_support::await(engine.stopScreenCapture()); }},
        {"setupRemoteVideoEx", [&] { return engine.setupRemoteVideoEx(rtc::VideoCanvas{}, atA); }},
        {"setupLocalVideo", [&] { return engine.setupLocalVideo(rtc::VideoCanvas{}); }},
    };
    for (const auto& [name, call] : calls) {
        EXPECT_LT(call(), 0) << name;
    }
    const QSize size(1061, 663);
    EXPECT_TRUE(testing_support::await(engine.getScreenCaptureSources(size, size, true)).isEmpty());

    backend->letTimePass(std::max(backend->quietSpan(), backend->statsInterval()));
    EXPECT_EQ(a.handler->events.size(), before);
    // The released engine left: the peer saw it go, and nobody saw it come back.
    EXPECT_TRUE(waitForEvent(b, {QStringLiteral("userOffline"),
                                 {channel, 202},
                                 101,
                                 static_cast<int>(rtc::UserOfflineReasonType::quit)}));
    EXPECT_FALSE(b.handler->has({QStringLiteral("userJoined"), {channel, 202}, 303, 0}));
    a.engine.reset();
}

} // namespace rtc_contract
