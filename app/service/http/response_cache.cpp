/*
 * Keeps successful replies as JSON rows in an SQLite table and answers requests from them when the
 * network is down or the policy asks for stored data alone. CacheRequestManager makes the
 * decisions and converts replies, while CacheRequestDataBaseManager runs the SQL. A request passes
 * onRequestIntercepter, which lets it proceed or answers it from the store, and a reply passes
 * onResponseIntercepter, which may save it. The table must first be opened through
 * initCacheRequestManager, which followDatabase ties to the database's open state. Until then
 * reads find nothing and writes do nothing.
 */
#include "app/service/http/response_cache.h"

#include "app/service/database/database_tool.h"
#include "app/service/http/http_session.h"

#include <QDateTime>
#include <QDebug>

#include <SQLiteCpp/SQLiteCpp.h>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

std::string utf8(const QString& text) { return text.toStdString(); }

CacheRequestDataBaseManager::ConnectionRunner& defaultConnection()
{
    // A function-local static is built on first use, so it is ready whatever the start-up order of
    // other globals. It is returned by reference so that setDefaultConnectionSource can replace
    // it.
    static CacheRequestDataBaseManager::ConnectionRunner source;
    return source;
}

Json headersJson(const Headers& headers, bool withoutAuthorization)
{
    Json map = Json::object();
    for (const auto& [name, value] : headers) {
        // Header names are case-insensitive, so "authorization" must be dropped as well.
        if (withoutAuthorization && name.compare("Authorization", Qt::CaseInsensitive) == 0) {
            continue;
        }
        // A JSON object holds one value per name, so of a header that occurs twice the last value
        // is kept.
        map[name.toStdString()] = value.toStdString();
    }
    return map;
}

Headers headersFrom(const Json& map)
{
    Headers headers;
    if (map.is_object()) {
        for (const auto& [name, value] : map.items()) {
            // Values that are not strings are skipped, because get<std::string>() would throw on
            // them.
            if (value.is_string()) {
                headers.emplace_back(QByteArray::fromStdString(name), QByteArray::fromStdString(value.get<std::string>()));
            }
        }
    }
    return headers;
}

Json millis(std::chrono::milliseconds value) { return Json(static_cast<qint64>(value.count())); }

// Gives an empty string when the key is missing or its value is not a string. A map that is no
// object gives the same result, since nlohmann's find then returns end().
QString cacheEntryText(const Json& map, const char* key)
{
    const auto found = map.find(key);
    return found != map.end() && found->is_string() ? QString::fromStdString(found->get<std::string>()) : QString();
}
} // namespace

// ---- CacheRequestDataBaseManager ----

CacheRequestDataBaseManager::CacheRequestDataBaseManager(ConnectionSource connection, UserIdSource userId)
    : m_connection([source = std::move(connection)](const std::function<void(SQLite::Database&)>& work) {
        // Adapts a source that returns a pointer to the runner form used everywhere else. A null
        // pointer means the work is not run, and the result tells the caller so.
        SQLite::Database* db = source ? source() : nullptr;
        if (db) {
            work(*db);
        }
        return db != nullptr;
    })
    , m_userId(std::move(userId))
{
}

// A runner passed in directly must return true only if it ran the work, because openReuqestCache
// takes true to mean that the table exists.
CacheRequestDataBaseManager::CacheRequestDataBaseManager(ConnectionRunner connection, UserIdSource userId)
    : m_connection(std::move(connection))
    , m_userId(std::move(userId))
{
}

bool CacheRequestDataBaseManager::run(const std::function<void(SQLite::Database&)>& work) const
{
    return m_connection && m_connection(work);
}

