/*
 * Sends requests through the older client, with replaceable hooks for dialogs, console output and
 * network state. Http owns two API clients that share one worker pool: one with a chain for
 * headers, errors, cache and logging, and a bare one with an empty chain whose callers set headers
 * themselves. HttpUtils::post goes through the installed Http, closes the loading dialog and turns
 * the body into an ApiResponse. For cache-first policies a queued lookup hands the stored copy to
 * a callback, separately from the awaited network reply.
 */
#include "app/service/http/plain_http.h"

#include "app/core/common_dialog.h"
#include "app/core/user_notices.h"
#include "app/service/http/apis.h"
#include "app/service/http/check_net_work.h"
#include "app/service/http/http_session.h"
#include "app/service/http/md5_util.h"
#include "app/service/http/response_cache.h"
#include "framework/translations.h"

#include <QDebug>
#include <QMetaObject>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

PlainHttpHooks& hooksStore()
{
    static PlainHttpHooks hooks;
    return hooks;
}

// Fills only the hooks left empty, so a caller may replace one and keep the others, and code that
// calls a hook need not test it first.
PlainHttpHooks withDefaultHooks(PlainHttpHooks hooks)
{
    if (!hooks.showLoading) {
        hooks.showLoading = [] {
            if (CommonDialog::instance().hasStrategy()) {
                CommonDialog::instance().showLoadingDialog(QString());
            }
        };
    }
    if (!hooks.dismissDialog) {
        // The loading dialog of the request is a dialog entry, which a plain dismiss passes by.
        hooks.dismissDialog = [] { UserNotices::dismissLoadingOrNewest(); };
    }
    if (!hooks.toast) {
        hooks.toast = [](const QString& text) { UserNotices::toastTextCenter(text); };
    }
    if (!hooks.console) {
        hooks.console = [](const QString& text) { qDebug().noquote() << text; };
    }
    if (!hooks.networkStatus) {
        // Read at each call, so the hook reports the state of that moment and not the one at
        // installation.
        hooks.networkStatus = [] { return CheckNetWork::instance().status.value(); };
    }
    return hooks;
}

std::unique_ptr<Http>& installedHttp()
{
    static std::unique_ptr<Http> http;
    return http;
}

// Texts go in without the quotes that dump() would add; other values use their JSON form.
QString valueText(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// The text the older cache key digests: the API base, the URL, then the body's entries as a query.
QString keyedUrl(const QString& url, const Json& data)
{
    QString text = ApisPath::defaultUrl() + url;
    // For {"a":1,"b":"x"} the text ends in "?a=1&b=x". Entries keep their insertion order and are
    // not percent-encoded; an empty or non-object body adds nothing, not even the question mark.
    if (data.is_object() && !data.empty()) {
        QStringList entries;
        for (const auto& [key, value] : data.items()) {
            entries.append(QString::fromStdString(key) + QLatin1Char('=') + valueText(value));
        }
        text += QLatin1Char('?') + entries.join(QLatin1Char('&'));
    }
    return text;
}

// Work that must not be done twice reaches the server at most once (see the main client's transmit).
void markNotIdempotent(RequestOptions& request, bool idempotent)
{
    if (!idempotent) {
        request.extras["idempotent"] = false;
    }
}
} // namespace

// Defaults are filled in on first use. The reference points at the one shared store, so hooks set
// later show through a reference obtained earlier.
const PlainHttpHooks& plainHttpHooks()
{
    static bool filled = false;
    if (!filled) {
        hooksStore() = withDefaultHooks(hooksStore());
        filled = true;
    }
    return hooksStore();
}

void setPlainHttpHooks(PlainHttpHooks hooks)
{
    (void)plainHttpHooks();
    hooksStore() = withDefaultHooks(std::move(hooks));
}

// ---- ErrorInterceptor ----

QCoro::Task<std::optional<RawResponse>> ErrorInterceptor::onError(const TransportError& error)
{
    plainHttpHooks().console(QStringLiteral("error ====>") + error.message());
    const Json& extras = error.request().extras;
    const auto showDialog = extras.find("showDialog");
    // A missing or non-boolean flag counts as true; Http::post writes the extra only to turn the
    // dialog off.
    if (showDialog == extras.end() || !showDialog->is_boolean() || showDialog->get<bool>()) {
        plainHttpHooks().dismissDialog();
    }
    co_return std::nullopt;
}

// Swaps the message for the translated "net_unavailable" when a failure of unknown kind happens
// while the state is connecting or notConnect. Kind, request, reply and certainlyNotSent carry
// over, so code that decides by them sees no difference.
TransportError ErrorInterceptor::offlineAware(const TransportError& error, NetworkStatus status)
{
    if (error.kind() != TransportErrorKind::unknown || status == NetworkStatus::connected) {
        return error;
    }
    return TransportError(error.kind(), framework::translate(QStringLiteral("net_unavailable")), error.request(),
                          error.response(), error.certainlyNotSent());
}

