#include "rtc/loopback/loopback_hub.h"

#include "rtc/loopback/loopback_rtc_engine.h"

#include <QColor>
#include <QFont>
#include <QPainter>

#include <algorithm>

namespace rtc {

LoopbackHub::LoopbackHub()
    : m_sources(FixedCaptureSourceProvider::sampleSources()) {}

LoopbackHub::~LoopbackHub() = default;

LoopbackHub& LoopbackHub::instance() {
    static LoopbackHub hub;
    return hub;
}

void LoopbackHub::setScheduler(realtime::Scheduler* scheduler) {
    m_scheduler = scheduler;
    m_statsTimer.reset();
    updateStatsTimer();
}

realtime::Scheduler& LoopbackHub::scheduler() const {
    return m_scheduler ? *m_scheduler : realtime::SystemScheduler::shared();
}

void LoopbackHub::reset() {
    for (LoopbackRtcEngine* engine : m_engines) {
        engine->m_joined.clear();
        engine->m_remoteViews.clear();
    }
    m_channels.clear();
    m_allowedTokens.clear();
    m_volumes.clear();
    m_failNextCapture = false;
    m_sources.setSources(FixedCaptureSourceProvider::sampleSources());
    m_statsTimer.reset();
    m_scheduler = nullptr;
}

void LoopbackHub::setAllowedTokens(const QString& channelId, const QStringList& tokens) {
    m_allowedTokens.insert(channelId, tokens);
}

QList<qint64> LoopbackHub::usersIn(const QString& channelId) const {
    QList<qint64> uids;
    for (const Presence& presence : m_channels.value(channelId)) {
        uids.append(presence.connection.localUid);
    }
    return uids;
}

void LoopbackHub::addRemote(const QString& channelId, qint64 uid, bool publishingScreen) {
    Presence remote;
    remote.connection = {channelId, uid};
    remote.publishingScreen = publishingScreen;
    for (const Presence& present : m_channels.value(channelId)) {
        if (present.engine) {
            present.engine->post([connection = present.connection, uid](IRtcEventHandler& handler) {
                handler.onUserJoined(connection, uid, 0);
            });
        }
    }
    m_channels[channelId].push_back(remote);
    if (publishingScreen) {
        announceShare(channelId, remote);
    }
}

void LoopbackHub::removeRemote(qint64 uid, UserOfflineReasonType reason) {
    QList<RtcConnection> leaving;
    for (const auto& [channel, presences] : m_channels.asKeyValueRange()) {
        for (const Presence& presence : presences) {
            if (!presence.engine && presence.connection.localUid == uid) {
                leaving.append(presence.connection);
            }
        }
    }
    for (const RtcConnection& connection : leaving) {
        leave(connection, reason);
    }
}

void LoopbackHub::muteRemote(qint64 uid, bool muted) {
    QList<RtcConnection> muting;
    for (const auto& [channel, presences] : m_channels.asKeyValueRange()) {
        for (const Presence& presence : presences) {
            if (!presence.engine && presence.connection.localUid == uid) {
                muting.append(presence.connection);
            }
        }
    }
    for (const RtcConnection& connection : muting) {
        muteAudio(connection, muted);
    }
}

void LoopbackHub::setVolume(qint64 uid, int volume) {
    m_volumes.insert(uid, std::clamp(volume, 0, 255));
}

void LoopbackHub::injectError(int code, const QString& message) {
    for (LoopbackRtcEngine* engine : m_engines) {
        if (engine->isInitialized()) {
            engine->post([code, message](IRtcEventHandler& handler) { handler.onError(code, message); });
        }
    }
}

void LoopbackHub::failNextCapture() {
    m_failNextCapture = true;
}

void LoopbackHub::tickStats() {
    for (LoopbackRtcEngine* engine : m_engines) {
        for (const auto& [channel, byUid] : engine->m_joined) {
            for (const auto& [uid, joined] : byUid) {
                engine->post([connection = joined.connection, stats = engine->statsOf(joined)](
                                 IRtcEventHandler& handler) { handler.onRtcStats(connection, stats); });
            }
        }
    }
}

void LoopbackHub::setCaptureSources(QList<ScreenCaptureSourceInfo> sources) {
    m_sources.setSources(std::move(sources));
}

QColor LoopbackHub::colourFor(qint64 uid) {
    return QColor::fromHsv(static_cast<int>((uid % 360 + 360) * 47 % 360), 160, 210).toRgb();
}

QImage LoopbackHub::patternFor(qint64 uid) {
    QImage image(640, 360, QImage::Format_RGB32);
    const QColor colour = colourFor(uid);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(QPen(colour.darker(140), 12));
    for (int x = -image.height(); x < image.width(); x += 80) {
        painter.drawLine(x + 40, image.height(), x + 40 + image.height(), 0);
    }
    QFont font = painter.font();
    font.setPixelSize(48);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect(), Qt::AlignCenter, QString::number(uid));
    return image;
}

