/*
 * Gives the rest of the program an awaitable front to DatabaseSession, which is touched only on
 * the database thread once built. A call wraps its work in a lambda; ask posts it, and the
 * coroutine resumes with the outcome. Row reads mostly go through askRows, which starts on the
 * first rows while later ones are still being read. Jobs run in posting order, so a read asked
 * after a write sees that write. Only the channel and user id, behind a mutex, and the atomic open
 * flag are read without queuing.
 */
#include "app/service/database/database_tool.h"

#include "app/core/file_utils.h"
#include "app/service/database/database_session.h"
#include "app/service/database/database_thread.h"
#include "app/service/database/queued_result.h"

#include <QStandardPaths>

#include <future>
#include <type_traits>

namespace app {

// Built on the first call, which also starts the thread. The folder is fixed then, and Qt derives
// it from the application's name, so that name has to be set earlier.
DataBaseTool& DataBaseTool::instance() {
    static DataBaseTool tool(defaultFolder());
    return tool;
}

QString DataBaseTool::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/databases");
}

// An empty log falls back to the app's log file. The session's sink holds its own share of the
// relay, and the session keeps a reference to open_, which it updates from the database thread.
DataBaseTool::DataBaseTool(QString folder, LogSink log)
    : folder_(std::move(folder))
    , logs_(std::make_shared<LogRelay>(
          log ? std::move(log) : LogSink([](const QString& text) { FileUtils::writeToLogFile(text); })))
    , session_(std::make_unique<DatabaseSession>(
          folder_, [relay = logs_](QString text) { relay->write(std::move(text)); }, open_))
    , thread_(std::make_unique<DatabaseThread>()) {}

DataBaseTool::~DataBaseTool() {
    // Every outcome made by ask shares this flag, so it turns false before the remaining jobs are
    // drained below.
    alive_->store(false, std::memory_order_release);
    // The connection is closed where it lives, after everything asked before.
    thread_->post([this] { session_.reset(); });
    // Ending the thread runs what is still queued, the session's reset last, and joins. Jobs
    // posted earlier hold a raw session pointer, which stays valid because of this order.
    thread_.reset();
}

QString DataBaseTool::channel() const {
    const std::lock_guard lock(identityMutex_);
    return channel_;
}

QString DataBaseTool::userId() const {
    const std::lock_guard lock(identityMutex_);
    return userId_;
}

bool DataBaseTool::isDataBaseOpen() const {
    // Pairs with the release store in DatabaseSession::setState. The answer is a snapshot: an open
    // or close still in the queue does not show in it.
    return open_.load(std::memory_order_acquire);
}

// Queues work for the database thread at once and gives what the caller awaits. The work may refer to the
// calling coroutine's parameters: the coroutine stays suspended in its frame until the work has run, also
// when nobody awaits its task, so the values are made and freed on the caller's thread and only read on
// the database thread.
template <typename Work> auto DataBaseTool::ask(Work work) {
    using T = std::invoke_result_t<Work&, DatabaseSession&>;
    // Shared by the job and the awaiting side, so it lasts until both are done with it.
    auto outcome = std::make_shared<Outcome<T>>();
    outcome->setOwnerAlive(alive_);
    // A job is a std::function and must be copyable, so work may not capture a move-only value
    // such as a unique_ptr.
    const bool atOnce = thread_->post([outcome, work = std::move(work), session = session_.get()]() mutable {
        outcome->run(work, *session);
        outcome->finish();
    });
    return Queued<T>(std::move(outcome), logs_, atOnce);
}

// read usually refers to the calling coroutine's parameters, so that caller has to await the task
// within its own frame. result lives in this frame and is filled from the database thread.
QCoro::Task<Rows> DataBaseTool::askRows(std::function<void(DatabaseSession&, ResultRows&)> read) {
    ResultRows result;
    auto done = ask([&](DatabaseSession& session) { read(session, result); });
    // The first rows are made into row maps here while the database thread reads the others.
    done.meanwhile([&result] { result.takeHandedOver(); });
    co_await done;
    // The read has ended once the await returns, so finish sees the complete result.
    co_return result.finish();
}

// The parameters of these coroutines are taken by value on purpose: a reference would be kept as a
// reference in the frame and could dangle while the job waits its turn.
QCoro::Task<bool> DataBaseTool::useConnection(ConnectionWork work) {
    auto done = ask([&](DatabaseSession& session) { return session.useConnection(work); });
    co_return co_await done;
}

