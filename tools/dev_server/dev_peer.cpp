#include "tools/dev_server/dev_peer.h"

#include "rtc/gst_rtc_engine.h"
#include "tests/fakes/media_server.h"

#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace devserver {

namespace {

// The peer's voice: a quiet steady tone, loud enough for the room's speaking indication.
const char* const kVoice = "audiotestsrc is-live=true wave=sine freq=330 volume=0.3";
// What the peer "shares": GStreamer's moving test picture in place of a screen.
const char* const kPicture = "videotestsrc is-live=true pattern=ball";

rtc::ChannelMediaOptions voiceOptions()
{
    rtc::ChannelMediaOptions options;
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = true;
    options.autoSubscribeAudio = true;
    options.autoSubscribeVideo = false;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    return options;
}

rtc::ChannelMediaOptions shareOptions()
{
    rtc::ChannelMediaOptions options;
    options.publishCameraTrack = false;
    options.publishMicrophoneTrack = false;
    options.publishScreenTrack = true;
    options.autoSubscribeAudio = false;
    options.autoSubscribeVideo = false;
    options.clientRoleType = rtc::ClientRoleType::broadcaster;
    return options;
}

void say(const QString& text)
{
    std::fprintf(stderr, "murvel_dev_server: development peer: %s\n", qPrintable(text));
}

} // namespace

QCoro::Task<> allowCallTokens(fakes::MediaServer* media, QString room, QStringList tokens)
{
    auto allowing = media->allowTokens(room, tokens);
    bool allowed = co_await std::move(allowing);
    if (!allowed) {
        auto creating = media->createRoom(room, tokens);
        allowed = co_await std::move(creating);
    }
    if (!allowed) {
        // Another request made the room meanwhile.
        auto again = media->allowTokens(room, tokens);
        allowed = co_await std::move(again);
    }
    if (!allowed) {
        std::fprintf(stderr, "murvel_dev_server: the media server did not let the tokens into %s\n", qPrintable(room));
    }
}

DevPeer::DevPeer(DevCallRooms& rooms, Settings settings, QObject* parent)
    : QObject(parent), m_rooms(rooms), m_settings(std::move(settings))
{
    m_rooms.membersChanged = [this](const QString& channel, qint64 userId, bool joined) {
        onMembersChanged(channel, userId, joined);
    };
}

DevPeer::~DevPeer()
{
    m_rooms.membersChanged = nullptr;
}

bool DevPeer::anotherJoined(const DevCallRoom& room) const
{
    return std::any_of(room.members.begin(), room.members.end(), [this](const auto& entry) {
        return entry.first != m_settings.userId && entry.second.joined;
    });
}

void DevPeer::onMembersChanged(const QString& channel, qint64 userId, bool joined)
{
    if (userId == m_settings.userId) {
        return;
    }
    const auto room = m_rooms.rooms.find(channel);
    if (joined) {
        if (m_pending.count(channel) || m_inMedia.count(channel)) {
            return;
        }
        m_pending.insert(channel);
        QTimer::singleShot(m_settings.after, this, [this, channel] { (void)enter(channel); });
        return;
    }
    if (room == m_rooms.rooms.end() || anotherJoined(room->second)) {
        return;
    }
    // Nobody else is left: the peer goes too, so the room can close. Only its own entry is touched here
    // (the caller is iterating the rooms).
    m_pending.erase(channel);
    const auto own = room->second.members.find(m_settings.userId);
    if (own != room->second.members.end() && own->second.joined) {
        room->second.members.erase(own);
    }
    const bool shared = room->second.sharer == m_settings.userId;
    if (shared) {
        room->second.sharer.reset();
    }
    if (m_inMedia.erase(channel)) {
        (void)leave(channel, shared);
    }
}

