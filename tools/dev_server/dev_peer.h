#pragma once

// A seeded account that takes part in the development server's voice rooms as a real participant.

#include "tools/dev_server/dev_world.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <set>

namespace fakes {
class MediaServer;
}
namespace rtc {
class GstRtcEngine;
}

namespace devserver {

// Lets tokens into the media server's room of a channel, making the room on its first tokens.
QCoro::Task<> allowCallTokens(fakes::MediaServer* media, QString room, QStringList tokens);

// A while after another account joins a room the peer is invited to, the peer joins it too: the server lists
// it as joined and it enters the media server's room through the program's engine with a token of its own,
// speaking a steady tone (so its speaking indication moves) and, when asked, sharing a moving test picture
// under its share uid. It leaves a room where nobody else is left.
class DevPeer final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        qint64 userId = 0;
        std::chrono::milliseconds after{3000};
        bool shares = false;
        // The media server's WebSocket address and the one local address the media may use.
        QUrl mediaServer;
        QString localAddress;
        // A sound server whose microphone is the peer's voice, taken the way the client takes its own (the
        // engine's device path, noise suppression on); empty speaks a tone made in the engine's pipeline.
        QString soundServer;
    };

    // Follows the rooms through their membersChanged hook; rooms outlives the peer.
    DevPeer(DevCallRooms& rooms, Settings settings, QObject* parent = nullptr);
    ~DevPeer() override;

    [[nodiscard]] qint64 userId() const { return m_settings.userId; }
    [[nodiscard]] qint64 shareUid() const { return callRandomId(m_settings.userId); }
    // Whether the peer's connections to the media server's room of channel are joined.
    [[nodiscard]] bool isInMedia(const QString& channel) const { return m_inMedia.count(channel) > 0; }

private:
    void onMembersChanged(const QString& channel, qint64 userId, bool joined);
    [[nodiscard]] bool anotherJoined(const DevCallRoom& room) const;
    QCoro::Task<> enter(QString channel);
    QCoro::Task<> leave(QString channel, bool shared);
    QCoro::Task<bool> ensureEngine();

    DevCallRooms& m_rooms;
    Settings m_settings;
    std::unique_ptr<rtc::GstRtcEngine> m_engine;
    bool m_engineReady = false;
    std::set<QString> m_pending; // rooms the peer joins once its delay has passed
    std::set<QString> m_inMedia;
};

} // namespace devserver
