#pragma once

#include "app/service/database/prepared_statement.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace SQLite {
class Database;
}

namespace app {

// The compiled statements of one connection, kept by their SQL text (a table and a statement shape)
// so that a statement asked again is reset and rebound rather than compiled again. The least recently
// used go when more than the capacity are kept; a table's statements go when it is altered or dropped.
class StatementCache final {
public:
    explicit StatementCache(std::size_t capacity = 256);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement for the SQL, compiled on first use. table names the table the statement is about
    // (empty for none). The use must end before the cache has compiled `capacity` other statements.
    [[nodiscard]] StatementUse get(SQLite::Database& db, const std::string& table, const std::string& sql);
    // The same by a shorter key of the caller's (a table and a statement shape), whose SQL is made only
    // when the statement is not kept yet.
    [[nodiscard]] PreparedStatement* find(const std::string& key);
    PreparedStatement& add(SQLite::Database& db, const std::string& table, const std::string& key,
                           const std::string& sql);
    // Before a table changes its columns or goes.
    void dropTable(const std::string& table);
    // Before the connection closes.
    void clear();

    [[nodiscard]] std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        std::string key;
        std::string table;
        std::unique_ptr<PreparedStatement> statement;
    };
    using Entries = std::list<Entry>;

    std::size_t capacity_;
    Entries entries_; // most recently used first
    std::unordered_map<std::string, Entries::iterator> byKey_;
};

} // namespace app
