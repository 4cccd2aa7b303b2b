#pragma once

#include "tests/fakes/https_server.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>

namespace fakes {

// One request the fake API received.
struct ApiRequest {
    QByteArray method;
    QString path; // relative to "/api/", as the client's operations name it
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    qint64 receivedAtMs = 0;

    [[nodiscard]] bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
    [[nodiscard]] QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    // The body as JSON (discarded when it is none).
    [[nodiscard]] nlohmann::ordered_json json() const;
};

// What the fake does with a request: answer (an envelope, any body, any HTTP status), possibly later, break
// the connection off, close it without an answer, or hold the request unanswered until the test releases it.
// The request is always read whole first, so the two faults come after the server got it.
struct ApiAnswer {
    enum class Kind { respond, drop, close, hold };

    Kind kind = Kind::respond;
    int httpStatus = 200;
    QByteArray body;
    QByteArray contentType = QByteArrayLiteral("application/json; charset=UTF-8");
    std::chrono::milliseconds delay{0};

    // {"status": 0, "msg": "success", "data": data}.
    static ApiAnswer success(const nlohmann::ordered_json& data = nullptr);
    // {"status": status, "msg": msg, "data": null} with further top-level keys.
    static ApiAnswer failure(qint64 status, const QString& msg,
                             const nlohmann::ordered_json& topLevel = nlohmann::ordered_json::object());
    static ApiAnswer json(const nlohmann::ordered_json& body, int httpStatus = 200);
    static ApiAnswer http(int httpStatus, const QByteArray& body = {}, const QByteArray& contentType = "text/plain");
    static ApiAnswer drop();
    static ApiAnswer close();
    static ApiAnswer hold();
    [[nodiscard]] ApiAnswer after(std::chrono::milliseconds wait) const;
};

// A fake of the maker's HTTP API on 127.0.0.1 (port chosen by the system) over HTTPS with the run's own
// certificate. Tests install a handler per path; unknown paths answer HTTP 404. Every request is recorded.
class FakeApiServer final : public HttpsServer {
public:
    using Handler = std::function<ApiAnswer(const ApiRequest&)>;

    explicit FakeApiServer(QObject* parent = nullptr);
    ~FakeApiServer() override;

    // "https://127.0.0.1:<port>/api/", the client's base URL.
    [[nodiscard]] QString baseUrl() const;
    // What a client must trust to talk to this server.
    [[nodiscard]] QSslConfiguration clientConfiguration() const;

    void on(const QString& path, Handler handler);
    void on(const QString& path, ApiAnswer answer);
    void setFallback(Handler handler);
    // Told of every request as it arrives, before it is answered (the development server's request log).
    void setRequestObserver(std::function<void(const ApiRequest&)> observer);

    [[nodiscard]] const QList<ApiRequest>& requests() const { return m_requests; }
    [[nodiscard]] QList<ApiRequest> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }
    // Held requests still open.
    [[nodiscard]] int heldCount() const;
    // Answers every held request with the given answer.
    void releaseHeld(const ApiAnswer& answer);

protected:
    void handle(const HttpRequest& request, HttpReplyPtr reply) override;

private:
    void deliver(const ApiAnswer& answer, const HttpReplyPtr& reply);

    std::map<QString, Handler> m_handlers;
    Handler m_fallback;
    std::function<void(const ApiRequest&)> m_observer;
    QList<ApiRequest> m_requests;
    QList<HttpReplyPtr> m_held;
};

} // namespace fakes