void LoopbackHub::attach(LoopbackRtcEngine* engine) {
    m_engines.append(engine);
}

void LoopbackHub::detach(LoopbackRtcEngine* engine) {
    // An engine gone without leaving: its peers see it drop.
    QList<RtcConnection> left;
    for (const auto& [channel, presences] : m_channels.asKeyValueRange()) {
        for (const Presence& presence : presences) {
            if (presence.engine == engine) {
                left.append(presence.connection);
            }
        }
    }
    for (const RtcConnection& connection : left) {
        leave(connection, UserOfflineReasonType::dropped);
    }
    m_engines.removeAll(engine);
}

bool LoopbackHub::admits(const QString& channelId, const QString& token) const {
    const auto allowed = m_allowedTokens.constFind(channelId);
    return allowed == m_allowedTokens.constEnd() || allowed->contains(token);
}

bool LoopbackHub::isJoined(const RtcConnection& connection) const {
    return presenceOf(connection).has_value();
}

std::optional<LoopbackHub::Presence> LoopbackHub::presenceOf(const RtcConnection& connection) const {
    for (const Presence& presence : m_channels.value(connection.channelId)) {
        if (presence.connection.localUid == connection.localUid) {
            return presence;
        }
    }
    return std::nullopt;
}

void LoopbackHub::join(LoopbackRtcEngine* engine, const RtcConnection& connection,
                       const ChannelMediaOptions& options) {
    Presence joining;
    joining.engine = engine;
    joining.connection = connection;
    joining.publishingScreen =
        options.publishScreenTrack.value_or(false) || options.publishSecondaryScreenTrack.value_or(false);
    joining.subscribesVideo = options.autoSubscribeVideo.value_or(true);

    const std::vector<Presence> present = m_channels.value(connection.channelId);
    m_channels[connection.channelId].push_back(joining);

    engine->post([connection](IRtcEventHandler& handler) { handler.onJoinChannelSuccess(connection, 0); });
    for (const Presence& other : present) {
        const qint64 uid = other.connection.localUid;
        engine->post(
            [connection, uid](IRtcEventHandler& handler) { handler.onUserJoined(connection, uid, 0); });
        if (other.audioMuted) {
            engine->post([connection, uid](IRtcEventHandler& handler) {
                handler.onUserMuteAudio(connection, uid, true);
            });
        }
    }
    for (const Presence& other : present) {
        if (other.engine) {
            other.engine->post([theirs = other.connection, uid = connection.localUid](
                                   IRtcEventHandler& handler) { handler.onUserJoined(theirs, uid, 0); });
        }
    }
    if (joining.subscribesVideo) {
        for (const Presence& other : present) {
            if (isSharing(other)) {
                const qint64 uid = other.connection.localUid;
                const QSize size = patternFor(uid).size();
                engine->post([connection, uid, size](IRtcEventHandler& handler) {
                    handler.onFirstRemoteVideoDecoded(connection, uid, size.width(), size.height(), 0);
                });
                engine->showRemoteFrame(connection.channelId, uid);
            }
        }
    }
    if (isSharing(joining)) {
        announceShare(connection.channelId, joining);
    }
    updateStatsTimer();
}