// Blocks until everything queued earlier has run as well. On the database thread the work runs
// directly, because waiting there for a job queued behind the current one would never end. False
// means no connection was open and work did not run.
bool DataBaseTool::useConnectionAndWait(const ConnectionWork& work) {
    if (thread_->isCurrent()) {
        return session_->useConnection(work);
    }
    // The promise is the job's own, so that it outlives the moment the waiting caller goes on.
    auto promise = std::make_shared<std::promise<bool>>();
    std::future<bool> ran = promise->get_future();
    // work can go by reference, as the caller stays blocked in get until the promise is set, which
    // happens after work has returned or thrown.
    thread_->post([promise, &work, session = session_.get()] {
        try {
            promise->set_value(session->useConnection(work));
        } catch (...) {
            // Carries the failure to the caller, where get throws it again. If it escaped to
            // DatabaseThread::run it would be swallowed there, and the caller, whose own pointer
            // keeps the promise alive, would wait forever.
            promise->set_exception(std::current_exception());
        }
    });
    const bool result = ran.get();
    logs_->deliver();
    return result;
}

// ---- File and lifecycle ----

QCoro::Task<> DataBaseTool::openDataBase(QString channel, QString userId) {
    {
        // Recorded before the job is queued, so channel and userId give the new values while the
        // open is still waiting, and keep them when it fails.
        const std::lock_guard lock(identityMutex_);
        channel_ = channel;
        userId_ = userId;
    }
    auto done = ask([&](DatabaseSession& session) { session.openDataBase(channel, userId); });
    co_await done;
    // The session catches a failed open itself and falls back to absent, so the listener is told
    // false then rather than this task throwing.
    tellOpenState();
}

QCoro::Task<> DataBaseTool::closeDataBase() {
    // Read before the close is queued, since afterwards the flag is false either way. Closing a
    // database that is not open thus tells the listener nothing.
    const bool wasOpen = isDataBaseOpen();
    auto done = ask([](DatabaseSession& session) { session.closeDataBase(); });
    co_await done;
    if (wasOpen) {
        tellOpenState();
    }
}

// Leaves the identity, the open flag and the listener alone: a warmed connection counts as open
// only after openDataBase has adopted it.
QCoro::Task<> DataBaseTool::warmUp(QString channel) {
    auto done = ask([&](DatabaseSession& session) { session.warmUp(channel); });
    co_await done;
}

void DataBaseTool::tellOpenState() const {
    if (openStateListener_) {
        openStateListener_(isDataBaseOpen());
    }
}

// ---- Generic tables ----

std::string DataBaseTool::createTableFields(const TableFields& fields) {
    // Only builds text and needs no connection, so it runs on the caller's thread without queuing.
    return DatabaseSession::createTableFields(fields);
}

// An existing table is kept and widened by the columns it lacks. SQL failures are only logged, so
// the task's end does not prove that the table exists.
QCoro::Task<> DataBaseTool::createDataTable(QString name, TableFields fields) {
    auto done = ask([&](DatabaseSession& session) { session.createDataTable(name, fields); });
    co_await done;
}

QCoro::Task<> DataBaseTool::checkAndAddFields(QString name, TableFields fields) {
    auto done = ask([&](DatabaseSession& session) { session.checkAndAddFields(name, fields); });
    co_await done;
}

QCoro::Task<> DataBaseTool::createAllContactDataTable() {
    auto done = ask([](DatabaseSession& session) { session.createAllContactDataTable(); });
    co_await done;
}

// ---- Message table schema ----

QCoro::Task<> DataBaseTool::createTable(QString name) {
    auto done = ask([&](DatabaseSession& session) { session.createTable(name); });
    co_await done;
}

// Unlike createTable, this can first open the recorded channel if its last open failed. After
// closeDataBase it opens nothing and creates nothing.
QCoro::Task<> DataBaseTool::checkTable(QString name) {
    auto done = ask([&](DatabaseSession& session) { session.checkTable(name); });
    co_await done;
}

// False also covers a refused name, a missing connection and a failed schema read, so it is no
// proof that the table is absent.
QCoro::Task<bool> DataBaseTool::isTableExists(QString name) {
    auto done = ask([&](DatabaseSession& session) { return session.isTableExists(name); });
    co_return co_await done;
}

QCoro::Task<> DataBaseTool::updateDatabase(QString name) {
    auto done = ask([&](DatabaseSession& session) { session.updateDatabase(name); });
    co_await done;
}

// ---- Message reads and writes ----

