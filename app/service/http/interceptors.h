#pragma once

#include "app/service/http/http_types.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

namespace app {

class ApiClientProvider;
class CacheRequestManager;

// One link of the client's chain. Request hooks run in chain order and may answer the request (a reply)
// or fail it (a failure that goes straight to the caller); reply and error hooks run in the same order.
// An error hook may answer the request instead of passing the failure on.
class Interceptor {
public:
    struct Proceed {};
    using RequestOutcome = std::variant<Proceed, RawResponse, TransportError>;

    virtual ~Interceptor() = default;
    virtual QCoro::Task<RequestOutcome> onRequest(RequestOptions& request);
    virtual QCoro::Task<> onResponse(RawResponse& reply);
    virtual QCoro::Task<std::optional<RawResponse>> onError(const TransportError& error);
};

// Where the chain writes: the application log and the console at debug and error level.
struct HttpLogSinks {
    std::function<void(const QString&)> appLog;
    std::function<void(const QString&)> debug;
    std::function<void(const QString&)> error;
};

using MillisClock = std::function<qint64()>;

// True for the application log's own upload. Its failures go to the console only: written to the
// application log they would be uploaded again, fail again and grow the log without end.
[[nodiscard]] bool isLogUploadPath(const QString& pathOrUrl);

// Stamps "requestSecond" and logs replies slower than 3 s (and faster than 60 s, which are time-outs).
class AnalysisIntercepter final : public Interceptor {
public:
    AnalysisIntercepter(MillisClock clock, HttpLogSinks log);
    QCoro::Task<RequestOutcome> onRequest(RequestOptions& request) override;
    QCoro::Task<> onResponse(RawResponse& reply) override;

private:
    MillisClock m_clock;
    HttpLogSinks m_log;
};

// The headers every API operation needs; the token goes only into "Authorization", and only when there is one.
class RequestInterceptor final : public Interceptor {
public:
    RequestInterceptor(std::function<QString()> token, std::function<QString()> country);
    QCoro::Task<RequestOutcome> onRequest(RequestOptions& request) override;
    // "Language" of a locale's country code: US 1, TW 2, CN 3, RU 4, anything else the empty text.
    [[nodiscard]] static QByteArray languageOf(const QString& country);

private:
    std::function<QString()> m_token;
    std::function<QString()> m_country;
};

// Applies the response cache: answers offline and never-load requests from the store, keeps replies.
class NetCacheInterceptor final : public Interceptor {
public:
    explicit NetCacheInterceptor(CacheRequestManager& cache);
    QCoro::Task<RequestOutcome> onRequest(RequestOptions& request) override;
    QCoro::Task<> onResponse(RawResponse& reply) override;

private:
    CacheRequestManager& m_cache;
};

// Request, reply and failure dumps. Secrets are masked and "Authorization" is left out; the polling paths
// are not dumped on success.
class ApiLogInterceptor final : public Interceptor {
public:
    explicit ApiLogInterceptor(HttpLogSinks log);
    QCoro::Task<RequestOutcome> onRequest(RequestOptions& request) override;
    QCoro::Task<> onResponse(RawResponse& reply) override;
    QCoro::Task<std::optional<RawResponse>> onError(const TransportError& error) override;

    [[nodiscard]] static QString requestDump(const RequestOptions& request);
    [[nodiscard]] static QString responseDump(const RawResponse& reply);
    [[nodiscard]] static QString errorDump(const TransportError& error);
    // A readable multi-line dump of a value with its secrets masked.
    [[nodiscard]] static QString bodyDump(const nlohmann::ordered_json& value);
    [[nodiscard]] static bool isPolling(const QString& url);

private:
    HttpLogSinks m_log;
};

// Repeats failed requests through the whole chain, the counter kept in the extra "retry". A cancelled
// request is never repeated; a request marked not idempotent (extra "idempotent" false: payments, orders,
// creations, deletions) only when it cannot have reached the server. The caller gets the first failure.
class RetryInterceptor final : public Interceptor {
public:
    RetryInterceptor(ApiClientProvider& client, int retries, std::chrono::milliseconds interval);
    QCoro::Task<std::optional<RawResponse>> onError(const TransportError& error) override;
    [[nodiscard]] static bool mayRepeat(const TransportError& error);

private:
    ApiClientProvider& m_client;
    int m_retries;
    std::chrono::milliseconds m_interval;
};

} // namespace app
