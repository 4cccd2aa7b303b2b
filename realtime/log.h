#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace realtime {

// Levels of the client's own records; a smaller number is more serious.
enum class LogLevel : int { fatal = 20, severe = 40, warning = 80, info = 100, fine = 120 };

// One record of the client: what went wrong in a request or a subscribe loop. Messages never carry a key,
// a request address or a payload.
struct LogRecord {
    LogLevel level = LogLevel::info;
    QDateTime time;
    QString message;
};

// Where the client's records go: the one sink of the process (none by default, so the records are dropped).
// The app installs it at start-up and keeps it for the life of the process. Called on the event loop.
using LogSink = std::function<void(const LogRecord& record)>;
void setLogSink(LogSink sink);

// Hands a record to the sink, when there is one.
void log(LogLevel level, const QString& message);

} // namespace realtime
