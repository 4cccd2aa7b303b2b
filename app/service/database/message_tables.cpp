// Reads and writes of the per-conversation message tables.
#include "app/service/database/database_tool.h"

#include "app/service/database/database_console.h"
#include "app/service/database/sql_names.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QStringList>

namespace app {

namespace {

// deleteStatue 1 (cleared with the conversation) and 2 (deleted) hide a row; NULL and any other value
// leave it visible.
constexpr const char* kVisible = "(deleteStatue IS NULL OR deleteStatue NOT IN (1, 2))";
constexpr const char* kNotControl = "(mType IS NULL OR mType NOT IN ('extension', 'delete', 'edit'))";

std::string tokenText(qint64 timeToken) {
    return std::to_string(timeToken);
}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

bool isMissingColumn(const std::exception& error) {
    return std::string_view(error.what()).find("has no column named") != std::string_view::npos;
}

// The columns of the row map that the message table has, in the map's order; others are not ours to
// write (and would fail the whole statement).
std::vector<std::string> messageColumns(const Row& row) {
    std::vector<std::string> columns;
    for (const auto& [key, value] : row.items()) {
        if (hasField(MessageRow::tableFields(), key)) {
            columns.push_back(key);
        }
    }
    return columns;
}

void bindColumn(SQLite::Statement& statement, int index, const std::string& column, const Row& value) {
    // Time tokens are kept as their decimal text, however the map carries them.
    if (column == "timeToken") {
        statement.bind(index, valueText(value));
    } else {
        bindValue(statement, index, value);
    }
}

} // namespace

// ---- Store and look up ----

QCoro::Task<qint64> DataBaseTool::insertDataToDataBase(QString table, Row row) {
    if (!acceptTable(table)) {
        co_return 0;
    }
    co_await checkTable(table);
    auto* db = live();
    if (!db) {
        co_return 0;
    }
    try {
        try {
            co_return insertMessageNow(*db, table, row);
        } catch (const SQLite::Exception& error) {
            // A table from an older version that was not opened since: widen it and try once more,
            // rather than lose the message.
            if (!isMissingColumn(error)) {
                throw;
            }
            updateDatabaseNow(table);
            co_return insertMessageNow(*db, table, row);
        }
    } catch (const std::exception& error) {
        log(QStringLiteral("消息表 插入有报错") + errorText(error) + QStringLiteral("消息:") +
            QString::fromStdString(row.dump()));
        co_return 0;
    }
}

qint64 DataBaseTool::insertMessageNow(SQLite::Database& db, const QString& table, const Row& row) {
    if (!row.is_object() || !row.contains("timeToken") || valueText(row["timeToken"]).empty()) {
        throw DatabaseError("a message row needs its timeToken");
    }
    const auto columns = messageColumns(row);
    std::string names;
    std::string marks;
    for (const auto& column : columns) {
        names += (names.empty() ? "" : ",") + quoteIdentifier(column);
        marks += marks.empty() ? "?" : ",?";
    }
    SQLite::Statement insert(db, "INSERT OR IGNORE INTO " + quoteIdentifier(table) + " (" + names +
                                     ") VALUES (" + marks + ")");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        bindColumn(insert, static_cast<int>(i + 1), columns[i], row[columns[i]]);
    }
    if (insert.exec() == 0) {
        return 0;
    }
    return db.getLastInsertRowid();
}

QCoro::Task<Rows> DataBaseTool::selectMessageWithTimeToken(QString table, QString timeToken) {
    if (!acceptTable(table)) {
        co_return Rows{};
    }
    ensureOpen();
    auto* db = live();
    if (!db || timeToken.isEmpty() || !isTableExistsNow(table)) {
        co_return Rows{};
    }
    SQLite::Statement query(*db, "SELECT * FROM " + quoteIdentifier(table) + " WHERE timeToken = ?");
    query.bind(1, timeToken.toStdString());
    co_return readRows(query);
}

