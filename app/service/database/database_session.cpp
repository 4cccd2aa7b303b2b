#include "app/service/database/database_session.h"

#include "app/service/database/database_console.h"
#include "app/service/database/sql_names.h"
#include "platform/private_files.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

Q_LOGGING_CATEGORY(lcDatabase, "murvel.database")

namespace app {

namespace {

// Another process that holds the file (a second copy of the program starting) is waited for this long.
constexpr int kBusyTimeoutMs = 5000;

QString listText(const std::vector<std::string>& names) {
    QStringList parts;
    for (const auto& name : names) {
        parts << QString::fromStdString(name);
    }
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

// Set once when the file opens. WAL with NORMAL syncs: a commit is a write to the log rather than
// several flushes, a crash of the program loses nothing, and a power cut only the last commits, which
// the server's history brings back.
void setPragmas(SQLite::Database& db) {
    db.setBusyTimeout(kBusyTimeoutMs);
    const std::string mode = db.execAndGet("PRAGMA journal_mode = WAL").getString();
    if (mode != "wal") {
        qCWarning(lcDatabase).noquote() << "the database keeps journal mode" << QString::fromStdString(mode);
    }
    db.exec("PRAGMA synchronous = NORMAL");
    registerRowPacking(db.getHandle());
}

} // namespace

DatabaseSession::DatabaseSession(QString folder, LogSink log, std::atomic<bool>& open)
    : folder_(std::move(folder))
    , log_(std::move(log))
    , openFlag_(open) {}

DatabaseSession::~DatabaseSession() {
    forgetConnection();
}

void DatabaseSession::setState(State state) {
    state_ = state;
    openFlag_.store(isOpen(), std::memory_order_release);
}

void DatabaseSession::forgetConnection() {
    // Compiled statements belong to the connection and go before it.
    statements_.clear();
    tables_.clear();
    tablesRead_ = false;
    db_.reset();
}

bool DatabaseSession::isOpen() const {
    return db_ && state_ == State::open;
}

SQLite::Database* DatabaseSession::live() const {
    return isOpen() ? db_.get() : nullptr;
}

SQLite::Database& DatabaseSession::requireOpen() const {
    if (!isOpen()) {
        throw DatabaseError("the database is not open");
    }
    return *db_;
}

void DatabaseSession::log(const QString& text) const {
    log_(text);
}

StatementUse DatabaseSession::statement(SQLite::Database& db, const QString& table, const std::string& sql) {
    return statements_.get(db, table.toStdString(), sql);
}

bool DatabaseSession::acceptTable(const QString& table) {
    if (isSafeChannelName(table)) {
        return true;
    }
    refuseTable(table);
    return false;
}

void DatabaseSession::refuseTable(const QString& table) {
    // The name is shown escaped: it came from outside and may hold anything.
    log(QStringLiteral("refused table name ") + QString::fromStdString(Row(table.toStdString()).dump()));
}

void DatabaseSession::ensureOpen() {
    // Only a database never opened (or whose open failed) opens lazily; a closed one stays closed
    // until the next sign-in opens it again.
    if (state_ == State::absent && !channel_.isEmpty()) {
        openDataBase(channel_, userId_);
    }
}

bool DatabaseSession::useConnection(const std::function<void(SQLite::Database&)>& work) {
    auto* db = live();
    if (!db) {
        return false;
    }
    work(*db);
    return true;
}

// ---- File and lifecycle ----

void DatabaseSession::openDataBase(const QString& channel, const QString& userId) {
    channel_ = channel;
    userId_ = userId;
    if (!isSafeChannelName(channel)) {
        forgetConnection();
        setState(State::absent);
        log(QStringLiteral("打开数据库失败") + QStringLiteral("refused file name ") +
            QString::fromStdString(Row(channel.toStdString()).dump()));
        return;
    }
    try {
        const std::string file = filePath(channel);
        if (!isOpen() || db_->getFilename() != file) {
            forgetConnection();
            setState(State::absent);
            if (!platform::makePrivateFolder(folder_)) {
                throw DatabaseError("cannot create the folder " + folder_.toStdString());
            }
            if (!adoptWarmConnection(file)) {
                // Only the database thread ever uses the connection, so SQLite's own lock around every
                // call is left out.
                db_ = std::make_unique<SQLite::Database>(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE |
                                                                   SQLite::OPEN_NOMUTEX);
                setPragmas(*db_);
            }
        }
        SQLite::Transaction transaction(*db_);
        const int oldVersion = db_->execAndGet("PRAGMA user_version").getInt();
        if (oldVersion < kDatabaseSchemaVersion) {
            // Every table is brought up to date by its own column check, so the upgrade only records itself.
            log(QStringLiteral("数据库升级 old_version == %1  new_version == %2")
                    .arg(oldVersion)
                    .arg(kDatabaseSchemaVersion));
        }
        if (oldVersion != kDatabaseSchemaVersion) {
            db_->exec("PRAGMA user_version = " + std::to_string(kDatabaseSchemaVersion));
        }
        transaction.commit();
        setState(State::open);
        log(QStringLiteral("打开数据库成功"));
    } catch (const std::exception& error) {
        forgetConnection();
        setState(State::absent);
        log(QStringLiteral("打开数据库失败") + databaseErrorText(error));
    }

    // The request cache and the contact tables: each does nothing without an open connection.
    if (auto* db = live()) {
        try {
            db->exec("CREATE TABLE IF NOT EXISTS request_cache (cacheKey TEXT PRIMARY KEY, userId TEXT, "
                     "responseString TEXT, timeSpace INTEGER)");
        } catch (const std::exception& error) {
            log(QStringLiteral("创建表request_cache失败-") + databaseErrorText(error));
        }
    }
    createAllContactDataTable();
}

void DatabaseSession::closeDataBase() {
    warm_.reset();
    if (isOpen()) {
        forgetConnection();
        setState(State::closed);
    }
}

std::string DatabaseSession::filePath(const QString& channel) const {
    return QFileInfo(QDir(folder_).filePath(channel + QStringLiteral(".db")))
        .absoluteFilePath()
        .toStdString();
}

namespace {

std::int64_t schemaVersion(SQLite::Database& db) {
    return db.execAndGet("PRAGMA schema_version").getInt64();
}

// The names of the file's tables, in one pass over the schema (the first statement parses all of it).
std::unordered_set<std::string> readTableNames(SQLite::Database& db) {
    std::unordered_set<std::string> names;
    SQLite::Statement query(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (query.executeStep()) {
        names.insert(query.getColumn(0).getString());
    }
    return names;
}

} // namespace

void DatabaseSession::warmUp(const QString& channel) {
    if (isOpen() || !isSafeChannelName(channel)) {
        return;
    }
    const std::string file = filePath(channel);
    if (warm_ && warm_->getFilename() == file) {
        return;
    }
    warm_.reset();
    warmTables_.clear();
    if (!QFileInfo::exists(QString::fromStdString(file))) {
        return; // a user never signed in here: the sign-in makes the file
    }
    try {
        auto db = std::make_unique<SQLite::Database>(file, SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX);
        setPragmas(*db);
        warmTables_ = readTableNames(*db);
        warmSchemaVersion_ = schemaVersion(*db);
        warm_ = std::move(db);
    } catch (const std::exception& error) {
        // The sign-in opens the file itself and reports what fails.
        warmTables_.clear();
        qCWarning(lcDatabase).noquote()
            << "the stored database was not read ahead" << databaseErrorText(error);
    }
}

bool DatabaseSession::adoptWarmConnection(const std::string& file) {
    std::unique_ptr<SQLite::Database> warm = std::move(warm_);
    std::unordered_set<std::string> names = std::move(warmTables_);
    warmTables_.clear();
    if (!warm || warm->getFilename() != file) {
        return false;
    }
    db_ = std::move(warm);
    try {
        // Another copy of the program may have changed the tables meanwhile: then they are read again.
        if (schemaVersion(*db_) == warmSchemaVersion_) {
            tables_ = std::move(names);
            tablesRead_ = true;
        }
    } catch (const std::exception& error) {
        log(databaseErrorText(error));
    }
    return true;
}

// ---- Generic tables ----

std::string DatabaseSession::createTableFields(const TableFields& fields) {
    std::string text;
    for (const auto& field : fields) {
        if (!text.empty()) {
            text += ",";
        }
        text += quoteIdentifier(field.name) + " " + field.type;
    }
    return text;
}

void DatabaseSession::createAllContactDataTable() {
    createDataTable(QString::fromLatin1(FriendRow::tableName), FriendRow::tableFields());
    createDataTable(QString::fromLatin1(GroupRow::tableName), GroupRow::tableFields());
    // The contacts are read newest activity first: the index holds them in that order.
    createActivityIndex(QString::fromLatin1(FriendRow::tableName), FriendRow::keyColumn);
    createActivityIndex(QString::fromLatin1(GroupRow::tableName), GroupRow::keyColumn);
}

void DatabaseSession::createActivityIndex(const QString& table, const std::string& key) {
    auto* db = live();
    if (!db) {
        return;
    }
    try {
        db->exec("CREATE INDEX IF NOT EXISTS " + quoteIdentifier(table.toStdString() + "_activity") + " ON " +
                 quoteIdentifier(table) + " (latestTimeToken DESC, " + quoteIdentifier(key) + ")");
    } catch (const std::exception& error) {
        log(QStringLiteral("创建索引") + table + QStringLiteral("失败-") + databaseErrorText(error));
    }
}

void DatabaseSession::createDataTable(const QString& name, const TableFields& fields) {
    auto* db = live();
    if (!db || !acceptTable(name)) {
        return;
    }
    try {
        db->exec("CREATE TABLE IF NOT EXISTS " + quoteIdentifier(name) + " (" + createTableFields(fields) +
                 ")");
        tables_.insert(name.toStdString());
    } catch (const std::exception& error) {
        log(QStringLiteral("创建表") + name + QStringLiteral("失败-") + databaseErrorText(error));
    }
    checkAndAddFields(name, fields);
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

void DatabaseSession::checkAndAddFields(const QString& name, const TableFields& fields) {
    auto* db = live();
    if (!db || !acceptTable(name)) {
        return;
    }
    // The table's own column list, so that an empty table from an older version is widened as well.
    std::vector<std::string> existing;
    try {
        existing = columnNames(*db, name);
    } catch (const std::exception& error) {
        log(QStringLiteral("查找表") + name + QStringLiteral("的字段失败-") + databaseErrorText(error));
        return;
    }
    for (const auto& field : fields) {
        if (contains(existing, field.name)) {
            continue;
        }
        // Statements kept for the table know its old columns.
        statements_.dropTable(name.toStdString());
        try {
            db->exec("ALTER TABLE " + quoteIdentifier(name) + " ADD COLUMN " + quoteIdentifier(field.name) +
                     " " + field.type);
        } catch (const std::exception& error) {
            log(QStringLiteral("表") + name + QStringLiteral("添加字段") +
                QString::fromStdString(field.name) + QStringLiteral(" ") +
                QString::fromStdString(field.type) + QStringLiteral("失败-") + databaseErrorText(error));
        }
    }
}

// ---- Message table schema ----

void DatabaseSession::createTable(const QString& name) {
    if (state_ == State::closed || !acceptTable(name)) {
        return;
    }
    if (auto* db = live()) {
        try {
            db->exec("CREATE TABLE IF NOT EXISTS " + quoteIdentifier(name) + " (" +
                     createTableFields(MessageRow::tableFields()) + ")");
            tables_.insert(name.toStdString());
        } catch (const std::exception& error) {
            qCWarning(lcDatabase).noquote() << "create table failed" << name << databaseErrorText(error);
        }
    }
    updateDatabase(name);
}

void DatabaseSession::updateDatabase(const QString& name) {
    if (!acceptTable(name)) {
        return;
    }
    auto* db = live();
    std::vector<std::string> existing;
    if (db) {
        try {
            existing = columnNames(*db, name);
        } catch (const std::exception& error) {
            qCWarning(lcDatabase).noquote() << "table_info failed" << name << databaseErrorText(error);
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
            statements_.dropTable(name.toStdString());
            db->exec("ALTER TABLE " + quoteIdentifier(name) + " ADD COLUMN " + quoteIdentifier(step.column) +
                     " " + step.type);
            qCDebug(lcDatabase).noquote() << QString::fromStdString(step.added);
        } catch (const std::exception& error) {
            qCDebug(lcDatabase).noquote() << QString::fromStdString(step.failed) << databaseErrorText(error);
        }
    }
}

void DatabaseSession::checkTable(const QString& name) {
    if (!acceptTable(name)) {
        return;
    }
    ensureOpen();
    auto* db = live();
    if (!db || !knownTable(*db, name)) {
        createTable(name);
    }
}

bool DatabaseSession::isTableExists(const QString& name) {
    if (!acceptTable(name)) {
        return false;
    }
    auto* db = live();
    return db && knownTable(*db, name);
}

bool DatabaseSession::knownTable(SQLite::Database& db, const QString& name) {
    if (!tablesRead_) {
        // The names are read once per connection, in one pass over the schema, rather than the schema
        // searched again for every conversation's table.
        try {
            tables_ = readTableNames(db);
            tablesRead_ = true;
        } catch (const std::exception& error) {
            qCWarning(lcDatabase).noquote() << "Error: " + databaseErrorText(error);
            return false;
        }
    }
    return tables_.contains(name.toStdString());
}

} // namespace app
