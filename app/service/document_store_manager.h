#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>

namespace SQLite {
class Database;
}

namespace app {

// One record of the application log: its text and when it was made.
struct LogEntry {
    QString content;
    QDateTime time;

    // content + " time=" + the time as "yyyy-MM-dd HH:mm:ss.zzz".
    QString text() const;
};

// The two small document stores beside the per-user database, both SQLite files holding JSON
// documents: "sample.db", a key-value store of a few lists and times, and "log.db", the newest 1000
// entries of the application log. One process-wide instance; everything runs on the UI thread, in order.
class DocumentStoreManager final {
public:
    static constexpr int kLogLimit = 1000;

    static DocumentStoreManager& instance();
    DocumentStoreManager();
    ~DocumentStoreManager();

    // The per-user data folder's "databases" folder unless another is set (tests, another profile).
    static QString defaultFolder();
    void setFolder(const QString& folder);
    QString folder() const;

    // Opens both files and appends the log's header record. A "log.db" that cannot be read is deleted and
    // made anew. Throws std::runtime_error when "sample.db", or the remade "log.db", cannot be opened.
    void openDataBase();
    void close();
    bool isKeyValueOpen() const { return m_keyValueDb != nullptr; }
    bool isLogOpen() const { return m_logDb != nullptr; }

    // False when "sample.db" is not open; otherwise stores the value, replacing an older one.
    bool put(const QString& key, const nlohmann::ordered_json& value);
    // Nothing when "sample.db" is not open. A key never written is first stored as the empty text. A map,
    // list or text is handed back; any other stored value gives nothing.
    std::optional<nlohmann::ordered_json> get(const QString& key);

    // Stores the entry (keeping the newest 1000) and hands it back, also when no store could take it.
    LogEntry addLog(const QString& text);
    // The log as a report reads it: the newest 1000 entries in store order, each after a line break, then a
    // line break and the platform line; "日志数据库未初始化" without a store. lastId is the newest entry
    // read, none when there was none.
    struct LogReport {
        QString text;
        std::optional<qint64> lastId;
    };
    LogReport readLogReport();
    // The text of readLogReport.
    QString findLog();
    // Removes every log record.
    void deleteLog();
    // Removes the records up to and including lastId (the older ones a report skipped too); the ones
    // written after it stay.
    void deleteLogThrough(qint64 lastId);
    // The stored log texts, oldest first.
    QStringList logRecords() const;

private:
    bool ensureLogOpen();
    void openLogFile(const QString& path);

    QString m_folder;
    std::unique_ptr<SQLite::Database> m_keyValueDb;
    std::unique_ptr<SQLite::Database> m_logDb;
};

} // namespace app
