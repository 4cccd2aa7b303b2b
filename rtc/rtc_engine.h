#pragma once

// The real-time voice and screen engine the call pages stand on: its records, enumerations, the events it
// reports and the operations it offers. The operation and event names are the ones the call pages use.
//
// What every engine guarantees to its callers:
// - Events reach the registered handlers on the Qt event loop of the engine's thread, queued: never inside the
//   call that caused them.
// - An operation returning QCoro::Task<int> completes when the engine has accepted (0) or refused (a negative
//   ErrorCode) the request; it does not wait for the events that follow. A refused request delivers no event.
// - After unregisterEventHandler(h) nothing more reaches h, not even the leave events of a following
//   leaveChannel.
// - After release every operation answers ErrorCode::notInitialized (getScreenCaptureSources an empty list)
//   and nothing more is delivered.
// - Arguments of awaited operations are taken by value: they outlive the caller's temporaries.

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace rtc {

class RtcVideoView;

// The answers of the operations: 0 is success, every refusal is negative.
enum class ErrorCode : int {
    ok = 0,
    failed = -1,           // a general failure (the media back-end or the server could not do it)
    invalidArgument = -2,  // an empty token or channel, an unknown connection, a bad size
    notReady = -3,         // the operation needs a state the engine is not in (not joined, no capture)
    notSupported = -4,     // not possible on this platform or with this engine
    refused = -5,          // the server refused the request
    notInitialized = -7,   // before initialize, or after release
    joinRejected = -17,    // the connection is joined already, or being joined
    invalidAppId = -101,   // initialize with an app id that is not 32 lower-case hexadecimal characters
    invalidChannelName = -102,
    invalidToken = -110,   // the room does not admit this token
};

[[nodiscard]] constexpr int code(ErrorCode error)
{
    return static_cast<int>(error);
}

enum class ClientRoleType { broadcaster = 1, audience = 2 };

enum class ChannelProfileType { communication = 0, liveBroadcasting = 1 };

enum class AudioScenarioType { defaultScenario = 0, gameStreaming = 3, chatRoom = 5, highDefinition = 6, meeting = 8 };

enum class AudioProfileType {
    defaultProfile = 0,
    speechStandard = 1,
    musicStandard = 2,
    musicStandardStereo = 3,
    musicHighQuality = 4,
    musicHighQualityStereo = 5,
};

// Noise suppression strength; setAINSMode(false, ...) turns it off.
enum class AudioAinsMode { balanced = 0, aggressive = 1, ultraLowLatency = 2 };

enum class LogLevel { none = 0, info = 1, warn = 2, error = 4, fatal = 8 };

enum class UserOfflineReasonType { quit = 0, dropped = 1, becomeAudience = 2 };

enum class VideoSourceType {
    cameraPrimary = 0,
    cameraSecondary = 1,
    screenPrimary = 2, // the screen or window capture of this engine
    screenSecondary = 3,
    custom = 4,
    remote = 9,
};

enum class LocalVideoStreamState { stopped = 0, capturing = 1, encoding = 2, failed = 3 };

// Whether a local video source in this state is being captured or sent, as a share's on/off follows it.
[[nodiscard]] constexpr bool isCapturingOrEncoding(LocalVideoStreamState state) {
    return state == LocalVideoStreamState::capturing || state == LocalVideoStreamState::encoding;
}

enum class LocalVideoStreamReason {
    ok = 0,
    failure = 1,
    deviceNoPermission = 2,
    deviceBusy = 3,
    captureFailure = 4,
    screenCaptureWindowClosed = 12,
    screenCaptureWindowNotSupported = 20,
};

enum class RemoteAudioState { stopped = 0, starting = 1, decoding = 2, frozen = 3, failed = 4 };

enum class RemoteAudioStateReason {
    internal = 0,
    networkCongestion = 1,
    networkRecovery = 2,
    localMuted = 3,
    localUnmuted = 4,
    remoteMuted = 5,
    remoteUnmuted = 6,
    remoteOffline = 7,
};

enum class ConnectionStateType { disconnected = 1, connecting = 2, connected = 3, reconnecting = 4, failed = 5 };

enum class ConnectionChangedReasonType {
    connecting = 0,
    joinSuccess = 1,
    interrupted = 2,
    bannedByServer = 3,
    joinFailed = 4,
    leaveChannel = 5,
    invalidAppId = 6,
    invalidChannelName = 7,
    invalidToken = 8,
    lost = 14,
};

enum class MediaDeviceType { unknown = -1, audioPlayout = 0, audioRecording = 1 };

enum class MediaDeviceStateType { idle = 0, active = 1, disabled = 2, notPresent = 4, unplugged = 8 };

enum class ScreenCaptureSourceType { unknown = -1, window = 0, screen = 1, custom = 2 };

enum class RenderModeType { hidden = 1, fit = 2 };

struct RtcEngineContext {
    QString appId; // 32 lower-case hexadecimal characters
    ChannelProfileType channelProfile = ChannelProfileType::liveBroadcasting;
    AudioScenarioType audioScenario = AudioScenarioType::defaultScenario;
};

// One joined presence of an engine in a channel. An engine may hold several in one channel (the voice
// connection with the user's id and the share connection with the user's random id).
struct RtcConnection {
    QString channelId;
    qint64 localUid = 0;

    friend bool operator==(const RtcConnection&, const RtcConnection&) = default;
};

// Unset options keep the engine's defaults: publish the microphone, subscribe to everything, broadcaster. In
// an update (updateChannelMediaOptionsEx) an unset option keeps the connection's current value.
struct ChannelMediaOptions {
    std::optional<bool> publishCameraTrack;
    std::optional<bool> publishMicrophoneTrack;
    std::optional<bool> publishScreenCaptureVideo; // the capture's video as the connection's screen stream
    std::optional<bool> publishScreenCaptureAudio; // the shared screen's sound with it
    std::optional<bool> publishScreenTrack;
    std::optional<bool> publishSecondaryScreenTrack;
    std::optional<bool> autoSubscribeAudio;
    std::optional<bool> autoSubscribeVideo;
    std::optional<ClientRoleType> clientRoleType;
    std::optional<ChannelProfileType> channelProfile;
};

// The given options of update written over into (the unset ones of update leave into's as they are).
inline void mergeChannelMediaOptions(ChannelMediaOptions& into, const ChannelMediaOptions& update)
{
    const auto take = [](auto& target, const auto& given) {
        if (given) {
            target = given;
        }
    };
    take(into.publishCameraTrack, update.publishCameraTrack);
    take(into.publishMicrophoneTrack, update.publishMicrophoneTrack);
    take(into.publishScreenCaptureVideo, update.publishScreenCaptureVideo);
    take(into.publishScreenCaptureAudio, update.publishScreenCaptureAudio);
    take(into.publishScreenTrack, update.publishScreenTrack);
    take(into.publishSecondaryScreenTrack, update.publishSecondaryScreenTrack);
    take(into.autoSubscribeAudio, update.autoSubscribeAudio);
    take(into.autoSubscribeVideo, update.autoSubscribeVideo);
    take(into.clientRoleType, update.clientRoleType);
    take(into.channelProfile, update.channelProfile);
}

struct RtcStats {
    int duration = 0;  // seconds on the connection
    qint64 txBytes = 0;
    qint64 rxBytes = 0;
    qint64 txAudioBytes = 0;
    qint64 rxAudioBytes = 0;
    qint64 txVideoBytes = 0;
    qint64 rxVideoBytes = 0;
    int txKBitRate = 0;
    int rxKBitRate = 0;
    int userCount = 0; // the users in the channel, the local user included: 1 means alone
};

// One speaker of a volume report. The local user is reported with the connection's own uid.
struct AudioVolumeInfo {
    qint64 uid = 0;
    int volume = 0; // 0..255
    int vad = 0;    // 1 while voice is detected (only when the report asks for it)

    friend bool operator==(const AudioVolumeInfo&, const AudioVolumeInfo&) = default;
};

struct RemoteVideoStats {
    qint64 uid = 0;
    int width = 0;
    int height = 0;
    int receivedBitrate = 0; // kbit/s
    int decoderOutputFrameRate = 0;
    int rendererOutputFrameRate = 0;
};

struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0; // 0 width or height: the whole screen or window
    int height = 0;

    friend bool operator==(const Rectangle&, const Rectangle&) = default;
};

