#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace testing_support {

// Spins the event loop until the condition holds or the time is up; answers whether it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Spins the event loop for the given time.
void spin(std::chrono::milliseconds duration = std::chrono::milliseconds(0));

// Runs a task to its end on the event loop and hands back its result (rethrowing its exception).
template <typename T> T await(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }
inline void await(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

// The folder with the program and its libraries, and the repository's source folder.
QString binDir();
QString sourceDir();

} // namespace testing_support
