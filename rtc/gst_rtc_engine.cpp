#include "rtc/gst_rtc_engine.h"

#include "framework/task.h"
#include "rtc/capture_sources.h"
#include "rtc/gst_capture.h"
#include "rtc/gst_janus_session.h"
#include "rtc/gst_peer.h"
#include "rtc/rtc_engine_factory.h"
#include "rtc/rtc_video_view.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QRegularExpression>

#include <gst/gst.h>

#include <algorithm>
#include <cmath>

namespace rtc {

Q_LOGGING_CATEGORY(lcGstEngine, "murvel.rtc.engine")

namespace {

using Json = nlohmann::ordered_json;

const char* const kVideoRoom = "janus.plugin.videoroom";
// What a publisher's voice stream says of itself to the room: the plug-in relays stream descriptions to
// every participant, so a mute reaches the peers with it.
const char* const kVoiceMuted = "voice-muted";
const char* const kVoiceLive = "voice-live";

// The VideoRoom plug-in's refusals of a join.
constexpr int kNoSuchRoom = 426;
constexpr int kUnauthorized = 433;

struct ProgramServer {
    QUrl address = QUrl(QStringLiteral("ws://127.0.0.1:8188"));
    QString localAddress;
};

ProgramServer& programServer() {
    static ProgramServer server;
    return server;
}

bool appIdIsWellFormed(const QString& appId) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(appId).hasMatch();
}

// Ids of the room are the uids as text; anything else in a room is not one of ours.
std::optional<qint64> uidOf(const Json& id) {
    if (id.is_string()) {
        bool ok = false;
        const qint64 uid = QString::fromStdString(id.get<std::string>()).toLongLong(&ok);
        return ok ? std::optional<qint64>(uid) : std::nullopt;
    }
    if (id.is_number_integer()) {
        return id.get<qint64>();
    }
    return std::nullopt;
}

std::string uidText(qint64 uid) {
    return QString::number(uid).toStdString();
}

// A level in dB (RMS, 0 loudest) on the 0..255 scale of volume reports: linear in dB above -60 dB.
int volumeOfLevel(double db) {
    if (!std::isfinite(db) || db <= -60.0) {
        return 0;
    }
    return std::clamp(static_cast<int>(std::lround((db + 60.0) / 60.0 * 255.0)), 0, 255);
}

// How long a microphone may take to deliver its first sound.
constexpr std::chrono::milliseconds kMicrophoneStart{5000};
constexpr int kSubscriptionTries = 20;
constexpr std::chrono::milliseconds kSubscriptionRetry{1000};

constexpr double kVoiceActivityDb = -45.0;
constexpr qint64 kLevelFreshMs = 1000;

// Whether the sound device element (pulsesrc, pulsesink) reaches its server: opening it connects.
bool soundElementStarts(const char* factory, const QString& server) {
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element) {
        return false;
    }
    if (!server.isEmpty()) {
        g_object_set(element, "server", server.toUtf8().constData(), nullptr);
    }
    const bool ready = gst_element_set_state(element, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
    gst_element_set_state(element, GST_STATE_NULL);
    gst_object_unref(element);
    return ready;
}

QString quotedForLaunch(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

struct GstRtcEngine::Remote {
    qint64 uid = 0;
    bool audio = false; // publishes a voice stream
    bool video = false; // publishes a video stream
    std::string audioMid;
    std::string videoMid;
    bool audioMuted = false;
    bool muteKnown = false;
    bool unpublished = false; // its feed went away without a leave of its own
    qint64 handle = 0;
    bool subscribing = false;
    std::unique_ptr<GstPeer> subscriber;
    double levelDb = -200.0;
    qint64 levelAtMs = 0;
    bool firstFrame = false;
    int refusals = 0; // subscriptions refused in a row
    std::unique_ptr<realtime::TimerHandle> retry;
};

struct GstRtcEngine::Connection {
    RtcConnection id;
    ChannelMediaOptions options;
    QString token; // for the subscriptions of this connection; never written anywhere
    qint64 handle = 0;
    bool joined = false;
    bool leaving = false;
    qint64 joinedAtMs = 0;
    std::optional<qint64> privateId;
    // Room events that came before the join's own answer, taken in after it.
    std::vector<Json> early;
    std::unique_ptr<GstPeer> publisher;
    bool published = false;
    bool mediaUp = false;
    std::string audioMid;
    bool audioMuted = false;
    std::map<qint64, std::unique_ptr<Remote>> remotes;
    // The views of remote users' video, which may be set up before the user is heard of.
    std::map<qint64, QPointer<RtcVideoView>> views;
    int volumeInterval = 0;
    bool reportVad = false;
    std::unique_ptr<realtime::TimerHandle> volumeTimer;
    std::unique_ptr<realtime::TimerHandle> statsTimer;
    double localDb = -200.0;
    qint64 localAtMs = 0;
    std::unique_ptr<realtime::TimerHandle> microphoneCheck;
    bool failed = false; // its media failure was told

    [[nodiscard]] bool sendsVoice() const { return options.publishMicrophoneTrack.value_or(true); }
    [[nodiscard]] bool sendsScreen() const {
        return options.publishScreenTrack.value_or(false) ||
               options.publishSecondaryScreenTrack.value_or(false);
    }
    [[nodiscard]] bool receivesVoice() const { return options.autoSubscribeAudio.value_or(true); }
    [[nodiscard]] bool receivesVideo() const { return options.autoSubscribeVideo.value_or(true); }
};

void setProgramMediaServer(const QUrl& address, const QString& localAddress) {
    programServer().address = address;
    programServer().localAddress = localAddress;
}

std::unique_ptr<IRtcEngine> createProgramRtcEngine() {
    GstEngineSettings settings;
    settings.server = programServer().address;
    settings.localAddress = programServer().localAddress;
    return std::make_unique<GstRtcEngine>(std::move(settings));
}

GstRtcEngine::GstRtcEngine(GstEngineSettings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_scheduler(m_settings.scheduler ? m_settings.scheduler : &realtime::SystemScheduler::shared()) {}

GstRtcEngine::~GstRtcEngine() {
    m_released = true;
    m_capture.reset();
    m_connections.clear();
    m_handles.clear();
    delete m_session;
}

// --- Delivery ---

void GstRtcEngine::deliver(std::function<void(IRtcEventHandler&)> event) {
    // Queued, and handed only to the handlers still registered when it arrives: an unregistered handler
    // gets nothing more, not even what was on its way.
    QMetaObject::invokeMethod(
        this,
        [this, event = std::move(event)] {
            if (m_released) {
                return;
            }
            const std::vector<IRtcEventHandler*> handlers = m_handlers;
            for (IRtcEventHandler* handler : handlers) {
                if (!m_released &&
                    std::find(m_handlers.begin(), m_handlers.end(), handler) != m_handlers.end()) {
                    event(*handler);
                }
            }
        },
        Qt::QueuedConnection);
}

std::shared_ptr<GstRtcEngine::Connection> GstRtcEngine::connectionOf(const Key& key) const {
    const auto found = m_connections.find(key);
    return found == m_connections.end() ? nullptr : found->second;
}

// --- Set-up ---

QCoro::Task<int> GstRtcEngine::initialize(RtcEngineContext context) {
    if (m_released) {
        co_return code(ErrorCode::notInitialized);
    }
    if (!appIdIsWellFormed(context.appId)) {
        co_return code(ErrorCode::invalidAppId);
    }
    QString why;
    if (!ensureGStreamer(&why)) {
        qCWarning(lcGstEngine) << "the media engine cannot start:" << why;
        co_return code(ErrorCode::failed);
    }
    m_appId = context.appId;
    m_initialized = true;
    co_return 0;
}

QCoro::Task<int> GstRtcEngine::release(bool sync) {
    Q_UNUSED(sync);
    if (m_released) {
        co_return code(ErrorCode::notInitialized);
    }
    // Nothing is delivered from here on; the peers still see every connection leave.
    m_released = true;
    m_handlers.clear();
    stopCapture(false);
    QPointer<GstRtcEngine> self(this);
    const auto connections = m_connections;
    for (const auto& [key, connection] : connections) {
        Q_UNUSED(key);
        co_await leave(connection, false);
        if (!self) {
            co_return 0;
        }
    }
    if (m_session) {
        m_session->close();
        m_session->deleteLater();
        m_session = nullptr;
    }
    co_return 0;
}

int GstRtcEngine::setAudioScenario(AudioScenarioType) {
    return m_released ? code(ErrorCode::notInitialized) : 0;
}

int GstRtcEngine::setAudioProfile(AudioProfileType, AudioScenarioType) {
    return m_released ? code(ErrorCode::notInitialized) : 0;
}

int GstRtcEngine::setChannelProfile(ChannelProfileType) {
    return m_released ? code(ErrorCode::notInitialized) : 0;
}

int GstRtcEngine::setLogLevel(LogLevel) {
    return m_released ? code(ErrorCode::notInitialized) : 0;
}

int GstRtcEngine::registerEventHandler(IRtcEventHandler* handler) {
    if (m_released) {
        return code(ErrorCode::notInitialized);
    }
    if (!handler) {
        return code(ErrorCode::invalidArgument);
    }
    if (std::find(m_handlers.begin(), m_handlers.end(), handler) == m_handlers.end()) {
        m_handlers.push_back(handler);
    }
    return 0;
}

int GstRtcEngine::unregisterEventHandler(IRtcEventHandler* handler) {
    if (m_released) {
        return code(ErrorCode::notInitialized);
    }
    m_handlers.erase(std::remove(m_handlers.begin(), m_handlers.end(), handler), m_handlers.end());
    return 0;
}

QCoro::Task<int> GstRtcEngine::enableAudio() {
    co_return usable() ? 0 : code(ErrorCode::notInitialized);
}

QCoro::Task<int> GstRtcEngine::setClientRole(ClientRoleType) {
    co_return usable() ? 0 : code(ErrorCode::notInitialized);
}

int GstRtcEngine::setAINSMode(bool enabled, AudioAinsMode mode) {
    if (m_released) {
        return code(ErrorCode::notInitialized);
    }
    // webrtcdsp's levels: 0 low, 1 moderate, 2 high. A voice already being sent keeps its setting.
    if (!enabled) {
        m_noiseSuppressionLevel = -1;
    } else if (mode == AudioAinsMode::aggressive) {
        m_noiseSuppressionLevel = 2;
    } else if (mode == AudioAinsMode::ultraLowLatency) {
        m_noiseSuppressionLevel = 0;
    } else {
        m_noiseSuppressionLevel = 1;
    }
    return 0;
}

QCoro::Task<int> GstRtcEngine::setEnableSpeakerphone(bool) {
    // A desktop has one output: the received voices always go to the default one.
    co_return usable() ? 0 : code(ErrorCode::notInitialized);
}

QString GstRtcEngine::deviceAudioSource() const {
    if (!m_settings.ends.audioSource.isEmpty()) {
        return m_settings.ends.audioSource;
    }
    if (!m_microphone) {
        m_microphone = soundElementStarts("pulsesrc", m_settings.ends.soundServer);
        static bool told = false;
        if (!*m_microphone && !std::exchange(told, true)) {
            qCInfo(lcGstEngine) << "no sound server answers: the voice sent is silence";
        }
    }
    if (!*m_microphone) {
        return QStringLiteral("audiotestsrc is-live=true wave=silence");
    }
    return QStringLiteral("pulsesrc") + serverProperty();
}

QString GstRtcEngine::outputSink() const {
    if (!m_output) {
        m_output = soundElementStarts("pulsesink", m_settings.ends.soundServer);
    }
    // autoaudiosink falls back to a sink that plays nothing when no output exists.
    return *m_output ? QStringLiteral("pulsesink") + serverProperty() : QStringLiteral("autoaudiosink");
}

QString GstRtcEngine::serverProperty() const {
    const QString& server = m_settings.ends.soundServer;
    return server.isEmpty() ? QString() : QStringLiteral(" server=") + quotedForLaunch(server);
}

// --- The session ---

QCoro::Task<bool> GstRtcEngine::ensureSession() {
    if (m_session && m_session->isOpen()) {
        co_return true;
    }
    QPointer<GstRtcEngine> self(this);
    if (m_sessionOpening) {
        auto opening = m_sessionOpening;
        auto waiting = realtime::wait(opening);
        co_await waiting;
        const bool open = self && m_session && m_session->isOpen();
        co_return open;
    }
    auto opening = std::make_shared<realtime::Latch>();
    m_sessionOpening = opening;
    delete m_session;
    auto* session = new JanusSession(this, m_scheduler);
    m_session = session;
    session->setRequestTimeout(m_settings.requestLimit);
    session->setListener([this](qint64 handle, const Json& message) { onServerMessage(handle, message); });
    connect(session, &JanusSession::lost, this, &GstRtcEngine::onSessionLost);
    const bool opened = co_await session->open(m_settings.server);
    opening->fire();
    if (!self) {
        co_return false;
    }
    m_sessionOpening.reset();
    if (!opened) {
        qCWarning(lcGstEngine) << "the media server cannot be reached at" << m_settings.server.toString();
    }
    co_return opened;
}

void GstRtcEngine::onSessionLost() {
    qCWarning(lcGstEngine) << "the media server's session was lost";
    for (const auto& [key, connection] : m_connections) {
        Q_UNUSED(key);
        if (connection->joined && !connection->leaving) {
            const RtcConnection id = connection->id;
            deliver([id](IRtcEventHandler& handler) {
                handler.onConnectionStateChanged(id, ConnectionStateType::disconnected,
                                                 ConnectionChangedReasonType::lost);
                handler.onConnectionLost(id);
            });
        }
    }
}

// --- Joining and leaving ---

QCoro::Task<int> GstRtcEngine::joinChannel(QString token, QString channelId, qint64 uid,
                                           ChannelMediaOptions options) {
    RtcConnection connection{std::move(channelId), uid};
    co_return co_await joinChannelEx(std::move(token), std::move(connection), std::move(options));
}

QCoro::Task<int> GstRtcEngine::joinChannelEx(QString token, RtcConnection connection,
                                             ChannelMediaOptions options) {
    if (!usable()) {
        co_return code(ErrorCode::notInitialized);
    }
    if (token.isEmpty() || connection.channelId.isEmpty()) {
        co_return code(ErrorCode::invalidArgument);
    }
    const Key key{connection.channelId, connection.localUid};
    if (m_connections.count(key)) {
        co_return code(ErrorCode::joinRejected);
    }
    auto joining = std::make_shared<Connection>();
    joining->id = connection;
    joining->options = options;
    joining->token = token;
    m_connections.emplace(key, joining);
    const qint64 startedMs = m_scheduler->nowMs();
    QPointer<GstRtcEngine> self(this);
    auto dropJoin = [this, key, joining](int result) {
        if (connectionOf(key) == joining) {
            m_connections.erase(key);
        }
        if (joining->handle != 0) {
            m_handles.erase(joining->handle);
            if (m_session) {
                framework::startTask(
                    [](QPointer<JanusSession> session, qint64 handle) -> QCoro::Task<> {
                        if (session) {
                            (void)co_await session->detach(handle);
                        }
                    }(QPointer<JanusSession>(m_session), joining->handle),
                    QStringLiteral("detaching a refused join"));
            }
        }
        return result;
    };

    if (!co_await ensureSession()) {
        co_return self ? dropJoin(code(ErrorCode::failed)) : code(ErrorCode::failed);
    }
    if (!self || joining->leaving) {
        co_return code(ErrorCode::failed);
    }
    const auto handle = co_await m_session->attach(QString::fromLatin1(kVideoRoom));
    if (!self) {
        co_return code(ErrorCode::failed);
    }
    if (!handle) {
        co_return dropJoin(code(ErrorCode::failed));
    }
    joining->handle = *handle;
    if (joining->leaving) {
        co_return dropJoin(code(ErrorCode::failed));
    }
    m_handles[*handle] = HandleOwner{key, 0, HandleRole::publisher};

    Json join{{"request", "join"},
              {"ptype", "publisher"},
              {"room", connection.channelId.toStdString()},
              {"id", uidText(connection.localUid)},
              {"display", uidText(connection.localUid)},
              {"token", token.toStdString()}};
    const JanusSession::Answer answer = co_await m_session->message(*handle, std::move(join));
    if (!self) {
        co_return code(ErrorCode::failed);
    }
    if (!answer.ok || answer.data.value("videoroom", std::string()) != "joined") {
        // The caller gets the code, the handlers the plug-in's reason: the user must hear of it.
        qCInfo(lcGstEngine) << "join refused:" << answer.errorCode << answer.error;
        const int refusal = answer.errorCode == kUnauthorized ? code(ErrorCode::invalidToken)
                            : answer.errorCode == kNoSuchRoom ? code(ErrorCode::invalidChannelName)
                            : answer.errorCode < 0            ? code(ErrorCode::failed)
                                                              : code(ErrorCode::refused);
        const QString reason =
            answer.error.isEmpty() ? QStringLiteral("the media server refused the join") : answer.error;
        deliver([refusal, reason](IRtcEventHandler& handler) { handler.onError(refusal, reason); });
        co_return dropJoin(refusal);
    }
    if (joining->leaving || connectionOf(key) != joining) {
        // Left while the server was still taking the join in: leave there too, so nobody keeps seeing it.
        const qint64 joinedHandle = joining->handle;
        m_handles.erase(joinedHandle);
        framework::startTask(
            [](QPointer<JanusSession> session, qint64 leftHandle) -> QCoro::Task<> {
                if (session) {
                    const Json request{{"request", "leave"}};
                    (void)co_await session->message(leftHandle, request);
                }
                if (session) {
                    (void)co_await session->detach(leftHandle);
                }
            }(QPointer<JanusSession>(m_session), joinedHandle),
            QStringLiteral("leaving a join that was left early"));
        co_return 0;
    }
    joining->joined = true;
    joining->joinedAtMs = m_scheduler->nowMs();
    if (answer.data.contains("private_id") && answer.data["private_id"].is_number_integer()) {
        joining->privateId = answer.data["private_id"].get<qint64>();
    }
    const int elapsed = static_cast<int>(joining->joinedAtMs - startedMs);
    deliver([connection, elapsed](IRtcEventHandler& handler) {
        handler.onConnectionStateChanged(connection, ConnectionStateType::connected,
                                         ConnectionChangedReasonType::joinSuccess);
        handler.onJoinChannelSuccess(connection, elapsed);
    });
    // The users already there: the ones publishing, then the ones that only listen.
    for (const char* list : {"publishers", "attendees"}) {
        if (answer.data.contains(list) && answer.data[list].is_array()) {
            for (const Json& entry : answer.data[list]) {
                learnParticipant(joining, entry, true);
            }
        }
    }
    for (const Json& data : std::exchange(joining->early, {})) {
        onRoomEvent(joining, data);
    }
    startReports(joining);
    if (joining->sendsVoice() || joining->sendsScreen()) {
        framework::startTask(publish(joining), QStringLiteral("publishing to the media server"));
    }
    co_return 0;
}

void GstRtcEngine::learnParticipant(const std::shared_ptr<Connection>& connection, const Json& entry,
                                    bool announce) {
    const auto uid = uidOf(entry.value("id", Json()));
    if (!uid || *uid == connection->id.localUid) {
        return;
    }
    auto& slot = connection->remotes[*uid];
    const bool isNew = !slot;
    if (isNew) {
        slot = std::make_unique<Remote>();
        slot->uid = *uid;
    }
    Remote& remote = *slot;
    const RtcConnection id = connection->id;
    const qint64 who = *uid;
    if (isNew && announce) {
        deliver([id, who](IRtcEventHandler& handler) { handler.onUserJoined(id, who, 0); });
    }
    if (!entry.contains("streams") || !entry["streams"].is_array()) {
        return;
    }
    remote.unpublished = false;
    bool muted = false;
    bool sawVoice = false;
    for (const Json& stream : entry["streams"]) {
        if (stream.value("disabled", false)) {
            continue;
        }
        const std::string type = stream.value("type", std::string());
        if (type == "audio") {
            sawVoice = true;
            remote.audio = true;
            remote.audioMid = stream.value("mid", std::string());
            muted = stream.value("description", std::string()) == kVoiceMuted;
        } else if (type == "video") {
            remote.video = true;
            remote.videoMid = stream.value("mid", std::string());
        }
    }
    if (sawVoice && (!remote.muteKnown || remote.audioMuted != muted)) {
        const bool wasKnown = remote.muteKnown;
        remote.muteKnown = true;
        remote.audioMuted = muted;
        // A user that arrives unmuted says nothing; any change, and a user that arrives muted, is reported.
        if (wasKnown || muted) {
            deliver([id, who, muted](IRtcEventHandler& handler) {
                handler.onUserMuteAudio(id, who, muted);
                handler.onRemoteAudioStateChanged(
                    id, who, muted ? RemoteAudioState::stopped : RemoteAudioState::decoding,
                    muted ? RemoteAudioStateReason::remoteMuted : RemoteAudioStateReason::remoteUnmuted, 0);
            });
        }
    }
    startSubscription(connection, remote);
}

bool GstRtcEngine::wantsSubscription(const Connection& connection, const Remote& remote) const {
    // Never the own voice back: a connection hears none of this engine's other connections.
    const bool ownConnection = m_connections.count(Key{connection.id.channelId, remote.uid}) > 0;
    const bool wantsVoice = remote.audio && connection.receivesVoice() && !ownConnection;
    const bool wantsVideo = remote.video && connection.receivesVideo();
    return wantsVoice || wantsVideo;
}

void GstRtcEngine::startSubscription(const std::shared_ptr<Connection>& connection, Remote& remote) {
    if (wantsSubscription(*connection, remote) && !remote.subscribing && !remote.subscriber &&
        connection->joined && !connection->leaving) {
        remote.retry.reset();
        framework::startTask(subscribe(connection, remote.uid),
                             QStringLiteral("receiving from the media server"));
    }
}

// The server refuses a subscription to a feed it does not hold yet (a publisher announced before its
// publication settled there): it is asked again a little later, while the publisher stays in the room. Its
// next announcement asks at once.
void GstRtcEngine::retrySubscription(const std::shared_ptr<Connection>& connection, Remote& remote) {
    if (++remote.refusals > kSubscriptionTries) {
        qCWarning(lcGstEngine) << "gave up receiving from" << remote.uid;
        return;
    }
    const std::weak_ptr<Connection> weak = connection;
    const qint64 uid = remote.uid;
    remote.retry = m_scheduler->start(kSubscriptionRetry, false, [this, weak, uid] {
        const auto owner = weak.lock();
        if (!owner || m_released) {
            return;
        }
        if (const auto found = owner->remotes.find(uid); found != owner->remotes.end()) {
            startSubscription(owner, *found->second);
        }
    });
}

void GstRtcEngine::participantLeft(const std::shared_ptr<Connection>& connection, qint64 uid) {
    const auto found = connection->remotes.find(uid);
    if (found == connection->remotes.end()) {
        return;
    }
    Remote& remote = *found->second;
    // The plug-in withdraws the feed of a participant whose session went away before it reports the leave;
    // a leave of its own comes without that.
    const UserOfflineReasonType reason =
        remote.unpublished ? UserOfflineReasonType::dropped : UserOfflineReasonType::quit;
    const bool hadVoice = remote.subscriber && remote.audio;
    dropSubscription(*connection, remote);
    connection->remotes.erase(found);
    const RtcConnection id = connection->id;
    deliver([id, uid, reason, hadVoice](IRtcEventHandler& handler) {
        if (hadVoice) {
            handler.onRemoteAudioStateChanged(id, uid, RemoteAudioState::stopped,
                                              RemoteAudioStateReason::remoteOffline, 0);
        }
        handler.onUserOffline(id, uid, reason);
    });
}

void GstRtcEngine::dropSubscription(Connection& connection, Remote& remote) {
    Q_UNUSED(connection);
    remote.subscriber.reset();
    remote.subscribing = false;
    remote.firstFrame = false;
    remote.levelDb = -200.0;
    if (remote.handle != 0) {
        m_handles.erase(remote.handle);
        if (m_session && m_session->isOpen()) {
            framework::startTask(
                [](QPointer<JanusSession> session, qint64 handle) -> QCoro::Task<> {
                    if (session) {
                        (void)co_await session->detach(handle);
                    }
                }(QPointer<JanusSession>(m_session), remote.handle),
                QStringLiteral("ending a subscription"));
        }
        remote.handle = 0;
    }
}

QCoro::Task<int> GstRtcEngine::leaveChannelEx(RtcConnection connection) {
    if (!usable()) {
        co_return code(ErrorCode::notInitialized);
    }
    const auto found = connectionOf(Key{connection.channelId, connection.localUid});
    if (!found) {
        co_return code(ErrorCode::invalidArgument);
    }
    co_return co_await leave(found, true);
}

// The options are read when the connection publishes (after its join) and when it subscribes to a remote
// publisher, so an update asked while the join is under way takes effect after it. A connection that has
// published already keeps its offer: a change of what it publishes shows at its next publication.
QCoro::Task<int> GstRtcEngine::updateChannelMediaOptionsEx(ChannelMediaOptions options,
                                                           RtcConnection connection) {
    if (!usable()) {
        co_return code(ErrorCode::notInitialized);
    }
    const auto found = connectionOf(Key{connection.channelId, connection.localUid});
    if (!found || found->leaving) {
        co_return code(ErrorCode::notReady);
    }
    mergeChannelMediaOptions(found->options, options);
    co_return 0;
}

QCoro::Task<int> GstRtcEngine::leaveChannel() {
    if (!usable()) {
        co_return code(ErrorCode::notInitialized);
    }
    QPointer<GstRtcEngine> self(this);
    const auto connections = m_connections;
    for (const auto& [key, connection] : connections) {
        Q_UNUSED(key);
        co_await leave(connection, true);
        if (!self) {
            break;
        }
    }
    co_return 0;
}

QCoro::Task<int> GstRtcEngine::leave(std::shared_ptr<Connection> connection, bool announce) {
    if (connection->leaving) {
        co_return 0;
    }
    connection->leaving = true;
    connection->volumeTimer.reset();
    connection->statsTimer.reset();
    connection->microphoneCheck.reset();
    const Key key{connection->id.channelId, connection->id.localUid};
    if (m_capture && connection->publisher && connection->publisher->videoInput()) {
        m_capture->removeConsumer(connection->publisher->videoInput());
    }
    for (auto& [uid, remote] : connection->remotes) {
        Q_UNUSED(uid);
        dropSubscription(*connection, *remote);
    }
    RtcStats stats;
    stats.duration =
        connection->joined ? static_cast<int>((m_scheduler->nowMs() - connection->joinedAtMs) / 1000) : 0;
    stats.userCount = userCount(*connection);
    const bool wasJoined = connection->joined;
    QPointer<GstRtcEngine> self(this);
    if (connection->handle != 0 && m_session && m_session->isOpen()) {
        // The plug-in's leave, so that the peers hear this connection quit rather than drop.
        JanusSession* session = m_session;
        const Json request{{"request", "leave"}};
        (void)co_await session->message(connection->handle, request);
        if (!self) {
            co_return 0;
        }
        if (m_session == session && session->isOpen()) {
            (void)co_await session->detach(connection->handle);
            if (!self) {
                co_return 0;
            }
        }
    }
    m_handles.erase(connection->handle);
    connection->publisher.reset();
    if (connectionOf(key) == connection) {
        m_connections.erase(key);
    }
    if (announce && wasJoined) {
        const RtcConnection id = connection->id;
        deliver([id, stats](IRtcEventHandler& handler) {
            handler.onLeaveChannel(id, stats);
            handler.onConnectionStateChanged(id, ConnectionStateType::disconnected,
                                             ConnectionChangedReasonType::leaveChannel);
        });
    }
    co_return 0;
}

// --- Publishing and receiving ---

QCoro::Task<> GstRtcEngine::publish(std::weak_ptr<Connection> weak) {
    auto connection = weak.lock();
    if (!connection || connection->leaving) {
        co_return;
    }
    GstPeer::Publishing publishing;
    if (connection->sendsVoice()) {
        publishing.audioSource = deviceAudioSource();
        publishing.audioDevice = m_settings.ends.audioSource.isEmpty() && m_microphone.value_or(false);
        publishing.noiseSuppressionLevel = m_noiseSuppressionLevel;
    }
    publishing.video = connection->sendsScreen();
    QString why;
    connection->publisher = GstPeer::makePublisher(publishing, m_settings.localAddress, &why);
    if (!connection->publisher) {
        qCWarning(lcGstEngine) << "no media can be sent:" << why;
        deliver([why](IRtcEventHandler& handler) { handler.onError(code(ErrorCode::failed), why); });
        co_return;
    }
    GstPeer* peer = connection->publisher.get();
    peer->setScheduler(m_scheduler);
    peer->setAudioSending(!connection->audioMuted);
    const Key key{connection->id.channelId, connection->id.localUid};
    connect(peer, &GstPeer::audioLevel, this, [this, key](double db) {
        if (const auto owner = connectionOf(key)) {
            owner->localDb = db;
            owner->localAtMs = m_scheduler->nowMs();
        }
    });
    connect(peer, &GstPeer::failed, this, [this, key](const QString& reason) {
        mediaFailed(key, QStringLiteral("the media sent failed: ") + reason);
    });
    // A microphone that opens and then delivers nothing (a sound server that stalls it) is a failure too.
    if (connection->sendsVoice() && m_settings.ends.audioSource.isEmpty() && m_microphone.value_or(false)) {
        connection->microphoneCheck = m_scheduler->start(kMicrophoneStart, false, [this, key] {
            if (const auto owner = connectionOf(key); owner && owner->localAtMs == 0) {
                mediaFailed(key, QStringLiteral("the microphone delivers no sound"));
            }
        });
    }
    if (publishing.video && m_capture) {
        m_capture->addConsumer(peer->videoInput());
    }
    QPointer<GstRtcEngine> self(this);
    QPointer<GstPeer> livePeer(peer);
    const auto offer = co_await peer->createOffer();
    connection = weak.lock();
    if (!self || !livePeer || !connection || connection->leaving) {
        co_return;
    }
    if (!offer) {
        qCWarning(lcGstEngine) << "no offer could be made for the media server";
        co_return;
    }
    Json publishRequest{{"request", "publish"}};
    if (connection->sendsVoice()) {
        publishRequest["audiocodec"] = "opus";
    }
    if (publishing.video) {
        publishRequest["videocodec"] = "vp8";
    }
    if (!m_session) {
        co_return;
    }
    const Json jsep{{"type", "offer"}, {"sdp", offer->toStdString()}, {"trickle", false}};
    const JanusSession::Answer answer = co_await m_session->message(connection->handle, publishRequest, jsep);
    connection = weak.lock();
    if (!self || !livePeer || !connection || connection->leaving) {
        co_return;
    }
    if (!answer.ok || !answer.jsep.is_object()) {
        qCWarning(lcGstEngine) << "the media server refused the media:" << answer.errorCode << answer.error;
        const QString reason = answer.error;
        const int refusal = answer.errorCode;
        deliver([refusal, reason](IRtcEventHandler& handler) { handler.onError(refusal, reason); });
        co_return;
    }
    if (answer.data.contains("streams") && answer.data["streams"].is_array()) {
        for (const Json& stream : answer.data["streams"]) {
            if (stream.value("type", std::string()) == "audio") {
                connection->audioMid = stream.value("mid", std::string());
            }
        }
    }
    const bool accepted =
        co_await livePeer->acceptAnswer(QString::fromStdString(answer.jsep.value("sdp", std::string())));
    connection = weak.lock();
    if (!self || !connection || connection->leaving) {
        co_return;
    }
    if (!accepted) {
        qCWarning(lcGstEngine) << "the media server's answer was not taken";
        co_return;
    }
    connection->published = true;
    // The room learns the voice's state (muted from the join on, often) through its description.
    if (connection->sendsVoice()) {
        sendMuteState(connection);
    }
}

QCoro::Task<> GstRtcEngine::subscribe(std::weak_ptr<Connection> weak, qint64 uid) {
    auto connection = weak.lock();
    if (!connection || connection->leaving || !connection->remotes.count(uid) || !m_session) {
        co_return;
    }
    Remote* remote = connection->remotes[uid].get();
    remote->subscribing = true;
    QPointer<GstRtcEngine> self(this);
    const auto handle = co_await m_session->attach(QString::fromLatin1(kVideoRoom));
    connection = weak.lock();
    auto stillThere = [&]() -> Remote* {
        if (!self || !connection || connection->leaving) {
            return nullptr;
        }
        const auto found = connection->remotes.find(uid);
        return found == connection->remotes.end() ? nullptr : found->second.get();
    };
    remote = stillThere();
    if (!remote) {
        if (self && handle && m_session) {
            (void)co_await m_session->detach(*handle);
        }
        co_return;
    }
    if (!handle) {
        remote->subscribing = false;
        co_return;
    }
    remote->handle = *handle;
    const Key key{connection->id.channelId, connection->id.localUid};
    m_handles[*handle] = HandleOwner{key, uid, HandleRole::subscriber};

    const bool ownConnection = m_connections.count(Key{connection->id.channelId, uid}) > 0;
    GstPeer::Receiving receiving;
    receiving.audio = remote->audio && connection->receivesVoice() && !ownConnection;
    receiving.video = remote->video && connection->receivesVideo();
    receiving.recordAudio = static_cast<bool>(m_settings.ends.audioRecorder);
    receiving.audioSink = outputSink();
    Json streams = Json::array();
    if (receiving.audio) {
        streams.push_back(Json{{"feed", uidText(uid)}, {"mid", remote->audioMid}});
    }
    if (receiving.video) {
        streams.push_back(Json{{"feed", uidText(uid)}, {"mid", remote->videoMid}});
    }
    Json join{{"request", "join"},
              {"ptype", "subscriber"},
              {"room", connection->id.channelId.toStdString()},
              {"streams", std::move(streams)},
              {"token", connection->token.toStdString()}};
    if (connection->privateId) {
        join["private_id"] = *connection->privateId;
    }
    if (!m_session) {
        co_return;
    }
    const JanusSession::Answer attached = co_await m_session->message(*handle, std::move(join));
    connection = weak.lock();
    remote = stillThere();
    if (!remote) {
        co_return;
    }
    if (!attached.ok || !attached.jsep.is_object()) {
        qCInfo(lcGstEngine) << "a subscription was refused:" << attached.errorCode << attached.error;
        dropSubscription(*connection, *remote);
        retrySubscription(connection, *remote);
        co_return;
    }
    remote->refusals = 0;
    QString why;
    remote->subscriber = GstPeer::makeSubscriber(receiving, m_settings.localAddress, &why);
    if (!remote->subscriber) {
        qCWarning(lcGstEngine) << "no media can be received:" << why;
        dropSubscription(*connection, *remote);
        co_return;
    }
    GstPeer* peer = remote->subscriber.get();
    peer->setScheduler(m_scheduler);
    const RtcConnection id = connection->id;
    connect(peer, &GstPeer::audioLevel, this, [this, key, uid](double db) {
        if (const auto owner = connectionOf(key); owner && owner->remotes.count(uid)) {
            Remote& target = *owner->remotes[uid];
            target.levelDb = db;
            target.levelAtMs = m_scheduler->nowMs();
        }
    });
    connect(peer, &GstPeer::audioStarted, this, [this, id, uid] {
        deliver([id, uid](IRtcEventHandler& handler) {
            handler.onRemoteAudioStateChanged(id, uid, RemoteAudioState::decoding,
                                              RemoteAudioStateReason::internal, 0);
        });
    });
    if (m_settings.ends.audioRecorder) {
        connect(peer, &GstPeer::audioSamples, this, [this, id, uid](const QByteArray& samples) {
            if (!m_released && m_settings.ends.audioRecorder) {
                m_settings.ends.audioRecorder(id, uid, samples);
            }
        });
    }
    connect(peer, &GstPeer::videoFrame, this, [this, key, uid](const QImage& frame) {
        const auto owner = connectionOf(key);
        if (!owner || !owner->remotes.count(uid)) {
            return;
        }
        Remote& target = *owner->remotes[uid];
        if (const auto view = owner->views.find(uid); view != owner->views.end() && view->second) {
            view->second->presentFrame(frame);
        }
        if (!target.firstFrame) {
            target.firstFrame = true;
            const RtcConnection at = owner->id;
            const QSize size = frame.size();
            deliver([at, uid, size](IRtcEventHandler& handler) {
                handler.onFirstRemoteVideoDecoded(at, uid, size.width(), size.height(), 0);
            });
        }
    });
    if (receiving.audio) {
        deliver([id, uid](IRtcEventHandler& handler) {
            handler.onRemoteAudioStateChanged(id, uid, RemoteAudioState::starting,
                                              RemoteAudioStateReason::internal, 0);
        });
    }
    QPointer<GstPeer> livePeer(peer);
    const auto answerSdp =
        co_await peer->answerOffer(QString::fromStdString(attached.jsep.value("sdp", std::string())));
    connection = weak.lock();
    remote = stillThere();
    if (!remote || !livePeer || !answerSdp || !m_session) {
        co_return;
    }
    const Json start{{"request", "start"}};
    const Json jsep{{"type", "answer"}, {"sdp", answerSdp->toStdString()}, {"trickle", false}};
    const JanusSession::Answer started = co_await m_session->message(remote->handle, start, jsep);
    remote = stillThere();
    if (remote) {
        remote->subscribing = false;
        if (!started.ok) {
            qCInfo(lcGstEngine) << "a subscription did not start:" << started.errorCode << started.error;
        }
    }
}

void GstRtcEngine::sendMuteState(const std::shared_ptr<Connection>& connection) {
    if (!connection->published || connection->handle == 0 || connection->audioMid.empty() || !m_session) {
        return;
    }
    const bool muted = connection->audioMuted;
    Json configure{{"request", "configure"},
                   {"streams", Json::array({Json{{"mid", connection->audioMid}, {"send", !muted}}})},
                   {"descriptions", Json::array({Json{{"mid", connection->audioMid},
                                                      {"description", muted ? kVoiceMuted : kVoiceLive}}})}};
    framework::startTask(
        [](QPointer<JanusSession> session, qint64 handle, Json body) -> QCoro::Task<> {
            if (session) {
                (void)co_await session->message(handle, std::move(body));
            }
        }(QPointer<JanusSession>(m_session), connection->handle, std::move(configure)),
        QStringLiteral("sending the voice's state"));
}

QCoro::Task<int> GstRtcEngine::muteLocalAudioStreamEx(bool mute, RtcConnection connection) {
    if (!usable()) {
        co_return code(ErrorCode::notInitialized);
    }
    const auto found = connectionOf(Key{connection.channelId, connection.localUid});
    if (!found || found->leaving) {
        co_return code(ErrorCode::invalidArgument);
    }
    if (found->audioMuted == mute) {
        co_return 0;
    }
    found->audioMuted = mute;
    // Nothing leaves the encoder while muted; the plug-in stops relaying and tells the room.
    if (found->publisher) {
        found->publisher->setAudioSending(!mute);
    }
    sendMuteState(found);
    co_return 0;
}

// --- Reports ---

QCoro::Task<int> GstRtcEngine::enableAudioVolumeIndicationEx(int interval, int smooth, bool reportVad,
                                                             RtcConnection connection) {
    Q_UNUSED(smooth);
    if (!usable()) {
        co_return code(ErrorCode::notInitialized);
    }
    const Key key{connection.channelId, connection.localUid};
    const auto found = connectionOf(key);
    if (!found || found->leaving) {
        co_return code(ErrorCode::invalidArgument);
    }
    found->volumeInterval = interval;
    found->reportVad = reportVad;
    found->volumeTimer.reset();
    if (interval > 0) {
        found->volumeTimer = m_scheduler->start(std::chrono::milliseconds(interval), true,
                                                [this, key] { reportVolumes(key); });
    }
    co_return 0;
}

void GstRtcEngine::reportVolumes(const Key& key) {
    const auto connection = connectionOf(key);
    if (!connection || !connection->joined || connection->leaving || m_released) {
        return;
    }
    const qint64 now = m_scheduler->nowMs();
    auto measure = [&](double db, qint64 at) {
        const bool fresh = now - at <= kLevelFreshMs;
        return std::make_pair(fresh ? volumeOfLevel(db) : 0, fresh && db > kVoiceActivityDb);
    };
    QList<AudioVolumeInfo> speakers;
    int total = 0;
    if (connection->sendsVoice()) {
        auto [volume, active] = measure(connection->localDb, connection->localAtMs);
        if (connection->audioMuted) {
            volume = 0;
            active = false;
        }
        speakers.append(
            AudioVolumeInfo{connection->id.localUid, volume, connection->reportVad && active ? 1 : 0});
        total = std::max(total, volume);
    }
    for (const auto& [uid, remote] : connection->remotes) {
        if (!remote->subscriber || !remote->audio) {
            continue;
        }
        auto [volume, active] = measure(remote->levelDb, remote->levelAtMs);
        if (remote->audioMuted) {
            volume = 0;
            active = false;
        }
        speakers.append(AudioVolumeInfo{uid, volume, connection->reportVad && active ? 1 : 0});
        total = std::max(total, volume);
    }
    const RtcConnection id = connection->id;
    const int count = static_cast<int>(speakers.size());
    deliver([id, speakers, count, total](IRtcEventHandler& handler) {
        handler.onAudioVolumeIndication(id, speakers, count, total);
    });
}

void GstRtcEngine::startReports(const std::shared_ptr<Connection>& connection) {
    const Key key{connection->id.channelId, connection->id.localUid};
    connection->statsTimer =
        m_scheduler->start(m_settings.statsInterval, true, [this, key] { reportStats(key); });
}

// Told once per connection: the log names the failure, the handlers hear of a device error and the error.
void GstRtcEngine::mediaFailed(const Key& key, const QString& reason) {
    const auto connection = connectionOf(key);
    if (!connection || connection->leaving || std::exchange(connection->failed, true)) {
        return;
    }
    qCWarning(lcGstEngine) << reason;
    const bool microphone = connection->sendsVoice();
    deliver([reason, microphone](IRtcEventHandler& handler) {
        if (microphone) {
            handler.onAudioDeviceStateChanged(QString(), MediaDeviceType::audioRecording,
                                              MediaDeviceStateType::disabled);
        }
        handler.onError(code(ErrorCode::failed), reason);
    });
}

// The room's users with the local one (1 means alone). A participant that publishes a screen and no voice is
// someone's share connection, a second connection of a user already counted, as are this engine's own.
int GstRtcEngine::userCount(const Connection& connection) const {
    int count = 1;
    for (const auto& [uid, remote] : connection.remotes) {
        const bool ownConnection = m_connections.count(Key{connection.id.channelId, uid}) > 0;
        const bool screenOnly = remote->video && !remote->audio;
        if (!ownConnection && !screenOnly) {
            ++count;
        }
    }
    return count;
}

void GstRtcEngine::reportStats(const Key& key) {
    const auto connection = connectionOf(key);
    if (!connection || !connection->joined || connection->leaving || m_released) {
        return;
    }
    RtcStats stats;
    stats.duration = static_cast<int>((m_scheduler->nowMs() - connection->joinedAtMs) / 1000);
    stats.userCount = userCount(*connection);
    const RtcConnection id = connection->id;
    deliver([id, stats](IRtcEventHandler& handler) { handler.onRtcStats(id, stats); });
}

// --- The server's messages ---

void GstRtcEngine::onServerMessage(qint64 handle, const Json& message) {
    const auto owner = m_handles.find(handle);
    if (owner == m_handles.end() || m_released) {
        return;
    }
    const HandleOwner who = owner->second;
    const auto connection = connectionOf(who.connection);
    if (!connection || connection->leaving) {
        return;
    }
    const std::string kind = message.value("janus", std::string());
    if (who.role == HandleRole::publisher) {
        if (kind == "event") {
            const Json data = message.value("plugindata", Json::object()).value("data", Json::object());
            if (connection->joined) {
                onRoomEvent(connection, data);
            } else {
                connection->early.push_back(data);
            }
        } else if (kind == "webrtcup") {
            connection->mediaUp = true;
            noteShareEncoding();
        } else if (kind == "hangup") {
            connection->mediaUp = false;
        }
        return;
    }
    const auto remote = connection->remotes.find(who.remoteUid);
    if (remote == connection->remotes.end()) {
        return;
    }
    if (kind == "hangup" || kind == "detached") {
        dropSubscription(*connection, *remote->second);
    }
}

void GstRtcEngine::onRoomEvent(const std::shared_ptr<Connection>& connection, const Json& data) {
    if (data.contains("joining") && data["joining"].is_object()) {
        learnParticipant(connection, data["joining"], true);
    }
    if (data.contains("publishers") && data["publishers"].is_array()) {
        for (const Json& entry : data["publishers"]) {
            learnParticipant(connection, entry, true);
        }
    }
    if (data.contains("unpublished")) {
        if (const auto uid = uidOf(data["unpublished"])) {
            const auto remote = connection->remotes.find(*uid);
            if (remote != connection->remotes.end()) {
                remote->second->unpublished = true;
                const bool hadVoice = remote->second->subscriber && remote->second->audio;
                dropSubscription(*connection, *remote->second);
                remote->second->audio = false;
                remote->second->video = false;
                if (hadVoice) {
                    const RtcConnection id = connection->id;
                    const qint64 who = *uid;
                    deliver([id, who](IRtcEventHandler& handler) {
                        handler.onRemoteAudioStateChanged(id, who, RemoteAudioState::stopped,
                                                          RemoteAudioStateReason::remoteOffline, 0);
                    });
                }
            }
        }
    }
    for (const char* gone : {"leaving", "kicked"}) {
        if (data.contains(gone)) {
            if (const auto uid = uidOf(data[gone])) {
                participantLeft(connection, *uid);
            }
        }
    }
    if (data.value("videoroom", std::string()) == "destroyed") {
        const RtcConnection id = connection->id;
        deliver([id](IRtcEventHandler& handler) {
            handler.onConnectionStateChanged(id, ConnectionStateType::failed,
                                             ConnectionChangedReasonType::bannedByServer);
        });
    }
}

// --- Screen capture ---

QCoro::Task<QList<ScreenCaptureSourceInfo>>
GstRtcEngine::getScreenCaptureSources(QSize thumbSize, QSize iconSize, bool includeScreen) {
    if (!usable()) {
        co_return QList<ScreenCaptureSourceInfo>();
    }
    const auto provider = createCaptureSourceProvider();
    co_return provider->captureSources(thumbSize, iconSize, includeScreen);
}

QCoro::Task<int> GstRtcEngine::startScreenCaptureByDisplayId(qint64 displayId, Rectangle regionRect,
                                                             ScreenCaptureParameters captureParams) {
    if (!usable()) {
        co_return code(ErrorCode::notInitialized);
    }
    const std::optional<QRect> screen = screenGeometry(displayId);
    if (!screen) {
        co_return code(ErrorCode::invalidArgument);
    }
    QRect area = *screen;
    if (regionRect.width > 0 && regionRect.height > 0) {
        area =
            QRect(screen->x() + regionRect.x, screen->y() + regionRect.y, regionRect.width, regionRect.height)
                .intersected(*screen);
    }
    QString source =
        QStringLiteral("ximagesrc use-damage=false show-pointer=%1 startx=%2 starty=%3 endx=%4 endy=%5")
            .arg(captureParams.captureMouseCursor ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(area.left())
            .arg(area.top())
            .arg(area.right())
            .arg(area.bottom());
    co_return co_await startCapture(std::move(source), captureParams);
}

QCoro::Task<int> GstRtcEngine::startScreenCaptureByWindowId(qint64 windowId, Rectangle regionRect,
                                                            ScreenCaptureParameters captureParams) {
    Q_UNUSED(regionRect); // the window is the region: its size changes as it is resized
    if (!usable()) {
        co_return code(ErrorCode::notInitialized);
    }
    if (windowId <= 0) {
        co_return code(ErrorCode::invalidArgument);
    }
    QString source =
        QStringLiteral("ximagesrc use-damage=false show-pointer=%1 xid=%2")
            .arg(captureParams.captureMouseCursor ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(windowId);
    co_return co_await startCapture(std::move(source), captureParams);
}

QCoro::Task<int> GstRtcEngine::startCapture(QString source, ScreenCaptureParameters parameters) {
    if (!gstElementExists("ximagesrc") && !m_settings.ends.captureSource) {
        co_return code(ErrorCode::notSupported);
    }
    stopCapture(false);
    if (!m_settings.ends.display.isEmpty()) {
        source += QStringLiteral(" display-name=") + quotedForLaunch(m_settings.ends.display);
    }
    if (m_settings.ends.captureSource) {
        source = m_settings.ends.captureSource(source);
    }
    GstCapture::Settings settings;
    settings.source = source;
    settings.largest = parameters.dimensions;
    settings.frameRate = parameters.frameRate;
    m_capture = std::make_unique<GstCapture>(settings);
    GstCapture* capture = m_capture.get();
    m_captureRunning = false;
    m_encodingReported = false;
    connect(capture, &GstCapture::firstFrame, this, [this, capture](QSize) {
        if (m_capture.get() != capture) {
            return;
        }
        m_captureRunning = true;
        deliver([](IRtcEventHandler& handler) {
            handler.onLocalVideoStateChanged(VideoSourceType::screenPrimary, LocalVideoStreamState::capturing,
                                             LocalVideoStreamReason::ok);
        });
        noteShareEncoding();
    });
    connect(capture, &GstCapture::failed, this, [this, capture](const QString& reason) {
        if (m_capture.get() != capture) {
            return;
        }
        qCInfo(lcGstEngine) << "the screen capture failed:" << reason;
        const bool windowGone = reason.contains(QStringLiteral("window"), Qt::CaseInsensitive);
        m_capture.release()->deleteLater();
        m_captureRunning = false;
        deliver([windowGone](IRtcEventHandler& handler) {
            handler.onLocalVideoStateChanged(VideoSourceType::screenPrimary, LocalVideoStreamState::failed,
                                             windowGone ? LocalVideoStreamReason::screenCaptureWindowClosed
                                                        : LocalVideoStreamReason::captureFailure);
        });
    });
    capture->setPreview(m_localPreview);
    QString why;
    if (!capture->start(&why)) {
        qCInfo(lcGstEngine) << "the screen capture cannot start:" << why;
        m_capture.reset();
        co_return code(ErrorCode::failed);
    }
    // The share connections already publishing get the frames from now on.
    for (const auto& [key, connection] : m_connections) {
        Q_UNUSED(key);
        if (connection->publisher && connection->publisher->videoInput()) {
            capture->addConsumer(connection->publisher->videoInput());
        }
    }
    co_return 0;
}

void GstRtcEngine::noteShareEncoding() {
    if (!m_capture || !m_captureRunning || m_encodingReported) {
        return;
    }
    for (const auto& [key, connection] : m_connections) {
        Q_UNUSED(key);
        if (connection->sendsScreen() && connection->mediaUp && !connection->leaving) {
            m_encodingReported = true;
            deliver([](IRtcEventHandler& handler) {
                handler.onLocalVideoStateChanged(VideoSourceType::screenPrimary,
                                                 LocalVideoStreamState::encoding, LocalVideoStreamReason::ok);
            });
            return;
        }
    }
}

QCoro::Task<int> GstRtcEngine::stopScreenCapture() {
    if (!usable()) {
        co_return code(ErrorCode::notInitialized);
    }
    stopCapture(true);
    co_return 0;
}

void GstRtcEngine::stopCapture(bool announce) {
    if (!m_capture) {
        return;
    }
    const bool wasRunning = m_captureRunning;
    m_capture.reset();
    m_captureRunning = false;
    m_encodingReported = false;
    if (announce && wasRunning) {
        deliver([](IRtcEventHandler& handler) {
            handler.onLocalVideoStateChanged(VideoSourceType::screenPrimary, LocalVideoStreamState::stopped,
                                             LocalVideoStreamReason::ok);
        });
    }
}

// --- Views ---

int GstRtcEngine::setupRemoteVideoEx(VideoCanvas canvas, RtcConnection connection) {
    if (!usable()) {
        return code(ErrorCode::notInitialized);
    }
    const auto found = connectionOf(Key{connection.channelId, connection.localUid});
    if (!found) {
        return code(ErrorCode::invalidArgument);
    }
    if (canvas.view) {
        canvas.view->setRenderMode(canvas.renderMode);
    }
    if (canvas.view) {
        found->views[canvas.uid] = canvas.view;
    } else {
        found->views.erase(canvas.uid);
    }
    return 0;
}

int GstRtcEngine::setupLocalVideo(VideoCanvas canvas) {
    if (!usable()) {
        return code(ErrorCode::notInitialized);
    }
    if (canvas.view) {
        canvas.view->setRenderMode(canvas.renderMode);
    }
    m_localPreview = canvas.view;
    if (m_capture) {
        m_capture->setPreview(m_localPreview);
    }
    return 0;
}

} // namespace rtc
