#pragma once

// The engine of the unit tests: it carries no media, joins its channels on a LoopbackHub and reports what
// the hub's other members do, with every event queued on the event loop as a real engine's. It records the
// operations it is asked for, so that tests can check the order the code under test calls them in.

#include "rtc/loopback/loopback_hub.h"
#include "rtc/rtc_engine.h"
#include "rtc/rtc_engine_factory.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace rtc {

class RtcVideoView;

// One operation the engine was asked for: its name and its arguments as text ("chatRoom", "main:42").
struct LoopbackCall {
    QString name;
    QString arguments;

    friend bool operator==(const LoopbackCall&, const LoopbackCall&) = default;
};

class LoopbackRtcEngine final : public IRtcEngine {
public:
    explicit LoopbackRtcEngine(LoopbackHub& hub = LoopbackHub::instance());
    ~LoopbackRtcEngine() override;
    LoopbackRtcEngine(const LoopbackRtcEngine&) = delete;
    LoopbackRtcEngine& operator=(const LoopbackRtcEngine&) = delete;

    // Makes createRtcEngine give loopback engines of the process's hub; uninstall with setRtcEngineFactory({}).
    static void installFactory();

    QCoro::Task<int> initialize(RtcEngineContext context) override;
    QCoro::Task<int> release(bool sync = false) override;
    int setAudioScenario(AudioScenarioType scenario) override;
    int setAudioProfile(AudioProfileType profile, AudioScenarioType scenario) override;
    int setChannelProfile(ChannelProfileType profile) override;
    int setLogLevel(LogLevel level) override;
    int registerEventHandler(IRtcEventHandler* handler) override;
    int unregisterEventHandler(IRtcEventHandler* handler) override;
    QCoro::Task<int> enableAudio() override;
    QCoro::Task<int> setClientRole(ClientRoleType role) override;
    int setAINSMode(bool enabled, AudioAinsMode mode) override;
    QCoro::Task<int> setEnableSpeakerphone(bool speakerOn) override;
    QCoro::Task<int> joinChannel(QString token, QString channelId, qint64 uid, ChannelMediaOptions options) override;
    QCoro::Task<int> joinChannelEx(QString token, RtcConnection connection, ChannelMediaOptions options) override;
    QCoro::Task<int> leaveChannelEx(RtcConnection connection) override;
    QCoro::Task<int> leaveChannel() override;
    QCoro::Task<int> updateChannelMediaOptionsEx(ChannelMediaOptions options, RtcConnection connection) override;
    QCoro::Task<int> muteLocalAudioStreamEx(bool mute, RtcConnection connection) override;
    QCoro::Task<int> enableAudioVolumeIndicationEx(int interval, int smooth, bool reportVad,
                                                   RtcConnection connection) override;
    QCoro::Task<QList<ScreenCaptureSourceInfo>> getScreenCaptureSources(QSize thumbSize, QSize iconSize,
                                                                        bool includeScreen) override;
    QCoro::Task<int> startScreenCaptureByDisplayId(qint64 displayId, Rectangle regionRect,
                                                   ScreenCaptureParameters captureParams) override;
    QCoro::Task<int> startScreenCaptureByWindowId(qint64 windowId, Rectangle regionRect,
                                                  ScreenCaptureParameters captureParams) override;
    QCoro::Task<int> stopScreenCapture() override;
    int setupRemoteVideoEx(VideoCanvas canvas, RtcConnection connection) override;
    int setupLocalVideo(VideoCanvas canvas) override;

    // --- What the tests read ---
    [[nodiscard]] const QList<LoopbackCall>& calls() const { return m_calls; }
    [[nodiscard]] QStringList callNames() const;
    [[nodiscard]] bool isInitialized() const { return m_initialized && !m_released; }
    [[nodiscard]] bool isReleased() const { return m_released; }
    [[nodiscard]] QList<RtcConnection> connections() const;
    // The options a joined connection holds now (its join's, with every update since); none when not joined.
    [[nodiscard]] std::optional<ChannelMediaOptions> optionsOf(const RtcConnection& connection) const;
    [[nodiscard]] bool isCapturing() const { return m_capture.has_value(); }
    [[nodiscard]] bool speakerphoneOn() const { return m_speakerphone; }
    [[nodiscard]] std::optional<AudioAinsMode> noiseSuppression() const { return m_noiseSuppression; }

private:
    friend class LoopbackHub;

    struct Joined {
        RtcConnection connection;
        ChannelMediaOptions options;
        qint64 joinedAtMs = 0;
        std::unique_ptr<realtime::TimerHandle> volumeTimer;
        bool reportVad = false;
    };
    struct Capture {
        ScreenCaptureSourceInfo source;
        bool encoding = false;
    };

    void record(const QString& name, const QString& arguments = {});
    // Why an operation cannot run now, or nothing when it can.
    [[nodiscard]] std::optional<int> refusal() const;
    // Runs the action on a later turn of the event loop unless the engine is released or gone by then.
    void queue(std::function<void()> action);
    // Delivers an event to the handlers registered when it is delivered, on a later turn of the event loop.
    void post(std::function<void(IRtcEventHandler&)> event);
    [[nodiscard]] Joined* joined(const RtcConnection& connection);
    [[nodiscard]] RtcStats statsOf(const Joined& joined) const;
    void leaveOne(const RtcConnection& connection, bool tellHandlers);
    void reportVolumes(const RtcConnection& connection);
    int joinOn(const QString& operation, const QString& token, const RtcConnection& connection,
               const ChannelMediaOptions& options);
    int startCapture(ScreenCaptureSourceType type, qint64 sourceId, const QString& operation);
    void updateEncoding();
    // Hands the frame of uid to the views set up for it on this engine's connections.
    void showRemoteFrame(const QString& channelId, qint64 uid);
    void showLocalPreview();

    LoopbackHub& m_hub;
    std::unique_ptr<QObject> m_context; // the queued events die with it
    QList<IRtcEventHandler*> m_handlers;
    QList<LoopbackCall> m_calls;
    std::map<QString, std::map<qint64, Joined>> m_joined; // channel, local uid
    std::optional<Capture> m_capture;
    // The views of remote uids, by channel and uid; the local preview.
    std::map<std::pair<QString, qint64>, QPointer<RtcVideoView>> m_remoteViews;
    QPointer<RtcVideoView> m_localView;
    bool m_initialized = false;
    bool m_released = false;
    bool m_speakerphone = false;
    std::optional<AudioAinsMode> m_noiseSuppression;
};

} // namespace rtc