struct ScreenCaptureParameters {
    QSize dimensions{1920, 1080}; // the largest size sent; the capture is scaled down to fit
    int frameRate = 5;
    int bitrate = 0; // kbit/s, 0: the engine chooses
    bool captureMouseCursor = true;
};

// A screen or window that can be shared. Screens: sourceId is the screen's index in
// QGuiApplication::screens(). Windows: sourceId is the X11 window id.
struct ScreenCaptureSourceInfo {
    ScreenCaptureSourceType type = ScreenCaptureSourceType::unknown;
    qint64 sourceId = 0;
    QString sourceName;
    QString processPath;
    QString sourceTitle;
    bool primaryMonitor = false;
    QImage thumbImage; // fits the asked thumbnail size, keeping the aspect ratio
    QImage iconImage;
    Rectangle position; // on the virtual desktop
};

// Where the engine hands a stream's frames. For a remote stream uid is the remote user; for setupLocalVideo
// the uid is not used and sourceType says which capture to preview.
struct VideoCanvas {
    qint64 uid = 0;
    VideoSourceType sourceType = VideoSourceType::remote;
    RenderModeType renderMode = RenderModeType::fit;
    QPointer<RtcVideoView> view; // null detaches the stream from its view
};

// The events of an engine. Every reaction is empty by default: a handler overrides the ones it needs.
class IRtcEventHandler {
public:
    virtual ~IRtcEventHandler() = default;

