/*
 * Runs a janus process for tests and controls its rooms over a WebSocket session. start() makes a
 * temporary folder and fresh secrets, writes the configuration, launches the program and blocks
 * until the port answers. Room requests then go through one admin handle, opened on first use and
 * opened again when its session is no longer open. The settings tie the two halves together: the
 * port and the admin key written to the files are the ones the session and the requests use later.
 * stop() ends the session before the process.
 */
#include "tests/fakes/media_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <chrono>
#include <csignal>

#include <sys/prctl.h>

namespace fakes {

namespace {

// The text is twice as long as the number of bytes: 16 bytes give 32 characters.
QString randomHex(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toHex());
}

// The probe stops listening when it goes out of scope, which frees the port for the server. Zero
// means that no port was to be had.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

// Every library of the folder but the ones kept, as a "disable" list.
QString disabledLibraries(const QString& folder, const QStringList& kept)
{
    // Bare file names, not paths, in name order. An empty kept list disables all that match, and a
    // missing folder gives an empty string.
    QStringList names = QDir(folder).entryList({QStringLiteral("libjanus_*.so")}, QDir::Files, QDir::Name);
    for (const QString& name : kept) {
        names.removeAll(name);
    }
    return names.join(QLatin1Char(','));
}

QString quoted(const QString& text)
{
    QString escaped = text;
    // Backslashes are doubled first; in the other order, those added before the quotes would be
    // doubled too. The text a"b becomes "a\"b".
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool writeFileAtomically(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The access rights are narrowed before any text is written, since the files carry secrets.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text.toUtf8());
    // The file appears under its real name here. An earlier write error makes commit() fail as
    // well, so this one result covers both.
    return file.commit();
}

bool portAnswers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Tells that something accepts connections on the port, not that it is the media server. The
    // probe's connection ends with the function.
    return socket.waitForConnected(200);
}

} // namespace

MediaServer::MediaServer(QObject* parent)
    : QObject(parent)
{
}

MediaServer::~MediaServer() { stop(); }

