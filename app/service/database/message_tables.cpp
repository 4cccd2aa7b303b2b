// Reads and writes of the per-conversation message tables.
#include "app/service/database/database_session.h"

#include "app/service/database/database_console.h"
#include "app/service/database/sql_names.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <QStringList>

#include <unordered_map>
#include <unordered_set>

namespace app {

namespace {

// deleteStatue 1 (cleared with the conversation) and 2 (deleted) hide a row; NULL and any other value
// leave it visible.
constexpr const char* kVisible = "(deleteStatue IS NULL OR deleteStatue NOT IN (1, 2))";
constexpr const char* kNotControl = "(mType IS NULL OR mType NOT IN ('extension', 'delete', 'edit'))";

std::string tokenText(qint64 timeToken) {
    return std::to_string(timeToken);
}

bool isMissingColumn(const std::exception& error) {
    return std::string_view(error.what()).find("has no column named") != std::string_view::npos;
}

bool isMissingTable(const std::exception& error) {
    return std::string_view(error.what()).find("no such table") != std::string_view::npos;
}

// The place of each message column in the create statement.
int messageColumnIndex(const std::string& key) {
    static const std::unordered_map<std::string, int> indexes = [] {
        std::unordered_map<std::string, int> places;
        const auto& fields = MessageRow::tableFields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            places.emplace(fields[i].name, static_cast<int>(i));
        }
        return places;
    }();
    const auto found = indexes.find(key);
    return found == indexes.end() ? -1 : found->second;
}

bool isMessageColumn(const std::string& key) {
    return messageColumnIndex(key) >= 0;
}

// The columns of the row map that the message table has, in the map's order; others are not ours to
// write (and would fail the whole statement).
std::vector<std::string> messageColumns(const Row& row) {
    std::vector<std::string> columns;
    for (const auto& [key, value] : row.items()) {
        if (isMessageColumn(key)) {
            columns.push_back(key);
        }
    }
    return columns;
}

void bindColumn(PreparedStatement& statement, int index, const std::string& column, const Row& value) {
    // Time tokens are kept as their decimal text, however the map carries them.
    if (column == "timeToken") {
        statement.bind(index, valueText(value));
    } else {
        bindValue(statement, index, value);
    }
}

} // namespace

// ---- Store and look up ----

qint64 DatabaseSession::insertDataToDataBase(const QString& table, const Row& row) {
    if (!acceptTable(table)) {
        return 0;
    }
    checkTable(table);
    auto* db = live();
    if (!db) {
        return 0;
    }
    return storeMessage(*db, table, row);
}

std::vector<qint64> DatabaseSession::insertMessagesToDataBase(const QString& table, const Rows& rows) {
    std::vector<qint64> ids(rows.size(), 0);
    if (!acceptTable(table) || rows.empty()) {
        return ids;
    }
    checkTable(table);
    auto* db = live();
    if (!db) {
        return ids;
    }
    try {
        // One commit for the lot: a batch costs about what its rows cost, not a commit each.
        SQLite::Transaction transaction(*db);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ids[i] = storeMessage(*db, table, rows[i]);
        }
        transaction.commit();
    } catch (const std::exception& error) {
        // Nothing of the batch was stored.
        std::fill(ids.begin(), ids.end(), 0);
        log(QStringLiteral("消息表 插入有报错") + databaseErrorText(error) + QStringLiteral("消息:") +
            QString::number(rows.size()));
    }
    return ids;
}

qint64 DatabaseSession::storeMessage(SQLite::Database& db, const QString& table, const Row& row) {
    try {
        try {
            return insertMessageNow(db, table, row);
        } catch (const SQLite::Exception& error) {
            // A table from an older version that was not opened since: widen it and try once more, rather
            // than lose the message. A table dropped behind our back is made again.
            if (isMissingColumn(error)) {
                updateDatabase(table);
            } else if (isMissingTable(error)) {
                tables_.erase(table.toStdString());
                createTable(table);
            } else {
                throw;
            }
            return insertMessageNow(db, table, row);
        }
    } catch (const std::exception& error) {
        // The message's token names it; its text stays out of the log.
        const auto token = row.find("timeToken");
        log(QStringLiteral("消息表 插入有报错") + databaseErrorText(error) + QStringLiteral("消息:") +
            QString::fromStdString(token == row.end() ? std::string("-") : token->dump()));
        return 0;
    }
}

