#pragma once

#include "app/service/http/check_net_work.h"
#include "app/service/http/http_types.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace SQLite {
class Database;
}

namespace app {

class DataBaseTool;

// The "request_cache" table of the signed-in user's database. Without an open database every read gives
// no rows and every write does nothing (0).
class CacheRequestDataBaseManager final {
public:
    // A connection used on the calling thread.
    using ConnectionSource = std::function<SQLite::Database*()>;
    // Runs work with the open connection where the connection lives and returns once it has run; false,
    // without running it, when no database is open.
    using ConnectionRunner = std::function<bool(const std::function<void(SQLite::Database&)>& work)>;
    using UserIdSource = std::function<QString()>;

    CacheRequestDataBaseManager(ConnectionSource connection, UserIdSource userId);
    CacheRequestDataBaseManager(ConnectionRunner connection, UserIdSource userId);

    // Takes the user id for the rows and creates the table, when the database is open.
    void openReuqestCache();
    // Forgets the user; until the next open nothing is read or written.
    void closeRequestCache();
    [[nodiscard]] bool isOpenDataBase() const;

    [[nodiscard]] QStringList queryRequestCache(const QString& key) const;
    qint64 insertRequestCache(const QString& key, const QString& text);
    int updateRequestCache(const QString& key, const QString& text);

private:
    bool run(const std::function<void(SQLite::Database&)>& work) const;

    ConnectionRunner m_connection;
    UserIdSource m_userId;
    QString m_heldUserId;
    bool m_opened = false;
};

// Answers and stores cache-first requests. The decisions run in the cache interceptor: whether a request
// is answered from the store (offline, or never-load), and whether a reply is kept. Only successful
// envelopes (status 0) are kept, so a stored failure can never replay: an earlier good copy stays.
class CacheRequestManager final {
public:
    using StatusSource = std::function<NetworkStatus()>;
    using ConsoleSink = std::function<void(const QString&)>;

    // Outcome of the request decision: go to the network, answer with a stored reply, or fail.
    struct Proceed {};
    using Decision = std::variant<Proceed, RawResponse, TransportError>;

    CacheRequestManager(CacheRequestDataBaseManager database, StatusSource status, ConsoleSink console = {});

    // The process-wide instance; its database is the signed-in user's one and the network state that of
    // CheckNetWork.
    static CacheRequestManager& instance();
    // How the process-wide instance runs its statements on the per-user database's connection.
    static void setDefaultConnectionSource(CacheRequestDataBaseManager::ConnectionRunner source);

    // Opens the cache for the current user (after the user's database has opened); a failure is written to
    // the console and leaves the cache closed.
    void initCacheRequestManager();
    void closeCacheRequestManager() { m_database.closeRequestCache(); }
    // Opens the cache whenever the database has opened and closes it when the database closes. The cache
    // still reads and writes through its own connection source, which must name that database's
    // connection.
    void followDatabase(DataBaseTool& database);
    [[nodiscard]] CacheRequestDataBaseManager& database() { return m_database; }

    // The stored reply of the last row for the key; throws when its text is not valid JSON.
    [[nodiscard]] std::optional<RawResponse> readCacheWithKey(const QString& key) const;
    [[nodiscard]] Decision onRequestIntercepter(const RequestOptions& request) const;
    void onResponseIntercepter(const RawResponse& reply);
    void saveResponseDataToCache(const QString& key, const RawResponse& reply);

    // The stored JSON of a reply: body, request description without "Authorization", status and extras.
    [[nodiscard]] static nlohmann::ordered_json storedForm(const RawResponse& reply);
    [[nodiscard]] static RawResponse fromStoredForm(const nlohmann::ordered_json& stored);
    [[nodiscard]] static QString keyOf(const RequestOptions& request);

private:
    [[nodiscard]] Decision answerFromStore(const RequestOptions& request) const;

    CacheRequestDataBaseManager m_database;
    StatusSource m_status;
    ConsoleSink m_console;
};

} // namespace app