QCoro::Task<Rows> DataBaseTool::selectLoadMoreMessage(QString table, int limit, qint64 anchor,
                                                      PageDirection direction, bool order, bool showMessage) {
    if (!acceptTable(table)) {
        co_return Rows{};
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
        SQLite::Statement query(db, sql);
        query.bind(1, tokenText(anchor));
        query.bind(2, limit);
        co_return readRows(query);
    } catch (const std::exception& error) {
        log(errorText(error));
        co_return Rows{};
    }
}

Rows DataBaseTool::selectWhere(const QString& table, const std::string& condition) {
    auto& db = requireOpen();
    SQLite::Statement query(db, "SELECT * FROM " + quoteIdentifier(table) + " WHERE " + condition);
    return readRows(query);
}

QCoro::Task<Rows> DataBaseTool::selectAllMessage(QString table) {
    if (!acceptTable(table)) {
        co_return Rows{};
    }
    co_return selectWhere(table, std::string(kVisible) + " AND " + kNotControl + " ORDER BY timeToken DESC");
}

QCoro::Task<Rows> DataBaseTool::selectUnreadMessages(QString table) {
    if (!acceptTable(table)) {
        co_return Rows{};
    }
    co_return selectWhere(table, std::string(kVisible) + " AND isRead = 0 AND position = 0");
}

// ---- Media and search lists (in the table's stored order) ----

QCoro::Task<Rows> DataBaseTool::selectImageAndVideoMessage(QString table) {
    if (!acceptTable(table)) {
        co_return Rows{};
    }
    co_return selectWhere(table, std::string("mType IN ('image', 'video', 'reply', '@') AND ") + kVisible +
                                     " AND (mType IN ('image', 'video') OR replyType IN ('video', 'image'))");
}

QCoro::Task<Rows> DataBaseTool::selectImageMessage(QString table) {
    if (!acceptTable(table)) {
        co_return Rows{};
    }
    co_return selectWhere(table, std::string("mType IN ('image', 'reply', '@') AND ") + kVisible +
                                     " AND (mType = 'image' OR replyType = 'image')");
}

QCoro::Task<Rows> DataBaseTool::selectVideoMessage(QString table) {
    if (!acceptTable(table)) {
        co_return Rows{};
    }
    co_return selectWhere(table, std::string("mType IN ('video', 'reply', '@') AND ") + kVisible +
                                     " AND (mType = 'video' OR replyType = 'video')");
}

QCoro::Task<Rows> DataBaseTool::selectFileMessage(QString table) {
    if (!acceptTable(table)) {
        co_return Rows{};
    }
    co_return selectWhere(table, std::string("mType IN ('file', 'reply') AND ") + kVisible +
                                     " AND (mType = 'file' OR (mType = 'reply' AND replyType = 'file'))");
}

namespace {

QString textField(const Row& row, const char* key) {
    const auto it = row.find(key);
    return it == row.end() ? QString() : QString::fromStdString(valueText(*it));
}

// A mention's name as the user sees it: the friend's remark, else the friend's nickname; the name the
// sender wrote when the user is not a friend.
QString displayName(const Row& entry, const Rows& friends) {
    const QString userId = textField(entry, "userId");
    for (const auto& friendRow : friends) {
        if (textField(friendRow, "userId") == userId) {
            const QString remark = textField(friendRow, "friendRemark");
            return remark.isEmpty() ? textField(friendRow, "nickName") : remark;
        }
    }
    return textField(entry, "name");
}

// The text of a mention message as shown: the mentions re-inserted at their positions among the segments.
QString shownMentionText(const Row& row, const Rows& friends) {
    const QStringList segments = textField(row, "text").split(QStringLiteral("~`"));
    std::vector<Row> entries;
    for (const QString& part : textField(row, "userList").split(u'~')) {
        // An entry that is not a JSON object names nobody and is passed over.
        Row entry = Row::parse(part.toStdString(), nullptr, false);
        if (entry.is_object()) {
            entries.push_back(std::move(entry));
        }
    }
    QString shown;
    for (qsizetype position = 0; position <= segments.size(); ++position) {
        const QString index = QString::number(position);
        for (const auto& entry : entries) {
            if (textField(entry, "index") == index) {
                shown += u'@' + displayName(entry, friends) + u' ';
            }
        }
        if (position < segments.size()) {
            shown += segments.at(position);
        }
    }
    return shown;
}

} // namespace

