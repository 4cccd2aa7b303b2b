#pragma once

#include <QString>

#include <functional>

namespace engine {

// The last-chance handler of the host: an error that escapes an event handler is passed here and counted
// as handled, so the program goes on. The app code installs the handler that logs it.
using UncaughtErrorHandler = std::function<void(const QString& error, const QString& stackTrace)>;
void setUncaughtErrorHandler(UncaughtErrorHandler handler);
void reportUncaughtError(const QString& error, const QString& stackTrace = {});

} // namespace engine
