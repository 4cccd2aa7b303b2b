#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace SQLite {
class Database;
}

namespace app {

// A compiled statement kept for reuse on its connection: reset and rebound for each use, its result
// columns read by index. Values are read straight from SQLite's row rather than through SQLiteCpp's
// per-value column objects, which copy a shared pointer each and cost a good part of a page read.
// Errors are thrown as SQLite::Exception with the connection's message.
class PreparedStatement final {
public:
    PreparedStatement(SQLite::Database& db, const std::string& sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Ready for a new use: the previous run ended and every parameter NULL again.
    void reset() noexcept;

    void bindNull(int index);
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, const std::string& value);

    // One step: true when a row is there to read.
    bool step();
    // Steps to the end; the number of rows the statement changed.
    int exec();

    using ColumnNames = std::shared_ptr<const std::vector<std::string>>;
    // The result columns' names, in order (read once, again only when SQLite recompiled the statement
    // with another column list). Shared with the results read, which may outlive the statement.
    [[nodiscard]] const ColumnNames& columnNames();
    [[nodiscard]] sqlite3_stmt* handle() const { return statement_; }

private:
    void check(int code) const;

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    ColumnNames columns_;
};

// One use of a kept statement: resets it when the use ends, so that no read stays open between uses and
// the next use starts with every parameter NULL.
class StatementUse final {
public:
    explicit StatementUse(PreparedStatement& statement)
        : statement_(statement) {}
    ~StatementUse() { statement_.reset(); }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

    PreparedStatement* operator->() const { return &statement_; }
    PreparedStatement& operator*() const { return statement_; }

private:
    PreparedStatement& statement_;
};

} // namespace app