// Creates the table if needed and fixes the user whose rows are used from now on. The id is held
// rather than asked for on each query, so a change of user takes effect only after another open.
void CacheRequestDataBaseManager::openReuqestCache()
{
    const QString userId = m_userId ? m_userId() : QString();
    const bool opened = run([](SQLite::Database& db) {
        db.exec("CREATE TABLE IF NOT EXISTS request_cache ( cacheKey TEXT PRIMARY KEY , userId TEXT ,responseString "
                "TEXT, timeSpace INTEGER )");
    });
    // Without a connection the flag and the held user stay as they were. An SQL error leaves by
    // exception instead, and initCacheRequestManager then closes the cache.
    if (!opened) {
        return;
    }
    m_heldUserId = userId;
    m_opened = true;
}

// Only ends the use of the table: the rows stay, and the SQLite connection is not touched.
void CacheRequestDataBaseManager::closeRequestCache()
{
    m_opened = false;
    m_heldUserId.clear();
}

bool CacheRequestDataBaseManager::isOpenDataBase() const
{
    // The flag alone is not enough, since the connection may have gone since the open. Running
    // empty work shows whether one is available now.
    return m_opened && run([](SQLite::Database&) {});
}

QStringList CacheRequestDataBaseManager::queryRequestCache(const QString& key) const
{
    QStringList rows;
    if (!m_opened) {
        return rows;
    }
    // The lambda writes to a local by reference, so the runner must finish the work before it
    // returns. The same holds for the insert and the update below.
    run([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT responseString FROM request_cache WHERE cacheKey= ? AND userId = ?");
        query.bind(1, utf8(key));
        query.bind(2, utf8(m_heldUserId));
        while (query.executeStep()) {
            rows.append(QString::fromStdString(query.getColumn(0).getString()));
        }
    });
    return rows;
}

qint64 CacheRequestDataBaseManager::insertRequestCache(const QString& key, const QString& text)
{
    qint64 rowId = 0;
    if (!m_opened) {
        return rowId;
    }
    run([&](SQLite::Database& db) {
        // cacheKey alone is the primary key, so a key has one row across all users. REPLACE is
        // needed because a row held by another user is invisible to the query and the update, and
        // a plain INSERT would then fail on the constraint.
        SQLite::Statement insert(
            db, "INSERT OR REPLACE INTO request_cache(cacheKey, userId, responseString,timeSpace)  VALUES(?, ?, ?, ?)");
        insert.bind(1, utf8(key));
        insert.bind(2, utf8(m_heldUserId));
        insert.bind(3, utf8(text));
        insert.bind(4, static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()));
        insert.exec();
        // Must be read on the same connection straight after the insert, because a later insert
        // there would change it. The result stays 0 when nothing was stored.
        rowId = db.getLastInsertRowid();
    });
    return rowId;
}

int CacheRequestDataBaseManager::updateRequestCache(const QString& key, const QString& text)
{
    int changed = 0;
    if (!m_opened) {
        return changed;
    }
    run([&](SQLite::Database& db) {
        SQLite::Statement update(
            db, "UPDATE request_cache SET responseString = ?, timeSpace = ? WHERE cacheKey = ? AND userId = ?");
        update.bind(1, utf8(text));
        update.bind(2, static_cast<int64_t>(QDateTime::currentMSecsSinceEpoch()));
        update.bind(3, utf8(key));
        update.bind(4, utf8(m_heldUserId));
        // exec() gives the number of changed rows, so 0 means that the cache is not open, there is
        // no connection, or this user has no row with the key.
        changed = update.exec();
    });
    return changed;
}

// ---- CacheRequestManager ----

CacheRequestManager::CacheRequestManager(CacheRequestDataBaseManager database, StatusSource status,
                                         ConsoleSink console)
    : m_database(std::move(database))
    , m_status(std::move(status))
    , m_console(std::move(console))
{
    if (!m_console) {
        m_console = [](const QString& text) { qWarning().noquote() << text; };
    }
}

void CacheRequestManager::setDefaultConnectionSource(CacheRequestDataBaseManager::ConnectionRunner source)
{
    defaultConnection() = std::move(source);
}

