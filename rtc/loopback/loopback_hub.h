#pragma once

// The in-process stand-in for a media server: every LoopbackRtcEngine of the process joins its channels
// here, and sees the others join, leave, mute and share. Tests drive what no engine of theirs does (a remote
// user, volumes, errors, failed captures, statistics) through its controls, and its time through an
// injectable clock, so that the 255 ms volume reports and the 2 s statistics step without sleeping.

#include "realtime/scheduler.h"
#include "rtc/loopback/fixed_capture_sources.h"
#include "rtc/rtc_engine.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace rtc {

class LoopbackRtcEngine;

class LoopbackHub {
public:
    // How often every connection gets onRtcStats.
    static constexpr std::chrono::milliseconds kStatsInterval{2000};

    LoopbackHub();
    ~LoopbackHub();
    LoopbackHub(const LoopbackHub&) = delete;
    LoopbackHub& operator=(const LoopbackHub&) = delete;

    // The hub of the process, which the loopback engines join unless given another.
    static LoopbackHub& instance();

    // The clock of every timer of the hub and its engines; null restores the system clock. Set it before
    // the engines join: running timers keep the clock they started on.
    void setScheduler(realtime::Scheduler* scheduler);
    [[nodiscard]] realtime::Scheduler& scheduler() const;

    // Forgets the rooms, remote users, volumes, allowed tokens, pending failures and the clock; the sources
    // go back to the sample list. Engines still alive keep running but are no longer in any channel.
    void reset();

    // --- Rooms ---
    // Only these tokens may join the channel from now on; a channel never given a list admits any token.
    void setAllowedTokens(const QString& channelId, const QStringList& tokens);
    // The uids in the channel, in the order they joined.
    [[nodiscard]] QList<qint64> usersIn(const QString& channelId) const;

    // --- Test controls ---
    // A user that no engine of this process stands for joins or leaves; every connection in the channel
    // sees it. A publishing user shares its screen: the views of its uid get its pattern.
    void addRemote(const QString& channelId, qint64 uid, bool publishingScreen = false);
    void removeRemote(qint64 uid, UserOfflineReasonType reason = UserOfflineReasonType::quit);
    void muteRemote(qint64 uid, bool muted);
    // The volume (0..255) volume reports give uid from now on; 0 for a uid never set.
    void setVolume(qint64 uid, int volume);
    // Every initialised engine's handlers get onError(code, message).
    void injectError(int code, const QString& message);
    // The next screen capture started by any engine is accepted and then fails.
    void failNextCapture();
    // Every connection gets its statistics now, as the periodic report does.
    void tickStats();
    // What getScreenCaptureSources answers, and which display and window ids a capture accepts.
    void setCaptureSources(QList<ScreenCaptureSourceInfo> sources);
    [[nodiscard]] FixedCaptureSourceProvider& captureSources() { return m_sources; }

    // The engines alive in the process, in the order they were made (tests reach the engine that the code
    // under test created through this).
    [[nodiscard]] QList<LoopbackRtcEngine*> engines() const { return m_engines; }

    // The frame a view of uid shows while uid shares: a pattern of its own colour with its number.
    [[nodiscard]] static QImage patternFor(qint64 uid);
    [[nodiscard]] static QColor colourFor(qint64 uid);

private:
    friend class LoopbackRtcEngine;

    struct Presence {
        LoopbackRtcEngine* engine = nullptr; // null for a remote user of the test controls
        RtcConnection connection;
        bool audioMuted = false;
        bool publishingScreen = false; // joined to publish the screen track
        bool subscribesVideo = true;
    };

    // Called by the engines.
    void attach(LoopbackRtcEngine* engine);
    void detach(LoopbackRtcEngine* engine);
    [[nodiscard]] bool admits(const QString& channelId, const QString& token) const;
    [[nodiscard]] bool isJoined(const RtcConnection& connection) const;
    void join(LoopbackRtcEngine* engine, const RtcConnection& connection, const ChannelMediaOptions& options);
    void leave(const RtcConnection& connection, UserOfflineReasonType reason);
    void muteAudio(const RtcConnection& connection, bool muted);
    // The engine's capture started or stopped: its screen-publishing connections start or stop sharing.
    void captureChanged(LoopbackRtcEngine* engine);
    [[nodiscard]] int userCount(const RtcConnection& connection, const LoopbackRtcEngine* engine) const;
    [[nodiscard]] int volumeOf(qint64 uid) const { return m_volumes.value(uid, 0); }
    [[nodiscard]] bool consumeCaptureFailure();
    [[nodiscard]] bool isSharing(const Presence& presence) const;
    [[nodiscard]] std::optional<Presence> presenceOf(const RtcConnection& connection) const;

    void announceShare(const QString& channelId, const Presence& sharer);
    void updateStatsTimer();

    realtime::Scheduler* m_scheduler = nullptr;
    QList<LoopbackRtcEngine*> m_engines;
    QMap<QString, std::vector<Presence>> m_channels;
    QHash<QString, QStringList> m_allowedTokens;
    QHash<qint64, int> m_volumes;
    bool m_failNextCapture = false;
    FixedCaptureSourceProvider m_sources;
    std::unique_ptr<realtime::TimerHandle> m_statsTimer;
};

} // namespace rtc
