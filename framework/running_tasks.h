#pragma once

#include <QString>
#include <QtGlobal>

namespace framework {

// The tasks that startTask started and that have not ended yet. Nobody awaits such a task, so these are how a
// test waits until the work behind one, a reply that changes nothing included, is over.

// A mark of the tasks started so far.
[[nodiscard]] quint64 taskMark();
// How many tasks started under this name after the mark are still running. A task whose wait can never end
// (its request gone with a closed client) counts only for the marks before it.
[[nodiscard]] int runningTasks(const QString& what, quint64 since = 0);

} // namespace framework