    virtual void onJoinChannelSuccess(const RtcConnection& /*connection*/, int /*elapsed*/) {}
    virtual void onRejoinChannelSuccess(const RtcConnection& /*connection*/, int /*elapsed*/) {}
    virtual void onError(int /*err*/, const QString& /*msg*/) {}
    virtual void onAudioVolumeIndication(const RtcConnection& /*connection*/, const QList<AudioVolumeInfo>& /*speakers*/,
                                         int /*speakerNumber*/, int /*totalVolume*/)
    {
    }
    virtual void onLeaveChannel(const RtcConnection& /*connection*/, const RtcStats& /*stats*/) {}
    virtual void onRtcStats(const RtcConnection& /*connection*/, const RtcStats& /*stats*/) {}
    virtual void onFirstRemoteVideoDecoded(const RtcConnection& /*connection*/, qint64 /*remoteUid*/, int /*width*/,
                                           int /*height*/, int /*elapsed*/)
    {
    }
    virtual void onLocalVideoStateChanged(VideoSourceType /*source*/, LocalVideoStreamState /*state*/,
                                          LocalVideoStreamReason /*reason*/)
    {
    }
    virtual void onUserJoined(const RtcConnection& /*connection*/, qint64 /*remoteUid*/, int /*elapsed*/) {}
    virtual void onUserOffline(const RtcConnection& /*connection*/, qint64 /*remoteUid*/,
                               UserOfflineReasonType /*reason*/)
    {
    }
    virtual void onUserMuteAudio(const RtcConnection& /*connection*/, qint64 /*remoteUid*/, bool /*muted*/) {}
    virtual void onUserMuteVideo(const RtcConnection& /*connection*/, qint64 /*remoteUid*/, bool /*muted*/) {}
    virtual void onRemoteVideoStats(const RtcConnection& /*connection*/, const RemoteVideoStats& /*stats*/) {}
    virtual void onRemoteAudioStateChanged(const RtcConnection& /*connection*/, qint64 /*remoteUid*/,
                                           RemoteAudioState /*state*/, RemoteAudioStateReason /*reason*/,
                                           int /*elapsed*/)
    {
    }
    virtual void onAudioDeviceStateChanged(const QString& /*deviceId*/, MediaDeviceType /*deviceType*/,
                                           MediaDeviceStateType /*deviceState*/)
    {
    }
    virtual void onConnectionLost(const RtcConnection& /*connection*/) {}
    virtual void onClientRoleChanged(const RtcConnection& /*connection*/, ClientRoleType /*oldRole*/,
                                     ClientRoleType /*newRole*/)
    {
    }
    virtual void onConnectionStateChanged(const RtcConnection& /*connection*/, ConnectionStateType /*state*/,
                                          ConnectionChangedReasonType /*reason*/)
    {
    }
};

