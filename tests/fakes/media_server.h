#pragma once

#include "rtc/gst_janus_session.h"
#include "tests/fakes/call_network.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <memory>

class QProcess;

namespace fakes {

// The media server of the call tests and the development run: Debian's janus with its VideoRoom plug-in and
// WebSocket transport, configured for one run in a folder of its own and stopped with this object. The
// package's own configuration folder and service are never used. Its transport listens on 127.0.0.1 only,
// its media candidates are on the call namespace's server end (CallNetwork), rooms use string ids and admit
// only the tokens allowed for them, and the plug-in's admin key is made for the run and kept in memory.
class MediaServer final : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    struct Settings {
        quint16 port = 0;
        QString adminSecret;
        QString adminKey;
        QString iceAddress = QString::fromLatin1(CallNetwork::serverAddress);
        QString rtpPortRange = QStringLiteral("20000-20999");
    };

    explicit MediaServer(QObject* parent = nullptr);
    ~MediaServer() override;

    // Why the server cannot run on this machine (the program or its plug-ins are missing); empty when it can.
    [[nodiscard]] static QString unavailableReason();
    // The folder of the package's plug-ins, transports, event handlers and loggers; empty when none is found.
    [[nodiscard]] static QString packageLibraryFolder();
    // Writes janus.jcfg, janus.plugin.videoroom.jcfg and janus.transport.websockets.jcfg into the folder.
    [[nodiscard]] static bool writeConfiguration(const QString& folder, const Settings& settings);

    // Writes the run's configuration, starts the server and waits for its port; empty on success, else what
    // went wrong with the server's output.
    QString start();
    void stop();
    [[nodiscard]] bool isRunning() const;

    // "ws://127.0.0.1:<port>", the address the engine's signalling goes to.
    [[nodiscard]] QUrl address() const;
    [[nodiscard]] QString runFolder() const { return m_folder ? m_folder->path() : QString(); }
    // What the server printed so far.
    [[nodiscard]] QString output() const;

    // Creates a room with string id, join notices and the tokens allowed to join; false when refused.
    QCoro::Task<bool> createRoom(QString room, QStringList tokens);
    // Adds tokens to a room's allowed list (the room's secret, made for the run, is needed for it).
    QCoro::Task<bool> allowTokens(QString room, QStringList tokens);
    // A VideoRoom request on the fixture's own handle, as it is (no admin key added): for tests of refusals.
    QCoro::Task<rtc::JanusSession::Answer> videoRoomRequest(Json body);

private:
    QCoro::Task<bool> ensureAdminHandle();

    std::unique_ptr<QTemporaryDir> m_folder;
    QProcess* m_process = nullptr;
    Settings m_settings;
    // Guards the rooms' allowed lists: without it any client could add its own token.
    QString m_roomSecret;
    QByteArray m_output;
    rtc::JanusSession* m_admin = nullptr;
    qint64 m_adminHandle = 0;
};

} // namespace fakes
