/*
 * Holds two SQLite connections, one for keyed JSON documents and one for log lines. addLog and
 * readLogReport open the files themselves when the log is closed; put, get, logRecords and the
 * deletes work only on a store that is already open. A failed log write closes the log connection,
 * so the next write or report opens and checks the file again. The connections have no lock of
 * their own here, so calls must come from one thread.
 */
#include "app/service/document_store_manager.h"

#include "app/core/console_log.h"
#include "app/core/lifecycle_timer.h"
#include "platform/private_files.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <SQLiteCpp/SQLiteCpp.h>

#include <stdexcept>

namespace app {

namespace {
constexpr char kKeyValueFile[] = "sample.db";
constexpr char kLogFile[] = "log.db";
constexpr char kPlatform[] = "windows"; // the server sorts reports by this name; kept on every OS
constexpr char kLogFormatDate[] = "2024-06-25";

QString appVersion() { return QStringLiteral(MURVEL_VERSION_NAME); }

// Takes the side files along: a leftover journal or write-ahead log could otherwise be applied to
// the new file made under the same name.
void removeDatabaseFiles(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        QFile::remove(path + QLatin1String(suffix));
    }
}
} // namespace

QString LogEntry::text() const
{
    return content + QStringLiteral(" time=") + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

DocumentStoreManager& DocumentStoreManager::instance()
{
    static DocumentStoreManager manager;
    return manager;
}

DocumentStoreManager::DocumentStoreManager() = default;
DocumentStoreManager::~DocumentStoreManager() = default;

QString DocumentStoreManager::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/databases");
}

// Closes both stores first, since open connections would go on using the old folder's files. An
// empty folder brings back the default.
void DocumentStoreManager::setFolder(const QString& folder)
{
    close();
    m_folder = folder;
}

QString DocumentStoreManager::folder() const { return m_folder.isEmpty() ? defaultFolder() : m_folder; }

void DocumentStoreManager::close()
{
    m_keyValueDb.reset();
    m_logDb.reset();
}

void DocumentStoreManager::openLogFile(const QString& path)
{
    auto db = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // The log may lose its last lines in a power cut, never its file: no sync on every line.
    db->exec("PRAGMA journal_mode=WAL");
    db->exec("PRAGMA synchronous=NORMAL");
    db->exec("CREATE TABLE IF NOT EXISTS log (id INTEGER PRIMARY KEY AUTOINCREMENT, value TEXT NOT NULL)");
    // A damaged file can still pass the statement above; the check reads every page.
    const std::string check = db->execAndGet("PRAGMA quick_check").getString();
    if (check != "ok") {
        throw std::runtime_error("log store check failed: " + check);
    }
    // Kept only once every step has passed, so m_logDb does not hold an unchecked connection; on a
    // throw, db closes the file as it unwinds.
    m_logDb = std::move(db);
}

