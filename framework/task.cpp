/*
 * Runs tasks nobody awaits, reports their exceptions and counts the ones still running. startTask
 * takes a number and hands the task to guarded(), which awaits it and gives the number back at the
 * end. Marks and counts read the same table under its mutex.
 */
#include "framework/task.h"

#include "framework/running_tasks.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <exception>

namespace framework {

namespace {
ErrorSink& sink()
{
    static ErrorSink instance;
    return instance;
}

// The started tasks still running: their start numbers by name.
struct RunningTasks {
    QMutex lock;
    quint64 started = 0;
    // Holds only names with a running task; countEnded erases a set once it is empty.
    QHash<QString, QSet<quint64>> byName;
};

RunningTasks& running()
{
    static RunningTasks tasks;
    return tasks;
}

quint64 countStarted(const QString& what)
{
    RunningTasks& tasks = running();
    const QMutexLocker locked(&tasks.lock);
    const quint64 number = ++tasks.started;
    tasks.byName[what].insert(number);
    return number;
}

void countEnded(const QString& what, quint64 number)
{
    RunningTasks& tasks = running();
    const QMutexLocker locked(&tasks.lock);
    const auto found = tasks.byName.find(what);
    if (found != tasks.byName.end()) {
        found->remove(number);
        if (found->isEmpty()) {
            tasks.byName.erase(found);
        }
    }
}

QCoro::Task<> guarded(QCoro::Task<> task, QString what, quint64 number)
{
    // Counted as ended however the task ends, also when its frame is destroyed unfinished.
    struct Running {
        // Its own copy, so the parameter stays usable in the handlers below. The object is
        // declared outside the try block, so an error is reported before the task counts as ended.
        QString what;
        quint64 number;
        ~Running() { countEnded(what, number); }
    } const counted{what, number};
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
    // Counted before the wrapper is called, because a task that never suspends ends within that
    // call.
    const quint64 number = countStarted(what);
    // The wrapper runs to its end on its own; dropping its handle here is safe.
    (void)guarded(std::move(task), std::move(what), number);
}

quint64 taskMark()
{
    RunningTasks& tasks = running();
    const QMutexLocker locked(&tasks.lock);
    return tasks.started;
}

int runningTasks(const QString& what, quint64 since)
{
    RunningTasks& tasks = running();
    const QMutexLocker locked(&tasks.lock);
    int count = 0;
    for (const quint64 number : tasks.byName.value(what)) {
        // Numbers start at 1, so a mark of 0 counts all of that name. With tasks 4 and 6 running,
        // a mark of 5 counts one.
        count += number > since ? 1 : 0;
    }
    return count;
}

void setErrorSink(ErrorSink next) { sink() = std::move(next); }

void reportError(const QString& message)
{
    // With no sink set, or an empty one, the message becomes a warning.
    if (sink()) {
        sink()(message);
    } else {
        qWarning().noquote() << message;
    }
}

} // namespace framework
