#pragma once

#include "app/service/database/row_values.h"

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

namespace app {

// Kept in SQLite's user version number.
inline constexpr int kDatabaseSchemaVersion = 18;
// Rows of a contact table read per page at start.
inline constexpr int kContactPageSize = 10;

// Raised by the reads that need an open database when there is none.
class DatabaseError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure's message as the database's log lines show it.
[[nodiscard]] inline QString databaseErrorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// Direction of a message page from its anchor: up to newer rows, down to older rows.
enum class PageDirection { up, down };

// A condition on a contact table's key column ("userId = " a user id, "id = " a group id); the value
// is always a bound parameter.
struct KeyCondition {
    std::string column;
    Row value;
};

} // namespace app
