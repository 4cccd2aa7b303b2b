#pragma once

#include <QCoroTask>

namespace app {

// The task run for its effect alone, for framework::startTask: its result is dropped, a failure still
// reaches the log of startTask.
template <typename T> QCoro::Task<> withoutResult(QCoro::Task<T> task) {
    (void)co_await task;
}

} // namespace app
