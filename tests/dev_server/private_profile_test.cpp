#include "tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testing_support::binDir;

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

QString octal(mode_t mode) {
    return QString::number(mode & 07777, 8);
}

// Every entry below the roots, symbolic links aside (their own mode means nothing).
QStringList entriesBelow(const QStringList& roots) {
    QStringList entries;
    for (const QString& root : roots) {
        QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            if (!S_ISLNK(modeOf(path))) {
                entries.append(path);
            }
        }
    }
    return entries;
}

// The real program, signed in against the development server in a home folder open to all (0755, as
// most systems make them): what it keeps of the user stays his alone.
TEST(PrivateProfileTest, SignedInRunLeavesNothingReadableByOthers) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(home.path(), open));
    const QString data = home.filePath("data");
    const QString config = home.filePath("config");
    const QString cache = home.filePath("cache");
    const QString state = home.filePath("state");
    const QString runtime = home.filePath("runtime");
    // Folders an older version made open to all, as the server's deployment file makes the configuration's.
    const QStringList olderFolders{home.filePath("cache/Murvel"), home.filePath("state/Murvel")};
    for (const QString& folder : QStringList{data, config, cache, state, runtime} + olderFolders) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(folder, open));
    }
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    {
        QFile userDirs(QDir(config).filePath("user-dirs.dirs"));
        ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
        userDirs.write("XDG_DOCUMENTS_DIR=\"" + home.filePath("documents").toUtf8() + "\"\n");
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", data);
    environment.insert("XDG_CONFIG_HOME", config);
    environment.insert("XDG_CACHE_HOME", cache);
    environment.insert("XDG_STATE_HOME", state);
    environment.insert("XDG_RUNTIME_DIR", runtime);

    QProcess server;
    server.start(binDir() + "/murvel_dev_server",
                 {"--certificate-file", home.filePath("server/certificate.pem"), "--deployment-file",
                  QDir(config).filePath("Murvel/deployment.json")});
    ASSERT_TRUE(server.waitForStarted());
    const auto stopServer = qScopeGuard([&server] {
        server.terminate();
        server.waitForFinished(5000);
    });
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.canReadLine(); }, std::chrono::seconds(20)))
        << server.readAllStandardError().toStdString();

    // What the client did not write: the test's and the server's files.
    const QStringList roots{data, config, cache, state};
    const QSet<QString> foreign = [&] {
        const QStringList before = entriesBelow(roots);
        return QSet<QString>(before.begin(), before.end());
    }();

    QProcess profile;
    profile.setProcessEnvironment(environment);
    profile.start(binDir() + "/murvel_dev_profile", {});
    ASSERT_TRUE(profile.waitForFinished(20000));
    ASSERT_EQ(profile.exitCode(), 0) << profile.readAllStandardError().toStdString();

    QProcess client;
    client.setProcessEnvironment(environment);
    client.start(binDir() + "/Murvel", {});
    ASSERT_TRUE(client.waitForStarted());
    const auto stopClient = qScopeGuard([&client] {
        client.kill();
        client.waitForFinished(5000);
    });
    // Signed in: the user's own database, the document stores with their journals, and pictures fetched.
    const QDir databases(QDir(data).filePath("Murvel/databases"));
    const QStringList expected{databases.filePath("dev_user_10001.db"), databases.filePath("sample.db"),
                               databases.filePath("log.db"), databases.filePath("log.db-wal"),
                               databases.filePath("log.db-shm")};
    const QDir pictures(QDir(cache).filePath("Murvel/network_images"));
    const auto signedIn = [&] {
        for (const QString& file : expected) {
            if (!QFile::exists(file)) {
                return false;
            }
        }
        return !pictures.entryList(QDir::Files).isEmpty();
    };
    ASSERT_TRUE(testing_support::waitUntil(signedIn, std::chrono::seconds(60)))
        << "not signed in; files: " << entriesBelow(roots).join(' ').toStdString();
    ASSERT_EQ(client.state(), QProcess::Running) << client.readAllStandardError().toStdString();
    testing_support::spin(std::chrono::seconds(2));

    QStringList offenders;
    for (const QString& path : entriesBelow(roots)) {
        const mode_t mode = modeOf(path);
        if (!foreign.contains(path) && (mode & 077) != 0) {
            offenders.append(path.mid(home.path().size() + 1) + " " + octal(mode));
        }
    }
    for (const QString& folder : QStringList{QDir(config).filePath("Murvel")} + olderFolders) {
        if ((modeOf(folder) & 07777) != 0700) {
            offenders.append(folder.mid(home.path().size() + 1) + " " + octal(modeOf(folder)) +
                             " (not narrowed)");
        }
    }
    EXPECT_TRUE(offenders.isEmpty()) << "open to others:\n" << offenders.join('\n').toStdString();
}

} // namespace