QString MediaServer::packageLibraryFolder()
{
    QStringList candidates;
    const QDir lib(QStringLiteral("/usr/lib"));
    // Debian keeps libraries in a folder named after the architecture, such as x86_64-linux-gnu,
    // so these come before the two fixed places.
    for (const QString& triplet :
         lib.entryList({QStringLiteral("*-linux-gnu*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        candidates << lib.filePath(triplet + QStringLiteral("/janus"));
    }
    candidates << QStringLiteral("/usr/lib/janus") << QStringLiteral("/usr/local/lib/janus");
    for (const QString& folder : candidates) {
        // Both libraries must be in the same tree, because writeConfiguration() leaves just these
        // two enabled. The first folder that has them wins.
        if (QFile::exists(folder + QStringLiteral("/plugins/libjanus_videoroom.so")) &&
            QFile::exists(folder + QStringLiteral("/transports/libjanus_websockets.so"))) {
            return folder;
        }
    }
    return {};
}

QString MediaServer::unavailableReason()
{
    // Looked up on the search path, as start() also launches the program by its bare name.
    if (QStandardPaths::findExecutable(QStringLiteral("janus")).isEmpty()) {
        return QStringLiteral("the media server (Debian package janus) is not installed");
    }
    if (packageLibraryFolder().isEmpty()) {
        return QStringLiteral("the media server's VideoRoom plug-in or WebSocket transport is missing");
    }
    return {};
}

// The folder must exist already. False means that no library folder was found or a file could not
// be written; files written before the failure stay there.
bool MediaServer::writeConfiguration(const QString& folder, const Settings& settings)
{
    const QString library = packageLibraryFolder();
    if (library.isEmpty()) {
        return false;
    }
    const QString plugins = library + QStringLiteral("/plugins");
    const QString transports = library + QStringLiteral("/transports");
    const QString events = library + QStringLiteral("/events");
    const QString loggers = library + QStringLiteral("/loggers");
    // The core: this run's folders, candidates only on the call namespace's server end, and nothing loaded
    // but the VideoRoom plug-in and the WebSocket transport.
    const QString core =
        QStringLiteral("general: {\n"
                       "    configs_folder = %1\n"
                       "    plugins_folder = %2\n"
                       "    transports_folder = %3\n"
                       "    events_folder = %4\n"
                       "    loggers_folder = %5\n"
                       "    debug_level = 4\n"
                       "    admin_secret = %6\n"
                       "    interface = %7\n"
                       "}\n"
                       "media: {\n"
                       "    rtp_port_range = %8\n"
                       "}\n"
                       "nat: {\n"
                       "    ice_enforce_list = %7\n"
                       "}\n"
                       "plugins: {\n"
                       "    disable = %9\n"
                       "}\n"
                       "transports: {\n"
                       "    disable = %10\n"
                       "}\n"
                       "loggers: {\n"
                       "    disable = %11\n"
                       "}\n"
                       "events: {\n"
                       "    broadcast = false\n"
                       "    disable = %12\n"
                       "}\n")
            .arg(quoted(folder), quoted(plugins), quoted(transports), quoted(events), quoted(loggers),
                 quoted(settings.adminSecret), quoted(settings.iceAddress), quoted(settings.rtpPortRange),
                 quoted(disabledLibraries(plugins, {QStringLiteral("libjanus_videoroom.so")})))
            .arg(quoted(disabledLibraries(transports, {QStringLiteral("libjanus_websockets.so")})),
                 quoted(disabledLibraries(loggers, {})), quoted(disabledLibraries(events, {})));
    // createRoom() sends the room's name as a string, which needs string_ids, and the same admin
    // key, without which the plug-in refuses to create rooms.
    const QString videoRoom = QStringLiteral("general: {\n"
                                             "    string_ids = true\n"
                                             "    admin_key = %1\n"
                                             "}\n")
                                  .arg(quoted(settings.adminKey));
    // Plain WebSocket on the loopback address, with the admin interface off. The port must be the
    // one that start() probes and address() reports.
    const QString webSockets = QStringLiteral("general: {\n"
                                              "    ws = true\n"
                                              "    ws_ip = \"127.0.0.1\"\n"
                                              "    ws_port = %1\n"
                                              "    wss = false\n"
                                              "}\n"
                                              "admin: {\n"
                                              "    admin_ws = false\n"
                                              "    admin_wss = false\n"
                                              "}\n")
                                   .arg(settings.port);
    const QDir dir(folder);
    return writeFileAtomically(dir.filePath(QStringLiteral("janus.jcfg")), core) &&
           writeFileAtomically(dir.filePath(QStringLiteral("janus.plugin.videoroom.jcfg")), videoRoom) &&
           writeFileAtomically(dir.filePath(QStringLiteral("janus.transport.websockets.jcfg")), webSockets);
}

QString MediaServer::start()
{
    // A second call on a running server keeps its port, secrets and rooms.
    if (isRunning()) {
        return {};
    }
    if (const QString reason = unavailableReason(); !reason.isEmpty()) {
        return reason;
    }
    // Replacing the pointer deletes the folder of an earlier run. stop() leaves it in place, so
    // the files can still be looked at afterwards.
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid()) {
        return QStringLiteral("no folder for the media server's run");
    }
    // Made once for all attempts below; a retry changes the port alone.
    m_settings.adminSecret = randomHex(16);
    m_settings.adminKey = randomHex(16);
    m_roomSecret = randomHex(16);
    QString failure;
    // The port is free when asked for; another program may take it before the server binds it, so a start
    // that never listens is tried again on another one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The port is part of the configuration, so the files are written again for each attempt.
        m_settings.port = freeLoopbackPort();
        if (m_settings.port == 0 || !writeConfiguration(m_folder->path(), m_settings)) {
            return QStringLiteral("the media server's configuration could not be written");
        }
        // The output starts anew too, so a failure text shows what the last attempt printed.
        m_output.clear();
        m_process = new QProcess(this);
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        // The server goes with the process that started it, even one that is killed.
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        connect(m_process, &QProcess::readyRead, this, [this] { m_output += m_process->readAll(); });
        const QString configuration = QDir(m_folder->path()).filePath(QStringLiteral("janus.jcfg"));
        m_process->start(QStringLiteral("janus"), {QStringLiteral("-C"), configuration, QStringLiteral("-F"),
                                                   m_folder->path(), QStringLiteral("-o")});
        if (!m_process->waitForStarted(5000)) {
            failure = QStringLiteral("the media server did not start: ") + m_process->errorString();
            delete m_process;
            // Cleared so that isRunning() and stop() do not follow a deleted process.
            m_process = nullptr;
            continue;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        // A server that exits early ends the wait at once instead of using up the 15 seconds. The
        // steady clock keeps the limit right when the system time is changed.
        while (m_process->state() == QProcess::Running && std::chrono::steady_clock::now() < deadline) {
            if (portAnswers(m_settings.port)) {
                return {};
            }
            // Also the pause between two probes, at most 100 ms. The readyRead handler may run in
            // here and take the output first; readAll() then returns just the rest, so nothing is
            // stored twice.
            m_process->waitForReadyRead(100);
            m_output += m_process->readAll();
        }
        // Reached when the server ended or stayed silent too long. It is waited for before the
        // object is deleted and the next attempt begins.
        m_process->kill();
        m_process->waitForFinished(5000);
        m_output += m_process->readAll();
        // The output is put in last, so that a percent sign followed by a digit in it is not taken
        // for a place to fill.
        failure = QStringLiteral("the media server did not listen on 127.0.0.1:%1:\n%2")
                      .arg(m_settings.port)
                      .arg(QString::fromUtf8(m_output));
        delete m_process;
        m_process = nullptr;
    }
    return failure;
}

void MediaServer::stop()
{
    // Closed while the server still runs. The handle number belongs to this session and means
    // nothing in the next one.
    if (m_admin) {
        m_admin->close();
        delete m_admin;
        m_admin = nullptr;
        m_adminHandle = 0;
    }
    if (m_process) {
        // Stops the readyRead handler from running during the waits below; what is left is read by
        // hand after the process has ended.
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) {
            m_process->terminate();
            // The server gets five seconds to end by itself before it is killed.
            if (!m_process->waitForFinished(5000)) {
                m_process->kill();
                m_process->waitForFinished(5000);
            }
        }
        // Kept after the stop, so output() still works; the next launch clears it.
        m_output += m_process->readAll();
        delete m_process;
        m_process = nullptr;
    }
}

// Looks at the process alone: it is already true while start() waits for the port.
bool MediaServer::isRunning() const { return m_process && m_process->state() == QProcess::Running; }

QUrl MediaServer::address() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_settings.port)); }

