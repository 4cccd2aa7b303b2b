/*
 * Answers HTTPS API calls with scripted replies and records the requests for a test to inspect.
 * handle() turns a request into an ApiRequest, stores it, tells the observer, and asks the handler
 * registered for its path, or else the fallback, for an ApiAnswer. deliver() then carries that
 * answer out, at once or after its delay. Held replies wait in m_held until releaseHeld() answers
 * them.
 */
#include "tests/fakes/fake_api_server.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace fakes {

namespace {
using Json = nlohmann::ordered_json;
// An array and not a pointer, because handle() takes its length with sizeof: 6 bytes with the
// terminating zero, so 5 characters to cut.
constexpr char kApiPrefix[] = "/api/";
} // namespace

// With exceptions turned off, a malformed or empty body gives a discarded value instead of
// throwing; is_discarded() tells.
Json ApiRequest::json() const { return Json::parse(body.constBegin(), body.constEnd(), nullptr, false); }

ApiAnswer ApiAnswer::success(const Json& data)
{
    Json envelope = Json::object();
    envelope["status"] = 0;
    envelope["msg"] = "success";
    envelope["data"] = data;
    return json(envelope);
}

// The topLevel entries go in last, beside status and msg, so one named "data" replaces the null.
// The HTTP status remains that of a normal json() answer; the failure shows only in the envelope.
ApiAnswer ApiAnswer::failure(qint64 status, const QString& msg, const Json& topLevel)
{
    Json envelope = Json::object();
    envelope["status"] = status;
    envelope["msg"] = msg.toStdString();
    envelope["data"] = nullptr;
    for (const auto& [key, value] : topLevel.items()) {
        envelope[key] = value;
    }
    return json(envelope);
}

ApiAnswer ApiAnswer::json(const Json& body, int httpStatus)
{
    ApiAnswer answer;
    answer.httpStatus = httpStatus;
    answer.body = QByteArray::fromStdString(body.dump());
    return answer;
}

ApiAnswer ApiAnswer::http(int httpStatus, const QByteArray& body, const QByteArray& contentType)
{
    ApiAnswer answer;
    answer.httpStatus = httpStatus;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

ApiAnswer ApiAnswer::drop()
{
    ApiAnswer answer;
    answer.kind = Kind::drop;
    return answer;
}

ApiAnswer ApiAnswer::close()
{
    ApiAnswer answer;
    answer.kind = Kind::close;
    return answer;
}

ApiAnswer ApiAnswer::hold()
{
    ApiAnswer answer;
    answer.kind = Kind::hold;
    return answer;
}

// Changes a copy, so one answer can be reused with different delays. The delay applies to every
// kind: a delayed hold joins m_held only once the wait is over.
ApiAnswer ApiAnswer::after(std::chrono::milliseconds wait) const
{
    ApiAnswer answer = *this;
    answer.delay = wait;
    return answer;
}

FakeApiServer::FakeApiServer(QObject* parent)
    : HttpsServer(TlsIdentity::forThisRun(), parent)
    , m_fallback([](const ApiRequest&) { return ApiAnswer::http(404, "no such operation"); })
{
}

FakeApiServer::~FakeApiServer() = default;

QString FakeApiServer::baseUrl() const { return QStringLiteral("https://") + origin() + QLatin1String(kApiPrefix); }

QSslConfiguration FakeApiServer::clientConfiguration() const { return TlsIdentity::forThisRun().clientConfiguration(); }

// The path is given without the "/api/" prefix and without a query. Registering a path again
// replaces its handler.
void FakeApiServer::on(const QString& path, Handler handler) { m_handlers[path] = std::move(handler); }

void FakeApiServer::on(const QString& path, ApiAnswer answer)
{
    on(path, [answer](const ApiRequest&) { return answer; });
}

void FakeApiServer::setFallback(Handler handler) { m_fallback = std::move(handler); }

void FakeApiServer::setRequestObserver(std::function<void(const ApiRequest&)> observer)
{
    m_observer = std::move(observer);
}

QList<ApiRequest> FakeApiServer::requestsTo(const QString& path) const
{
    QList<ApiRequest> matching;
    for (const ApiRequest& request : m_requests) {
        if (request.path == path) {
            matching.append(request);
        }
    }
    return matching;
}

// A reply that is no longer open stays in m_held but is not counted.
int FakeApiServer::heldCount() const
{
    int open = 0;
    for (const HttpReplyPtr& reply : m_held) {
        open += reply->isOpen() ? 1 : 0;
    }
    return open;
}

void FakeApiServer::releaseHeld(const ApiAnswer& answer)
{
    // The list is emptied before delivery because an answer of kind hold appends to m_held again,
    // which must not happen to the list being walked.
    const QList<HttpReplyPtr> held = std::exchange(m_held, {});
    for (const HttpReplyPtr& reply : held) {
        deliver(answer, reply);
    }
}

void FakeApiServer::handle(const HttpRequest& request, HttpReplyPtr reply)
{
    ApiRequest received;
    received.method = request.method;
    // For the target "/api/user/info?id=7" the query is cut at the question mark and then the
    // prefix, leaving "user/info". A target without the prefix keeps its whole path.
    const qsizetype mark = request.target.indexOf('?');
    QString path = QString::fromUtf8(mark < 0 ? request.target : request.target.left(mark));
    if (path.startsWith(QLatin1String(kApiPrefix))) {
        path = path.mid(static_cast<qsizetype>(sizeof(kApiPrefix)) - 1);
    }
    received.path = path;
    received.headers = request.headers;
    received.body = request.body;
    received.receivedAtMs = QDateTime::currentMSecsSinceEpoch();
    // Recorded before the observer and the handler run, so requestsTo() called from either already
    // includes this request.
    m_requests.append(received);
    if (m_observer) {
        m_observer(received);
    }

    const auto found = m_handlers.find(path);
    // The handler runs on arrival even for a delayed answer; only the delivery waits.
    const ApiAnswer answer = found != m_handlers.end() ? found->second(received) : m_fallback(received);
    if (answer.delay.count() > 0) {
        QPointer<FakeApiServer> guard(this);
        // The callback keeps its own copies of the answer and the reply pointer, as the locals are
        // gone when it fires. With the server as context object, Qt drops the call if the server
        // is destroyed first.
        QTimer::singleShot(answer.delay, this, [this, guard, answer, reply] {
            if (guard) {
                deliver(answer, reply);
            }
        });
        return;
    }
    deliver(answer, reply);
}

void FakeApiServer::deliver(const ApiAnswer& answer, const HttpReplyPtr& reply)
{
    switch (answer.kind) {
    case ApiAnswer::Kind::respond:
        reply->respond(answer.httpStatus, answer.body, answer.contentType);
        break;
    case ApiAnswer::Kind::drop:
        reply->drop();
        break;
    case ApiAnswer::Kind::close:
        reply->close();
        break;
    case ApiAnswer::Kind::hold:
        // Nothing is sent here; the caller stays waiting until releaseHeld().
        m_held.append(reply);
        break;
    }
}

} // namespace fakes
