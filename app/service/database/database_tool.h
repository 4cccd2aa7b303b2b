#pragma once

#include "app/service/database/database_types.h"
#include "app/service/database/row_forms.h"
#include "app/service/database/row_values.h"

#include <QCoroTask>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace app {

class DatabaseSession;
class DatabaseThread;
class LogRelay;

// The signed-in user's SQL database: one SQLite file per user, named after the user's own channel,
// holding one message table per conversation, the contact tables and the request cache.
//
// Every statement runs on the database's own thread, one at a time, in the order it was asked: each
// operation queues its work when it is called (a caller that does not await it still sees its effect
// in the next read) and the task it returns resumes its awaiting coroutine on the caller's own thread
// once the work has run (a statement that finishes within a fifth of a millisecond is waited for on the
// spot). So the UI thread never waits long for the disk, and the one connection is never touched from two
// threads. App-log lines go to the log sink on the thread that made the tool.
// Rows go in and come out as maps of column name to value.
class DataBaseTool final {
public:
    using LogSink = std::function<void(const QString& text)>;
    using ConnectionWork = std::function<void(SQLite::Database& connection)>;

    static constexpr int kSchemaVersion = kDatabaseSchemaVersion;
    static constexpr int kContactPageSize = app::kContactPageSize;

    // The process-wide instance over the default folder, writing to the application log.
    static DataBaseTool& instance();
    // The per-user databases folder in the app data location; the document stores lie beside the files.
    [[nodiscard]] static QString defaultFolder();

    // A database in the given folder; log receives the app-log lines (the application log by default).
    explicit DataBaseTool(QString folder, LogSink log = {});
    // Runs what is queued, closes the file and ends the thread.
    ~DataBaseTool();
    DataBaseTool(const DataBaseTool&) = delete;
    DataBaseTool& operator=(const DataBaseTool&) = delete;

    [[nodiscard]] QString folder() const { return folder_; }
    // The channel and user id of the last open asked for; later lazy opens use them again.
    [[nodiscard]] QString channel() const;
    [[nodiscard]] QString userId() const;
    // Whether a connection is open, as of the last statement that has run.
    [[nodiscard]] bool isDataBaseOpen() const;

    // Runs work with the open connection on the database thread, in turn with every statement; false,
    // without running it, when no database is open. The work must keep nothing of the connection.
    QCoro::Task<bool> useConnection(ConnectionWork work);
    // The same for a caller that cannot await (the request cache's interceptor): the calling thread waits
    // until the work has run, behind whatever was queued before it. Exceptions of the work are thrown here.
    bool useConnectionAndWait(const ConnectionWork& work);

    // ---- File and lifecycle ----

    // Opens channel + ".db" in the folder at schema version 18 and prepares request_cache and the contact
    // tables. Completes in every case; a failure is logged and leaves the database absent.
    QCoro::Task<> openDataBase(QString channel, QString userId);
    // Closes the connection once the statements queued before it have run.
    QCoro::Task<> closeDataBase();
    // Opens the stored file of the channel of the user expected to sign in (the last one) and reads its
    // schema on the database thread, while the sign-in page shows: the open of that channel after the
    // sign-in then waits for none of it. Nothing of the file is shown or read for the app before that open;
    // an open of another channel, or a close, drops it. Does nothing when a database is open or the channel
    // has no file.
    QCoro::Task<> warmUp(QString channel);

    // Told on the asking thread after each open (whether the database is open now) and after each close,
    // so that what lives in the file with its own state (the request cache) opens and closes with it.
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
    // Many messages in one transaction (a history page, a catch-up after reconnecting): the row id of
    // each as insertDataToDataBase gives it, in the order of rows; all 0 when the transaction fails.
    QCoro::Task<std::vector<qint64>> insertMessagesToDataBase(QString table, Rows rows);
    QCoro::Task<Rows> selectMessageWithTimeToken(QString table, QString timeToken);
    QCoro::Task<Rows> selectLoadMoreMessage(QString table, int limit, qint64 anchor, PageDirection direction,
                                            bool order = false, bool showMessage = false);
    // The newest page (selectLoadMoreMessage down from anchor, newest first, chat messages only) of each
    // table, in the order of the tables, in one visit of the database thread; a table not stored yet is
    // made (checkTable) and gives none.
    QCoro::Task<std::vector<Rows>> selectNewestPages(QStringList tables, int limit, qint64 anchor);
    QCoro::Task<Rows> selectAllMessage(QString table);
    QCoro::Task<Rows> selectUnreadMessages(QString table);
    QCoro::Task<Rows> selectImageAndVideoMessage(QString table);
    QCoro::Task<Rows> selectImageMessage(QString table);
    QCoro::Task<Rows> selectVideoMessage(QString table);
    QCoro::Task<Rows> selectFileMessage(QString table);
    // friends: the user's contacts in their row form (userId, nickName, friendRemark are read).
    QCoro::Task<Rows> selectTextMessage(QString table, QString searchText, Rows friends);
    // selectTextMessage over several tables in one visit of the database thread: the rows found in each
    // table, in the order of the tables; a table not stored (yet) gives none, and one that cannot be read
    // gives none and is logged.
    QCoro::Task<std::vector<Rows>> selectTextMessages(QStringList tables, QString searchText,
                                                      std::shared_ptr<const Rows> friends);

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
    // Every row of a contact table in the order of getLimitDataList, in one query.
    QCoro::Task<Rows> getAllContactRows(QString table);
    // The number of stored friends.
    QCoro::Task<int> getTableCount();

private:
    template <typename Work> auto ask(Work work);
    void tellOpenState() const;
    // A read whose rows the database thread hands over to be made into row maps on this thread.
    QCoro::Task<Rows> askRows(std::function<void(DatabaseSession&, ResultRows&)> read);

    QString folder_;
    std::shared_ptr<LogRelay> logs_;
    std::atomic<bool> open_{false};
    mutable std::mutex identityMutex_;
    QString channel_;
    QString userId_;
    OpenStateListener openStateListener_;
    // Cleared first when the tool ends: the coroutines still waiting for its jobs then stay suspended.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::unique_ptr<DatabaseSession> session_;
    // Last: it ends first, running what is queued while everything it uses is still there.
    std::unique_ptr<DatabaseThread> thread_;
};

} // namespace app
