/*
 * Compiles SQL once and runs it repeatedly through SQLite's C interface. A use binds parameters,
 * counted from 1, then steps row by row or straight to the end, and closes with a reset, since
 * SQLite refuses to bind while a run is open. Failed prepares, binds and steps throw.
 */
#include "app/service/database/prepared_statement.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace app {

PreparedStatement::PreparedStatement(SQLite::Database& db, const std::string& sql)
    : db_(db.getHandle()) {
    // Kept for long: SQLite is told so, and places it out of its short-lived memory.
    const int code = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size() + 1),
                                        SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    if (code != SQLITE_OK) {
        // The destructor does not run when the constructor throws, so the handle is released here;
        // finalizing null does nothing.
        sqlite3_finalize(statement_);
        throw SQLite::Exception(db_, code);
    }
}

PreparedStatement::~PreparedStatement() {
    sqlite3_finalize(statement_);
}

void PreparedStatement::check(int code) const {
    if (code != SQLITE_OK) {
        throw SQLite::Exception(db_, code);
    }
}

void PreparedStatement::reset() noexcept {
    // The code of a failed last step is given again here; it was reported when it happened.
    sqlite3_reset(statement_);
    // A reset alone keeps the old values, which would leak into a later run that leaves a
    // parameter unbound.
    sqlite3_clear_bindings(statement_);
}

void PreparedStatement::bindNull(int index) {
    check(sqlite3_bind_null(statement_, index));
}

void PreparedStatement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(statement_, index, value));
}

void PreparedStatement::bind(int index, double value) {
    check(sqlite3_bind_double(statement_, index, value));
}

// SQLite takes its own copy, so a temporary may be passed. An empty string is bound as empty text,
// not NULL.
void PreparedStatement::bind(int index, const std::string& value) {
    check(
        sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
}

bool PreparedStatement::step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    if (code == SQLITE_DONE) {
        return false;
    }
    throw SQLite::Exception(db_, code);
}

int PreparedStatement::exec() {
    while (step()) {
    }
    return sqlite3_changes(db_);
}

const PreparedStatement::ColumnNames& PreparedStatement::columnNames() {
    const int count = sqlite3_column_count(statement_);
    if (!columns_ || static_cast<int>(columns_->size()) != count) {
        // A new list is built instead of changing the old one, which earlier results may still
        // share.
        auto names = std::make_shared<std::vector<std::string>>();
        names->reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            names->emplace_back(sqlite3_column_name(statement_, i));
        }
        columns_ = std::move(names);
    }
    return columns_;
}

} // namespace app
