/*
 * Keeps compiled statements in a list ordered by last use, with a map from key to list position
 * for lookup. find moves a hit to the front; add puts new entries there and evicts from the back.
 * The list and the map must change together, or the map would point at entries that are gone.
 */
#include "app/service/database/statement_cache.h"

namespace app {

StatementCache::StatementCache(std::size_t capacity)
    : capacity_(capacity < 4 ? 4 : capacity) {}

StatementCache::~StatementCache() = default;

StatementUse StatementCache::get(SQLite::Database& db, const std::string& table, const std::string& sql) {
    PreparedStatement* kept = find(sql);
    return StatementUse(kept ? *kept : add(db, table, sql, sql));
}

PreparedStatement* StatementCache::find(const std::string& key) {
    const auto found = byKey_.find(key);
    if (found == byKey_.end()) {
        return nullptr;
    }
    // splice relinks the node without moving the entry, so the iterator in byKey_ and pointers to
    // the statement stay valid.
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->statement.get();
}

// Call only after find returned null for the key, since emplace does not replace an existing
// mapping.
PreparedStatement& StatementCache::add(SQLite::Database& db, const std::string& table, const std::string& key,
                                       const std::string& sql) {
    // Compiled before anything is kept, so that a statement that fails to compile leaves no entry.
    auto statement = std::make_unique<PreparedStatement>(db, sql);
    entries_.push_front(Entry{key, table, std::move(statement)});
    byKey_.emplace(key, entries_.begin());
    while (entries_.size() > capacity_) {
        // The map goes first, as the key is read from the entry about to be destroyed.
        byKey_.erase(entries_.back().key);
        entries_.pop_back();
    }
    return *entries_.front().statement;
}

void StatementCache::dropTable(const std::string& table) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->table == table) {
            byKey_.erase(it->key);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
}

void StatementCache::clear() {
    byKey_.clear();
    entries_.clear();
}

} // namespace app
