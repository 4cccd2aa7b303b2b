#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace framework {

// Starts a task that nobody awaits. Whatever exception it ends with is reported to the error sink
// (the application log once the app has set it up) instead of being lost.
void startTask(QCoro::Task<> task, QString what = {});

// Where failures of un-awaited tasks and uncaught errors go; the default prints them as warnings.
using ErrorSink = std::function<void(const QString& message)>;
void setErrorSink(ErrorSink sink);
void reportError(const QString& message);

} // namespace framework
