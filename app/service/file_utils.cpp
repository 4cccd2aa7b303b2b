#include "app/service/file_utils.h"

#include <QDebug>

namespace app {

// First form: the text goes to the console until the log store and its upload exist.
void FileUtils::writeToLogFile(const QString& text) { qInfo().noquote() << text; }

void FileUtils::saveErrorIMLog(const QString& error, const QString& stackTrace)
{
    writeToLogFile(QStringLiteral("IMLogError:") + error + QStringLiteral(" \n IMLogStackTrace:") + stackTrace +
                   QStringLiteral(" \n"));
}

void FileUtils::saveOnErrorDetailLog(const QString& details)
{
    writeToLogFile(QStringLiteral("IMErrorDetail:") + details + QStringLiteral(" \n"));
}

void FileUtils::clearReportLogFile() {}

} // namespace app
