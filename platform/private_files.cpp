#include "platform/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#endif

namespace platform {

QStringList appOwnFolders() {
    // Without a name Qt answers the shared roots themselves, which are not the app's to narrow.
    if (QCoreApplication::applicationName().isEmpty()) {
        return {};
    }
    QStringList folders;
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::AppLocalDataLocation,
                                QStandardPaths::CacheLocation, QStandardPaths::AppConfigLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && !folders.contains(folder)) {
            folders.append(folder);
        }
    }
#ifndef _WIN32
    // This Qt has no state location yet: the base directory rules give it.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        state = QDir::homePath() + QStringLiteral("/.local/state");
    }
    folders.append(QDir(state).filePath(QCoreApplication::applicationName()));
#endif
    return folders;
}

#ifndef _WIN32
namespace {
int g_userUmask = -1;

// The umask the user started the program with: the one keepNewFilesPrivate() replaced, or the process's
// own when nothing replaced it (read without changing it: other threads may be creating files).
mode_t userUmask() {
    if (g_userUmask >= 0) {
        return static_cast<mode_t>(g_userUmask);
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) {
                    return static_cast<mode_t>(mask & 0777);
                }
            }
        }
    }
    return 022;
}

bool makeFolder(const QString& path, mode_t mode) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    if (info.isDir()) {
        return true;
    }
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !makeFolder(parent, mode)) {
        return false;
    }
    const QByteArray native = QFile::encodeName(absolute);
    if (::mkdir(native.constData(), mode) != 0) {
        // Made meanwhile by another thread or process: fine, as long as it is a folder.
        return errno == EEXIST && QFileInfo(absolute).isDir();
    }
    // mkdir takes the umask off; the folder gets exactly the mode asked for.
    return ::chmod(native.constData(), mode) == 0;
}
} // namespace

void keepNewFilesPrivate() {
    g_userUmask = static_cast<int>(::umask(077));
}

bool makePrivateFolder(const QString& path) {
    return makeFolder(path, 0700);
}

bool makeUserFolder(const QString& path) {
    return makeFolder(path, 0777 & ~userUmask());
}

void giveUsualMode(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isSymLink()) {
        return;
    }
    const mode_t mode = (info.isDir() ? 0777 : 0666) & ~userUmask();
    ::chmod(QFile::encodeName(info.absoluteFilePath()).constData(), mode);
}

bool startAsUser(const std::function<bool()>& start) {
    if (g_userUmask < 0) {
        return start();
    }
    const mode_t own = ::umask(static_cast<mode_t>(g_userUmask));
    const bool started = start();
    ::umask(own);
    return started;
}

void restrictAppFoldersToOwner() {
    for (const QString& folder : appOwnFolders()) {
        if (QFileInfo(folder).isDir()) {
            ::chmod(QFile::encodeName(folder).constData(), 0700);
        }
    }
}

#else

// The per-user profile folders of this system are the user's alone already.
void keepNewFilesPrivate() {}

bool makePrivateFolder(const QString& path) {
    return !path.isEmpty() && QDir().mkpath(path);
}

bool makeUserFolder(const QString& path) {
    return !path.isEmpty() && QDir().mkpath(path);
}

void giveUsualMode(const QString&) {}

bool startAsUser(const std::function<bool()>& start) {
    return start();
}

void restrictAppFoldersToOwner() {}

#endif

} // namespace platform