qint64 DatabaseSession::insertMessageNow(SQLite::Database& db, const QString& table, const Row& row) {
    // The row's columns of the table in the row's order make the statement's shape; a shape seen before
    // finds its statement by this short key without building the SQL.
    std::string& shape = insertShape_;
    std::vector<const Row*>& values = insertValues_;
    shape.clear();
    values.clear();
    const Row* token = nullptr;
    if (row.is_object()) {
        for (const auto& [key, value] : row.get_ref<const Row::object_t&>()) {
            const int column = messageColumnIndex(key);
            if (column < 0) {
                continue;
            }
            token = column == 0 ? &value : token;
            shape.push_back(static_cast<char>(column));
            values.push_back(&value);
        }
    }
    // Time tokens are kept as their decimal text, however the map carries them.
    const std::string tokenText = token ? valueText(*token) : std::string();
    if (tokenText.empty()) {
        throw DatabaseError("a message row needs its timeToken");
    }
    const std::string tableName = table.toStdString();
    const std::string key = "insert\x1f" + tableName + "\x1f" + shape;
    PreparedStatement* kept = statements_.find(key);
    if (!kept) {
        const auto& fields = MessageRow::tableFields();
        std::string names;
        std::string marks;
        for (const char column : shape) {
            names +=
                (names.empty() ? "" : ",") + quoteIdentifier(fields[static_cast<std::size_t>(column)].name);
            marks += marks.empty() ? "?" : ",?";
        }
        kept = &statements_.add(db, tableName, key,
                                "INSERT OR IGNORE INTO " + quoteIdentifier(tableName) + " (" + names +
                                    ") VALUES (" + marks + ")");
    }
    StatementUse insert(*kept);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        if (shape[i] == 0) {
            insert->bind(index, tokenText);
        } else {
            bindValue(*insert, index, *values[i]);
        }
    }
    if (insert->exec() == 0) {
        return 0;
    }
    return db.getLastInsertRowid();
}

void DatabaseSession::selectMessageWithTimeToken(ResultRows& into, const QString& table,
                                                 const QString& timeToken) {
    if (!acceptTable(table)) {
        return;
    }
    ensureOpen();
    auto* db = live();
    if (!db || timeToken.isEmpty() || !knownTable(*db, table)) {
        return;
    }
    auto query = statement(*db, table, "SELECT * FROM " + quoteIdentifier(table) + " WHERE timeToken = ?");
    query->bind(1, timeToken.toStdString());
    into.read(*query);
}

void DatabaseSession::selectLoadMoreMessage(ResultRows& into, const QString& table, int limit, qint64 anchor,
                                            PageDirection direction, bool order, bool showMessage) {
    if (!acceptTable(table)) {
        return;
    }
    ensureOpen();
    try {
        auto& db = requireOpen();
        std::string sql = "SELECT * FROM " + quoteIdentifier(table) + " WHERE timeToken " +
                          (direction == PageDirection::up ? ">" : "<") + " ? AND " + kVisible;
        if (showMessage) {
            sql += std::string(" AND ") + kNotControl;
        }
        sql += std::string(" ORDER BY timeToken ") + (order ? "ASC" : "DESC") + " LIMIT ?";
        auto query = statement(db, table, sql);
        query->bind(1, tokenText(anchor));
        query->bind(2, std::int64_t{limit});
        into.read(*query);
    } catch (const std::exception& error) {
        log(databaseErrorText(error));
        into.abandon();
    }
}

namespace {

// The message columns in their table order, and the packed form of a row of them.
const std::vector<std::string>& messageColumnNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const auto& field : MessageRow::tableFields()) {
            list.push_back(field.name);
        }
        return list;
    }();
    return names;
}

// The columns are our own names, written in brackets: SQLite reads a double-quoted name that matches no
// column as a text, which would fill a column an older table lacks with its own name, and naming each with
// its table costs the statement about half again to prepare.
const std::string& packedMessageRow() {
    static const std::string packed = [] {
        std::string text = std::string(kPackedRowFunction) + "(";
        for (const std::string& name : messageColumnNames()) {
            text += (text.back() == '(' ? "[" : ",[") + name + "]";
        }
        return text + ")";
    }();
    return packed;
}

} // namespace

