#pragma once

#include <QString>

namespace app {

// The application log's one entry point. Texts never carry tokens, passwords, lock codes or PINs.
class FileUtils {
public:
    // Keeps the text in the log store and reports it; callers do not wait for it.
    static void writeToLogFile(const QString& text);
    static void saveErrorIMLog(const QString& error, const QString& stackTrace);
    static void saveOnErrorDetailLog(const QString& details);
    static void clearReportLogFile();
};

} // namespace app
