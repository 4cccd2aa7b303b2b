/*
 * Sends the application's HTTP requests through a chain of interceptors. post() and upload() turn
 * their arguments into a RequestOptions and hand it to fetch(), which lets the chain see the
 * request, calls transmit() for the network part and then shows the chain the reply or the
 * failure. transmit() chooses the body, times the connect and receive phases itself and turns each
 * network failure or non-2xx status into a TransportError. For cache-first posts a stored copy can
 * reach a separate callback while the network request goes on.
 */
#include "app/service/http/api_client_provider.h"

#include "app/core/file_utils.h"
#include "app/service/http/http_session.h"
#include "app/service/http/md5_util.h"
#include "app/service/http/response_cache.h"
#include "framework/translations.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QtConcurrent>

#include <array>
#include <cstring>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

// Who ended the request. Qt reports an abort() with the same error whatever caused it, so the
// cause has to be kept apart.
enum class AbortReason { none, connectTimeout, receiveTimeout, cancel };

// The reply's own finished signal can be what resumes the coroutine that then drops the reply.
// Deleting it directly would destroy it inside its own signal, so deletion waits for the event
// loop.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// An empty body gives JSON null. The last argument of parse() turns exceptions off, so bad text
// comes back as a discarded value: a body of <html> becomes the JSON string "<html>".
Json parseText(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return Json();
    }
    Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (value.is_discarded()) {
        // A text that is no JSON (a proxy's error page, often in another encoding) is kept as valid UTF-8:
        // the interceptors and logs write bodies out as JSON text, which refuses a string of invalid bytes.
        return Json(QString::fromUtf8(bytes).toStdString());
    }
    return value;
}

QString fieldDisposition(const QString& name)
{
    return QStringLiteral("form-data; name=\"%1\"").arg(name);
}

QString fileDisposition(const MultipartForm::File& file)
{
    // Both values go in through one arg() call, so a file name that itself contains %1 or %2 is
    // not substituted again.
    return QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(file.field, file.fileName);
}

// The caller owns the result, which has no parent yet. A file that cannot be opened throws
// std::runtime_error, not a TransportError.
QHttpMultiPart* buildForm(const MultipartForm& form)
{
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : form.fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, fieldDisposition(name));
        part.setBody(value.toUtf8());
        multipart->append(part);
    }
    for (const auto& file : form.files) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, fileDisposition(file));
        if (!file.contentType.isEmpty()) {
            part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
        }
        if (file.path.isEmpty()) {
            part.setBody(file.content);
        } else {
            // QHttpPart does not own its body device, and the file is read while the request is
            // being sent. As a child of multipart it stays open as long as the form lives.
            auto* device = new QFile(file.path, multipart);
            if (!device->open(QIODevice::ReadOnly)) {
                // Takes the files opened for earlier parts with it, since they are its children.
                delete multipart;
                throw std::runtime_error("cannot read the file to upload: " + file.path.toStdString());
            }
            part.setBodyDevice(device);
        }
        multipart->append(part);
    }
    return multipart;
}

