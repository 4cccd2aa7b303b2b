#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// How a request uses the response cache; carried in the request extra "cachePolicy" by name.
enum class RequestCachePolicy {
    NoCachePolicy = 0,              // network only; nothing stored
    IgnoringLocalCacheData = 1,     // network; reply stored; offline answered from the store
    ReturnCacheDataDontLoad = 2,    // answered from the store, never from the network
    ReturnCacheDataAndLoadData = 3, // stored copy to the caller first, then the network; reply stored
};

[[nodiscard]] QString cachePolicyName(RequestCachePolicy policy);
// Whether the policy answers from the store first (ReturnCacheDataDontLoad, ReturnCacheDataAndLoadData);
// such a request carries its cache key. No policy is not cache-first.
[[nodiscard]] bool isCacheFirst(std::optional<RequestCachePolicy> policy);
// The policy of a name; NoCachePolicy for none or an unknown name.
[[nodiscard]] RequestCachePolicy cachePolicyFromName(const QString& name);
[[nodiscard]] RequestCachePolicy cachePolicyOf(const nlohmann::ordered_json& extras);

// Cancels the requests that carry it. Shared by the owner and the requests; cancelling twice is harmless.
class CancelToken final : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static std::shared_ptr<CancelToken> create() { return std::make_shared<CancelToken>(); }
    void cancel();
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};
using CancelTokenPtr = std::shared_ptr<CancelToken>;

// A multipart form, kept as a description so that a repeat can build the form again.
struct MultipartForm {
    struct File {
        QString field;
        QString fileName;
        QString contentType;
        QByteArray content;     // used when path is empty
        QString path;           // a file on disk, read when the form is sent
    };
    std::vector<std::pair<QString, QString>> fields;
    std::vector<File> files;

    // A file part's name goes into a Content-Disposition header: keep only a base name without quotes or
    // line breaks, so that a name cannot end the header or add fields; "file" when nothing is left.
    [[nodiscard]] static QString safeFileName(const QString& name);
};

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

// One request as it travels through the interceptor chain; a repeat sends a copy of it.
struct RequestOptions {
    QString method = QStringLiteral("POST");
    QString baseUrl;
    QString path;
    nlohmann::ordered_json data;            // JSON body; null when none
    std::optional<MultipartForm> form;      // a multipart body instead of data
    Headers headers;
    nlohmann::ordered_json extras = nlohmann::ordered_json::object();
    std::chrono::milliseconds connectTimeout{15000};
    std::chrono::milliseconds receiveTimeout{15000};
    int maxRedirects = -1;                  // -1: the client's default
    CancelTokenPtr cancelToken;
    std::function<void(qint64 sent, qint64 total)> progress;

    [[nodiscard]] QString fullUrl() const { return baseUrl + path; }
    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] bool hasHeader(const QByteArray& name) const;
    void setHeader(const QByteArray& name, const QByteArray& value);
    // The body as the cache and the dumps see it: the JSON body, or null for a form.
    [[nodiscard]] bool bodyIsMap() const { return !form && data.is_object(); }
    // False for work that must not be done twice (extra "idempotent" false: transfers, orders, payments,
    // creations, deletions): the client never repeats it, and it reaches the server at most once.
    [[nodiscard]] bool idempotent() const;
};

// A reply as the client received and decoded it.
struct RawResponse {
    int statusCode = 0;
    QString statusMessage;
    Headers headers;
    nlohmann::ordered_json body; // decoded JSON; a text that is no JSON stays a JSON string
    RequestOptions request;
    nlohmann::ordered_json extras = nlohmann::ordered_json::object();
};

// The kinds of transport failure; the numbers are the statuses they are known by.
enum class TransportErrorKind {
    connectionTimeout = 0,
    sendTimeout = 1,
    receiveTimeout = 2,
    badCertificate = 3,
    badResponse = 4,
    cancel = 5,
    connectionError = 6,
    unknown = 7,
};

[[nodiscard]] QString transportErrorKindName(TransportErrorKind kind);

// A failure of the HTTP client: a transport failure, or a reply whose HTTP status counts as a failure
// (badResponse, with the reply).
class TransportError final : public std::exception {
public:
    TransportError(TransportErrorKind kind, QString message, RequestOptions request,
                   std::optional<RawResponse> response = std::nullopt, bool certainlyNotSent = false);

    [[nodiscard]] TransportErrorKind kind() const { return m_kind; }
    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] const RequestOptions& request() const { return m_request; }
    [[nodiscard]] const std::optional<RawResponse>& response() const { return m_response; }
    // The request cannot have reached the server (refused, host unknown, connect time-out): repeating
    // it cannot do its work twice.
    [[nodiscard]] bool certainlyNotSent() const { return m_certainlyNotSent; }
    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }
    // "DioError [kind]: message" style text for logs.
    [[nodiscard]] QString text() const;

private:
    TransportErrorKind m_kind;
    QString m_message;
    RequestOptions m_request;
    std::optional<RawResponse> m_response;
    bool m_certainlyNotSent;
    std::string m_what;
};

} // namespace app