void CacheRequestManager::initCacheRequestManager()
{
    try {
        m_database.openReuqestCache();
    } catch (const std::exception& error) {
        // Closing puts the cache in a known state after a failed open: reads then give no rows and
        // writes are skipped, while the app carries on.
        m_database.closeRequestCache();
        m_console(QStringLiteral("e") + QString::fromUtf8(error.what()));
    }
}

void CacheRequestManager::followDatabase(DataBaseTool& database)
{
    // The listener captures this, so the manager must outlive the listener. Opening reads the user
    // id, so that id has to be in place before the database reports itself open.
    database.setOpenStateListener([this](bool isOpen)
    {
        if (isOpen) {
            initCacheRequestManager();
        } else {
            closeCacheRequestManager();
        }
    });
}

CacheRequestManager& CacheRequestManager::instance()
{
    static CacheRequestManager manager(
        CacheRequestDataBaseManager(
            CacheRequestDataBaseManager::ConnectionRunner([](const std::function<void(SQLite::Database&)>& work) {
                // The connection is looked up on each call, so it can be set or replaced after the
                // manager has been created.
                return defaultConnection() && defaultConnection()(work);
            }),
            [] { return httpSession().userId(); }),
        [] { return CheckNetWork::instance().status.value(); });
    return manager;
}

// The key is read from the request's extras, not computed here. A request without one yields an
// empty key, which the callers treat as not cacheable.
QString CacheRequestManager::keyOf(const RequestOptions& request)
{
    return cacheEntryText(request.extras, "md5CacheKey");
}

namespace {
// A group's join password stays in memory: the group replies lose it before they are kept.
Json withoutJoinPasswords(Json value) {
    // Works on its own copy, so the reply passed on to the app keeps its fields. The recursion
    // reaches every depth: {"list":[{"id":1,"groupPwd":"x"}]} becomes {"list":[{"id":1}]}.
    if (value.is_object()) {
        value.erase("groupPwd");
        for (auto& item : value.items()) {
            item.value() = withoutJoinPasswords(std::move(item.value()));
        }
    } else if (value.is_array()) {
        for (Json& element : value) {
            element = withoutJoinPasswords(std::move(element));
        }
    }
    return value;
}
} // namespace

Json CacheRequestManager::storedForm(const RawResponse& reply)
{
    const RequestOptions& request = reply.request;
    Json options = Json::object();
    options["method"] = utf8(request.method);
    options["sendTimeout"] = nullptr;
    options["receiveTimeout"] = millis(request.receiveTimeout);
    options["connectTimeout"] = millis(request.connectTimeout);
    options["data"] = request.data;
    options["path"] = utf8(request.path);
    options["queryParameters"] = Json::object();
    options["baseUrl"] = utf8(request.baseUrl);
    options["extra"] = request.extras;
    // The login token never reaches a cache row.
    options["headers"] = headersJson(request.headers, true);
    options["contentType"] = request.header("content-type").toStdString();

    Json stored = Json::object();
    // The path prefix decides whether join passwords are removed, so a new group endpoint needs
    // this prefix to be covered.
    stored["data"] = request.path.startsWith(QLatin1String("manage/group/"))
                         ? withoutJoinPasswords(reply.body)
                         : reply.body;
    stored["requestOptions"] = std::move(options);
    stored["statusCode"] = reply.statusCode;
    stored["statusMessage"] = utf8(reply.statusMessage);
    stored["extra"] = reply.extras;
    return stored;
}

// Reverses storedForm as far as a reply needs it; the timeouts are not restored. Missing parts
// fall back to defaults, but a top level that is no object throws.
RawResponse CacheRequestManager::fromStoredForm(const Json& stored)
{
    if (!stored.is_object()) {
        throw std::invalid_argument("stored reply is not a JSON object");
    }
    RawResponse reply;
    reply.body = stored.value("data", Json());
    if (const auto code = stored.find("statusCode"); code != stored.end() && code->is_number_integer()) {
        reply.statusCode = code->get<int>();
    }
    reply.statusMessage = cacheEntryText(stored, "statusMessage");
    reply.extras = stored.value("extra", Json::object());
    if (const auto options = stored.find("requestOptions"); options != stored.end() && options->is_object()) {
        reply.request.method = cacheEntryText(*options, "method");
        reply.request.path = cacheEntryText(*options, "path");
        reply.request.baseUrl = cacheEntryText(*options, "baseUrl");
        reply.request.data = options->value("data", Json());
        reply.request.extras = options->value("extra", Json::object());
        reply.request.headers = headersFrom(options->value("headers", Json::object()));
    }
    return reply;
}

