#include "rtc/loopback/loopback_rtc_engine.h"

#include "rtc/rtc_video_view.h"

#include <QMetaObject>
#include <QRegularExpression>

namespace rtc {

namespace {

QString connectionText(const RtcConnection& connection) {
    return connection.channelId + QLatin1Char(':') + QString::number(connection.localUid);
}

QString flagText(bool flag) {
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// The options given, in declaration order ("publishCameraTrack=false clientRoleType=1"); unset ones are left
// out.
QString optionsText(const ChannelMediaOptions& options) {
    QStringList parts;
    const auto flag = [&parts](const char* name, const std::optional<bool>& value) {
        if (value) {
            parts << QString::fromLatin1(name) + QLatin1Char('=') + flagText(*value);
        }
    };
    flag("publishCameraTrack", options.publishCameraTrack);
    flag("publishMicrophoneTrack", options.publishMicrophoneTrack);
    flag("publishScreenCaptureVideo", options.publishScreenCaptureVideo);
    flag("publishScreenCaptureAudio", options.publishScreenCaptureAudio);
    flag("publishScreenTrack", options.publishScreenTrack);
    flag("publishSecondaryScreenTrack", options.publishSecondaryScreenTrack);
    flag("autoSubscribeAudio", options.autoSubscribeAudio);
    flag("autoSubscribeVideo", options.autoSubscribeVideo);
    if (options.clientRoleType) {
        parts << QStringLiteral("clientRoleType=") +
                     QString::number(static_cast<int>(*options.clientRoleType));
    }
    if (options.channelProfile) {
        parts << QStringLiteral("channelProfile=") +
                     QString::number(static_cast<int>(*options.channelProfile));
    }
    return parts.join(QLatin1Char(' '));
}

bool isWellFormedAppId(const QString& appId) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(appId).hasMatch();
}

} // namespace

LoopbackRtcEngine::LoopbackRtcEngine(LoopbackHub& hub)
    : m_hub(hub)
    , m_context(std::make_unique<QObject>()) {
    m_hub.attach(this);
}

LoopbackRtcEngine::~LoopbackRtcEngine() {
    m_joined.clear();
    m_hub.detach(this);
}

void LoopbackRtcEngine::installFactory() {
    setRtcEngineFactory([] { return std::make_unique<LoopbackRtcEngine>(LoopbackHub::instance()); });
}

QStringList LoopbackRtcEngine::callNames() const {
    QStringList names;
    for (const LoopbackCall& call : m_calls) {
        names.append(call.name);
    }
    return names;
}

QList<RtcConnection> LoopbackRtcEngine::connections() const {
    QList<RtcConnection> all;
    for (const auto& [channel, byUid] : m_joined) {
        for (const auto& [uid, joined] : byUid) {
            all.append(joined.connection);
        }
    }
    return all;
}

std::optional<ChannelMediaOptions> LoopbackRtcEngine::optionsOf(const RtcConnection& connection) const {
    const auto channel = m_joined.find(connection.channelId);
    if (channel == m_joined.end()) {
        return std::nullopt;
    }
    const auto found = channel->second.find(connection.localUid);
    return found == channel->second.end() ? std::nullopt
                                          : std::optional<ChannelMediaOptions>(found->second.options);
}

void LoopbackRtcEngine::record(const QString& name, const QString& arguments) {
    m_calls.append({name, arguments});
}

std::optional<int> LoopbackRtcEngine::refusal() const {
    if (m_released || !m_initialized) {
        return code(ErrorCode::notInitialized);
    }
    return std::nullopt;
}

void LoopbackRtcEngine::queue(std::function<void()> action) {
    QMetaObject::invokeMethod(
        m_context.get(),
        [this, action = std::move(action)] {
            if (!m_released) {
                action();
            }
        },
        Qt::QueuedConnection);
}

void LoopbackRtcEngine::post(std::function<void(IRtcEventHandler&)> event) {
    // The handlers are read at delivery: one unregistered meanwhile gets nothing, not even what was queued
    // before.
    queue([this, event = std::move(event)] {
        const QList<IRtcEventHandler*> handlers = m_handlers;
        for (IRtcEventHandler* handler : handlers) {
            if (m_handlers.contains(handler) && !m_released) {
                event(*handler);
            }
        }
    });
}

LoopbackRtcEngine::Joined* LoopbackRtcEngine::joined(const RtcConnection& connection) {
    const auto channel = m_joined.find(connection.channelId);
    if (channel == m_joined.end()) {
        return nullptr;
    }
    const auto found = channel->second.find(connection.localUid);
    return found == channel->second.end() ? nullptr : &found->second;
}

RtcStats LoopbackRtcEngine::statsOf(const Joined& joined) const {
    RtcStats stats;
    stats.duration = static_cast<int>((m_hub.scheduler().nowMs() - joined.joinedAtMs) / 1000);
    stats.userCount = m_hub.userCount(joined.connection, this);
    return stats;
}

QCoro::Task<int> LoopbackRtcEngine::initialize(RtcEngineContext context) {
    record(QStringLiteral("initialize"));
    if (m_released) {
        co_return code(ErrorCode::notInitialized);
    }
    if (!isWellFormedAppId(context.appId)) {
        co_return code(ErrorCode::invalidAppId);
    }
    m_initialized = true;
    co_return 0;
}

QCoro::Task<int> LoopbackRtcEngine::release(bool sync) {
    record(QStringLiteral("release"), flagText(sync));
    if (m_released) {
        co_return code(ErrorCode::notInitialized);
    }
    // Released engines tell nobody of their own: only the peers see the connections quit.
    m_released = true;
    for (const RtcConnection& connection : connections()) {
        leaveOne(connection, false);
    }
    if (m_capture) {
        m_capture.reset();
        m_hub.captureChanged(this);
    }
    m_handlers.clear();
    m_remoteViews.clear();
    m_localView.clear();
    co_return 0;
}

int LoopbackRtcEngine::setAudioScenario(AudioScenarioType scenario) {
    record(QStringLiteral("setAudioScenario"), QString::number(static_cast<int>(scenario)));
    return m_released ? code(ErrorCode::notInitialized) : 0;
}

int LoopbackRtcEngine::setAudioProfile(AudioProfileType profile, AudioScenarioType scenario) {
    record(QStringLiteral("setAudioProfile"),
           QStringLiteral("%1 %2").arg(static_cast<int>(profile)).arg(static_cast<int>(scenario)));
    return m_released ? code(ErrorCode::notInitialized) : 0;
}

int LoopbackRtcEngine::setChannelProfile(ChannelProfileType profile) {
    record(QStringLiteral("setChannelProfile"), QString::number(static_cast<int>(profile)));
    return m_released ? code(ErrorCode::notInitialized) : 0;
}

int LoopbackRtcEngine::setLogLevel(LogLevel level) {
    record(QStringLiteral("setLogLevel"), QString::number(static_cast<int>(level)));
    return m_released ? code(ErrorCode::notInitialized) : 0;
}

int LoopbackRtcEngine::registerEventHandler(IRtcEventHandler* handler) {
    record(QStringLiteral("registerEventHandler"));
    if (m_released) {
        return code(ErrorCode::notInitialized);
    }
    if (!handler) {
        return code(ErrorCode::invalidArgument);
    }
    if (!m_handlers.contains(handler)) {
        m_handlers.append(handler);
    }
    return 0;
}

int LoopbackRtcEngine::unregisterEventHandler(IRtcEventHandler* handler) {
    record(QStringLiteral("unregisterEventHandler"));
    if (m_released) {
        return code(ErrorCode::notInitialized);
    }
    m_handlers.removeAll(handler);
    return 0;
}

QCoro::Task<int> LoopbackRtcEngine::enableAudio() {
    record(QStringLiteral("enableAudio"));
    co_return refusal().value_or(0);
}

QCoro::Task<int> LoopbackRtcEngine::setClientRole(ClientRoleType role) {
    record(QStringLiteral("setClientRole"), QString::number(static_cast<int>(role)));
    co_return refusal().value_or(0);
}

int LoopbackRtcEngine::setAINSMode(bool enabled, AudioAinsMode mode) {
    record(QStringLiteral("setAINSMode"),
           QStringLiteral("%1 %2").arg(flagText(enabled)).arg(static_cast<int>(mode)));
    if (m_released) {
        return code(ErrorCode::notInitialized);
    }
    m_noiseSuppression = enabled ? std::optional<AudioAinsMode>(mode) : std::nullopt;
    return 0;
}

QCoro::Task<int> LoopbackRtcEngine::setEnableSpeakerphone(bool speakerOn) {
    record(QStringLiteral("setEnableSpeakerphone"), flagText(speakerOn));
    if (const auto refused = refusal()) {
        co_return *refused;
    }
    m_speakerphone = speakerOn;
    co_return 0;
}

int LoopbackRtcEngine::joinOn(const QString& operation, const QString& token, const RtcConnection& connection,
                              const ChannelMediaOptions& options) {
    // The token stays out of the record: tests have no need of it and it is a credential.
    record(operation, connectionText(connection));
    if (const auto refused = refusal()) {
        return *refused;
    }
    if (connection.channelId.isEmpty()) {
        return code(ErrorCode::invalidChannelName);
    }
    if (token.isEmpty()) {
        return code(ErrorCode::invalidToken);
    }
    if (!m_hub.admits(connection.channelId, token)) {
        // The room's refusal is the user's business too, as the media server's is.
        const int refused = code(ErrorCode::invalidToken);
        post([refused](IRtcEventHandler& handler) {
            handler.onError(refused, QStringLiteral("the room does not let this token in"));
        });
        return refused;
    }
    if (joined(connection) || m_hub.isJoined(connection)) {
        return code(ErrorCode::joinRejected);
    }
    Joined& entry = m_joined[connection.channelId][connection.localUid];
    entry.connection = connection;
    entry.options = options;
    entry.joinedAtMs = m_hub.scheduler().nowMs();
    m_hub.join(this, connection, options);
    updateEncoding();
    return 0;
}

QCoro::Task<int> LoopbackRtcEngine::joinChannel(QString token, QString channelId, qint64 uid,
                                                ChannelMediaOptions options) {
    co_return joinOn(QStringLiteral("joinChannel"), token, RtcConnection{channelId, uid}, options);
}

QCoro::Task<int> LoopbackRtcEngine::joinChannelEx(QString token, RtcConnection connection,
                                                  ChannelMediaOptions options) {
    co_return joinOn(QStringLiteral("joinChannelEx"), token, connection, options);
}

void LoopbackRtcEngine::leaveOne(const RtcConnection& connection, bool tellHandlers) {
    const auto channel = m_joined.find(connection.channelId);
    if (channel == m_joined.end()) {
        return;
    }
    const auto found = channel->second.find(connection.localUid);
    if (found == channel->second.end()) {
        return;
    }
    const RtcStats stats = statsOf(found->second);
    channel->second.erase(found);
    if (channel->second.empty()) {
        m_joined.erase(channel);
        std::erase_if(m_remoteViews,
                      [&](const auto& entry) { return entry.first.first == connection.channelId; });
    }
    if (tellHandlers) {
        post([connection, stats](IRtcEventHandler& handler) { handler.onLeaveChannel(connection, stats); });
    }
    m_hub.leave(connection, UserOfflineReasonType::quit);
    if (m_capture && m_capture->encoding) {
        // No connection publishes the capture any more; it goes on capturing without telling anyone.
        bool publishing = false;
        for (const auto& [channelId, byUid] : m_joined) {
            for (const auto& [uid, entry] : byUid) {
                publishing = publishing || entry.options.publishScreenTrack.value_or(false) ||
                             entry.options.publishSecondaryScreenTrack.value_or(false);
            }
        }
        m_capture->encoding = publishing;
    }
}

QCoro::Task<int> LoopbackRtcEngine::leaveChannelEx(RtcConnection connection) {
    record(QStringLiteral("leaveChannelEx"), connectionText(connection));
    if (const auto refused = refusal()) {
        co_return *refused;
    }
    if (!joined(connection)) {
        co_return code(ErrorCode::notReady);
    }
    leaveOne(connection, true);
    co_return 0;
}

// A join here completes inside its call, so an update asked after it always finds the connection joined.
QCoro::Task<int> LoopbackRtcEngine::updateChannelMediaOptionsEx(ChannelMediaOptions options,
                                                                RtcConnection connection) {
    record(QStringLiteral("updateChannelMediaOptionsEx"),
           connectionText(connection) + QLatin1Char(' ') + optionsText(options));
    if (const auto refused = refusal()) {
        co_return *refused;
    }
    Joined* entry = joined(connection);
    if (!entry) {
        co_return code(ErrorCode::notReady);
    }
    mergeChannelMediaOptions(entry->options, options);
    updateEncoding();
    co_return 0;
}

QCoro::Task<int> LoopbackRtcEngine::leaveChannel() {
    record(QStringLiteral("leaveChannel"));
    if (const auto refused = refusal()) {
        co_return *refused;
    }
    for (const RtcConnection& connection : connections()) {
        leaveOne(connection, true);
    }
    co_return 0;
}

QCoro::Task<int> LoopbackRtcEngine::muteLocalAudioStreamEx(bool mute, RtcConnection connection) {
    record(QStringLiteral("muteLocalAudioStreamEx"),
           flagText(mute) + QLatin1Char(' ') + connectionText(connection));
    if (const auto refused = refusal()) {
        co_return *refused;
    }
    if (!joined(connection)) {
        co_return code(ErrorCode::notReady);
    }
    m_hub.muteAudio(connection, mute);
    co_return 0;
}

QCoro::Task<int> LoopbackRtcEngine::enableAudioVolumeIndicationEx(int interval, int smooth, bool reportVad,
                                                                  RtcConnection connection) {
    record(QStringLiteral("enableAudioVolumeIndicationEx"),
           QStringLiteral("%1 %2 %3 %4")
               .arg(interval)
               .arg(smooth)
               .arg(flagText(reportVad), connectionText(connection)));
    if (const auto refused = refusal()) {
        co_return *refused;
    }
    Joined* entry = joined(connection);
    if (!entry) {
        co_return code(ErrorCode::notReady);
    }
    entry->volumeTimer.reset();
    entry->reportVad = reportVad;
    if (interval > 0) {
        entry->volumeTimer = m_hub.scheduler().start(std::chrono::milliseconds(interval), true,
                                                     [this, connection] { reportVolumes(connection); });
    }
    co_return 0;
}

void LoopbackRtcEngine::reportVolumes(const RtcConnection& connection) {
    const Joined* entry = joined(connection);
    if (!entry) {
        return;
    }
    QList<AudioVolumeInfo> speakers;
    int total = 0;
    for (const LoopbackHub::Presence& presence : m_hub.m_channels.value(connection.channelId)) {
        const qint64 uid = presence.connection.localUid;
        AudioVolumeInfo speaker;
        speaker.uid = uid;
        speaker.volume = presence.audioMuted ? 0 : m_hub.volumeOf(uid);
        speaker.vad = entry->reportVad && speaker.volume > 0 ? 1 : 0;
        total = std::max(total, speaker.volume);
        speakers.append(speaker);
    }
    post([connection, speakers, total](IRtcEventHandler& handler) {
        handler.onAudioVolumeIndication(connection, speakers, static_cast<int>(speakers.size()), total);
    });
}

QCoro::Task<QList<ScreenCaptureSourceInfo>>
LoopbackRtcEngine::getScreenCaptureSources(QSize thumbSize, QSize iconSize, bool includeScreen) {
    record(QStringLiteral("getScreenCaptureSources"), QStringLiteral("%1x%2 %3x%4 %5")
                                                          .arg(thumbSize.width())
                                                          .arg(thumbSize.height())
                                                          .arg(iconSize.width())
                                                          .arg(iconSize.height())
                                                          .arg(flagText(includeScreen)));
    if (refusal()) {
        co_return QList<ScreenCaptureSourceInfo>{};
    }
    co_return m_hub.m_sources.captureSources(thumbSize, iconSize, includeScreen);
}

QCoro::Task<int> LoopbackRtcEngine::startScreenCaptureByDisplayId(qint64 displayId, Rectangle regionRect,
                                                                  ScreenCaptureParameters captureParams) {
    Q_UNUSED(regionRect);
    Q_UNUSED(captureParams);
    co_return startCapture(ScreenCaptureSourceType::screen, displayId,
                           QStringLiteral("startScreenCaptureByDisplayId"));
}

QCoro::Task<int> LoopbackRtcEngine::startScreenCaptureByWindowId(qint64 windowId, Rectangle regionRect,
                                                                 ScreenCaptureParameters captureParams) {
    Q_UNUSED(regionRect);
    Q_UNUSED(captureParams);
    co_return startCapture(ScreenCaptureSourceType::window, windowId,
                           QStringLiteral("startScreenCaptureByWindowId"));
}

int LoopbackRtcEngine::startCapture(ScreenCaptureSourceType type, qint64 sourceId, const QString& operation) {
    record(operation, QString::number(sourceId));
    if (const auto refused = refusal()) {
        return *refused;
    }
    const std::optional<ScreenCaptureSourceInfo> source = m_hub.m_sources.find(type, sourceId);
    if (!source) {
        return code(ErrorCode::invalidArgument);
    }
    if (m_hub.consumeCaptureFailure()) {
        if (m_capture) {
            m_capture.reset();
            m_hub.captureChanged(this);
        }
        post([](IRtcEventHandler& handler) {
            handler.onLocalVideoStateChanged(VideoSourceType::screenPrimary, LocalVideoStreamState::failed,
                                             LocalVideoStreamReason::captureFailure);
        });
        return 0;
    }
    m_capture = Capture{*source, false};
    post([](IRtcEventHandler& handler) {
        handler.onLocalVideoStateChanged(VideoSourceType::screenPrimary, LocalVideoStreamState::capturing,
                                         LocalVideoStreamReason::ok);
    });
    m_hub.captureChanged(this);
    updateEncoding();
    showLocalPreview();
    return 0;
}

void LoopbackRtcEngine::updateEncoding() {
    if (!m_capture || m_capture->encoding) {
        return;
    }
    for (const auto& [channel, byUid] : m_joined) {
        for (const auto& [uid, entry] : byUid) {
            if (entry.options.publishScreenTrack.value_or(false) ||
                entry.options.publishSecondaryScreenTrack.value_or(false)) {
                m_capture->encoding = true;
            }
        }
    }
    if (m_capture->encoding) {
        post([](IRtcEventHandler& handler) {
            handler.onLocalVideoStateChanged(VideoSourceType::screenPrimary, LocalVideoStreamState::encoding,
                                             LocalVideoStreamReason::ok);
        });
    }
}

QCoro::Task<int> LoopbackRtcEngine::stopScreenCapture() {
    record(QStringLiteral("stopScreenCapture"));
    if (const auto refused = refusal()) {
        co_return *refused;
    }
    if (m_capture) {
        m_capture.reset();
        post([](IRtcEventHandler& handler) {
            handler.onLocalVideoStateChanged(VideoSourceType::screenPrimary, LocalVideoStreamState::stopped,
                                             LocalVideoStreamReason::ok);
        });
        m_hub.captureChanged(this);
        if (m_localView) {
            queue([view = m_localView] {
                if (view) {
                    view->clearFrame();
                }
            });
        }
    }
    co_return 0;
}

int LoopbackRtcEngine::setupRemoteVideoEx(VideoCanvas canvas, RtcConnection connection) {
    record(QStringLiteral("setupRemoteVideoEx"),
           QString::number(canvas.uid) + QLatin1Char(' ') + connectionText(connection));
    if (m_released) {
        return code(ErrorCode::notInitialized);
    }
    const std::pair<QString, qint64> key{connection.channelId, canvas.uid};
    if (canvas.view.isNull()) {
        m_remoteViews.erase(key);
        return 0;
    }
    canvas.view->setRenderMode(canvas.renderMode);
    m_remoteViews[key] = canvas.view;
    if (const auto sharer = m_hub.presenceOf({connection.channelId, canvas.uid});
        sharer && m_hub.isSharing(*sharer)) {
        showRemoteFrame(connection.channelId, canvas.uid);
    }
    return 0;
}

int LoopbackRtcEngine::setupLocalVideo(VideoCanvas canvas) {
    record(QStringLiteral("setupLocalVideo"), QString::number(static_cast<int>(canvas.sourceType)));
    if (m_released) {
        return code(ErrorCode::notInitialized);
    }
    if (canvas.view) {
        canvas.view->setRenderMode(canvas.renderMode);
    }
    m_localView = canvas.view;
    showLocalPreview();
    return 0;
}

void LoopbackRtcEngine::showRemoteFrame(const QString& channelId, qint64 uid) {
    const auto found = m_remoteViews.find({channelId, uid});
    if (found == m_remoteViews.end() || found->second.isNull()) {
        return;
    }
    queue([view = found->second, uid] {
        if (view) {
            view->presentFrame(LoopbackHub::patternFor(uid));
        }
    });
}

void LoopbackRtcEngine::showLocalPreview() {
    if (!m_localView || !m_capture) {
        return;
    }
    const QImage frame =
        m_capture->source.thumbImage.isNull() ? LoopbackHub::patternFor(0) : m_capture->source.thumbImage;
    queue([view = m_localView, frame] {
        if (view) {
            view->presentFrame(frame);
        }
    });
}

} // namespace rtc
