#include "app/core/file_utils.h"

#include "app/core/console_log.h"
#include "app/core/redaction.h"

namespace app {

namespace {
FileUtils::Store& logStore()
{
    static FileUtils::Store installed;
    return installed;
}
} // namespace

void FileUtils::setStore(Store installed) { logStore() = std::move(installed); }

void FileUtils::writeToLogFile(const QString& text)
{
    if (text.contains(QLatin1String("PCLive")) || text.contains(QLatin1String("input_status"))) {
        return;
    }
    const QString safe = redactText(text);
    LogUtil::d(safe);
    if (logStore().add) {
        logStore().add(safe);
    }
}

void FileUtils::saveErrorIMLog(const QString& error, const QString& stackTrace)
{
    writeToLogFile(QStringLiteral("IMLogError:") + error + QStringLiteral(" \n IMLogStackTrace:") + stackTrace +
                   QStringLiteral(" \n"));
}

void FileUtils::saveOnErrorDetailLog(const QString& details)
{
    writeToLogFile(QStringLiteral("IMErrorDetail:") + details + QStringLiteral(" \n"));
}

void FileUtils::clearReportLogFile()
{
    if (logStore().clear) {
        logStore().clear();
    }
}

} // namespace app