// ---- Http ----

Http& Http::instance()
{
    // Created with default options on first use unless install() came earlier; after
    // install(nullptr) the next call creates a default one again.
    if (!installedHttp()) {
        installedHttp() = std::make_unique<Http>();
    }
    return *installedHttp();
}

// Destroys the client installed before, so references taken from instance() must not be kept
// across this call.
void Http::install(std::unique_ptr<Http> http) { installedHttp() = std::move(http); }

Http::Http(HttpOptions options)
    : m_options(std::move(options))
{
    // Both API clients receive a pointer to this pool for decoding, so it has to outlive them.
    m_workers.setMaxThreadCount(2);
    // Long-lived workers: they stay for the life of the client instead of ending when idle.
    m_workers.setExpiryTimeout(-1);

    ApiClientOptions older;
    older.sslConfiguration = m_options.sslConfiguration;
    older.timeout = m_options.timeout;
    older.uploadTimeout = m_options.uploadTimeout;
    older.retries = 0;
    older.cache = m_options.cache;
    older.token = m_options.token;
    older.country = m_options.country;
    older.log = m_options.log;
    older.decodePool = &m_workers;

    // Copied before older gets its chain, so the two clients share time-outs, cache, token and
    // pool settings and differ only in their links.
    ApiClientOptions bare = older;
    bare.chain = [](ApiClientProvider&, const ApiClientOptions&) { return std::vector<std::unique_ptr<Interceptor>>(); };
    m_bare = std::make_unique<ApiClientProvider>(std::move(bare));

    // Runs with the options the provider passes in as resolved, and dereferences their cache, so
    // that pointer must be set by then. Error hooks run in chain order, so the dialog is dismissed
    // before the failure is dumped.
    older.chain = [](ApiClientProvider&, const ApiClientOptions& resolved) {
        std::vector<std::unique_ptr<Interceptor>> chain;
        chain.push_back(std::make_unique<RequestInterceptor>(resolved.token, resolved.country));
        chain.push_back(std::make_unique<ErrorInterceptor>());
        chain.push_back(std::make_unique<NetCacheInterceptor>(*resolved.cache));
        chain.push_back(std::make_unique<ApiLogInterceptor>(resolved.log));
        return chain;
    };
    m_client = std::make_unique<ApiClientProvider>(std::move(older));
    // getCacheData dereferences the cache, and plainPost and multipartPost call the token function
    // without a test, so both members need a value before the constructor ends.
    if (!m_options.cache) {
        m_options.cache = &CacheRequestManager::instance();
    }
    if (!m_options.token) {
        m_options.token = [] { return httpSession().token(); };
    }
}

Http::~Http() = default;

// Shares keyedUrl with getCacheData, so the key sent with a request and the key looked up later
// agree for the same URL and body.
QString Http::cacheKeyOf(const QString& url, const Json& data) { return MD5Util::generateMd5(keyedUrl(url, data)); }

QCoro::Task<Json> Http::post(QString url, DataCallback cacheCallback,
                             std::optional<RequestCachePolicy> policy, Json data, bool showDialog,
                             bool idempotent) {
    RequestOptions request;
    request.path = url; // a full URL: the older client has no base URL
    request.data = std::move(data);
    // No policy is written as JSON null, which cachePolicyOf reads as NoCachePolicy.
    request.extras["cachePolicy"] = policy ? Json(cachePolicyName(*policy).toStdString()) : Json();
    if (isCacheFirst(policy)) {
        request.extras["md5CacheKey"] = cacheKeyOf(url, request.data).toStdString();
    }
    if (!showDialog) {
        request.extras["showDialog"] = false;
    }
    markNotIdempotent(request, idempotent);
    request.connectTimeout = m_options.timeout;
    request.receiveTimeout = m_options.timeout;
    request.cancelToken = CancelToken::create();
    m_tokens.push_back(request.cancelToken);
    // A copy of the shared pointer, because request is moved into fetch and its members cannot be
    // relied on afterwards.
    const CancelTokenPtr token = request.cancelToken;

    // The provider is the context object, so Qt drops the queued call if the provider is destroyed
    // first. The body is copied into the lambda because request is moved away before the event
    // loop runs it.
    if (isCacheFirst(policy)) {
        // Not awaited: the stored copy usually reaches the caller before the network reply.
        QMetaObject::invokeMethod(
            m_client.get(),
            [this, url, callback = std::move(cacheCallback), body = request.data] {
                getCacheData(url, callback, body);
            },
            Qt::QueuedConnection);
    }

    std::optional<TransportError> failure;
    std::optional<RawResponse> reply;
    try {
        reply = co_await m_client->fetch(std::move(request));
    } catch (const TransportError& error) {
        // The network state is read once the failure has arrived, so it tells whether the app is
        // offline then, not when the request started.
        failure = ErrorInterceptor::offlineAware(error, plainHttpHooks().networkStatus());
    }
    if (failure) {
        throw std::move(*failure);
    }
    std::erase(m_tokens, token);
    co_return std::move(reply->body);
}

