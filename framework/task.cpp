#include "framework/task.h"

#include <QDebug>

#include <exception>

namespace framework {

namespace {
ErrorSink& sink()
{
    static ErrorSink instance;
    return instance;
}

QCoro::Task<> guarded(QCoro::Task<> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        reportError(what.isEmpty() ? QString::fromUtf8(error.what())
                                   : QStringLiteral("%1: %2").arg(what, QString::fromUtf8(error.what())));
    } catch (...) {
        reportError(what.isEmpty() ? QStringLiteral("unknown error") : what + QStringLiteral(": unknown error"));
    }
}
} // namespace

void startTask(QCoro::Task<> task, QString what)
{
    // The wrapper runs to its end on its own; dropping its handle here is safe.
    (void)guarded(std::move(task), std::move(what));
}

void setErrorSink(ErrorSink next) { sink() = std::move(next); }

void reportError(const QString& message)
{
    if (sink()) {
        sink()(message);
    } else {
        qWarning().noquote() << message;
    }
}

} // namespace framework
