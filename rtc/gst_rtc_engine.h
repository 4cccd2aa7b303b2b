#pragma once

// The program's engine: voice and screen frames through GStreamer's webrtcbin, to and from rooms of the
// media server's VideoRoom plug-in (one session on its WebSocket API per engine, one plug-in handle per
// connection, one more per remote publisher it receives).

#include "realtime/scheduler.h"
#include "rtc/rtc_engine.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rtc {

class GstCapture;
class GstPeer;
class JanusSession;

// Where the engine takes and puts media. The defaults are the devices: the microphone (silence where there
// is none), the default output (nothing where there is none) and the X display. Tests inject their own ends
// and need no device.
struct GstMediaEnds {
    // The local voice as a GStreamer launch description ("audiotestsrc is-live=true freq=440"); empty takes
    // the microphone.
    QString audioSource;
    // Received voices go here instead of to the output: 48 kHz, mono, signed 16-bit samples, per connection
    // and remote user, on the engine's thread.
    std::function<void(const RtcConnection& connection, qint64 uid, const QByteArray& samples)> audioRecorder;
    // Given the display or window source a capture would run, the source it runs instead; unset runs it.
    std::function<QString(const QString& deviceSource)> captureSource;
    // The X display that captures read; empty reads $DISPLAY.
    QString display;
    // The sound server of the microphone and the output ("unix:/run/user/1000/pulse/native"); empty takes the
    // one the environment names, or the user's own.
    QString soundServer;
};

struct GstEngineSettings {
    // The media server's WebSocket address ("ws://127.0.0.1:8188").
    QUrl server;
    // The one local address the media's ICE agents use; empty lets them use every address but loopback.
    QString localAddress;
    GstMediaEnds ends;
    // The clock of the periodic reports and the time limits; the system clock when null.
    realtime::Scheduler* scheduler = nullptr;
    std::chrono::milliseconds statsInterval{2000};
    // How long a request to the server may take.
    std::chrono::milliseconds requestLimit{10000};
};

// Where the program's engines (createProgramRtcEngine) find the media server and which local address their
// media use; the start-up sets it from the deployment settings.
void setProgramMediaServer(const QUrl& address, const QString& localAddress = {});

class GstRtcEngine final : public QObject, public IRtcEngine {
    Q_OBJECT
public:
    explicit GstRtcEngine(GstEngineSettings settings, QObject* parent = nullptr);
    ~GstRtcEngine() override;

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

    QCoro::Task<int> joinChannel(QString token, QString channelId, qint64 uid,
                                 ChannelMediaOptions options) override;
    QCoro::Task<int> joinChannelEx(QString token, RtcConnection connection,
                                   ChannelMediaOptions options) override;
    QCoro::Task<int> leaveChannelEx(RtcConnection connection) override;
    QCoro::Task<int> leaveChannel() override;
    QCoro::Task<int> updateChannelMediaOptionsEx(ChannelMediaOptions options,
                                                 RtcConnection connection) override;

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

private:
    struct Remote;
    struct Connection;
    using Key = std::pair<QString, qint64>;
    enum class HandleRole { publisher, subscriber };
    struct HandleOwner {
        Key connection;
        qint64 remoteUid = 0;
        HandleRole role = HandleRole::publisher;
    };

    [[nodiscard]] bool usable() const { return m_initialized && !m_released; }
    void deliver(std::function<void(IRtcEventHandler&)> event);
    [[nodiscard]] std::shared_ptr<Connection> connectionOf(const Key& key) const;
    QCoro::Task<bool> ensureSession();
    void onServerMessage(qint64 handle, const nlohmann::ordered_json& message);
    void onRoomEvent(const std::shared_ptr<Connection>& connection, const nlohmann::ordered_json& data);
    void onSessionLost();

    void learnParticipant(const std::shared_ptr<Connection>& connection, const nlohmann::ordered_json& entry,
                          bool announce);
    void participantLeft(const std::shared_ptr<Connection>& connection, qint64 uid);
    QCoro::Task<> publish(std::weak_ptr<Connection> connection);
    QCoro::Task<> subscribe(std::weak_ptr<Connection> connection, qint64 uid);
    [[nodiscard]] bool wantsSubscription(const Connection& connection, const Remote& remote) const;
    void startSubscription(const std::shared_ptr<Connection>& connection, Remote& remote);
    void retrySubscription(const std::shared_ptr<Connection>& connection, Remote& remote);
    void dropSubscription(Connection& connection, Remote& remote);
    void sendMuteState(const std::shared_ptr<Connection>& connection);
    QCoro::Task<int> leave(std::shared_ptr<Connection> connection, bool announce);
    void startReports(const std::shared_ptr<Connection>& connection);
    void reportVolumes(const Key& key);
    void reportStats(const Key& key);
    [[nodiscard]] int userCount(const Connection& connection) const;
    void mediaFailed(const Key& key, const QString& reason);
    void noteShareEncoding();

    QCoro::Task<int> startCapture(QString source, ScreenCaptureParameters parameters);
    void stopCapture(bool announce);
    [[nodiscard]] QString deviceAudioSource() const;
    [[nodiscard]] QString outputSink() const;
    [[nodiscard]] QString serverProperty() const;

    GstEngineSettings m_settings;
    realtime::Scheduler* m_scheduler;
    bool m_initialized = false;
    bool m_released = false;
    QString m_appId;
    std::vector<IRtcEventHandler*> m_handlers;
    int m_noiseSuppressionLevel = -1;
    JanusSession* m_session = nullptr;
    std::shared_ptr<realtime::Latch> m_sessionOpening;
    std::map<Key, std::shared_ptr<Connection>> m_connections;
    std::map<qint64, HandleOwner> m_handles;
    std::unique_ptr<GstCapture> m_capture;
    bool m_captureRunning = false;
    bool m_encodingReported = false;
    QPointer<RtcVideoView> m_localPreview;
    // Whether the sound server answers for the microphone and the output, asked once.
    mutable std::optional<bool> m_microphone;
    mutable std::optional<bool> m_output;
};

} // namespace rtc
