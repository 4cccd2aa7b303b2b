#pragma once

#include "tests/support/test_support.h"

namespace fakes {

// Runs a task to its end and hands back its result or rethrows its exception.
template <typename T> T awaitTask(QCoro::Task<T>&& task) { return testing_support::await(std::move(task)); }
inline void awaitTask(QCoro::Task<>&& task) { testing_support::await(std::move(task)); }

} // namespace fakes