// One engine: created by createRtcEngine (rtc_engine_factory.h), initialised once, released once. Its
// operations run on the thread that created it.
class IRtcEngine {
public:
    virtual ~IRtcEngine() = default;

    // 0 once the app id is taken; ErrorCode::invalidAppId for an empty or malformed one.
    virtual QCoro::Task<int> initialize(RtcEngineContext context) = 0;
    // Awaited once the engine has stopped every capture, stream and connection; nothing is delivered after.
    virtual QCoro::Task<int> release(bool sync = false) = 0;

    virtual int setAudioScenario(AudioScenarioType scenario) = 0;
    virtual int setAudioProfile(AudioProfileType profile, AudioScenarioType scenario) = 0;
    virtual int setChannelProfile(ChannelProfileType profile) = 0;
    virtual int setLogLevel(LogLevel level) = 0;

    // Several handlers may be registered; each gets every event. A handler is not owned.
    virtual int registerEventHandler(IRtcEventHandler* handler) = 0;
    virtual int unregisterEventHandler(IRtcEventHandler* handler) = 0;

    virtual QCoro::Task<int> enableAudio() = 0;
    virtual QCoro::Task<int> setClientRole(ClientRoleType role) = 0;
    virtual int setAINSMode(bool enabled, AudioAinsMode mode) = 0;
    virtual QCoro::Task<int> setEnableSpeakerphone(bool speakerOn) = 0;

    // Joins the channel on the connection {channelId, uid}: onJoinChannelSuccess, then one onUserJoined per
    // user already there; every other connection in the channel (this engine's own included) gets
    // onUserJoined of uid. An empty token or channel, or a token the room does not admit, is refused.
    virtual QCoro::Task<int> joinChannel(QString token, QString channelId, qint64 uid, ChannelMediaOptions options) = 0;
    virtual QCoro::Task<int> joinChannelEx(QString token, RtcConnection connection, ChannelMediaOptions options) = 0;
    // Leaves one connection, or all of them: onLeaveChannel for each, onUserOffline(quit) for the peers.
    virtual QCoro::Task<int> leaveChannelEx(RtcConnection connection) = 0;
    virtual QCoro::Task<int> leaveChannel() = 0;
    // Changes the options given (the unset ones keep their values) of a connection that is joined or being
    // joined. Updates apply in call order after the join of their connection: one asked while the join is
    // under way takes effect once it is done. A connection that is neither is refused (notReady).
    virtual QCoro::Task<int> updateChannelMediaOptionsEx(ChannelMediaOptions options, RtcConnection connection) = 0;

    // Stops or resumes sending the connection's microphone; the peers get onUserMuteAudio.
    virtual QCoro::Task<int> muteLocalAudioStreamEx(bool mute, RtcConnection connection) = 0;
    // onAudioVolumeIndication every interval ms on the connection (interval <= 0 stops it).
    virtual QCoro::Task<int> enableAudioVolumeIndicationEx(int interval, int smooth, bool reportVad,
                                                           RtcConnection connection) = 0;

    virtual QCoro::Task<QList<ScreenCaptureSourceInfo>> getScreenCaptureSources(QSize thumbSize, QSize iconSize,
                                                                                bool includeScreen) = 0;
    // onLocalVideoStateChanged(screenPrimary, capturing), then encoding once a connection with
    // publishScreenTrack joins, stopped after stopScreenCapture, failed when the capture cannot run.
    virtual QCoro::Task<int> startScreenCaptureByDisplayId(qint64 displayId, Rectangle regionRect,
                                                           ScreenCaptureParameters captureParams) = 0;
    virtual QCoro::Task<int> startScreenCaptureByWindowId(qint64 windowId, Rectangle regionRect,
                                                          ScreenCaptureParameters captureParams) = 0;
    virtual QCoro::Task<int> stopScreenCapture() = 0;

    // The view that shows a remote user's video on a connection, or the local capture preview.
    virtual int setupRemoteVideoEx(VideoCanvas canvas, RtcConnection connection) = 0;
    virtual int setupLocalVideo(VideoCanvas canvas) = 0;
};

} // namespace rtc