// A body that goes out once. When a connection ends before its reply, Qt's HTTP layer rewinds the body and
// sends the request again on a new connection, without telling anyone; for work that must not be done twice
// this body refuses to rewind once any of it was handed out, and Qt then gives up with ContentReSendError.
// Before that (nothing of it was read, so the server cannot have the whole request) a new try is harmless.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes)
        : m_bytes(std::move(bytes))
        , m_handedOut(m_bytes.isEmpty()) // an empty body may be complete with the headers alone
    {
        // Unbuffered keeps QIODevice from reading ahead, so m_position and m_handedOut follow what
        // the reader really asked for.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    [[nodiscard]] bool isSequential() const override { return true; }
    [[nodiscard]] qint64 bytesAvailable() const override
    {
        return m_bytes.size() - m_position + QIODevice::bytesAvailable();
    }
    // While m_handedOut is false m_position is still 0, so a permitted rewind has nothing to move.
    bool reset() override { return !m_handedOut; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // For a sequential device -1 says that the data has ended, while 0 would mean that nothing
        // is there just now.
        if (m_position >= m_bytes.size()) {
            return -1;
        }
        const qint64 count = std::min(maxSize, m_bytes.size() - m_position);
        std::memcpy(data, m_bytes.constData() + m_position, static_cast<std::size_t>(count));
        m_position += count;
        m_handedOut = true;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
    bool m_handedOut;
};

// The form as one multipart/form-data body, laid out as QHttpMultiPart lays it out, for a form that must go
// out once (QHttpMultiPart's own body can always be rewound). Such forms are a few fields; file parts are
// read into memory.
QByteArray encodeForm(const MultipartForm& form, const QByteArray& boundary)
{
    QByteArray body;
    // One part is the boundary line, its headers, an empty line, the content and a line end. The
    // content goes in as raw bytes, so binary files pass unchanged.
    const auto part = [&](const QString& disposition, const QString& contentType, const QByteArray& content) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: " + disposition.toUtf8() + "\r\n";
        if (!contentType.isEmpty()) {
            body += "Content-Type: " + contentType.toUtf8() + "\r\n";
        }
        body += "\r\n" + content + "\r\n";
    };
    for (const auto& [name, value] : form.fields) {
        part(fieldDisposition(name), QString(), value.toUtf8());
    }
    for (const auto& file : form.files) {
        QByteArray content = file.content;
        // A path wins over content, as in buildForm(), so a form carries the same data whichever
        // way it is sent.
        if (!file.path.isEmpty()) {
            QFile device(file.path);
            if (!device.open(QIODevice::ReadOnly)) {
                throw std::runtime_error("cannot read the file to upload: " + file.path.toStdString());
            }
            content = device.readAll();
        }
        part(fileDisposition(file), file.contentType, content);
    }
    // The two extra dashes after the boundary mark the end of the whole form.
    body += "--" + boundary + "--\r\n";
    return body;
}

// Four random 32-bit words are 16 bytes, or 32 hex digits after the prefix. The content is not
// searched for the boundary; its randomness makes a match with the data practically impossible.
QByteArray newBoundary()
{
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return "boundary_" + QByteArray(reinterpret_cast<const char*>(words.data()), sizeof(words)).toHex();
}

// Sorts Qt's error codes for replies that brought no HTTP status. The trailing true goes with
// failures in which no connection was made, so the server cannot have received the request. A
// connection that broke later comes without it, because the server may already have acted on the
// request.
TransportError failureOf(QNetworkReply::NetworkError code, const QString& text, bool sawSslErrors,
                         const RequestOptions& request)
{
    switch (code) {
    // The handshake can fail for other reasons than the certificate; only when Qt also reported
    // certificate errors is it called badCertificate.
    case QNetworkReply::SslHandshakeFailedError:
        return TransportError(sawSslErrors ? TransportErrorKind::badCertificate : TransportErrorKind::connectionError,
                              text, request, std::nullopt, true);
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return TransportError(TransportErrorKind::connectionError, text, request, std::nullopt, true);
    case QNetworkReply::ContentReSendError:
        // Qt's own text for it says nothing ("Unknown error").
        return TransportError(
            TransportErrorKind::connectionError,
            QStringLiteral("Connection closed before the reply; the request is not sent again"), request);
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::UnknownNetworkError:
        return TransportError(TransportErrorKind::connectionError, text, request);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return TransportError(TransportErrorKind::receiveTimeout, text, request);
    case QNetworkReply::OperationCanceledError:
        return TransportError(TransportErrorKind::cancel, text, request);
    default:
        return TransportError(TransportErrorKind::unknown, text, request);
    }
}
} // namespace

// Created on first use and never destroyed, so its network objects are not torn down during static
// destruction, after the Qt application object may be gone.
ApiClientProvider& ApiClientProvider::instance()
{
    static auto* client = new ApiClientProvider();
    return *client;
}

