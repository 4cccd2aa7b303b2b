/*
 * Keeps one process-wide callback for reported errors; while none is installed, the error text
 * goes to Qt's warning log and the stack trace is dropped.
 */
#include "engine/uncaught_error.h"

#include <QDebug>

namespace engine {

namespace {
UncaughtErrorHandler& handler()
{
    static UncaughtErrorHandler instance;
    return instance;
}
} // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler next) { handler() = std::move(next); }

void reportUncaughtError(const QString& error, const QString& stackTrace)
{
    if (handler()) {
        handler()(error, stackTrace);
    } else {
        qWarning().noquote() << "uncaught error:" << error;
    }
}

} // namespace engine