QCoro::Task<bool> DevPeer::ensureEngine()
{
    if (m_engine) {
        co_return m_engineReady;
    }
    rtc::GstEngineSettings settings;
    settings.server = m_settings.mediaServer;
    settings.localAddress = m_settings.localAddress;
    if (m_settings.soundServer.isEmpty()) {
        settings.ends.audioSource = QString::fromLatin1(kVoice);
    }
    settings.ends.soundServer = m_settings.soundServer;
    // What the others say is received and dropped: the server has no speaker.
    settings.ends.audioRecorder = [](const rtc::RtcConnection&, qint64, const QByteArray&) {};
    settings.ends.captureSource = [](const QString&) { return QString::fromLatin1(kPicture); };
    m_engine = std::make_unique<rtc::GstRtcEngine>(std::move(settings));
    rtc::RtcEngineContext context;
    context.appId = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QPointer<DevPeer> alive(this);
    const int initialized = co_await m_engine->initialize(context);
    if (!alive) {
        co_return false;
    }
    m_engineReady = initialized == 0;
    if (!m_settings.soundServer.isEmpty()) {
        // A microphone is taken as the voice room takes it (the tone made in the pipeline needs no cleaning).
        (void)m_engine->setAINSMode(true, rtc::AudioAinsMode::aggressive);
    }
    if (!m_engineReady) {
        say(QStringLiteral("the engine does not start (%1)").arg(initialized));
    }
    co_return m_engineReady;
}

QCoro::Task<> DevPeer::enter(QString channel)
{
    if (!m_pending.erase(channel)) {
        co_return; // everybody left before the delay passed
    }
    const auto room = m_rooms.rooms.find(channel);
    if (room == m_rooms.rooms.end() || !room->second.members.count(m_settings.userId) ||
        !anotherJoined(room->second)) {
        co_return; // not invited, or nobody waits in it any more
    }
    DevCallRoom::Member& own = room->second.members[m_settings.userId];
    own.joined = true;
    own.muted = false;
    const bool shares = m_settings.shares && !room->second.sharer;
    if (shares) {
        room->second.sharer = m_settings.userId;
    }
    m_inMedia.insert(channel);
    say(QStringLiteral("joined %1").arg(channel));

    const QPointer<DevPeer> alive(this);
    const QString token = m_rooms.freshToken("rtc");
    const QString shareToken = m_rooms.freshToken("share");
    if (m_rooms.allowTokens) {
        // (A named list: g++ 12 cannot keep a braced list's array alive across the wait.)
        const QStringList tokens{token, shareToken};
        co_await m_rooms.allowTokens(channel, tokens);
    }
    if (!alive || !m_inMedia.count(channel)) {
        co_return;
    }
    const bool ready = co_await ensureEngine();
    if (!alive || !ready || !m_inMedia.count(channel)) {
        co_return;
    }
    const rtc::RtcConnection voice{channel, m_settings.userId};
    const int joined = co_await m_engine->joinChannelEx(token, voice, voiceOptions());
    if (!alive) {
        co_return;
    }
    if (joined < 0) {
        say(QStringLiteral("the media server's room %1 refused the voice (%2)").arg(channel).arg(joined));
        co_return;
    }
    if (!m_inMedia.count(channel)) {
        // Everybody left while the peer was joining.
        (void)co_await m_engine->leaveChannelEx(voice);
        co_return;
    }
    if (!shares) {
        co_return;
    }
    rtc::ScreenCaptureParameters capture;
    capture.frameRate = 15;
    // The picture comes from the capture source above; the window id only has to be one.
    const rtc::Rectangle wholeWindow;
    const int captured = co_await m_engine->startScreenCaptureByWindowId(1, wholeWindow, capture);
    if (!alive || !m_inMedia.count(channel)) {
        co_return;
    }
    int sharing = captured;
    if (captured >= 0) {
        const rtc::RtcConnection share{channel, shareUid()};
        sharing = co_await m_engine->joinChannelEx(shareToken, share, shareOptions());
    }
    if (alive && sharing < 0) {
        say(QStringLiteral("the share in %1 does not start (%2)").arg(channel).arg(sharing));
    }
}

QCoro::Task<> DevPeer::leave(QString channel, bool shared)
{
    say(QStringLiteral("left %1").arg(channel));
    if (!m_engine || !m_engineReady) {
        co_return;
    }
    const QPointer<DevPeer> alive(this);
    if (shared) {
        (void)co_await m_engine->stopScreenCapture();
        if (!alive) {
            co_return;
        }
        const rtc::RtcConnection share{channel, shareUid()};
        (void)co_await m_engine->leaveChannelEx(share);
        if (!alive) {
            co_return;
        }
    }
    const rtc::RtcConnection voice{channel, m_settings.userId};
    (void)co_await m_engine->leaveChannelEx(voice);
}

} // namespace devserver