ApiClientProvider::ApiClientProvider(ApiClientOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // The defaults have to be filled in before the chain is built, since the interceptors are
    // constructed from them.
    if (!m_options.cache) {
        m_options.cache = &CacheRequestManager::instance();
    }
    if (!m_options.token) {
        m_options.token = [] { return httpSession().token(); };
    }
    if (!m_options.country) {
        m_options.country = [] { return framework::Translations::instance().country(); };
    }
    if (!m_options.clock) {
        m_options.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    if (!m_options.log.appLog) {
        m_options.log.appLog = [](const QString& text) { FileUtils::writeToLogFile(text); };
    }
    if (!m_options.log.debug) {
        m_options.log.debug = [](const QString& text) { qDebug().noquote() << text; };
    }
    if (!m_options.log.error) {
        m_options.log.error = [](const QString& text) { qWarning().noquote() << text; };
    }
    // A chain supplied by the options replaces the standard one entirely; nothing is added to it.
    if (m_options.chain) {
        m_chain = m_options.chain(*this, m_options);
        return;
    }
    // fetch() walks the chain in this order for requests, replies and failures alike. An
    // interceptor that answers a request or a failure keeps it from those behind it, so moving one
    // changes what the others get to see.
    m_chain.push_back(std::make_unique<AnalysisIntercepter>(m_options.clock, m_options.log));
    m_chain.push_back(std::make_unique<RequestInterceptor>(m_options.token, m_options.country));
    m_chain.push_back(std::make_unique<NetCacheInterceptor>(*m_options.cache));
    m_chain.push_back(std::make_unique<ApiLogInterceptor>(m_options.log));
    m_chain.push_back(std::make_unique<RetryInterceptor>(*this, m_options.retries, m_options.retryInterval));
}

ApiClientProvider::~ApiClientProvider() = default;

// Applies to requests made afterwards, as each one copies the address and time-outs when it is
// built. Uploads have their own uploadTimeout, which stays as it was.
void ApiClientProvider::init(const QString& baseUrl)
{
    m_options.baseUrl = baseUrl;
    m_options.timeout = std::chrono::seconds(15);
}

void ApiClientProvider::writeLog(const QString& text) const { m_options.log.appLog(text); }

// The same path and data give the same key, which is how a later post finds the copy stored by an
// earlier one. Any change in how the data is turned into text makes the stored copies unreachable.
QString ApiClientProvider::getMd5CacheKey(const QString& path, const Json& data)
{
    return MD5Util::generateMd5(path + QStringLiteral("post") + keyTextForm(data));
}

// Matches by pointer, so a token that is not in the list changes nothing. The entry made by
// upload() stays until this is called.
void ApiClientProvider::removeUploadCancelToken(const CancelTokenPtr& token)
{
    std::erase(m_uploadTokens, token);
}

QCoro::Task<RawResponse> ApiClientProvider::post(QString path, PostOptions options)
{
    RequestOptions request;
    request.baseUrl = m_options.baseUrl;
    request.path = path;
    request.data = std::move(options.data);
    request.extras["cachePolicy"] =
        options.cachePolicy ? Json(cachePolicyName(*options.cachePolicy).toStdString()) : Json();
    // The mark is written only when the work must not be done twice; transmit() asks
    // request.idempotent() to decide which kind of body to send.
    if (!options.idempotent) {
        request.extras["idempotent"] = false;
    }
    const QString requestLine = QStringLiteral("request of api ") + path + QLatin1Char(' ') +
                                QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (isLogUploadPath(path)) {
        // Each upload noted in the log it uploads would make one more upload.
        if (m_options.log.debug) {
            m_options.log.debug(requestLine);
        }
    } else {
        writeLog(requestLine);
    }

    // The key is computed from request.data because options.data was moved away above. Reading the
    // stored copy does not replace the request: the callback may get the old data and the caller
    // still awaits the network reply.
    if (isCacheFirst(options.cachePolicy) && request.data.is_object()) {
        const QString key = getMd5CacheKey(path, request.data);
        request.extras["md5CacheKey"] = key.toStdString();
        if (options.cacheCallback) {
            readStoredCopy(key, std::move(options.cacheCallback));
        }
    }
    request.connectTimeout = m_options.timeout;
    request.receiveTimeout = m_options.timeout;
    co_return co_await fetch(std::move(request));
}

QCoro::Task<RawResponse> ApiClientProvider::upload(QString path, UploadBody body, UploadOptions options)
{
    RequestOptions request;
    request.baseUrl = m_options.baseUrl;
    request.path = path;
    // The body is either a form or JSON, and just one of form and data is filled; transmit() looks
    // at the form first.
    if (auto* form = std::get_if<MultipartForm>(&body)) {
        request.form = std::move(*form);
    } else {
        request.data = std::move(std::get<Json>(body));
    }
    request.extras["cachePolicy"] = Json();
    if (!options.idempotent) {
        request.extras["idempotent"] = false;
    }
    request.maxRedirects = 1;
    // Each upload gets its own token, and the list keeps it reachable so that the upload can be
    // cancelled from outside while it runs.
    request.cancelToken = CancelToken::create();
    m_uploadTokens.push_back(request.cancelToken);
    request.connectTimeout = m_options.uploadTimeout;
    request.receiveTimeout = m_options.uploadTimeout;
    request.progress = std::move(options.progress);
    co_return co_await fetch(std::move(request));
}

void ApiClientProvider::readStoredCopy(const QString& key, std::function<void(const Json&)> callback)
{
    // Not awaited: the stored copy usually reaches the caller before the network reply, in no fixed order.
    QMetaObject::invokeMethod(
        this,
        [this, key, callback = std::move(callback)] {
            // This runs from the event loop with no caller to catch anything, so a failed read or
            // a throwing callback is logged and the network request goes on undisturbed.
            try {
                if (const std::optional<RawResponse> stored = m_options.cache->readCacheWithKey(key)) {
                    callback(stored->body);
                }
            } catch (const std::exception& error) {
                writeLog(QStringLiteral("获取缓存失败---") + key + QLatin1Char(' ') + QString::fromUtf8(error.what()) +
                         QLatin1Char(' '));
            }
        },
        Qt::QueuedConnection);
}

// Runs the request phase, the transfer and then either the reply or the failure phase. An answer
// or a refusal in the request phase leaves at once, so neither onResponse() nor onError() is
// called for it.
QCoro::Task<RawResponse> ApiClientProvider::fetch(RequestOptions request)
{
    for (const auto& interceptor : m_chain) {
        Interceptor::RequestOutcome outcome = co_await interceptor->onRequest(request);
        if (auto* answered = std::get_if<RawResponse>(&outcome)) {
            co_return std::move(*answered);
        }
        if (auto* refused = std::get_if<TransportError>(&outcome)) {
            throw std::move(*refused);
        }
    }

    // C++ forbids co_await inside a catch block and onError() has to be awaited, so the failure is
    // carried out of the handler. Other exceptions, such as a file that cannot be read for the
    // form, pass straight to the caller without onError().
    std::optional<TransportError> failure;
    std::optional<RawResponse> reply;
    try {
        reply = co_await transmit(request);
    } catch (const TransportError& error) {
        failure = error;
    }
    if (reply) {
        for (const auto& interceptor : m_chain) {
            co_await interceptor->onResponse(*reply);
        }
        co_return std::move(*reply);
    }
    // The first interceptor with an answer turns the failure into a success, and those after it
    // are not asked. That answer does not go through onResponse(). If none has one, the failure is
    // thrown.
    for (const auto& interceptor : m_chain) {
        std::optional<RawResponse> answer = co_await interceptor->onError(*failure);
        if (answer) {
            co_return std::move(*answer);
        }
    }
    throw std::move(*failure);
}

QCoro::Task<ApiClientProvider::Decoded> ApiClientProvider::decodeReplyBody(QByteArray bytes, QThreadPool* pool)
{
    // The limit counts UTF-16 units, not bytes: 30000 bytes of three-byte Chinese characters count
    // as 10000. Longer texts are parsed on a worker thread to keep the calling thread free; the
    // flag in Decoded tells which way was taken.
    if (QString::fromUtf8(bytes).size() >= kWorkerDecodeThreshold) {
        QFuture<Json> future = QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(),
                                                 [bytes] { return parseText(bytes); });
        Json value = co_await future;
        co_return Decoded{std::move(value), true};
    }
    co_return Decoded{parseText(bytes), false};
}

