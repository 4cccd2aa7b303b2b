#pragma once

#include "app/service/http/api_client_provider.h"
#include "app/service/http/api_response.h"
#include "app/service/http/interceptors.h"
#include "app/service/http/network_status.h"

#include <QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace app {

class CacheRequestManager;

// What the older request paths do beside the request: show or close the calling screen's loading overlay, show a
// toast, print to the console, and read the device's connectivity. The running app's defaults reach the
// overlay host and CheckNetWork; tests hand in their own.
struct PlainHttpHooks {
    std::function<void()> showLoading;
    std::function<void()> dismissDialog;
    std::function<void(const QString& text)> toast; // the text is already translated
    std::function<void(const QString& text)> console;
    std::function<NetworkStatus()> networkStatus;
};

[[nodiscard]] const PlainHttpHooks& plainHttpHooks();
void setPlainHttpHooks(PlainHttpHooks hooks);

// The error hook of the older client: prints the failure and closes the caller's loading overlay, unless
// the request says (extra "showDialog" false) that its caller shows none.
class ErrorInterceptor final : public Interceptor {
public:
    QCoro::Task<std::optional<RawResponse>> onError(const TransportError& error) override;

    // A failure of the unknown kind while the device is offline gets the "net_unavailable" text; any
    // other failure stays as it is. The chain hands failures on unchanged, so the older client applies
    // this after its chain has run.
    [[nodiscard]] static TransportError offlineAware(const TransportError& error, NetworkStatus status);
};

// How the older client is made. Defaults serve the running app; tests trust the fake server and use short
// time-outs.
struct HttpOptions {
    std::optional<QSslConfiguration> sslConfiguration;
    // Connect and receive time-outs of every older request, so that a stalled request ends and its
    // screen's loading overlay goes away; uploads get the longer one, as on the main client.
    std::chrono::milliseconds timeout{15000};
    std::chrono::milliseconds uploadTimeout{120000};
    CacheRequestManager* cache = nullptr;   // the process-wide one when null
    std::function<QString()> token;         // the session's token when null
    std::function<QString()> country;       // the current locale's country when null
    HttpLogSinks log;                       // app log, console debug, console error by default
};

// The older client of a few wallet screens, on the same HTTP stack as the main client. Full URLs; the
// chain RequestInterceptor, ErrorInterceptor, NetCacheInterceptor, ApiLogInterceptor (no slow-reply log,
// no repeats); long reply texts are decoded on its own two workers. It also carries the two bare ways
// (a JSON post with hand-set headers, a multipart form), which run through no interceptor.
class Http final {
public:
    using Json = nlohmann::ordered_json;
    using DataCallback = std::function<void(const Json& data)>;

    // The process-wide instance, made on first use unless one was installed.
    static Http& instance();
    static void install(std::unique_ptr<Http> http);

    explicit Http(HttpOptions options = {});
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // POST of a JSON map to a full URL; completes with the reply body. For the two cache-first policies
    // the stored copy's data goes to cacheCallback first and the reply is stored under the same key.
    // showDialog false: the caller shows no loading overlay, so a failure closes none. idempotent false:
    // work that must not be done twice (orders, confirmations, creations) reaches the server at most once,
    // on every way of this client.
    QCoro::Task<Json> post(QString url, DataCallback cacheCallback, std::optional<RequestCachePolicy> policy,
                           Json data, bool showDialog = true, bool idempotent = true);
    // Hands the stored copy's envelope data to the callback, when a copy exists.
    void getCacheData(const QString& url, const DataCallback& cacheCallback, const Json& data);

    // MD5 of "https://" + host + "/api/" + url, then "?" and the body's entries as key=value joined by "&".
    [[nodiscard]] static QString cacheKeyOf(const QString& url, const Json& data);

    // Tokens of requests in progress; a failed request leaves its token here.
    [[nodiscard]] const std::vector<CancelTokenPtr>& cancelTokens() const { return m_tokens; }
    [[nodiscard]] QThreadPool& decodeWorkers() { return m_workers; }

    // The plain way's reply: HTTP status, its reason text and the decoded body.
    struct PlainReply {
        int statusCode = 0;
        QString reason;
        Json body;
    };
    // POST of a JSON body with "Content-Type" and "Authorization" set by hand. Any HTTP status completes;
    // a transport failure throws TransportError.
    QCoro::Task<PlainReply> plainPost(QString url, Json body, bool idempotent = true);
    // POST of a multipart form with "Authorization" and "Device-type" 1; the form keeps its own multipart
    // content type. A non-2xx status or a transport failure throws TransportError.
    QCoro::Task<RawResponse> multipartPost(QString url, MultipartForm form, bool idempotent = true);

private:
    HttpOptions m_options;
    QThreadPool m_workers;
    std::unique_ptr<ApiClientProvider> m_client;
    std::unique_ptr<ApiClientProvider> m_bare;
    std::vector<CancelTokenPtr> m_tokens;
};

// The named arguments of HttpUtils::post.
struct HttpUtilsOptions {
    bool showDialog = true; // the caller shows a loading overlay, closed when the request ends
    std::optional<RequestCachePolicy> cachePolicy;
    Http::DataCallback cacheCallback;
    bool idempotent = true; // false: orders, confirmations, creations
};

class HttpUtils final {
public:
    // The reply as an envelope whatever its status; a transport failure reaches the caller unchanged.
    static QCoro::Task<ApiResponse> post(QString url, nlohmann::ordered_json data, HttpUtilsOptions options = {});
};

} // namespace app
