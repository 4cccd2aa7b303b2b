/*
 * Gives a test its own home folder and runs programs against it. A Profile lays out the folders
 * and yields an environment that points HOME, TMPDIR and the XDG variables into them.
 * ProgramProcess starts a binary of the build with that environment and sends its output to files
 * in the profile, which output() and errors() read back. DevServerProcess polls such a file for
 * the first line, while VirtualDisplay reads its server's pipe directly. The process classes keep
 * a reference to the Profile, so it must outlive them.
 */
#include "tests/dev_server/program_runs.h"

#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace program_runs {

namespace {
// A file that cannot be opened reads as empty text, so a caller cannot tell it from an empty one.
QString readAll(const QString& file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}
} // namespace

Profile::Profile()
{
    // Without a temporary folder nothing is laid out; a test finds out through isValid().
    if (!m_home.isValid()) {
        return;
    }
    const QDir home(m_home.path());
    // mkpath also makes parents, so "config/Murvel" creates the "config" folder that
    // user-dirs.dirs is written into below.
    for (const char* folder :
         {"data", "config/Murvel", "cache", "state", "runtime", "documents", "server", "tmp"}) {
        home.mkpath(QString::fromLatin1(folder));
    }
    // The runtime folder holds the single-instance file: private to the user, as the platform makes it.
    QFile::setPermissions(path(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile dirs(path(QStringLiteral("config/user-dirs.dirs")));
    if (dirs.open(QIODevice::WriteOnly)) {
        // Qt looks up the documents folder in this file under XDG_CONFIG_HOME, so documents land
        // in the profile too.
        dirs.write("XDG_DOCUMENTS_DIR=\"" + path(QStringLiteral("documents")).toUtf8() + "\"\n");
    }
}

QProcessEnvironment Profile::environment() const
{
    // Starting from the system environment keeps PATH and the like; each insert replaces an
    // inherited value of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), m_home.path());
    environment.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), path(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    return environment;
}

ProgramProcess::ProgramProcess(const Profile& profile, QString program, QString outputName)
    : m_profile(profile)
    , m_program(std::move(program))
    , m_outputName(std::move(outputName)) {}

ProgramProcess::~ProgramProcess()
{
    stop();
}

bool ProgramProcess::start(const QStringList& arguments, const QProcessEnvironment& extra)
{
    QProcessEnvironment environment = m_profile.environment();
    // Inserted last so that its values win: VirtualDisplay::environment() turns the profile's
    // "offscreen" platform into "xcb" this way.
    environment.insert(extra);
    m_process.setProcessEnvironment(environment);
    // Redirection has to be set before the start. QProcess truncates these files by default, so a
    // second start discards the output of the first.
    m_process.setStandardOutputFile(m_profile.path(m_outputName + QStringLiteral(".out")));
    m_process.setStandardErrorFile(m_profile.path(m_outputName + QStringLiteral(".err")));
    m_process.start(testing_support::binDir() + QLatin1Char('/') + m_program, arguments);
    // True means only that the process exists, not that it is ready to serve;
    // DevServerProcess::start() adds its own wait for that.
    return m_process.waitForStarted(20000);
}

void ProgramProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning) {
        return;
    }
    // The program first gets a chance to shut down by itself; only after 10 seconds is it killed.
    // The call can therefore block for about 15 seconds.
    m_process.terminate();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString ProgramProcess::output() const
{
    return readAll(m_profile.path(m_outputName + QStringLiteral(".out")));
}

QString ProgramProcess::errors() const
{
    return readAll(m_profile.path(m_outputName + QStringLiteral(".err")));
}

// The output name "server/server" puts the logs at server/server.out and server/server.err, in a
// folder that Profile has already made.
DevServerProcess::DevServerProcess(const Profile& profile)
    : m_profile(profile)
    , m_process(profile, QStringLiteral("murvel_dev_server"), QStringLiteral("server/server")) {}

bool DevServerProcess::start(const QString& deploymentFile, const QStringList& arguments)
{
    const bool started = m_process.start(QStringList{QStringLiteral("--certificate-file"),
                                                     m_profile.path(QStringLiteral("server/certificate.pem")),
                                                     QStringLiteral("--deployment-file"), deploymentFile} +
                                         arguments);
    if (!started) {
        return false;
    }
    // The first line comes once both servers listen.
    const bool ready = testing_support::waitUntil(
        [this] { return m_process.output().contains(QLatin1Char('\n')) || !m_process.isRunning(); },
        std::chrono::seconds(30));
    // An early exit ends the wait too, so ready alone does not prove that the server is up; the
    // "api " prefix check below turns down empty or other output.
    m_apiLine = m_process.output().section(QLatin1Char('\n'), 0, 0).trimmed();
    return ready && m_apiLine.startsWith(QLatin1String("api "));
}

// Ends the server in the same two stages as ProgramProcess::stop(); a display that was never
// started is skipped.
VirtualDisplay::~VirtualDisplay()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
}

bool VirtualDisplay::isAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

bool VirtualDisplay::start(Reach reach)
{
    // "-displayfd 1": the server picks a free display and writes its number to its output once it listens.
    QStringList arguments{QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp")};
    if (reach == Reach::ownNetwork) {
        // No socket file: the machine's displays are not seen from another network namespace (their abstract
        // sockets are the machine's), so a server there finds ":0" free and would take over its socket file
        // in the shared /tmp/.X11-unix, lock file or not, and remove it when it goes.
        arguments << QStringLiteral("-nolisten") << QStringLiteral("unix");
    }
    arguments << QStringLiteral("-screen") << QStringLiteral("0") << QStringLiteral("1600x1000x24");
    m_server.start(QStringLiteral("Xvfb"), arguments);
    if (!m_server.waitForStarted(20000)) {
        return false;
    }
    // Each read takes what has arrived out of the pipe, and the number may come in pieces, so the
    // parts are gathered here until a newline shows up.
    QByteArray output;
    const bool named = testing_support::waitUntil(
        [&] {
            output += m_server.readAllStandardOutput();
            return output.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30));
    // Output of "12\n" trims to 12 and names the display ":12". Empty output, as when the server
    // exits early, is no number and fails the start.
    bool isNumber = false;
    const int number = output.trimmed().toInt(&isNumber);
    if (!named || !isNumber) {
        return false;
    }
    m_name = QStringLiteral(":%1").arg(number);
    return true;
}

// Holds just the overrides, to be passed as the extra environment of ProgramProcess::start().
// DISPLAY is empty until start() has succeeded.
QProcessEnvironment VirtualDisplay::environment() const
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

QString signIn(const Profile& profile)
{
    QProcess helper;
    helper.setProcessEnvironment(profile.environment());
    helper.start(testing_support::binDir() + QStringLiteral("/murvel_dev_profile"), {});
    // This is also false when the helper could not be started at all, so the text below covers
    // both cases.
    if (!helper.waitForFinished(30000)) {
        helper.kill();
        helper.waitForFinished(5000);
        return QStringLiteral("murvel_dev_profile did not finish");
    }
    if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        const QString errors = QString::fromUtf8(helper.readAllStandardError());
        // An empty answer means success to the caller, so a silent failure needs a text of its
        // own.
        return errors.isEmpty() ? QStringLiteral("murvel_dev_profile failed") : errors;
    }
    return QString();
}

} // namespace program_runs