std::vector<Rows> DatabaseSession::selectNewestPages(const QStringList& tables, int limit, qint64 anchor) {
    std::vector<Rows> pages;
    pages.reserve(std::size_t(tables.size()));
    for (const QString& table : tables) {
        pages.emplace_back();
        if (!acceptTable(table)) {
            continue;
        }
        checkTable(table);
        auto* db = live();
        if (!db) {
            continue;
        }
        // Used once per sign-in: not kept among the statements of the cache, which it would push out.
        const std::string from = " FROM " + quoteIdentifier(table) + " WHERE timeToken < ? AND " + kVisible +
                                 " AND " + kNotControl + " ORDER BY timeToken DESC LIMIT ?";
        try {
            // Each row as one packed value: a sign-in reads thousands of these pages, and the statement of
            // one costs more to prepare with a result column per message column than its rows cost to read.
            PreparedStatement query(*db, "SELECT " + packedMessageRow() + from);
            query.bind(1, tokenText(anchor));
            query.bind(2, std::int64_t{limit});
            Rows rows;
            while (query.step()) {
                const auto* bytes = static_cast<const char*>(sqlite3_column_blob(query.handle(), 0));
                const auto length = static_cast<std::size_t>(sqlite3_column_bytes(query.handle(), 0));
                rows.push_back(unpackRow(std::string(bytes ? bytes : "", length), messageColumnNames()));
            }
            pages.back() = std::move(rows);
            continue;
        } catch (const std::exception&) {
            // A table of an older version lacks some of the columns: it is read as it is.
        }
        try {
            PreparedStatement query(*db, "SELECT *" + from);
            query.bind(1, tokenText(anchor));
            query.bind(2, std::int64_t{limit});
            pages.back() = readRows(query);
        } catch (const std::exception& error) {
            log(databaseErrorText(error));
        }
    }
    return pages;
}

void DatabaseSession::selectWhere(ResultRows& into, const QString& table, const std::string& condition) {
    auto& db = requireOpen();
    auto query = statement(db, table, "SELECT * FROM " + quoteIdentifier(table) + " WHERE " + condition);
    into.read(*query);
}

void DatabaseSession::selectAllMessage(ResultRows& into, const QString& table) {
    if (!acceptTable(table)) {
        return;
    }
    selectWhere(into, table, std::string(kVisible) + " AND " + kNotControl + " ORDER BY timeToken DESC");
}

void DatabaseSession::selectUnreadMessages(ResultRows& into, const QString& table) {
    if (!acceptTable(table)) {
        return;
    }
    // In time order: the rows are written by separate tasks, so their stored order need not be the messages'.
    // Appended in place: g++ 12 reports a false out-of-bounds copy for a temporary string plus a literal
    // here.
    std::string where(kVisible);
    where += " AND isRead = 0 AND position = 0 ORDER BY timeToken";
    selectWhere(into, table, where);
}

// ---- Media and search lists (in the table's stored order) ----

void DatabaseSession::selectImageAndVideoMessage(ResultRows& into, const QString& table) {
    if (!acceptTable(table)) {
        return;
    }
    selectWhere(into, table,
                std::string("mType IN ('image', 'video', 'reply', '@') AND ") + kVisible +
                    " AND (mType IN ('image', 'video') OR replyType IN ('video', 'image'))");
}

void DatabaseSession::selectImageMessage(ResultRows& into, const QString& table) {
    if (!acceptTable(table)) {
        return;
    }
    selectWhere(into, table,
                std::string("mType IN ('image', 'reply', '@') AND ") + kVisible +
                    " AND (mType = 'image' OR replyType = 'image')");
}

void DatabaseSession::selectVideoMessage(ResultRows& into, const QString& table) {
    if (!acceptTable(table)) {
        return;
    }
    selectWhere(into, table,
                std::string("mType IN ('video', 'reply', '@') AND ") + kVisible +
                    " AND (mType = 'video' OR replyType = 'video')");
}

void DatabaseSession::selectFileMessage(ResultRows& into, const QString& table) {
    if (!acceptTable(table)) {
        return;
    }
    selectWhere(into, table,
                std::string("mType IN ('file', 'reply') AND ") + kVisible +
                    " AND (mType = 'file' OR (mType = 'reply' AND replyType = 'file'))");
}

