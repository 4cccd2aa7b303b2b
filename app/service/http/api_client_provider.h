#pragma once

#include "app/service/http/http_types.h"
#include "app/service/http/interceptors.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslConfiguration>
#include <QThreadPool>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace app {

class CacheRequestManager;

// What an ApiClientProvider is made of. Every part has a default for the running app; tests hand in the
// fake server's trust, short intervals and their own sinks.
struct ApiClientOptions {
    QString baseUrl;
    // Trust of the server: the system's by default; tests trust the fake's certificate here. Certificate
    // errors are never ignored.
    std::optional<QSslConfiguration> sslConfiguration;
    std::chrono::milliseconds timeout{15000};       // connect and receive time-out of post
    std::chrono::milliseconds uploadTimeout{120000}; // connect and receive time-out of upload
    int retries = 3;
    std::chrono::milliseconds retryInterval{1000};
    CacheRequestManager* cache = nullptr;            // the process-wide one when null
    std::function<QString()> token;                  // the session's token when null
    std::function<QString()> country;                // the current locale's country when null
    MillisClock clock;                               // wall clock in ms when null
    HttpLogSinks log;                                // app log, console debug, console error by default
    // The interceptors in order, made once with the client; the main chain when not given.
    std::function<std::vector<std::unique_ptr<Interceptor>>(ApiClientProvider&, const ApiClientOptions&)> chain;
    QThreadPool* decodePool = nullptr;               // workers of long reply decodes; Qt's global pool when null
};

// The named arguments of ApiClientProvider::post.
struct ApiPostOptions {
    nlohmann::ordered_json data;                              // the body; null for none
    std::optional<RequestCachePolicy> cachePolicy;            // none: no cache
    std::function<void(const nlohmann::ordered_json&)> cacheCallback; // the stored earlier reply's envelope
    bool idempotent = true; // false: payments, orders, creations, deletions; sent at most once
};

// The named arguments of ApiClientProvider::upload.
struct ApiUploadOptions {
    std::function<void(qint64 sent, qint64 total)> progress;
    bool idempotent = true;
};

// The one HTTP client of the maker's API: base URL, time-outs, the interceptor chain, reply decoding
// (long replies on a worker), uploads and their cancel tokens. It does not interpret replies; that is the
// reply parser's work.
class ApiClientProvider final : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    using PostOptions = ApiPostOptions;
    using UploadOptions = ApiUploadOptions;
    using UploadBody = std::variant<MultipartForm, Json>;

    // Reply texts of this many characters or more are decoded on a worker thread.
    static constexpr qsizetype kWorkerDecodeThreshold = 20480;

    static ApiClientProvider& instance();
    explicit ApiClientProvider(ApiClientOptions options = {}, QObject* parent = nullptr);
    ~ApiClientProvider() override;

    // Sets the base URL ("https://" + host + "/api/") and the 15 s time-outs.
    void init(const QString& baseUrl);
    [[nodiscard]] QString baseUrl() const { return m_options.baseUrl; }

    QCoro::Task<RawResponse> post(QString path, PostOptions options = {});
    QCoro::Task<RawResponse> upload(QString path, UploadBody body, UploadOptions options = {});

    [[nodiscard]] static QString getMd5CacheKey(const QString& path, const Json& data);

    // Runs one request through the whole chain (also used by the retry interceptor for repeats).
    QCoro::Task<RawResponse> fetch(RequestOptions request);

    [[nodiscard]] const std::vector<CancelTokenPtr>& uploadCancelTokens() const { return m_uploadTokens; }
    void removeUploadCancelToken(const CancelTokenPtr& token);

    struct Decoded {
        Json value;
        bool onWorker = false;
    };
    // The reply text as JSON (a text that is no JSON stays a JSON string; an empty one is null).
    static QCoro::Task<Decoded> decodeReplyBody(QByteArray bytes, QThreadPool* pool = nullptr);

private:
    QCoro::Task<RawResponse> transmit(RequestOptions request);
    void readStoredCopy(const QString& key, std::function<void(const Json&)> callback);
    void writeLog(const QString& text) const;

    ApiClientOptions m_options;
    QNetworkAccessManager m_network;
    std::vector<std::unique_ptr<Interceptor>> m_chain;
    std::vector<CancelTokenPtr> m_uploadTokens;
};

} // namespace app
