#include "app/service/app_file_utils.h"

#include "app/core/console_log.h"
#include "app/core/date_pattern.h"
#include "app/core/lifecycle_timer.h"
#include "app/core/redaction.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace app {

namespace {
QString& cachePathOverride()
{
    static QString path;
    return path;
}
} // namespace

QString AppFileUtils::getLocalCachePath()
{
    if (!cachePathOverride().isEmpty()) {
        return cachePathOverride();
    }
#ifdef _WIN32
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
#else
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
#endif
}

void AppFileUtils::setLocalCachePath(const QString& path) { cachePathOverride() = path; }

QString AppFileUtils::versionLogFileName(const QDate& date)
{
    return QStringLiteral("version_log_") + date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".txt");
}

QString AppFileUtils::versionLogLine(const QDateTime& time, const QString& text)
{
    return formatDatePattern(time, u"yyyy-MM-dd-hh:mm") + QLatin1Char(' ') + text;
}

void AppFileUtils::writeVersionLogToFile(const QString& text)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(appScheduler().nowMs());
    writeLogToFile(versionLogLine(now, text), versionLogFileName(now.date()));
}

void AppFileUtils::writeLogToFile(const QString& line, const QString& fileName)
{
    if (line.isEmpty()) {
        return;
    }
    const QString base = getLocalCachePath();
    if (base.isEmpty()) {
        ConsoleLog::write(QStringLiteral("缓存目录获取失败"), true);
        return;
    }
    const QString folder = base + QStringLiteral("/Log");
    if (!platform::makePrivateFolder(folder)) {
        throw std::runtime_error("cannot create the log folder");
    }
    // Only a plain name is taken: the file stays inside the folder.
    const QString name = QFileInfo(fileName).fileName();
    QFile file(folder + QLatin1Char('/') + name);
    if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        throw std::runtime_error("cannot write the version log");
    }
    file.write((redactText(line) + QLatin1Char('\n')).toUtf8());
}

} // namespace app
