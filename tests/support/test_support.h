#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <functional>

namespace testing_support {

// Spins the event loop until the condition holds or the time is up; answers whether it held.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Spins the event loop for the given time.
void spin(std::chrono::milliseconds duration = std::chrono::milliseconds(0));

// Runs a task to its end on a nested event loop and hands back its result or rethrows its exception
// (QCoro's own waitFor never returns when the task throws).
template <typename T> T await(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<T> inner, std::exception_ptr& failure) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(inner);
        } catch (...) {
            failure = std::current_exception();
            co_return std::nullopt;
        }
    };
    std::optional<T> result = QCoro::waitFor(guarded(std::move(task), error));
    if (error) {
        std::rethrow_exception(error);
    }
    return std::move(*result);
}

inline void await(QCoro::Task<>&& task)
{
    std::exception_ptr error;
    auto guarded = [](QCoro::Task<> inner, std::exception_ptr& failure) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), error));
    if (error) {
        std::rethrow_exception(error);
    }
}

// The folder with the program and its libraries, and the repository's source folder.
QString binDir();
QString sourceDir();

} // namespace testing_support
