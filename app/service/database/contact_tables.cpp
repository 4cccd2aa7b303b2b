// The contact tables: friends and groups, read back page by page at start.
#include "app/service/database/database_session.h"

#include "app/service/database/sql_names.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

namespace app {

namespace {

const TableFields* contactFields(const QString& table) {
    if (table == QLatin1String(FriendRow::tableName)) {
        return &FriendRow::tableFields();
    }
    if (table == QLatin1String(GroupRow::tableName)) {
        return &GroupRow::tableFields();
    }
    return nullptr;
}

// A group's join password is not kept on disk: the group record from the server carries it.
bool isStoredColumn(const QString& table, const std::string& column) {
    return !(table == QLatin1String(GroupRow::tableName) && column == "groupPwd");
}

// The part of a row map that the table stores, in the map's order.
Row storedRow(const QString& table, const TableFields& fields, const Row& row) {
    Row stored = Row::object();
    if (!row.is_object()) {
        return stored;
    }
    for (const auto& [key, value] : row.items()) {
        if (hasField(fields, key) && isStoredColumn(table, key)) {
            stored[key] = value;
        }
    }
    return stored;
}

QString whereText(const KeyCondition& where) {
    return QString::fromStdString(where.column) + QStringLiteral(" = ") +
           QString::fromStdString(valueText(where.value));
}

} // namespace

bool DatabaseSession::insertData(const QString& table, const Row& row) {
    const TableFields* fields = contactFields(table);
    auto* db = live();
    if (!fields) {
        refuseTable(table);
        return false;
    }
    if (!db) {
        return false;
    }
    const Row stored = storedRow(table, *fields, row);
    try {
        std::string names;
        std::string marks;
        for (const auto& [key, value] : stored.items()) {
            names += (names.empty() ? "" : ",") + quoteIdentifier(key);
            marks += marks.empty() ? "?" : ",?";
        }
        if (names.empty()) {
            throw DatabaseError("the row has no column of the table");
        }
        auto insert = statement(*db, table,
                                "INSERT OR IGNORE INTO " + quoteIdentifier(table) + " (" + names +
                                    ") VALUES (" + marks + ")");
        int index = 1;
        for (const auto& [key, value] : stored.items()) {
            bindValue(*insert, index++, value);
        }
        return insert->exec() > 0;
    } catch (const std::exception& error) {
        log(QStringLiteral("表") + table + QStringLiteral("插入有报错") + databaseErrorText(error) +
            QStringLiteral("数据:") + QString::fromStdString(stored.dump()));
        return false;
    }
}

bool DatabaseSession::update(const QString& table, const Row& row, const KeyCondition& where) {
    const TableFields* fields = contactFields(table);
    if (!fields) {
        refuseTable(table);
        return false;
    }
    log(QStringLiteral("表") + table + QStringLiteral(" 更新"));
    auto* db = live();
    if (!db) {
        return false;
    }
    try {
        if (!hasField(*fields, where.column)) {
            throw DatabaseError("no such key column");
        }
        const Row stored = storedRow(table, *fields, row);
        std::string assignments;
        for (const auto& [key, value] : stored.items()) {
            assignments += (assignments.empty() ? "" : ",") + quoteIdentifier(key) + " = ?";
        }
        if (assignments.empty()) {
            throw DatabaseError("the row has no column of the table");
        }
        auto change = statement(*db, table,
                                "UPDATE " + quoteIdentifier(table) + " SET " + assignments + " WHERE " +
                                    quoteIdentifier(where.column) + " = ?");
        int index = 1;
        for (const auto& [key, value] : stored.items()) {
            bindValue(*change, index++, value);
        }
        bindValue(*change, index, where.value);
        return change->exec() > 0;
    } catch (const std::exception& error) {
        log(QStringLiteral("表") + table + QStringLiteral(" 更新有报错") + databaseErrorText(error) +
            QStringLiteral("where:") + whereText(where));
        return false;
    }
}

bool DatabaseSession::deleteData(const QString& table, const KeyCondition& where) {
    const TableFields* fields = contactFields(table);
    if (!fields) {
        refuseTable(table);
        return false;
    }
    auto* db = live();
    if (!db) {
        return false;
    }
    try {
        if (!hasField(*fields, where.column)) {
            throw DatabaseError("no such key column");
        }
        auto remove = statement(*db, table,
                                "DELETE FROM " + quoteIdentifier(table) + " WHERE " +
                                    quoteIdentifier(where.column) + " = ?");
        bindValue(*remove, 1, where.value);
        return remove->exec() > 0;
    } catch (const std::exception& error) {
        log(QStringLiteral("表") + table + QStringLiteral(" 删除有报错") + databaseErrorText(error) +
            QStringLiteral("where:") + whereText(where));
        return false;
    }
}

void DatabaseSession::getLimitDataList(ResultRows& into, const QString& table, int offset, int limit) {
    if (!contactFields(table)) {
        refuseTable(table);
        return;
    }
    ensureOpen();
    auto& db = requireOpen();
    // The key breaks ties, so that rows of equal activity neither repeat nor go missing across pages; the
    // table's activity index (createAllContactDataTable) gives the order without a sort.
    const std::string key =
        table == QLatin1String(FriendRow::tableName) ? FriendRow::keyColumn : GroupRow::keyColumn;
    auto query = statement(db, table,
                           "SELECT * FROM " + quoteIdentifier(table) + " ORDER BY latestTimeToken DESC, " +
                               quoteIdentifier(key) + " LIMIT ? OFFSET ?");
    query->bind(1, std::int64_t{limit});
    query->bind(2, std::int64_t{offset});
    into.read(*query);
}

int DatabaseSession::getTableCount() {
    ensureOpen();
    auto& db = requireOpen();
    const QString table = QString::fromLatin1(FriendRow::tableName);
    auto query = statement(db, table, "SELECT COUNT(*) FROM " + quoteIdentifier(table));
    return query->step() ? sqlite3_column_int(query->handle(), 0) : 0;
}

} // namespace app
