#pragma once

#include "app/service/database/database_types.h"
#include "app/service/database/row_forms.h"
#include "app/service/database/row_values.h"
#include "app/service/database/statement_cache.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace SQLite {
class Database;
}

namespace app {

// The per-user database's connection and everything done with it. It is used on the database thread
// only (DataBaseTool queues every call), so nothing here is locked; each call runs to its end before
// the next one starts, which is what keeps statements in the order they were asked.
//
// Table names are channel names: each one is checked (isSafeChannelName) and written as a quoted
// identifier, and every value is a bound parameter. Compiled statements are kept per table and shape.
class DatabaseSession final {
public:
    using LogSink = std::function<void(QString text)>;

    // open mirrors whether a connection is open, for readers on other threads.
    DatabaseSession(QString folder, LogSink log, std::atomic<bool>& open);
    ~DatabaseSession();
    DatabaseSession(const DatabaseSession&) = delete;
    DatabaseSession& operator=(const DatabaseSession&) = delete;

    // ---- File and lifecycle ----

    void openDataBase(const QString& channel, const QString& userId);
    void closeDataBase();
    // Opens the stored file of channel, when there is one and no database is open, and reads its schema
    // (what SQLite parses on a connection's first statement, long for thousands of tables), so that the
    // next openDataBase of that channel takes the connection over ready. Nothing reaches the database's
    // users before that open: the connection stays apart, and an open of another channel drops it.
    void warmUp(const QString& channel);
    // Runs work with the open connection; false, without running it, when there is none.
    bool useConnection(const std::function<void(SQLite::Database&)>& work);

    // ---- Generic tables ----

    // "name type" of every field, joined by ",".
    [[nodiscard]] static std::string createTableFields(const TableFields& fields);
    void createDataTable(const QString& name, const TableFields& fields);
    void checkAndAddFields(const QString& name, const TableFields& fields);
    void createAllContactDataTable();
    // The index of a contact table by latest activity, then key.
    void createActivityIndex(const QString& table, const std::string& key);

    // ---- Message table schema ----

    void createTable(const QString& name);
    void checkTable(const QString& name);
    bool isTableExists(const QString& name);
    void updateDatabase(const QString& name);

    // ---- Message reads and writes ----
    // The reads fill a result that the asking thread makes into row maps.

    qint64 insertDataToDataBase(const QString& table, const Row& row);
    std::vector<qint64> insertMessagesToDataBase(const QString& table, const Rows& rows);
    void selectMessageWithTimeToken(ResultRows& into, const QString& table, const QString& timeToken);
    void selectLoadMoreMessage(ResultRows& into, const QString& table, int limit, qint64 anchor,
                               PageDirection direction, bool order, bool showMessage);
    std::vector<Rows> selectNewestPages(const QStringList& tables, int limit, qint64 anchor);
    void selectAllMessage(ResultRows& into, const QString& table);
    void selectUnreadMessages(ResultRows& into, const QString& table);
    void selectImageAndVideoMessage(ResultRows& into, const QString& table);
    void selectImageMessage(ResultRows& into, const QString& table);
    void selectVideoMessage(ResultRows& into, const QString& table);
    void selectFileMessage(ResultRows& into, const QString& table);
    Rows selectTextMessage(const QString& table, const QString& searchText, const Rows& friends);
    std::vector<Rows> selectTextMessages(const QStringList& tables, const QString& searchText,
                                         const Rows& friends);

    void updateByToken(const QString& table, qint64 timeToken, const std::string& column, const Row& value);
    void modifyMessageReadWithTimeToken(const QString& table, qint64 timeToken);
    void modifyMessageRead(const QString& table, qint64 upToTimeToken);
    void updateMessageEditWStatus(const QString& table, const Row& row);

    void virtualDeleteMessagesOnLastTime(const QString& table, qint64 timeToken);
    void clearAllMessage(const QString& table);
    void deleteOnlyMessage(const QString& table, qint64 timeToken);
    void deleteTable(const QString& table);

    // ---- Contact tables ----

    bool insertData(const QString& table, const Row& row);
    bool update(const QString& table, const Row& row, const KeyCondition& where);
    bool deleteData(const QString& table, const KeyCondition& where);
    // A limit of kAllRows reads every row after offset.
    static constexpr int kAllRows = -1;
    void getLimitDataList(ResultRows& into, const QString& table, int offset, int limit = kContactPageSize);
    int getTableCount();

private:
    enum class State { absent, open, closed };

    void setState(State state);
    void forgetConnection();
    void ensureOpen();
    // The path of channel's file, absolute.
    [[nodiscard]] std::string filePath(const QString& channel) const;
    // Makes the warmed connection the connection when it is of file (its table names kept when the schema
    // did not change since); any other warmed connection is closed. False when there was none of file.
    bool adoptWarmConnection(const std::string& file);
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] SQLite::Database* live() const;
    SQLite::Database& requireOpen() const;
    bool acceptTable(const QString& table);
    void refuseTable(const QString& table);
    void log(const QString& text) const;
    // A statement kept for the table and shape.
    [[nodiscard]] StatementUse statement(SQLite::Database& db, const QString& table, const std::string& sql);
    // Whether the table exists. The schema's table names are read at the first call on a connection and
    // then kept in step by the creates and drops (tables change only through this connection).
    bool knownTable(SQLite::Database& db, const QString& table);

    qint64 insertMessageNow(SQLite::Database& db, const QString& table, const Row& row);
    // One message with the repairs a stale table needs; errors are logged and give 0.
    qint64 storeMessage(SQLite::Database& db, const QString& table, const Row& row);
    void selectWhere(ResultRows& into, const QString& table, const std::string& condition);

    QString folder_;
    LogSink log_;
    std::atomic<bool>& openFlag_;
    QString channel_;
    QString userId_;
    std::unique_ptr<SQLite::Database> db_;
    State state_ = State::absent;
    StatementCache statements_;
    std::unordered_set<std::string> tables_;
    bool tablesRead_ = false;
    // The connection warmUp made, its table names and the schema's version when they were read.
    std::unique_ptr<SQLite::Database> warm_;
    std::unordered_set<std::string> warmTables_;
    std::int64_t warmSchemaVersion_ = 0;
    // Reused by every message insert rather than allocated for each.
    std::string insertShape_;
    std::vector<const Row*> insertValues_;
};

} // namespace app