namespace {

QString columnText(const Row& row, const char* key) {
    const auto it = row.find(key);
    return it == row.end() ? QString() : QString::fromStdString(valueText(*it));
}

// A mention's name as the user sees it: the friend's remark, else the friend's nickname; the name the
// sender wrote when the user is not a friend.
QString displayName(const Row& entry, const Rows& friends) {
    const QString userId = columnText(entry, "userId");
    for (const auto& friendRow : friends) {
        if (columnText(friendRow, "userId") == userId) {
            const QString remark = columnText(friendRow, "friendRemark");
            return remark.isEmpty() ? columnText(friendRow, "nickName") : remark;
        }
    }
    return columnText(entry, "name");
}

// The text of a mention message as shown: the mentions re-inserted at their positions among the segments.
QString shownMentionText(const Row& row, const Rows& friends) {
    const QStringList segments = columnText(row, "text").split(QStringLiteral("~`"));
    std::vector<Row> entries;
    for (const QString& part : columnText(row, "userList").split(u'~')) {
        // An entry that is not a JSON object names nobody and is passed over.
        Row entry = Row::parse(part.toStdString(), nullptr, false);
        if (entry.is_object()) {
            entries.push_back(std::move(entry));
        }
    }
    QString shown;
    for (qsizetype position = 0; position <= segments.size(); ++position) {
        const QString index = QString::number(position);
        bool named = false;
        for (const auto& entry : entries) {
            if (columnText(entry, "index") == index) {
                shown += u'@' + displayName(entry, friends);
                named = true;
            }
        }
        // The names of one position stand together, with one blank after the group.
        if (named) {
            shown += u' ';
        }
        if (position < segments.size()) {
            shown += segments.at(position);
        }
    }
    return shown;
}

} // namespace

Rows DatabaseSession::selectTextMessage(const QString& table, const QString& searchText,
                                        const Rows& friends) {
    if (!acceptTable(table)) {
        return {};
    }
    // The plain kinds are matched by SQLite already (instr is the same exact, case-sensitive test), so
    // that a search of a long conversation does not load every row; mention rows need the shown text
    // and are all read. The rules below still decide, in the stored order. The candidates are read with the
    // columns the rules look at only: a statement over every column costs several times as much to prepare,
    // and a search prepares one per table. Only a table with hits is read again, whole.
    auto& db = requireOpen();
    const std::string condition = " WHERE mType IN ('text', 'link', 'reply', '@') AND " +
                                  std::string(kVisible) +
                                  " AND (mType = '@' OR (mType = 'reply' AND replyType = '@') OR"
                                  " ((mType = 'text' OR (mType = 'reply' AND replyType IN ('text', 'link')))"
                                  " AND (?1 = '' OR instr(text, ?1) > 0)))";
    // A search prepares one statement per table: they are not kept among those of the cache.
    Rows candidates;
    {
        PreparedStatement query(db, "SELECT timeToken, mType, replyType, text, userList FROM " +
                                        quoteIdentifier(table) + condition);
        query.bind(1, searchText.toStdString());
        candidates = readRows(query);
    }
    qCDebug(lcDatabase).noquote() << "list--------" << candidates.size();
    std::unordered_set<std::string> kept;
    for (const Row& row : candidates) {
        const QString mType = columnText(row, "mType");
        const QString replyType = columnText(row, "replyType");
        const bool isReply = mType == QStringLiteral("reply");
        bool keep = false;
        if (isReply && (replyType == QStringLiteral("text") || replyType == QStringLiteral("link"))) {
            keep = columnText(row, "text").contains(searchText);
        } else if (mType != QStringLiteral("@") && !(isReply && replyType == QStringLiteral("@"))) {
            keep = mType == QStringLiteral("text") && columnText(row, "text").contains(searchText);
        } else {
            keep = shownMentionText(row, friends).contains(searchText);
        }
        if (keep) {
            kept.insert(columnText(row, "timeToken").toStdString());
        }
    }
    if (kept.empty()) {
        return {};
    }
    // The same query over every column gives the rows in the same order.
    PreparedStatement query(db, "SELECT * FROM " + quoteIdentifier(table) + condition);
    query.bind(1, searchText.toStdString());
    Rows found;
    for (Row& row : readRows(query)) {
        if (kept.count(columnText(row, "timeToken").toStdString()) != 0) {
            qCDebug(lcDatabase).noquote() << "dict == " << QString::fromStdString(row.dump());
            found.push_back(std::move(row));
        }
    }
    return found;
}

std::vector<Rows> DatabaseSession::selectTextMessages(const QStringList& tables, const QString& searchText,
                                                      const Rows& friends) {
    std::vector<Rows> found;
    found.reserve(std::size_t(tables.size()));
    auto& db = requireOpen();
    for (const QString& table : tables) {
        found.emplace_back();
        if (!acceptTable(table) || !knownTable(db, table)) {
            continue;
        }
        try {
            found.back() = selectTextMessage(table, searchText, friends);
        } catch (const std::exception& error) {
            qCWarning(lcDatabase).noquote()
                << "text search of" << table << "failed:" << databaseErrorText(error);
        }
    }
    return found;
}