void LoopbackHub::leave(const RtcConnection& connection, UserOfflineReasonType reason) {
    auto channel = m_channels.find(connection.channelId);
    if (channel == m_channels.end()) {
        return;
    }
    std::vector<Presence>& presences = channel.value();
    std::erase_if(presences, [&](const Presence& presence) { return presence.connection == connection; });
    for (const Presence& other : presences) {
        if (other.engine) {
            other.engine->post(
                [theirs = other.connection, uid = connection.localUid, reason](IRtcEventHandler& handler) {
                    handler.onUserOffline(theirs, uid, reason);
                });
        }
    }
    if (presences.empty()) {
        m_channels.erase(channel);
    }
    updateStatsTimer();
}

void LoopbackHub::muteAudio(const RtcConnection& connection, bool muted) {
    auto channel = m_channels.find(connection.channelId);
    if (channel == m_channels.end()) {
        return;
    }
    for (Presence& presence : channel.value()) {
        if (presence.connection == connection) {
            presence.audioMuted = muted;
        }
    }
    for (const Presence& other : channel.value()) {
        if (other.engine && other.connection != connection) {
            other.engine->post(
                [theirs = other.connection, uid = connection.localUid, muted](IRtcEventHandler& handler) {
                    handler.onUserMuteAudio(theirs, uid, muted);
                });
        }
    }
}

void LoopbackHub::captureChanged(LoopbackRtcEngine* engine) {
    QList<Presence> sharers;
    for (const auto& [channel, presences] : m_channels.asKeyValueRange()) {
        for (const Presence& presence : presences) {
            if (presence.engine == engine && presence.publishingScreen) {
                sharers.append(presence);
            }
        }
    }
    for (const Presence& sharer : sharers) {
        if (isSharing(sharer)) {
            announceShare(sharer.connection.channelId, sharer);
            continue;
        }
        for (const Presence& other : m_channels.value(sharer.connection.channelId)) {
            if (other.engine && other.subscribesVideo && other.connection != sharer.connection) {
                other.engine->post(
                    [theirs = other.connection, uid = sharer.connection.localUid](IRtcEventHandler& handler) {
                        handler.onUserMuteVideo(theirs, uid, true);
                    });
            }
        }
    }
}

void LoopbackHub::announceShare(const QString& channelId, const Presence& sharer) {
    const qint64 uid = sharer.connection.localUid;
    const QSize size = patternFor(uid).size();
    for (const Presence& other : m_channels.value(channelId)) {
        if (!other.engine || !other.subscribesVideo || other.connection == sharer.connection) {
            continue;
        }
        other.engine->post([theirs = other.connection, uid, size](IRtcEventHandler& handler) {
            handler.onFirstRemoteVideoDecoded(theirs, uid, size.width(), size.height(), 0);
        });
        other.engine->showRemoteFrame(channelId, uid);
    }
}

int LoopbackHub::userCount(const RtcConnection& connection, const LoopbackRtcEngine* engine) const {
    // The local user, and every other user of the channel: a share connection is the second connection of a
    // user counted already, as are the engine's own other connections.
    const std::vector<Presence> present = m_channels.value(connection.channelId);
    return 1 + static_cast<int>(std::count_if(present.begin(), present.end(), [&](const Presence& presence) {
               return presence.connection != connection && !presence.publishingScreen &&
                      (presence.engine == nullptr || presence.engine != engine);
           }));
}

bool LoopbackHub::consumeCaptureFailure() {
    return std::exchange(m_failNextCapture, false);
}

bool LoopbackHub::isSharing(const Presence& presence) const {
    if (!presence.publishingScreen) {
        return false;
    }
    return presence.engine == nullptr || presence.engine->isCapturing();
}

void LoopbackHub::updateStatsTimer() {
    bool anyEngineJoined = false;
    for (const LoopbackRtcEngine* engine : m_engines) {
        anyEngineJoined = anyEngineJoined || !engine->m_joined.empty();
    }
    if (!anyEngineJoined) {
        m_statsTimer.reset();
    } else if (!m_statsTimer) {
        m_statsTimer = scheduler().start(kStatsInterval, true, [this] { tickStats(); });
    }
}

} // namespace rtc
