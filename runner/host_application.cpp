#include "runner/host_application.h"

#include "engine/uncaught_error.h"

#include <exception>

namespace runner {

bool HostApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        engine::reportUncaughtError(QString::fromUtf8(error.what()));
    } catch (...) {
        engine::reportUncaughtError(QStringLiteral("unknown error"));
    }
    return false;
}

} // namespace runner
