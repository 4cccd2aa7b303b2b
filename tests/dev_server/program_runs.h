#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace program_runs {

// A profile of its own for the programs of one test: home, XDG folders and a private runtime folder inside
// one temporary folder, as scripts/run lays them out.
class Profile {
public:
    Profile();

    [[nodiscard]] bool isValid() const { return m_home.isValid(); }
    [[nodiscard]] QString path(const QString& relative) const { return m_home.filePath(relative); }
    [[nodiscard]] QProcessEnvironment environment() const;
    // Where the client reads its deployment settings.
    [[nodiscard]] QString deploymentFile() const
    {
        return path(QStringLiteral("config/Murvel/deployment.json"));
    }
    // The client's per-user databases folder.
    [[nodiscard]] QString databasesFolder() const { return path(QStringLiteral("data/Murvel/databases")); }

private:
    QTemporaryDir m_home;
};

// One program of the build (bin/), its output kept in files of the profile so that a talkative program
// never blocks on a full pipe. Ended when dropped.
class ProgramProcess {
public:
    ProgramProcess(const Profile& profile, QString program, QString outputName);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool start(const QStringList& arguments = {}, const QProcessEnvironment& extra = {});
    [[nodiscard]] bool isRunning() const { return m_process.state() == QProcess::Running; }
    [[nodiscard]] qint64 processId() const { return m_process.processId(); }
    void stop();
    [[nodiscard]] QString output() const;
    [[nodiscard]] QString errors() const;

private:
    const Profile& m_profile;
    QString m_program;
    QString m_outputName;
    QProcess m_process;
};

// The development server (tools/dev_server) writing its certificate and the client's deployment settings;
// started() waits until it reports that both services listen.
class DevServerProcess {
public:
    explicit DevServerProcess(const Profile& profile);

    // Starts it and waits for its first line; the deployment goes to deploymentFile. The arguments are
    // the server's further options.
    bool start(const QString& deploymentFile, const QStringList& arguments = {});
    // The first line it printed: "api <base URL>".
    [[nodiscard]] QString apiLine() const { return m_apiLine; }
    [[nodiscard]] QString errors() const { return m_process.errors(); }

private:
    const Profile& m_profile;
    ProgramProcess m_process;
    QString m_apiLine;
};

// A virtual X display of its own (Xvfb choosing a free display number) for programs that need a real
// windowing system, ended when dropped. isAvailable() says whether this machine has Xvfb at all.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Who reaches the display: any program of the machine, or only those in this process's network namespace
    // (a call network of a test's own), through the display's abstract socket.
    enum class Reach { machine, ownNetwork };

    [[nodiscard]] static bool isAvailable();
    // Starts the server and waits until it names its display; false when it does not.
    bool start(Reach reach = Reach::machine);
    // ":<number>", for DISPLAY.
    [[nodiscard]] QString name() const { return m_name; }
    // What the server said on its error output.
    [[nodiscard]] QString errors() { return QString::fromLocal8Bit(m_server.readAllStandardError()); }
    // What a program started on the display needs besides its profile's environment.
    [[nodiscard]] QProcessEnvironment environment() const;

private:
    QProcess m_server;
    QString m_name;
};

// Signs the profile in as the seed's signed-in account with murvel_dev_profile; answers the helper's
// error output on failure, an empty text on success.
[[nodiscard]] QString signIn(const Profile& profile);

} // namespace program_runs