QCoro::Task<RawResponse> ApiClientProvider::transmit(RequestOptions request)
{
    // The cancelled signal is connected only further down, so a cancel that came earlier has to be
    // looked for here, before anything is sent.
    if (request.cancelToken && request.cancelToken->isCancelled()) {
        throw TransportError(TransportErrorKind::cancel, QStringLiteral("The request was cancelled"), request);
    }
    QNetworkRequest outgoing{QUrl(request.fullUrl())};
    for (const auto& [name, value] : request.headers) {
        outgoing.setRawHeader(name, value);
    }
    if (m_options.sslConfiguration) {
        outgoing.setSslConfiguration(*m_options.sslConfiguration);
    }
    // A negative value leaves Qt's own redirect limit in place.
    if (request.maxRedirects >= 0) {
        outgoing.setMaximumRedirectsAllowed(request.maxRedirects);
    }

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply;
    const QByteArray verb = request.method.toLatin1();
    if (!request.idempotent()) {
        // Work that must not be done twice goes out from a body that cannot be sent a second time; Qt needs
        // its length beforehand and must not keep a copy of its own (a copy it could send again).
        QByteArray bytes;
        if (request.form) {
            const QByteArray boundary = newBoundary();
            bytes = encodeForm(*request.form, boundary);
            outgoing.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
        } else if (!request.data.is_null()) {
            bytes = QByteArray::fromStdString(request.data.dump());
        }
        outgoing.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
        outgoing.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* body = new OneShotBody(std::move(bytes));
        reply.reset(m_network.sendCustomRequest(outgoing, verb, body));
        // The reply reads the body while it sends, so the body must live as long as the reply
        // does. As its child it is deleted together with it.
        body->setParent(reply.get());
    } else if (request.form) {
        QHttpMultiPart* multipart = buildForm(*request.form);
        reply.reset(m_network.sendCustomRequest(outgoing, verb, multipart));
        multipart->setParent(reply.get());
    } else {
        const QByteArray bytes = request.data.is_null() ? QByteArray() : QByteArray::fromStdString(request.data.dump());
        reply.reset(m_network.sendCustomRequest(outgoing, verb, bytes));
    }

    // Qt has one transfer time-out; the API tells a connect time-out from a receive time-out, so both are
    // timed here: the connect phase ends when the secure channel is up or the request has gone out.
    AbortReason reason = AbortReason::none;
    bool sawSslErrors = false;
    bool connected = false;
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QTimer receiveTimer;
    receiveTimer.setSingleShot(true);
    QNetworkReply* live = reply.get();
    // The reason has to be set before abort(), because abort() leads to the finished signal, which
    // resumes the code that reads it.
    connect(&connectTimer, &QTimer::timeout, live, [&reason, live] {
        reason = AbortReason::connectTimeout;
        live->abort();
    });
    connect(&receiveTimer, &QTimer::timeout, live, [&reason, live] {
        reason = AbortReason::receiveTimeout;
        live->abort();
    });
    // Every sign of life starts the receive timer afresh, so receiveTimeout limits the silence,
    // not the whole transfer. With 15 s a download of one minute passes if data arrives every 5 s.
    // The first sign also ends the connect phase.
    const auto receiving = [&] {
        if (!connected) {
            connected = true;
            connectTimer.stop();
        }
        receiveTimer.start(request.receiveTimeout);
    };
    // receiveTimer serves as the context object because it is destroyed before the reply, which
    // was declared earlier. Its connections go with it, so no handler runs on locals that no
    // longer exist.
    connect(live, &QNetworkReply::encrypted, &receiveTimer, receiving);
    connect(live, &QNetworkReply::requestSent, &receiveTimer, receiving);
    connect(live, &QNetworkReply::metaDataChanged, &receiveTimer, receiving);
    connect(live, &QNetworkReply::downloadProgress, &receiveTimer, receiving);
    connect(live, &QNetworkReply::uploadProgress, &receiveTimer, [&](qint64 sent, qint64 total) {
        // A report of 0 bytes does not prove that a connection exists, so it must not stop the
        // connect timer. The progress callback still gets it, which is why the upload pool filters
        // out the (0, 0) report itself.
        if (sent > 0) {
            receiving();
        }
        if (request.progress) {
            request.progress(sent, total);
        }
    });
    // The errors are noted but not ignored, so Qt still fails the handshake and failureOf() can
    // then name the certificate as the cause.
    connect(live, &QNetworkReply::sslErrors, &receiveTimer, [&sawSslErrors] { sawSslErrors = true; });
    if (request.cancelToken) {
        connect(request.cancelToken.get(), &CancelToken::cancelled, live, [&reason, live] {
            reason = AbortReason::cancel;
            live->abort();
        });
    }
    connectTimer.start(request.connectTimeout);

    // A reply that has already finished would not signal again, and waiting for it would never
    // end.
    if (!live->isFinished()) {
        co_await qCoro(live, &QNetworkReply::finished);
    }
    // Decoding below can suspend again, and a timer left running could fire on a transfer that is
    // already over.
    connectTimer.stop();
    receiveTimer.stop();

    // Checked before the reply's own error, which after an abort() would read as a plain cancel
    // for both time-outs too. Only the connect time-out carries the trailing true, as in
    // failureOf().
    switch (reason) {
    case AbortReason::connectTimeout:
        throw TransportError(TransportErrorKind::connectionTimeout,
                             QStringLiteral("Connecting timed out [%1ms]").arg(request.connectTimeout.count()),
                             request, std::nullopt, true);
    case AbortReason::receiveTimeout:
        throw TransportError(TransportErrorKind::receiveTimeout,
                             QStringLiteral("Receiving data timeout[%1ms]").arg(request.receiveTimeout.count()),
                             request);
    case AbortReason::cancel:
        throw TransportError(TransportErrorKind::cancel, QStringLiteral("The request was cancelled"), request);
    case AbortReason::none:
        break;
    }

    const QVariant status = live->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status no HTTP reply arrived, so the network error decides. With one the status
    // decides: Qt also sets an error for a 404, but that is handled below as a reply with a body.
    if (!status.isValid()) {
        throw failureOf(live->error(), live->errorString(), sawSslErrors, request);
    }
    RawResponse received;
    received.statusCode = status.toInt();
    received.statusMessage = live->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto& [name, value] : live->rawHeaderPairs()) {
        received.headers.emplace_back(name, value);
    }
    const QByteArray bytes = live->readAll();
    received.request = request;
    Decoded decoded = co_await decodeReplyBody(bytes, m_options.decodePool);
    received.body = std::move(decoded.value);
    // Anything outside 200 to 299 is thrown, yet with the decoded reply attached. A 404 with a
    // JSON body gives badResponse with "Http status error [404]", and onError() can still read
    // that body.
    if (received.statusCode >= 200 && received.statusCode < 300) {
        co_return received;
    }
    throw TransportError(TransportErrorKind::badResponse,
                         QStringLiteral("Http status error [%1]").arg(received.statusCode), received.request,
                         received);
}

} // namespace app