// No row gives nullopt, whereas text that can't be parsed throws.
std::optional<RawResponse> CacheRequestManager::readCacheWithKey(const QString& key) const
{
    const QStringList rows = m_database.queryRequestCache(key);
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return fromStoredForm(Json::parse(rows.last().toStdString()));
}

CacheRequestManager::Decision CacheRequestManager::answerFromStore(const RequestOptions& request) const
{
    std::optional<RawResponse> stored = readCacheWithKey(keyOf(request));
    if (stored && !stored->body.is_null()) {
        // The live request replaces the stored one, which lacks the Authorization header and its
        // timeouts, so later steps see the request that was really made.
        stored->request = request;
        return std::move(*stored);
    }
    return TransportError(TransportErrorKind::connectionError, QStringLiteral("No stored reply while offline"),
                          request, std::nullopt, true);
}

CacheRequestManager::Decision CacheRequestManager::onRequestIntercepter(const RequestOptions& request) const
{
    if (!request.bodyIsMap()) {
        return Proceed{};
    }
    const RequestCachePolicy policy = cachePolicyOf(request.extras);
    // With no status source the app counts as offline, so cacheable requests are then answered
    // from the store.
    const bool online = m_status && m_status() == NetworkStatus::connected;
    // Without its own key a request would share one stored reply with every other keyless request.
    if (policy == RequestCachePolicy::NoCachePolicy || keyOf(request).isEmpty()) {
        return Proceed{};
    }
    // Offline, any policy that allows caching ends here, even if the store has nothing and the
    // answer is an error. Online, only ReturnCacheDataDontLoad does, and the others proceed.
    if (!online || policy == RequestCachePolicy::ReturnCacheDataDontLoad) {
        return answerFromStore(request);
    }
    return Proceed{};
}

void CacheRequestManager::onResponseIntercepter(const RawResponse& reply)
{
    // Mirrors the conditions in onRequestIntercepter, so no reply is saved that a later request
    // could not look up.
    if (!reply.request.bodyIsMap() || !reply.body.is_object() ||
        cachePolicyOf(reply.request.extras) == RequestCachePolicy::NoCachePolicy || keyOf(reply.request).isEmpty()) {
        return;
    }
    saveResponseDataToCache(keyOf(reply.request), reply);
}

void CacheRequestManager::saveResponseDataToCache(const QString& key, const RawResponse& reply)
{
    if (!reply.body.is_object()) {
        return;
    }
    // A failed envelope (a sign-out status, a refusal) must not answer later requests offline.
    const auto status = reply.body.find("status");
    // This is the envelope's own status, not the HTTP code. A body with status 0 is kept, while
    // status 5, the text "0" or no status is not. The type check must come before get<qint64>(),
    // which throws on a text.
    if (status == reply.body.end() || !status->is_number_integer() || status->get<qint64>() != 0) {
        return;
    }
    const QString text = QString::fromStdString(storedForm(reply).dump());
    try {
        // An existing row is updated in place, which also renews its time. Otherwise one is
        // inserted.
        if (!m_database.queryRequestCache(key).isEmpty()) {
            m_database.updateRequestCache(key, text);
        } else {
            m_database.insertRequestCache(key, text);
        }
    } catch (const std::exception& error) {
        // A failed write is only reported, so a database error can't spoil a reply that has
        // already arrived.
        m_console(QStringLiteral("e") + QString::fromUtf8(error.what()));
    }
}

} // namespace app
