#pragma once

#include <QDateTime>
#include <QString>

namespace app {

// Dated text logs of version information: "version_log_" + yyyy-MM-dd + ".txt" in the folder "Log" of
// the per-user temporary folder.
class AppFileUtils final {
public:
    static void writeVersionLogToFile(const QString& text);
    // Appends the line and a line break to "Log/<fileName>"; nothing for an empty line. Throws
    // std::runtime_error when the file cannot be written.
    static void writeLogToFile(const QString& line, const QString& fileName);
    // The per-user temporary folder: the OS's own on Windows; elsewhere the user's cache folder, since
    // the shared /tmp lets another user put files or links in the way.
    static QString getLocalCachePath();
    static void setLocalCachePath(const QString& path); // empty goes back to the default

    static QString versionLogFileName(const QDate& date);
    // The local time as yyyy-MM-dd-hh:mm on the 12-hour clock (01 to 12, no AM/PM mark), a blank, the text.
    static QString versionLogLine(const QDateTime& time, const QString& text);
};

} // namespace app