// May be called again: a store that is open stays as it is, but each call that gets through
// appends another header record. The key-value file comes first, and if it fails the exception
// leaves before the log is touched.
void DocumentStoreManager::openDataBase()
{
    const QString dir = folder();
    platform::makePrivateFolder(dir);
    const QString keyValuePath = dir + QLatin1Char('/') + QLatin1String(kKeyValueFile);
    qInfo().noquote() << "dbPath == " + keyValuePath;
    if (!m_keyValueDb) {
        auto db = std::make_unique<SQLite::Database>(keyValuePath.toStdString(),
                                                     SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db->exec("CREATE TABLE IF NOT EXISTS documents (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        m_keyValueDb = std::move(db);
    }

    const QString logPath = dir + QLatin1Char('/') + QLatin1String(kLogFile);
    qInfo().noquote() << "logDbPath == " + logPath;
    if (!m_logDb) {
        try {
            openLogFile(logPath);
        } catch (const std::exception& error) {
            qWarning().noquote() << "Error opening logDb: " + QString::fromUtf8(error.what()) +
                                        ". Deleting corrupted file.";
            // The connection that failed was local to openLogFile and is closed by now, so it does
            // not hold the file during removal.
            m_logDb.reset();
            removeDatabaseFiles(logPath);
            if (QFile::exists(logPath)) {
                qWarning().noquote() << "Error deleting logDb file: " + logPath;
            }
            openLogFile(logPath);
        }
    }
    SQLite::Statement insert(*m_logDb, "INSERT INTO log (value) VALUES (?)");
    insert.bind(1, (QStringLiteral("log-version= ") + QLatin1String(kLogFormatDate) + QStringLiteral("  Platform = ") +
                    QLatin1String(kPlatform) + QStringLiteral("  app-version= ") + appVersion())
                       .toStdString());
    insert.exec();
}

// The result tells only whether the store is open; SQLite errors leave as exceptions. Values are
// kept as JSON, so the text abc is stored with its quotes, as get needs to parse it.
bool DocumentStoreManager::put(const QString& key, const nlohmann::ordered_json& value)
{
    if (!m_keyValueDb) {
        return false;
    }
    SQLite::Statement statement(*m_keyValueDb, "INSERT OR REPLACE INTO documents (key, value) VALUES (?, ?)");
    statement.bind(1, key.toStdString());
    statement.bind(2, value.dump());
    statement.exec();
    return true;
}

std::optional<nlohmann::ordered_json> DocumentStoreManager::get(const QString& key)
{
    if (!m_keyValueDb) {
        return std::nullopt;
    }
    SQLite::Statement query(*m_keyValueDb, "SELECT value FROM documents WHERE key = ?");
    query.bind(1, key.toStdString());
    if (!query.executeStep()) {
        put(key, "");
        return nlohmann::ordered_json("");
    }
    // The false turns off parse exceptions: bad JSON gives a discarded value, which is no object,
    // array or string and so ends as nothing, like numbers, booleans and null.
    auto value = nlohmann::ordered_json::parse(query.getColumn(0).getString(), nullptr, false);
    if (value.is_object() || value.is_array() || value.is_string()) {
        return value;
    }
    return std::nullopt;
}

bool DocumentStoreManager::ensureLogOpen()
{
    if (m_logDb) {
        return true;
    }
    try {
        openDataBase();
    } catch (const std::exception& error) {
        qWarning().noquote() << "document stores cannot be opened: " + QString::fromUtf8(error.what());
    }
    // Judged by the connection and not by the exception, because openDataBase can throw at the
    // header insert with the log already open.
    return m_logDb != nullptr;
}

LogEntry DocumentStoreManager::addLog(const QString& text)
{
    LogEntry entry{text, QDateTime::fromMSecsSinceEpoch(appScheduler().nowMs())};
    if (!ensureLogOpen()) {
        return entry;
    }
    try {
        // Trim and insert share one transaction, so a failure in between brings the trimmed
        // records back.
        SQLite::Transaction transaction(*m_logDb);
        const qint64 count = m_logDb->execAndGet("SELECT count(*) FROM log").getInt64();
        if (count >= kLogLimit) {
            SQLite::Statement trim(*m_logDb,
                                   "DELETE FROM log WHERE id IN (SELECT id FROM log ORDER BY id ASC LIMIT ?)");
            // Leaves 999 records so that the insert makes 1000. A count of 1000 deletes 1; a count
            // of 1005, possible because header records are added without trimming, deletes 6.
            trim.bind(1, static_cast<int64_t>(count - (kLogLimit - 1)));
            trim.exec();
        }
        SQLite::Statement insert(*m_logDb, "INSERT INTO log (value) VALUES (?)");
        insert.bind(1, entry.text().toStdString());
        insert.exec();
        transaction.commit();
    } catch (const std::exception& error) {
        // The caller never fails for lack of a store; the file is checked again at the next open.
        qWarning().noquote() << "log store write failed: " + QString::fromUtf8(error.what());
        // The transaction ended with the try block, which matters because it refers to this
        // connection.
        m_logDb.reset();
    }
    return entry;
}

QStringList DocumentStoreManager::logRecords() const
{
    QStringList records;
    if (!m_logDb) {
        return records;
    }
    SQLite::Statement query(*m_logDb, "SELECT value FROM log ORDER BY id ASC");
    while (query.executeStep()) {
        records.append(QString::fromStdString(query.getColumn(0).getString()));
    }
    return records;
}

DocumentStoreManager::LogReport DocumentStoreManager::readLogReport()
{
    LogReport report;
    if (!ensureLogOpen()) {
        report.text = QStringLiteral("日志数据库未初始化");
        return report;
    }
    QStringList records;
    try {
        SQLite::Statement query(*m_logDb, "SELECT id, value FROM log ORDER BY id DESC LIMIT ?");
        query.bind(1, static_cast<int64_t>(kLogLimit));
        while (query.executeStep()) {
            // Rows come newest first, so the first id is the newest; prepend below puts the texts
            // back in stored order.
            if (!report.lastId) {
                report.lastId = query.getColumn(0).getInt64();
            }
            records.prepend(QString::fromStdString(query.getColumn(1).getString()));
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "log store read failed: " + QString::fromUtf8(error.what());
        // A read that breaks off halfway reports no records: a kept lastId would let
        // deleteLogThrough remove ones the report does not contain.
        report.lastId.reset();
        records.clear();
    }
    for (const QString& record : records) {
        LogUtil::d(QStringLiteral("record == ") + record);
        report.text += QLatin1Char('\n') + record;
    }
    report.text += QStringLiteral("\nPlatform = ") + QLatin1String(kPlatform) + QStringLiteral("  app-version= ") +
                   appVersion();
    return report;
}

QString DocumentStoreManager::findLog() { return readLogReport().text; }

void DocumentStoreManager::deleteLog()
{
    if (m_logDb) {
        m_logDb->exec("DELETE FROM log");
    }
}

// AUTOINCREMENT does not reuse ids, even after deletes, so a record written after the report has a
// greater id and stays.
void DocumentStoreManager::deleteLogThrough(qint64 lastId)
{
    if (!m_logDb) {
        return;
    }
    SQLite::Statement remove(*m_logDb, "DELETE FROM log WHERE id <= ?");
    remove.bind(1, static_cast<int64_t>(lastId));
    remove.exec();
}

} // namespace app