QCoro::Task<qint64> DataBaseTool::insertDataToDataBase(QString table, Row row) {
    auto done = ask([&](DatabaseSession& session) { return session.insertDataToDataBase(table, row); });
    co_return co_await done;
}

// The batch is a single job, so no other queued call can run between its rows.
QCoro::Task<std::vector<qint64>> DataBaseTool::insertMessagesToDataBase(QString table, Rows rows) {
    auto done = ask([&](DatabaseSession& session) { return session.insertMessagesToDataBase(table, rows); });
    co_return co_await done;
}

QCoro::Task<Rows> DataBaseTool::selectMessageWithTimeToken(QString table, QString timeToken) {
    auto rows = askRows([&](DatabaseSession& session, ResultRows& into) {
        session.selectMessageWithTimeToken(into, table, timeToken);
    });
    co_return co_await rows;
}

QCoro::Task<Rows> DataBaseTool::selectLoadMoreMessage(QString table, int limit, qint64 anchor,
                                                      PageDirection direction, bool order, bool showMessage) {
    auto rows = askRows([&](DatabaseSession& session, ResultRows& into) {
        session.selectLoadMoreMessage(into, table, limit, anchor, direction, order, showMessage);
    });
    co_return co_await rows;
}

// Uses ask because the answer is one Rows per page, built whole on the database thread; askRows
// hands over a single list.
QCoro::Task<std::vector<Rows>> DataBaseTool::selectNewestPages(QStringList tables, int limit, qint64 anchor) {
    auto done =
        ask([&](DatabaseSession& session) { return session.selectNewestPages(tables, limit, anchor); });
    co_return co_await done;
}

QCoro::Task<Rows> DataBaseTool::selectAllMessage(QString table) {
    auto rows =
        askRows([&](DatabaseSession& session, ResultRows& into) { session.selectAllMessage(into, table); });
    co_return co_await rows;
}

QCoro::Task<Rows> DataBaseTool::selectUnreadMessages(QString table) {
    auto rows = askRows(
        [&](DatabaseSession& session, ResultRows& into) { session.selectUnreadMessages(into, table); });
    co_return co_await rows;
}

QCoro::Task<Rows> DataBaseTool::selectImageAndVideoMessage(QString table) {
    auto rows = askRows(
        [&](DatabaseSession& session, ResultRows& into) { session.selectImageAndVideoMessage(into, table); });
    co_return co_await rows;
}

QCoro::Task<Rows> DataBaseTool::selectImageMessage(QString table) {
    auto rows =
        askRows([&](DatabaseSession& session, ResultRows& into) { session.selectImageMessage(into, table); });
    co_return co_await rows;
}

QCoro::Task<Rows> DataBaseTool::selectVideoMessage(QString table) {
    auto rows =
        askRows([&](DatabaseSession& session, ResultRows& into) { session.selectVideoMessage(into, table); });
    co_return co_await rows;
}

QCoro::Task<Rows> DataBaseTool::selectFileMessage(QString table) {
    auto rows =
        askRows([&](DatabaseSession& session, ResultRows& into) { session.selectFileMessage(into, table); });
    co_return co_await rows;
}

QCoro::Task<Rows> DataBaseTool::selectTextMessage(QString table, QString searchText, Rows friends) {
    auto done =
        ask([&](DatabaseSession& session) { return session.selectTextMessage(table, searchText, friends); });
    co_return co_await done;
}

QCoro::Task<std::vector<Rows>> DataBaseTool::selectTextMessages(QStringList tables, QString searchText,
                                                                std::shared_ptr<const Rows> friends) {
    // Stands for a null friends pointer, so null and an empty list search alike. Being a named
    // const Rows, it also lets the choice below yield a reference; a temporary there would copy
    // the whole friends list.
    static const Rows none;
    auto done = ask([&](DatabaseSession& session) {
        return session.selectTextMessages(tables, searchText, friends ? *friends : none);
    });
    co_return co_await done;
}

QCoro::Task<> DataBaseTool::modifySendType(QString table, qint64 timeToken, int state) {
    // The column is a literal here because SQL cannot bind an identifier as a parameter; it must
    // not come from a caller's text.
    auto done =
        ask([&](DatabaseSession& session) { session.updateByToken(table, timeToken, "isSendType", state); });
    co_await done;
}

QCoro::Task<> DataBaseTool::modifyContinuousStatue(QString table, qint64 timeToken, int value) {
    auto done = ask([&](DatabaseSession& session) {
        session.updateByToken(table, timeToken, "continuousStatue", value);
    });
    co_await done;
}

