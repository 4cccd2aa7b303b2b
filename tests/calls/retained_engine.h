/*
 * Passes each engine call on to a shared loopback engine and, on the way, copies the arguments of
 * capture, join and media-option update requests into vectors that belong to the test. The copy is
 * made before the call is passed on, so a request that the engine then refuses is in the vectors
 * too. The wrapper belongs to whoever asked for an engine, while the loopback engine inside it is
 * shared with the test. The vectors are borrowed and have to outlive the wrapper.
 */
#pragma once

#include "rtc/loopback/loopback_rtc_engine.h"

#include <memory>
#include <vector>

namespace calls_test {

// A loopback engine that the test keeps after the room released and dropped it, so that the calls of a
// whole call, hang-up included, can be read afterwards. It also keeps the capture requests' region and
// parameters, which the loopback engine does not record.
class RetainedEngine final : public rtc::IRtcEngine {
public:
    // Display and window requests go into the same vector, and neither the kind nor the source's
    // id is stored; a test tells the kind from the engine's call names.
    struct Capture {
        rtc::Rectangle region;
        rtc::ScreenCaptureParameters parameters;
    };

    // One joinChannelEx request: the connection and its media options, which the loopback engine does not keep.
    struct Join {
        // Media-option updates are stored in this type too, so a test can compare joins and
        // updates with the same helper. The token is left out.
        rtc::RtcConnection connection;
        rtc::ChannelMediaOptions options;
    };

    // captures is required, since the capture overrides write through it unconditionally. joins
    // may stay null, and join requests are then passed on without being recorded.
    explicit RetainedEngine(std::shared_ptr<rtc::LoopbackRtcEngine> engine, std::vector<Capture>* captures,
                            std::vector<Join>* joins = nullptr)
        : m_engine(std::move(engine))
        , m_captures(captures)
        , m_joins(joins)
    {
    }

    QCoro::Task<int> initialize(rtc::RtcEngineContext context) override { return m_engine->initialize(context); }
    // m_engine stays set after the release: the wrapper gives up its share of the engine when it
    // is destroyed, not here.
    QCoro::Task<int> release(bool sync) override { return m_engine->release(sync); }
    int setAudioScenario(rtc::AudioScenarioType scenario) override { return m_engine->setAudioScenario(scenario); }
    int setAudioProfile(rtc::AudioProfileType profile, rtc::AudioScenarioType scenario) override
    {
        return m_engine->setAudioProfile(profile, scenario);
    }
    int setChannelProfile(rtc::ChannelProfileType profile) override { return m_engine->setChannelProfile(profile); }
    int setLogLevel(rtc::LogLevel level) override { return m_engine->setLogLevel(level); }
    int registerEventHandler(rtc::IRtcEventHandler* handler) override
    {
        return m_engine->registerEventHandler(handler);
    }
    int unregisterEventHandler(rtc::IRtcEventHandler* handler) override
    {
        return m_engine->unregisterEventHandler(handler);
    }
    QCoro::Task<int> enableAudio() override { return m_engine->enableAudio(); }
    QCoro::Task<int> setClientRole(rtc::ClientRoleType role) override { return m_engine->setClientRole(role); }
    int setAINSMode(bool enabled, rtc::AudioAinsMode mode) override { return m_engine->setAINSMode(enabled, mode); }
    QCoro::Task<int> setEnableSpeakerphone(bool speakerOn) override
    {
        return m_engine->setEnableSpeakerphone(speakerOn);
    }
    QCoro::Task<int> joinChannel(QString token, QString channelId, qint64 uid,
                                 rtc::ChannelMediaOptions options) override
    {
        return m_engine->joinChannel(token, channelId, uid, options);
    }
    QCoro::Task<int> joinChannelEx(QString token, rtc::RtcConnection connection,
                                   rtc::ChannelMediaOptions options) override
    {
        // This override is not a coroutine itself, so the entry is pushed when the call is made
        // and not when the returned task is awaited. The vector therefore holds the requests in
        // the order they were made.
        if (m_joins) {
            m_joins->push_back({connection, options});
        }
        return m_engine->joinChannelEx(token, connection, options);
    }
    QCoro::Task<int> leaveChannelEx(rtc::RtcConnection connection) override
    {
        return m_engine->leaveChannelEx(connection);
    }
    QCoro::Task<int> leaveChannel() override { return m_engine->leaveChannel(); }
    QCoro::Task<int> updateChannelMediaOptionsEx(rtc::ChannelMediaOptions options,
                                                 rtc::RtcConnection connection) override
    {
        // Null until setUpdates is called. The parameters come as options, then connection, the
        // reverse of joinChannelEx, while the entry keeps Join's order.
        if (m_updates) {
            m_updates->push_back({connection, options});
        }
        return m_engine->updateChannelMediaOptionsEx(options, connection);
    }
    // Where the updateChannelMediaOptionsEx requests go, with their options.
    void setUpdates(std::vector<Join>* updates) { m_updates = updates; }
    QCoro::Task<int> muteLocalAudioStreamEx(bool mute, rtc::RtcConnection connection) override
    {
        return m_engine->muteLocalAudioStreamEx(mute, connection);
    }
    QCoro::Task<int> enableAudioVolumeIndicationEx(int interval, int smooth, bool reportVad,
                                                   rtc::RtcConnection connection) override
    {
        return m_engine->enableAudioVolumeIndicationEx(interval, smooth, reportVad, connection);
    }
    QCoro::Task<QList<rtc::ScreenCaptureSourceInfo>> getScreenCaptureSources(QSize thumbSize, QSize iconSize,
                                                                             bool includeScreen) override
    {
        return m_engine->getScreenCaptureSources(thumbSize, iconSize, includeScreen);
    }
    QCoro::Task<int> startScreenCaptureByDisplayId(qint64 displayId, rtc::Rectangle regionRect,
                                                   rtc::ScreenCaptureParameters captureParams) override
    {
        // One entry for each request, so a test that shares twice with the same engine finds two
        // unless it clears the vector in between.
        m_captures->push_back({regionRect, captureParams});
        return m_engine->startScreenCaptureByDisplayId(displayId, regionRect, captureParams);
    }
    QCoro::Task<int> startScreenCaptureByWindowId(qint64 windowId, rtc::Rectangle regionRect,
                                                  rtc::ScreenCaptureParameters captureParams) override
    {
        m_captures->push_back({regionRect, captureParams});
        return m_engine->startScreenCaptureByWindowId(windowId, regionRect, captureParams);
    }
    QCoro::Task<int> stopScreenCapture() override { return m_engine->stopScreenCapture(); }
    int setupRemoteVideoEx(rtc::VideoCanvas canvas, rtc::RtcConnection connection) override
    {
        return m_engine->setupRemoteVideoEx(canvas, connection);
    }
    int setupLocalVideo(rtc::VideoCanvas canvas) override { return m_engine->setupLocalVideo(canvas); }

private:
    // A test that holds its own pointer to this engine can read the call log after the wrapper is
    // gone.
    std::shared_ptr<rtc::LoopbackRtcEngine> m_engine;
    std::vector<Capture>* m_captures;
    std::vector<Join>* m_joins;
    // Set after construction, unlike the other two vectors, so it has to be in place before the
    // first update that a test wants to see.
    std::vector<Join>* m_updates = nullptr;
};

} // namespace calls_test
