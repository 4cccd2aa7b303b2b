#pragma once

#include "app/service/database/row_forms.h"
#include "app/service/database/row_values.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace SQLite {
class Database;
}

namespace app {

// Raised by the reads that need an open database when there is none.
class DatabaseError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Direction of a message page from its anchor: up to newer rows, down to older rows.
enum class PageDirection { up, down };

// A condition on a contact table's key column ("userId = " a user id, "id = " a group id); the value
// is always a bound parameter.
struct KeyCondition {
    std::string column;
    Row value;
};

// The signed-in user's SQL database: one SQLite file per user, named after the user's own channel,
// holding one message table per conversation, the contact tables and the request cache.
//
// Every statement runs at once on the calling (UI) thread over the one connection, so statements
// execute in the order they were issued; the tasks returned here have completed when they are handed
// back, and a caller that does not await one still sees its effect in the next read. Table names are
// channel names: each one is checked (isSafeChannelName) and written as a quoted identifier, and every
// value is a bound parameter. Rows go in and come out as maps of column name to value.
class DataBaseTool final {
public:
    using LogSink = std::function<void(const QString& text)>;

    static constexpr int kSchemaVersion = 18;
    static constexpr int kContactPageSize = 10;

    // The process-wide instance over the default folder, writing to the application log.
    static DataBaseTool& instance();
    // The per-user databases folder in the app data location; the document stores lie beside the files.
    [[nodiscard]] static QString defaultFolder();

    // A database in the given folder; log receives the app-log lines (the application log by default).
    explicit DataBaseTool(QString folder, LogSink log = {});
    ~DataBaseTool();
    DataBaseTool(const DataBaseTool&) = delete;
    DataBaseTool& operator=(const DataBaseTool&) = delete;

    [[nodiscard]] QString folder() const { return folder_; }
    // The channel and user id of the last open; later lazy opens use them again.
    [[nodiscard]] QString channel() const { return channel_; }
    [[nodiscard]] QString userId() const { return userId_; }
    [[nodiscard]] bool isDataBaseOpen() const;
    // The open connection (for the request cache's own statements), or null.
    [[nodiscard]] SQLite::Database* connection() const;

    // ---- File and lifecycle ----

    // Opens channel + ".db" in the folder at schema version 18 and prepares request_cache and the contact
    // tables. Completes in every case; a failure is logged and leaves the database absent.
    QCoro::Task<> openDataBase(QString channel, QString userId);
    QCoro::Task<> closeDataBase();

    // Told after each open (whether the database is open now) and after each close, so that what lives in
    // the file with its own state (the request cache) opens and closes with it.
    using OpenStateListener = std::function<void(bool isOpen)>;
    void setOpenStateListener(OpenStateListener listener) { openStateListener_ = std::move(listener); }

    // ---- Generic tables ----

    // "name type" of every field, joined by ",".
    [[nodiscard]] static std::string createTableFields(const TableFields& fields);
    QCoro::Task<> createDataTable(QString name, TableFields fields);
    // Adds the fields the table lacks (read from the table's own column list).
    QCoro::Task<> checkAndAddFields(QString name, TableFields fields);
    QCoro::Task<> createAllContactDataTable();

    // ---- Message table schema ----

    QCoro::Task<> createTable(QString name);
    // Opens the database when absent and creates the table when it does not exist; an existing table
    // is left as it is.
    QCoro::Task<> checkTable(QString name);
    QCoro::Task<bool> isTableExists(QString name);
    // Adds the columns older files lack.
    QCoro::Task<> updateDatabase(QString name);

    // ---- Message reads and writes ----

    // The new row id; 0 when the time token is already stored, the database is absent, or on an error.
    QCoro::Task<qint64> insertDataToDataBase(QString table, Row row);
    QCoro::Task<Rows> selectMessageWithTimeToken(QString table, QString timeToken);
    QCoro::Task<Rows> selectLoadMoreMessage(QString table, int limit, qint64 anchor, PageDirection direction,
                                            bool order = false, bool showMessage = false);
    QCoro::Task<Rows> selectAllMessage(QString table);
    QCoro::Task<Rows> selectUnreadMessages(QString table);
    QCoro::Task<Rows> selectImageAndVideoMessage(QString table);
    QCoro::Task<Rows> selectImageMessage(QString table);
    QCoro::Task<Rows> selectVideoMessage(QString table);
    QCoro::Task<Rows> selectFileMessage(QString table);
    // friends: the user's contacts in their row form (userId, nickName, friendRemark are read).
    QCoro::Task<Rows> selectTextMessage(QString table, QString searchText, Rows friends);

    QCoro::Task<> modifySendType(QString table, qint64 timeToken, int state);
    QCoro::Task<> modifyContinuousStatue(QString table, qint64 timeToken, int value);
    QCoro::Task<> modifyKeepStatue(QString table, qint64 timeToken, QString value);
    QCoro::Task<> modifyMessageTop(QString table, qint64 timeToken, bool pinned);
    QCoro::Task<> modifyMessageReadWithTimeToken(QString table, qint64 timeToken);
    // Marks every received row up to and including the time token read.
    QCoro::Task<> modifyMessageRead(QString table, qint64 upToTimeToken);
    QCoro::Task<> updateMessageEditWStatus(QString table, Row row);

    QCoro::Task<> virtualDeleteOnlyMessage(qint64 timeToken, QString table);
    QCoro::Task<> virtualDeleteMessagesOnLastTime(QString table, qint64 timeToken);
    QCoro::Task<> clearAllMessage(QString table);
    QCoro::Task<> deleteOnlyMessage(QString table, qint64 timeToken);
    QCoro::Task<> deleteTable(QString table);

    // ---- Contact tables ("friend_contacts", "group_contacts") ----

    QCoro::Task<bool> insertData(QString table, Row row);
    QCoro::Task<bool> update(QString table, Row row, KeyCondition where);
    QCoro::Task<bool> deleteData(QString table, KeyCondition where);
    // At most 10 rows, most recent latestTimeToken first, after skipping offset rows.
    QCoro::Task<Rows> getLimitDataList(QString table, int offset);
    // The number of stored friends.
    QCoro::Task<int> getTableCount();

private:
    enum class State { absent, open, closed };

    void openNow(const QString& channel, const QString& userId);
    void ensureOpen();
    [[nodiscard]] SQLite::Database* live() const;
    SQLite::Database& requireOpen() const;
    bool acceptTable(const QString& table);
    void refuseTable(const QString& table);
    void log(const QString& text) const;
    void tellOpenState() const
    {
        if (openStateListener_) {
            openStateListener_(isDataBaseOpen());
        }
    }

    void createDataTableNow(const QString& name, const TableFields& fields);
    void checkAndAddFieldsNow(const QString& name, const TableFields& fields);
    void createTableNow(const QString& name);
    void updateDatabaseNow(const QString& name);
    bool isTableExistsNow(const QString& name) const;
    qint64 insertMessageNow(SQLite::Database& db, const QString& table, const Row& row);
    Rows selectWhere(const QString& table, const std::string& condition);
    void updateByToken(const QString& table, qint64 timeToken, const std::string& column, const Row& value);

    QString folder_;
    LogSink log_;
    QString channel_;
    QString userId_;
    std::unique_ptr<SQLite::Database> db_;
    State state_ = State::absent;
    OpenStateListener openStateListener_;
};

} // namespace app