QCoro::Task<> DataBaseTool::modifyKeepStatue(QString table, qint64 timeToken, QString value) {
    // Passed on as a string value, where the neighbouring setters pass a number.
    auto done = ask([&](DatabaseSession& session) {
        session.updateByToken(table, timeToken, "isKeep", value.toStdString());
    });
    co_await done;
}

QCoro::Task<> DataBaseTool::modifyMessageTop(QString table, qint64 timeToken, bool pinned) {
    // Turns the flag into the number 1 or 0, so that the Row is not made from a bool.
    auto done = ask(
        [&](DatabaseSession& session) { session.updateByToken(table, timeToken, "isTop", pinned ? 1 : 0); });
    co_await done;
}

QCoro::Task<> DataBaseTool::modifyMessageReadWithTimeToken(QString table, qint64 timeToken) {
    auto done =
        ask([&](DatabaseSession& session) { session.modifyMessageReadWithTimeToken(table, timeToken); });
    co_await done;
}

QCoro::Task<> DataBaseTool::modifyMessageRead(QString table, qint64 upToTimeToken) {
    auto done = ask([&](DatabaseSession& session) { session.modifyMessageRead(table, upToTimeToken); });
    co_await done;
}

QCoro::Task<> DataBaseTool::updateMessageEditWStatus(QString table, Row row) {
    auto done = ask([&](DatabaseSession& session) { session.updateMessageEditWStatus(table, row); });
    co_await done;
}

// Takes the token before the table, the reverse of its neighbours. It sets deleteStatue to 2
// through the same single-column update as the setters above.
QCoro::Task<> DataBaseTool::virtualDeleteOnlyMessage(qint64 timeToken, QString table) {
    auto done =
        ask([&](DatabaseSession& session) { session.updateByToken(table, timeToken, "deleteStatue", 2); });
    co_await done;
}

QCoro::Task<> DataBaseTool::virtualDeleteMessagesOnLastTime(QString table, qint64 timeToken) {
    auto done =
        ask([&](DatabaseSession& session) { session.virtualDeleteMessagesOnLastTime(table, timeToken); });
    co_await done;
}

QCoro::Task<> DataBaseTool::clearAllMessage(QString table) {
    auto done = ask([&](DatabaseSession& session) { session.clearAllMessage(table); });
    co_await done;
}

QCoro::Task<> DataBaseTool::deleteOnlyMessage(QString table, qint64 timeToken) {
    auto done = ask([&](DatabaseSession& session) { session.deleteOnlyMessage(table, timeToken); });
    co_await done;
}

QCoro::Task<> DataBaseTool::deleteTable(QString table) {
    auto done = ask([&](DatabaseSession& session) { session.deleteTable(table); });
    co_await done;
}

// ---- Contact tables ----

QCoro::Task<bool> DataBaseTool::insertData(QString table, Row row) {
    auto done = ask([&](DatabaseSession& session) { return session.insertData(table, row); });
    co_return co_await done;
}

QCoro::Task<bool> DataBaseTool::update(QString table, Row row, KeyCondition where) {
    auto done = ask([&](DatabaseSession& session) { return session.update(table, row, where); });
    co_return co_await done;
}

QCoro::Task<bool> DataBaseTool::deleteData(QString table, KeyCondition where) {
    auto done = ask([&](DatabaseSession& session) { return session.deleteData(table, where); });
    co_return co_await done;
}

// The limit is left at kContactPageSize, so a caller pages by raising offset by that amount.
QCoro::Task<Rows> DataBaseTool::getLimitDataList(QString table, int offset) {
    auto rows = askRows(
        [&](DatabaseSession& session, ResultRows& into) { session.getLimitDataList(into, table, offset); });
    co_return co_await rows;
}

QCoro::Task<Rows> DataBaseTool::getAllContactRows(QString table) {
    // Offset 0 with kAllRows reads the whole table in one job. Paging would take several, and a
    // write between them could shift rows across a page border.
    auto rows = askRows([&](DatabaseSession& session, ResultRows& into) {
        session.getLimitDataList(into, table, 0, DatabaseSession::kAllRows);
    });
    co_return co_await rows;
}

QCoro::Task<int> DataBaseTool::getTableCount() {
    auto done = ask([](DatabaseSession& session) { return session.getTableCount(); });
    co_return co_await done;
}

} // namespace app
