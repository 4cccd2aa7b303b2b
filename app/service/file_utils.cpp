/*
 * Passes log and error text to the console, the log store and the report writer, in that order.
 * Redaction comes first, so all three get the redacted text. The entry returned by addLog goes on
 * to the report writer, which gives both the same time.
 */
#include "app/service/file_utils.h"

#include "app/service/document_store_manager.h"
#include "app/service/log_report_utils.h"
#include "app/service/redaction.h"
#include "app/shell/console_log.h"

namespace app {

void FileUtils::writeToLogFile(const QString& text)
{
    // Checked before anything is written, so a text containing either word, in this exact case,
    // reaches none of the three.
    if (text.contains(QLatin1String("PCLive")) || text.contains(QLatin1String("input_status"))) {
        return;
    }
    const QString safe = redactText(text);
    LogUtil::d(safe);
    const LogEntry entry = DocumentStoreManager::instance().addLog(safe);
    LogReportUtils::instance().writeToLogFile(entry);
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

void FileUtils::clearReportLogFile() { DocumentStoreManager::instance().deleteLog(); }

} // namespace app
