#pragma once

#include "app/service/database/database_tool.h"
#include "tests/support/test_support.h"

#include <chrono>

namespace testing_support {

// Lets work that was started without being awaited go through the database: each step may queue the next.
// A round through the queue lets every step queued before it finish, and the spin after it lets their
// continuations, posted to this thread, run (a job that ends at once never turns the event loop).
inline void settleDatabase(app::DataBaseTool& database, int rounds = 8) {
    for (int round = 0; round < rounds; ++round) {
        await(database.useConnection([](SQLite::Database&) {}));
        spin(std::chrono::milliseconds(2));
    }
}

} // namespace testing_support
