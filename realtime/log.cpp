#include "realtime/log.h"

#include <utility>

namespace realtime {

namespace {
LogSink& sink()
{
    static LogSink installed;
    return installed;
}
} // namespace

void setLogSink(LogSink next) { sink() = std::move(next); }

void log(LogLevel level, const QString& message)
{
    // A copy, so a sink that replaces itself while it runs does not destroy the function being called.
    if (LogSink current = sink()) {
        current(LogRecord{level, QDateTime::currentDateTime(), message});
    }
}

} // namespace realtime