// ---- Change state ----

void DatabaseSession::updateByToken(const QString& table, qint64 timeToken, const std::string& column,
                                    const Row& value) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        return;
    }
    try {
        auto update = statement(*db, table,
                                "UPDATE " + quoteIdentifier(table) + " SET " + quoteIdentifier(column) +
                                    " = ? WHERE timeToken = ?");
        bindValue(*update, 1, value);
        update->bind(2, tokenText(timeToken));
        update->exec();
    } catch (const std::exception& error) {
        // Callers do not wait for these; the console keeps the failure visible.
        qCWarning(lcDatabase).noquote()
            << "update" << QString::fromStdString(column) << "failed:" << databaseErrorText(error);
        throw;
    }
}

void DatabaseSession::modifyMessageReadWithTimeToken(const QString& table, qint64 timeToken) {
    try {
        updateByToken(table, timeToken, "isRead", 1);
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "修改单个消息已读状态抛异常了" + databaseErrorText(error);
        throw;
    }
}

void DatabaseSession::modifyMessageRead(const QString& table, qint64 upToTimeToken) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        return;
    }
    // Only received rows (position 0); the first 17 characters are the time token proper. "<=" rather
    // than "< t + 1" keeps the largest token from overflowing.
    auto update = statement(*db, table,
                            "UPDATE " + quoteIdentifier(table) +
                                " SET isRead = 1 WHERE position = 0 AND "
                                "CAST(substr(timeToken, 1, 17) AS INTEGER) <= ?");
    update->bind(1, static_cast<std::int64_t>(upToTimeToken));
    update->exec();
}

void DatabaseSession::updateMessageEditWStatus(const QString& table, const Row& row) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        return;
    }
    const auto token =
        row.is_object() && row.contains("timeToken") ? valueText(row["timeToken"]) : std::string();
    const auto columns = messageColumns(row);
    if (token.empty() || columns.empty()) {
        return;
    }
    std::string assignments;
    for (const auto& column : columns) {
        assignments += (assignments.empty() ? "" : ",") + quoteIdentifier(column) + " = ?";
    }
    try {
        auto update = statement(
            *db, table, "UPDATE " + quoteIdentifier(table) + " SET " + assignments + " WHERE timeToken = ?");
        int index = 1;
        for (const auto& column : columns) {
            bindColumn(*update, index++, column, row[column]);
        }
        update->bind(index, token);
        update->exec();
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "updateMessageEditWStatus failed:" << databaseErrorText(error);
        throw;
    }
}

// ---- Delete ----

void DatabaseSession::virtualDeleteMessagesOnLastTime(const QString& table, qint64 timeToken) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        return;
    }
    qCDebug(lcDatabase).noquote() << "virtualDeleteMessagesOnLastTime--------" << timeToken;
    auto update = statement(*db, table,
                            "UPDATE " + quoteIdentifier(table) + " SET deleteStatue = 2 WHERE timeToken < ?");
    update->bind(1, tokenText(timeToken));
    const int changed = update->exec();
    qCDebug(lcDatabase).noquote() << "virtualDeleteMessagesOnLastTime----" << changed << "----" << timeToken;
}

void DatabaseSession::clearAllMessage(const QString& table) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        return;
    }
    statement(*db, table, "UPDATE " + quoteIdentifier(table) + " SET deleteStatue = 1")->exec();
}

void DatabaseSession::deleteOnlyMessage(const QString& table, qint64 timeToken) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        return;
    }
    auto remove = statement(*db, table, "DELETE FROM " + quoteIdentifier(table) + " WHERE timeToken = ?");
    remove->bind(1, tokenText(timeToken));
    remove->exec();
}

void DatabaseSession::deleteTable(const QString& table) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        return;
    }
    // Its kept statements would hold the table; after the drop they would name nothing.
    statements_.dropTable(table.toStdString());
    tables_.erase(table.toStdString());
    try {
        db->exec("DROP TABLE " + quoteIdentifier(table));
        qCDebug(lcDatabase).noquote() << "删除表成功  " + table;
    } catch (const std::exception& error) {
        qCDebug(lcDatabase).noquote() << "删除表失败 " + table << databaseErrorText(error);
    }
}

} // namespace app
