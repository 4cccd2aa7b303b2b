#include "app/service/database/database_tool.h"

#include "app/core/file_utils.h"
#include "app/service/database/database_console.h"
#include "app/service/database/sql_names.h"
#include "platform/private_files.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

Q_LOGGING_CATEGORY(lcDatabase, "murvel.database")

namespace app {

namespace {

QString listText(const std::vector<std::string>& names) {
    QStringList parts;
    for (const auto& name : names) {
        parts << QString::fromStdString(name);
    }
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

} // namespace

DataBaseTool& DataBaseTool::instance() {
    static DataBaseTool tool(defaultFolder());
    return tool;
}

QString DataBaseTool::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/databases");
}

DataBaseTool::DataBaseTool(QString folder, LogSink log)
    : folder_(std::move(folder))
    , log_(log ? std::move(log) : LogSink([](const QString& text) { FileUtils::writeToLogFile(text); })) {}

DataBaseTool::~DataBaseTool() = default;

bool DataBaseTool::isDataBaseOpen() const {
    return db_ && state_ == State::open;
}

SQLite::Database* DataBaseTool::connection() const {
    return live();
}

SQLite::Database* DataBaseTool::live() const {
    return isDataBaseOpen() ? db_.get() : nullptr;
}

SQLite::Database& DataBaseTool::requireOpen() const {
    if (!isDataBaseOpen()) {
        throw DatabaseError("the database is not open");
    }
    return *db_;
}

void DataBaseTool::log(const QString& text) const {
    log_(text);
}

bool DataBaseTool::acceptTable(const QString& table) {
    if (isSafeChannelName(table)) {
        return true;
    }
    refuseTable(table);
    return false;
}

void DataBaseTool::refuseTable(const QString& table) {
    // The name is shown escaped: it came from outside and may hold anything.
    log(QStringLiteral("refused table name ") + QString::fromStdString(Row(table.toStdString()).dump()));
}

void DataBaseTool::ensureOpen() {
    // Only a database never opened (or whose open failed) opens lazily; a closed one stays closed
    // until the next sign-in opens it again.
    if (state_ == State::absent && !channel_.isEmpty()) {
        openNow(channel_, userId_);
    }
}

// ---- File and lifecycle ----

QCoro::Task<> DataBaseTool::openDataBase(QString channel, QString userId) {
    openNow(channel, userId);
    co_return;
}

void DataBaseTool::openNow(const QString& channel, const QString& userId) {
    channel_ = channel;
    userId_ = userId;
    if (!isSafeChannelName(channel)) {
        db_.reset();
        state_ = State::absent;
        log(QStringLiteral("打开数据库失败") + QStringLiteral("refused file name ") +
            QString::fromStdString(Row(channel.toStdString()).dump()));
        return;
    }
    const QString path = QDir(folder_).filePath(channel + QStringLiteral(".db"));
    try {
        const std::string file = path.toStdString();
        if (!isDataBaseOpen() || db_->getFilename() != QFileInfo(path).absoluteFilePath().toStdString()) {
            db_.reset();
            state_ = State::absent;
            if (!platform::makePrivateFolder(folder_)) {
                throw DatabaseError("cannot create the folder " + folder_.toStdString());
            }
            db_ = std::make_unique<SQLite::Database>(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        }
        SQLite::Transaction transaction(*db_);
        const int oldVersion = db_->execAndGet("PRAGMA user_version").getInt();
        if (oldVersion < kSchemaVersion) {
            // Every table is brought up to date by its own column check, so the upgrade only records itself.
            log(QStringLiteral("数据库升级 old_version == %1  new_version == %2")
                    .arg(oldVersion)
                    .arg(kSchemaVersion));
        }
        if (oldVersion != kSchemaVersion) {
            db_->exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
        }
        transaction.commit();
        state_ = State::open;
        log(QStringLiteral("打开数据库成功"));
    } catch (const std::exception& error) {
        db_.reset();
        state_ = State::absent;
        log(QStringLiteral("打开数据库失败") + errorText(error));
    }

    // The request cache and the contact tables: each does nothing without an open connection.
    if (auto* db = live()) {
        try {
            db->exec("CREATE TABLE IF NOT EXISTS request_cache (cacheKey TEXT PRIMARY KEY, userId TEXT, "
                     "responseString TEXT, timeSpace INTEGER)");
        } catch (const std::exception& error) {
            log(QStringLiteral("创建表request_cache失败-") + errorText(error));
        }
    }
    tellOpenState();
    createDataTableNow(QString::fromLatin1(FriendRow::tableName), FriendRow::tableFields());
    createDataTableNow(QString::fromLatin1(GroupRow::tableName), GroupRow::tableFields());
}

QCoro::Task<> DataBaseTool::closeDataBase() {
    if (isDataBaseOpen()) {
        db_.reset();
        state_ = State::closed;
        tellOpenState();
    }
    co_return;
}

// ---- Generic tables ----

std::string DataBaseTool::createTableFields(const TableFields& fields) {
    std::string text;
    for (const auto& field : fields) {
        if (!text.empty()) {
            text += ",";
        }
        text += quoteIdentifier(field.name) + " " + field.type;
    }
    return text;
}

QCoro::Task<> DataBaseTool::createDataTable(QString name, TableFields fields) {
    createDataTableNow(name, fields);
    co_return;
}

QCoro::Task<> DataBaseTool::checkAndAddFields(QString name, TableFields fields) {
    checkAndAddFieldsNow(name, fields);
    co_return;
}

QCoro::Task<> DataBaseTool::createAllContactDataTable() {
    createDataTableNow(QString::fromLatin1(FriendRow::tableName), FriendRow::tableFields());
    createDataTableNow(QString::fromLatin1(GroupRow::tableName), GroupRow::tableFields());
    co_return;
}

void DataBaseTool::createDataTableNow(const QString& name, const TableFields& fields) {
    auto* db = live();
    if (!db || !acceptTable(name)) {
        return;
    }
    try {
        db->exec("CREATE TABLE IF NOT EXISTS " + quoteIdentifier(name) + " (" + createTableFields(fields) +
                 ")");
    } catch (const std::exception& error) {
        log(QStringLiteral("创建表") + name + QStringLiteral("失败-") + errorText(error));
    }
    checkAndAddFieldsNow(name, fields);
}

namespace {

std::vector<std::string> columnNames(SQLite::Database& db, const QString& table) {
    std::vector<std::string> names;
    SQLite::Statement query(db, "PRAGMA table_info(" + quoteIdentifier(table) + ")");
    while (query.executeStep()) {
        names.push_back(query.getColumn("name").getString());
    }
    return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

void DataBaseTool::checkAndAddFieldsNow(const QString& name, const TableFields& fields) {
    auto* db = live();
    if (!db || !acceptTable(name)) {
        return;
    }
    // The table's own column list, so that an empty table from an older version is widened as well.
    std::vector<std::string> existing;
    try {
        existing = columnNames(*db, name);
    } catch (const std::exception& error) {
        log(QStringLiteral("查找表") + name + QStringLiteral("的字段失败-") + errorText(error));
        return;
    }
    for (const auto& field : fields) {
        if (contains(existing, field.name)) {
            continue;
        }
        try {
            db->exec("ALTER TABLE " + quoteIdentifier(name) + " ADD COLUMN " + quoteIdentifier(field.name) +
                     " " + field.type);
        } catch (const std::exception& error) {
            log(QStringLiteral("表") + name + QStringLiteral("添加字段") +
                QString::fromStdString(field.name) + QStringLiteral(" ") +
                QString::fromStdString(field.type) + QStringLiteral("失败-") + errorText(error));
        }
    }
}

// ---- Message table schema ----

QCoro::Task<> DataBaseTool::createTable(QString name) {
    createTableNow(name);
    co_return;
}

void DataBaseTool::createTableNow(const QString& name) {
    if (state_ == State::closed || !acceptTable(name)) {
        return;
    }
    if (auto* db = live()) {
        try {
            db->exec("CREATE TABLE IF NOT EXISTS " + quoteIdentifier(name) + " (" +
                     createTableFields(MessageRow::tableFields()) + ")");
        } catch (const std::exception& error) {
            qCWarning(lcDatabase).noquote() << "create table failed" << name << errorText(error);
        }
    }
    updateDatabaseNow(name);
}

QCoro::Task<> DataBaseTool::updateDatabase(QString name) {
    if (acceptTable(name)) {
        updateDatabaseNow(name);
    }
    co_return;
}

void DataBaseTool::updateDatabaseNow(const QString& name) {
    auto* db = live();
    std::vector<std::string> existing;
    if (db) {
        try {
            existing = columnNames(*db, name);
        } catch (const std::exception& error) {
            qCWarning(lcDatabase).noquote() << "table_info failed" << name << errorText(error);
        }
    }
    const QString columns = listText(existing);
    log(QStringLiteral("数据库升级->当前本地数据已有字段： ") + columns);

    for (const auto& step : MessageRow::widenings()) {
        if (contains(existing, step.column)) {
            continue;
        }
        if (step.logged) {
            log(QStringLiteral("Update ") + QString::fromStdString(step.column) + QStringLiteral("： ") +
                columns);
        }
        if (!db) {
            continue;
        }
        try {
            if (step.column == "isNotifyMessage") {
                // A second look at the create statement before altering.
                SQLite::Statement query(*db,
                                        "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?");
                query.bind(1, name.toStdString());
                if (query.executeStep() &&
                    query.getColumn(0).getString().find(step.column) != std::string::npos) {
                    continue;
                }
            }
            db->exec("ALTER TABLE " + quoteIdentifier(name) + " ADD COLUMN " + quoteIdentifier(step.column) +
                     " " + step.type);
            qCDebug(lcDatabase).noquote() << QString::fromStdString(step.added);
        } catch (const std::exception& error) {
            qCDebug(lcDatabase).noquote() << QString::fromStdString(step.failed) << errorText(error);
        }
    }
}

QCoro::Task<> DataBaseTool::checkTable(QString name) {
    if (acceptTable(name)) {
        ensureOpen();
        if (!isTableExistsNow(name)) {
            createTableNow(name);
        }
    }
    co_return;
}

QCoro::Task<bool> DataBaseTool::isTableExists(QString name) {
    co_return acceptTable(name) && isTableExistsNow(name);
}

bool DataBaseTool::isTableExistsNow(const QString& name) const {
    auto* db = live();
    if (!db) {
        return false;
    }
    try {
        SQLite::Statement query(*db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?");
        query.bind(1, name.toStdString());
        return query.executeStep();
    } catch (const std::exception& error) {
        qCWarning(lcDatabase).noquote() << "Error: " + errorText(error);
        return false;
    }
}

} // namespace app
