/*
 * Keeps a program to one running instance per user through a file that holds a process id.
 * isFirstInstance looks up the name of the process with the stored id and writes its own id unless
 * another live process bears the given name; releaseInstance removes the file again. Both need the
 * same name and folder, and the name must be spelled as processName gives it.
 */
#include "platform/single_instance.h"

#include "platform/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#endif

namespace platform {

QString userRuntimeFolder()
{
    // Empty where the platform has no runtime location; the app's local data folder then serves.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!folder.isEmpty()) {
        return folder;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString currentProcessName() { return processName(QCoreApplication::applicationPid()); }

QString processName(qint64 pid)
{
    if (pid <= 0) {
        return {};
    }
#ifdef _WIN32
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process) {
        return {};
    }
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    QString name;
    if (::QueryFullProcessImageNameW(process, 0, path, &size)) {
        // Drops the folder and the last suffix only: "my.tool.exe" gives "my.tool". If the query
        // fails, the name stays empty.
        name = QFileInfo(QString::fromWCharArray(path, static_cast<int>(size))).completeBaseName();
    }
    ::CloseHandle(process);
    return name;
#else
    // Linux cuts this name to 15 characters, so a longer program name matches only in its cut
    // form.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(comm.readAll()).trimmed();
#endif
}

namespace {
QString pidFilePath(const QString& name, const QString& folder) {
    return QDir(folder).filePath(name + QStringLiteral(".pid"));
}

// The process id the file holds; 0 when there is no file or it holds no number.
qint64 storedPid(const QString& path) {
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly)) {
        return 0;
    }
    bool ok = false;
    // A qint64 has at most 20 characters, so 32 bytes hold any id and its line end.
    const qint64 stored = QString::fromLatin1(existing.read(32)).trimmed().toLongLong(&ok);
    return ok ? stored : 0;
}
} // namespace

bool isFirstInstance(const QString& name, const QString& folder)
{
    makePrivateFolder(folder);
    const QString path = pidFilePath(name, folder);
    const qint64 self = QCoreApplication::applicationPid();

    // A leftover file may hold the very id this process was now given; the comparison with self
    // keeps it from blocking itself.
    const qint64 stored = storedPid(path);
    // A stale file (its process gone, or the id reused by another program) does not block the start.
    if (stored != 0 && stored != self && processName(stored) == name) {
        return false;
    }
    // QSaveFile replaces the file on commit, so a reader meets the old id or the new one, not half
    // of one.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(self));
        file.commit();
    }
    return true;
}

void releaseInstance(const QString& name, const QString& folder) {
    const QString path = pidFilePath(name, folder);
    // A start that was refused finds the first instance's id here and leaves the file alone.
    if (storedPid(path) == QCoreApplication::applicationPid()) {
        QFile::remove(path);
    }
}

} // namespace platform