QString MediaServer::output() const { return QString::fromUtf8(m_output); }

QCoro::Task<bool> MediaServer::ensureAdminHandle()
{
    // An open session without a handle does not count: an earlier attach may have failed, and then
    // all is set up anew.
    if (m_admin && m_admin->isOpen() && m_adminHandle != 0) {
        co_return true;
    }
    delete m_admin;
    m_admin = new rtc::JanusSession(this);
    m_adminHandle = 0;
    // This object may be destroyed while the coroutine waits. The guard is checked after each
    // wait, before a member is touched, and the session is held in a local for the same reason.
    QPointer<MediaServer> self(this);
    rtc::JanusSession* session = m_admin;
    if (!co_await session->open(address()) || !self) {
        co_return false;
    }
    const auto handle = co_await session->attach(QStringLiteral("janus.plugin.videoroom"));
    if (!self || !handle) {
        co_return false;
    }
    // Stored after a successful attach, so a failure on the way leaves zero and the next call
    // starts over.
    m_adminHandle = *handle;
    co_return true;
}

// The body is taken by value because the coroutine uses it after a wait, when the caller's own
// object may be gone.
QCoro::Task<rtc::JanusSession::Answer> MediaServer::videoRoomRequest(Json body)
{
    QPointer<MediaServer> self(this);
    if (!co_await ensureAdminHandle() || !self) {
        rtc::JanusSession::Answer failed;
        // Marks a request that was not sent, as the session or its handle could not be had.
        failed.errorCode = -1;
        failed.error = QStringLiteral("the media server cannot be reached");
        co_return failed;
    }
    co_return co_await m_admin->message(m_adminHandle, std::move(body));
}

QCoro::Task<bool> MediaServer::createRoom(QString room, QStringList tokens)
{
    Json allowed = Json::array();
    for (const QString& token : tokens) {
        allowed.push_back(token.toStdString());
    }
    // The secret stored with the room is the one allowTokens() must present later. A room that is
    // not permanent is not saved to the configuration, so it ends with the server.
    Json create{{"request", "create"},
                {"admin_key", m_settings.adminKey.toStdString()},
                {"room", room.toStdString()},
                {"secret", m_roomSecret.toStdString()},
                {"permanent", false},
                {"is_private", true},
                {"publishers", 16},
                {"notify_joining", true},
                {"record", false},
                {"audiocodec", "opus"},
                {"videocodec", "vp8"},
                {"allowed", std::move(allowed)}};
    const auto answer = co_await videoRoomRequest(std::move(create));
    // The plug-in's own word is checked besides the ok flag. A missing field reads as an empty
    // string and so counts as a refusal.
    co_return answer.ok&& answer.data.value("videoroom", std::string()) == "created";
}

QCoro::Task<bool> MediaServer::allowTokens(QString room, QStringList tokens)
{
    Json allowed = Json::array();
    for (const QString& token : tokens) {
        allowed.push_back(token.toStdString());
    }
    // The action "add" extends the list and keeps the tokens already there. The room must carry
    // this run's secret, as those made by createRoom() do.
    Json request{{"request", "allowed"},
                 {"admin_key", m_settings.adminKey.toStdString()},
                 {"secret", m_roomSecret.toStdString()},
                 {"room", room.toStdString()},
                 {"action", "add"},
                 {"allowed", std::move(allowed)}};
    const auto answer = co_await videoRoomRequest(std::move(request));
    // The plug-in confirms this request with "success", where a new room is confirmed with
    // "created".
    co_return answer.ok&& answer.data.value("videoroom", std::string()) == "success";
}

} // namespace fakes