void Http::getCacheData(const QString& url, const DataCallback& cacheCallback, const Json& data)
{
    // The readable text is kept apart from its digest because the console line shows it.
    const QString keyed = keyedUrl(url, data);
    const QString key = MD5Util::generateMd5(keyed);
    plainHttpHooks().console(QStringLiteral("url == ") + keyed);
    try {
        const std::optional<RawResponse> stored = m_options.cache->readCacheWithKey(key);
        // A miss is silent: the callback is not called and the caller simply waits for the network
        // reply.
        if (!stored) {
            return;
        }
        const ApiResponse envelope = ApiResponse::fromJson(stored->body);
        // The callback gets only the envelope's data, while post() returns the whole body. It runs
        // inside the try, so a std::exception it throws is logged as a cache failure and does not
        // reach the event loop.
        if (cacheCallback) {
            cacheCallback(envelope.data);
        }
    } catch (const std::exception& error) {
        plainHttpHooks().console(QStringLiteral("获取缓存失败---") + key + QLatin1Char(' ') +
                                 QString::fromUtf8(error.what()));
    }
}

// Reports an HTTP error status as a plain result: a 404 reply comes back as a PlainReply with
// status 404. Only failures that carry no reply, such as a refused connection, are thrown.
QCoro::Task<Http::PlainReply> Http::plainPost(QString url, Json body, bool idempotent)
{
    RequestOptions request;
    request.path = url;
    request.data = std::move(body);
    markNotIdempotent(request, idempotent);
    request.setHeader("Content-Type", "application/json");
    const QString token = m_options.token();
    if (!token.isEmpty()) {
        request.setHeader("Authorization", token.toUtf8());
    }
    request.connectTimeout = m_options.timeout;
    request.receiveTimeout = m_options.timeout;

    std::optional<PlainReply> answer;
    try {
        RawResponse reply = co_await m_bare->fetch(std::move(request));
        answer = PlainReply{reply.statusCode, reply.statusMessage, std::move(reply.body)};
    } catch (const TransportError& error) {
        if (!error.response()) {
            throw;
        }
        answer = PlainReply{error.response()->statusCode, error.response()->statusMessage, error.response()->body};
    }
    co_return std::move(*answer);
}

// Unlike plainPost, lets a TransportError through even when it carries a reply, so callers have to
// catch failed statuses. It uses the upload time-out for connecting and receiving alike.
QCoro::Task<RawResponse> Http::multipartPost(QString url, MultipartForm form, bool idempotent)
{
    RequestOptions request;
    request.path = url;
    request.form = std::move(form);
    markNotIdempotent(request, idempotent);
    const QString token = m_options.token();
    if (!token.isEmpty()) {
        request.setHeader("Authorization", token.toUtf8());
    }
    request.setHeader("Device-type", "1");
    // No "Content-Type" here: a form goes out with its own multipart type and boundary.
    request.connectTimeout = m_options.uploadTimeout;
    request.receiveTimeout = m_options.uploadTimeout;
    co_return co_await m_bare->fetch(std::move(request));
}

// ---- HttpUtils ----

QCoro::Task<ApiResponse> HttpUtils::post(QString url, nlohmann::ordered_json data, HttpUtilsOptions options)
{
    std::optional<Json> body;
    // Holding the exception lets the dialog be closed and the failure logged in one place before
    // it is thrown on with its original type.
    std::exception_ptr failure;
    QString failureText;
    try {
        body = co_await Http::instance().post(url, std::move(options.cacheCallback), options.cachePolicy,
                                              std::move(data), options.showDialog, options.idempotent);
    } catch (const TransportError& error) {
        failure = std::current_exception();
        failureText = error.text();
    } catch (const std::exception& error) {
        failure = std::current_exception();
        failureText = QString::fromUtf8(error.what());
    }
    // Reached after success and failure alike, so the loading dialog does not outlive the request.
    if (options.showDialog) {
        plainHttpHooks().dismissDialog();
    }
    if (failure) {
        plainHttpHooks().console(QStringLiteral("网络请求出错====222> ") + failureText);
        std::rethrow_exception(failure);
    }
    // body is set here: a std::exception from the request has been rethrown above. An exception
    // from fromJson goes to the caller without the console line.
    co_return ApiResponse::fromJson(*body);
}

} // namespace app
