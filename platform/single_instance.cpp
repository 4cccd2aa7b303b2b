#include "platform/single_instance.h"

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
        name = QFileInfo(QString::fromWCharArray(path, static_cast<int>(size))).completeBaseName();
    }
    ::CloseHandle(process);
    return name;
#else
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(comm.readAll()).trimmed();
#endif
}

bool isFirstInstance(const QString& name, const QString& folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".pid"));
    const qint64 self = QCoreApplication::applicationPid();

    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 stored = QString::fromLatin1(existing.read(32)).trimmed().toLongLong(&ok);
        existing.close();
        // A stale file (its process gone, or the id reused by another program) does not block the start.
        if (ok && stored != self && processName(stored) == name) {
            return false;
        }
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(self));
        file.commit();
    }
    return true;
}

} // namespace platform