QCoro::Task<Rows> DataBaseTool::selectTextMessage(QString table, QString searchText, Rows friends) {
    if (!acceptTable(table)) {
        co_return Rows{};
    }
    // The plain kinds are matched by SQLite already (instr is the same exact, case-sensitive test), so
    // that a search of a long conversation does not load every row; mention rows need the shown text
    // and are all read. The rules below still decide, in the stored order.
    auto& db = requireOpen();
    SQLite::Statement query(db,
                            "SELECT * FROM " + quoteIdentifier(table) +
                                " WHERE mType IN ('text', 'link', 'reply', '@') AND " + kVisible +
                                " AND (mType = '@' OR (mType = 'reply' AND replyType = '@') OR"
                                " ((mType = 'text' OR (mType = 'reply' AND replyType IN ('text', 'link')))"
                                " AND (?1 = '' OR instr(text, ?1) > 0)))");
    query.bind(1, searchText.toStdString());
    const Rows candidates = readRows(query);
    qCDebug(lcDatabase).noquote() << "list--------" << candidates.size();
    Rows kept;
    for (const auto& row : candidates) {
        const QString mType = textField(row, "mType");
        const QString replyType = textField(row, "replyType");
        const bool isReply = mType == QStringLiteral("reply");
        if (isReply && (replyType == QStringLiteral("text") || replyType == QStringLiteral("link"))) {
            if (textField(row, "text").contains(searchText)) {
                qCDebug(lcDatabase).noquote() << "dict == " << QString::fromStdString(row.dump());
                kept.push_back(row);
            }
        } else if (mType != QStringLiteral("@") && !(isReply && replyType == QStringLiteral("@"))) {
            if (mType == QStringLiteral("text") && textField(row, "text").contains(searchText)) {
                kept.push_back(row);
            }
        } else if (shownMentionText(row, friends).contains(searchText)) {
            kept.push_back(row);
        }
    }
    co_return kept;
}

// ---- Change state ----

void DataBaseTool::updateByToken(const QString& table, qint64 timeToken, const std::string& column,
                                 const Row& value) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        return;
    }
    try {
        SQLite::Statement statement(*db, "UPDATE " + quoteIdentifier(table) + " SET " +
                                             quoteIdentifier(column) + " = ? WHERE timeToken = ?");
        bindValue(statement, 1, value);
        statement.bind(2, tokenText(timeToken));
        statement.exec();
    } catch (const std::exception& error) {
        // Callers do not wait for these; the console keeps the failure visible.
        qCWarning(lcDatabase).noquote()
            << "update" << QString::fromStdString(column) << "failed:" << errorText(error);
        throw;
    }
}

QCoro::Task<> DataBaseTool::modifySendType(QString table, qint64 timeToken, int state) {
    updateByToken(table, timeToken, "isSendType", state);
    co_return;
}

QCoro::Task<> DataBaseTool::modifyContinuousStatue(QString table, qint64 timeToken, int value) {
    updateByToken(table, timeToken, "continuousStatue", value);
    co_return;
}

QCoro::Task<> DataBaseTool::modifyKeepStatue(QString table, qint64 timeToken, QString value) {
    updateByToken(table, timeToken, "isKeep", value.toStdString());
    co_return;
}

QCoro::Task<> DataBaseTool::modifyMessageTop(QString table, qint64 timeToken, bool pinned) {
    updateByToken(table, timeToken, "isTop", pinned ? 1 : 0);
    co_return;
}

QCoro::Task<> DataBaseTool::modifyMessageReadWithTimeToken(QString table, qint64 timeToken) {
    try {
        updateByToken(table, timeToken, "isRead", 1);
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "修改单个消息已读状态抛异常了" + errorText(error);
        throw;
    }
    co_return;
}

QCoro::Task<> DataBaseTool::modifyMessageRead(QString table, qint64 upToTimeToken) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        co_return;
    }
    // Only received rows (position 0); the first 17 characters are the time token proper. "<=" rather
    // than "< t + 1" keeps the largest token from overflowing.
    SQLite::Statement statement(*db, "UPDATE " + quoteIdentifier(table) +
                                         " SET isRead = 1 WHERE position = 0 AND "
                                         "CAST(substr(timeToken, 1, 17) AS INTEGER) <= ?");
    statement.bind(1, static_cast<std::int64_t>(upToTimeToken));
    statement.exec();
    co_return;
}

QCoro::Task<> DataBaseTool::updateMessageEditWStatus(QString table, Row row) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        co_return;
    }
    const auto token =
        row.is_object() && row.contains("timeToken") ? valueText(row["timeToken"]) : std::string();
    const auto columns = messageColumns(row);
    if (token.empty() || columns.empty()) {
        co_return;
    }
    std::string assignments;
    for (const auto& column : columns) {
        assignments += (assignments.empty() ? "" : ",") + quoteIdentifier(column) + " = ?";
    }
    try {
        SQLite::Statement statement(*db, "UPDATE " + quoteIdentifier(table) + " SET " + assignments +
                                             " WHERE timeToken = ?");
        int index = 1;
        for (const auto& column : columns) {
            bindColumn(statement, index++, column, row[column]);
        }
        statement.bind(index, token);
        statement.exec();
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "updateMessageEditWStatus failed:" << errorText(error);
        throw;
    }
    co_return;
}

// ---- Delete ----

QCoro::Task<> DataBaseTool::virtualDeleteOnlyMessage(qint64 timeToken, QString table) {
    updateByToken(table, timeToken, "deleteStatue", 2);
    co_return;
}

QCoro::Task<> DataBaseTool::virtualDeleteMessagesOnLastTime(QString table, qint64 timeToken) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        co_return;
    }
    qCDebug(lcDatabase).noquote() << "virtualDeleteMessagesOnLastTime--------" << timeToken;
    SQLite::Statement statement(*db, "UPDATE " + quoteIdentifier(table) +
                                         " SET deleteStatue = 2 WHERE timeToken < ?");
    statement.bind(1, tokenText(timeToken));
    const int changed = statement.exec();
    qCDebug(lcDatabase).noquote() << "virtualDeleteMessagesOnLastTime----" << changed << "----" << timeToken;
    co_return;
}

QCoro::Task<> DataBaseTool::clearAllMessage(QString table) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        co_return;
    }
    db->exec("UPDATE " + quoteIdentifier(table) + " SET deleteStatue = 1");
    co_return;
}

QCoro::Task<> DataBaseTool::deleteOnlyMessage(QString table, qint64 timeToken) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        co_return;
    }
    SQLite::Statement statement(*db, "DELETE FROM " + quoteIdentifier(table) + " WHERE timeToken = ?");
    statement.bind(1, tokenText(timeToken));
    statement.exec();
    co_return;
}

QCoro::Task<> DataBaseTool::deleteTable(QString table) {
    auto* db = live();
    if (!db || !acceptTable(table)) {
        co_return;
    }
    try {
        db->exec("DROP TABLE " + quoteIdentifier(table));
        qCDebug(lcDatabase).noquote() << "删除表成功  " + table;
    } catch (const std::exception& error) {
        qCDebug(lcDatabase).noquote() << "删除表失败 " + table << errorText(error);
    }
    co_return;
}

} // namespace app
