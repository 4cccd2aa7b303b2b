/*
 * Implements the links of the HTTP client's chain: slow-reply logging, common headers, the
 * response cache, dumps and repeats. A request hook yields Proceed, a finished reply or a failure;
 * an error hook yields a reply, or nullopt to pass the failure on. Links share state through the
 * request itself, which comes back inside the reply or the error: the start time rides in a header
 * and the repeat counter in an extra. Dumps are masked before they are written to a sink.
 */
#include "app/service/http/interceptors.h"

#include "app/core/redaction.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/response_cache.h"

#include <QDateTime>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotimer.h>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

const char* const kPollingInUrl[] = {"get/history/latest/one/message", "message/list/by/time"};
const char* const kPollingInPath[] = {"chatfile/app/report_detail", "manage/heartbeat/record",
                                      "get/history/latest/unread/count/v2"};

QString nowWithMillis()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Sinks are optional: calling an empty std::function would throw std::bad_function_call, so an
// unset one is skipped.
void write(const std::function<void(const QString&)>& sink, const QString& text)
{
    if (sink) {
        sink(text);
    }
}

// "Authorization" vanishes entirely, while other names that isSecretKey accepts keep their line
// with a masked value. A plain header comes out as "Language" : "1", with a trailing comma.
QString headerLines(const Headers& headers)
{
    QString text;
    for (const auto& [name, value] : headers) {
        if (name.compare("Authorization", Qt::CaseInsensitive) == 0) {
            continue;
        }
        const QString shown = isSecretKey(QString::fromLatin1(name)) ? QString::fromLatin1(kRedactedValue)
                                                                      : QString::fromUtf8(value);
        // Both arguments are filled in one pass, so a "%1" or "%2" inside a header value stays as
        // it is.
        text += QStringLiteral("  \"%1\" : \"%2\",\n").arg(QString::fromLatin1(name), shown);
    }
    return text;
}

// Appends the value to out recursively; indent is the column of the entries inside a container at
// this level. For {"a":1,"b":[2]} at indent 2, the entries a and b start at column 2, the 2 inside
// the list at column 4, the closing ] at column 2 and the closing } at column 0.
void dumpInto(QString& out, const Json& value, int indent)
{
    const QString pad(indent, QLatin1Char(' '));
    // Two columns less than the entries, so the closing bracket lines up with the line that opened
    // the container.
    const QString closing(indent - 2, QLatin1Char(' '));
    if (value.is_object()) {
        out += QStringLiteral("{\n");
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            // The separator is written ahead of each entry but the first, which leaves no comma
            // after the last one.
            if (!first) {
                out += QStringLiteral(",\n");
            }
            first = false;
            out += pad + QLatin1Char('"') + QString::fromStdString(key) + QStringLiteral("\" : ");
            dumpInto(out, item, indent + 2);
        }
        // An empty object still gets this line break, so it prints as two brackets with a blank
        // line between them.
        out += QLatin1Char('\n') + closing + QLatin1Char('}');
    } else if (value.is_array()) {
        out += QStringLiteral("[\n");
        bool first = true;
        for (const auto& item : value) {
            if (!first) {
                out += QStringLiteral(",\n");
            }
            first = false;
            out += pad;
            dumpInto(out, item, indent + 2);
        }
        out += QLatin1Char('\n') + closing + QLatin1Char(']');
    } else {
        // Scalars all end up in quotes, so the number 1 and the text "1" look the same, and null
        // reads "null". Texts are taken raw, without JSON escapes; the result is for reading, not
        // for parsing.
        const QString text =
            value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
        out += QLatin1Char('"') + text + QLatin1Char('"');
    }
}

// Gives a form the shape of a JSON object so that bodyDump can mask and print it like any other
// body. Keys are unique there: of several entries with one name only the last shows, and a file
// replaces a text field of the same name.
Json formAsMap(const MultipartForm& form)
{
    Json map = Json::object();
    for (const auto& [name, value] : form.fields) {
        map[name.toStdString()] = value.toStdString();
    }
    for (const auto& file : form.files) {
        // Only the name and content type stand for a file; its bytes and disk path stay out of the
        // dump.
        map[file.field.toStdString()] = QStringLiteral("MultipartFile(%1, %2)")
                                            .arg(file.fileName, file.contentType)
                                            .toStdString();
    }
    return map;
}
} // namespace

// ---- base ----

QCoro::Task<Interceptor::RequestOutcome> Interceptor::onRequest(RequestOptions& /*request*/) { co_return Proceed{}; }

QCoro::Task<> Interceptor::onResponse(RawResponse& /*reply*/) { co_return; }

// nullopt leaves the failure in place for the links that follow.
QCoro::Task<std::optional<RawResponse>> Interceptor::onError(const TransportError& /*error*/)
{
    co_return std::nullopt;
}

// ---- AnalysisIntercepter ----

AnalysisIntercepter::AnalysisIntercepter(MillisClock clock, HttpLogSinks log)
    : m_clock(std::move(clock))
    , m_log(std::move(log))
{
}

QCoro::Task<Interceptor::RequestOutcome> AnalysisIntercepter::onRequest(RequestOptions& request)
{
    // The reply carries its request, so onResponse can read the start time back without a table of
    // running requests. setHeader overwrites an older stamp, so a repeat that passes through the
    // chain again is timed from its own start.
    request.setHeader("requestSecond", QByteArray::number(m_clock()));
    co_return Proceed{};
}

QCoro::Task<> AnalysisIntercepter::onResponse(RawResponse& reply)
{
    if (reply.request.hasHeader("requestSecond")) {
        bool ok = false;
        const qint64 started = reply.request.header("requestSecond").toLongLong(&ok);
        const qint64 elapsed = m_clock() - started;
        // Both bounds are exclusive: 3001 and 59999 ms are logged, 3000 and 60000 are not. ok is
        // false when the stamp is not a number, which makes elapsed meaningless.
        if (ok && elapsed > 3000 && elapsed < 60000) {
            // The length of the decoded body written out again as compact JSON, which can differ
            // from the bytes received. Serialising happens only for replies already found slow.
            const qsizetype size = QByteArray::fromStdString(reply.body.dump()).size();
            write(m_log.appLog, nowWithMillis() + QStringLiteral("--网络请求慢：") + reply.request.path +
                                    QStringLiteral("--耗时：") + QString::number(elapsed) +
                                    QStringLiteral("毫秒--数据大小：") + QString::number(size));
        }
    }
    co_return;
}

// ---- RequestInterceptor ----

RequestInterceptor::RequestInterceptor(std::function<QString()> token, std::function<QString()> country)
    : m_token(std::move(token))
    , m_country(std::move(country))
{
}

// The match is exact and case-sensitive, so "us" gives the empty text.
QByteArray RequestInterceptor::languageOf(const QString& country)
{
    if (country == QLatin1String("US")) {
        return "1";
    }
    if (country == QLatin1String("TW")) {
        return "2";
    }
    if (country == QLatin1String("CN")) {
        return "3";
    }
    if (country == QLatin1String("RU")) {
        return "4";
    }
    return QByteArray(""); // empty, not null: Qt drops headers whose value is null

}

QCoro::Task<Interceptor::RequestOutcome> RequestInterceptor::onRequest(RequestOptions& request)
{
    // Asked anew for each request, so a changed token takes effect with the next one, repeats
    // included. An empty token leaves an "Authorization" header that is already there untouched.
    const QString token = m_token ? m_token() : QString();
    if (!token.isEmpty()) {
        request.setHeader("Authorization", token.toUtf8());
    }
    request.setHeader("Device-Type", "4");
    request.setHeader("Language", languageOf(m_country ? m_country() : QString()));
    // A multipart form keeps the content type (with its boundary) that the form gives itself.
    if (!request.form) {
        request.setHeader("Content-Type", "application/json");
    }
    co_return Proceed{};
}

// ---- NetCacheInterceptor ----

NetCacheInterceptor::NetCacheInterceptor(CacheRequestManager& cache)
    : m_cache(cache)
{
}

QCoro::Task<Interceptor::RequestOutcome> NetCacheInterceptor::onRequest(RequestOptions& request)
{
    // The lambda lets the exception become an ordinary value: whichever way the cache call ends,
    // decision holds one alternative and the checks below handle them alike.
    CacheRequestManager::Decision decision = [&]() -> CacheRequestManager::Decision {
        try {
            return m_cache.onRequestIntercepter(request);
        } catch (const std::exception& error) {
            // A stored row that cannot be read fails the request as the store would.
            return TransportError(TransportErrorKind::unknown, QString::fromUtf8(error.what()), request);
        }
    }();
    // A reply or failure taken from the decision ends the request hook with that outcome; whatever
    // else the decision holds lets the request go on.
    if (auto* reply = std::get_if<RawResponse>(&decision)) {
        co_return std::move(*reply);
    }
    if (auto* failure = std::get_if<TransportError>(&decision)) {
        co_return std::move(*failure);
    }
    co_return Proceed{};
}

QCoro::Task<> NetCacheInterceptor::onResponse(RawResponse& reply)
{
    m_cache.onResponseIntercepter(reply);
    co_return;
}

// ---- ApiLogInterceptor ----

ApiLogInterceptor::ApiLogInterceptor(HttpLogSinks log)
    : m_log(std::move(log))
{
}

bool isLogUploadPath(const QString& pathOrUrl)
{
    // A substring test, so it works for a bare path as well as a full URL. The same fragment
    // stands in kPollingInPath, which keeps successful log uploads out of the debug dumps too.
    return pathOrUrl.contains(QLatin1String("chatfile/app/report_detail"));
}

bool ApiLogInterceptor::isPolling(const QString& url)
{
    for (const char* fragment : kPollingInUrl) {
        if (url.contains(QLatin1String(fragment))) {
            return true;
        }
    }
    const QString path = QUrl(url).path();
    for (const char* fragment : kPollingInPath) {
        if (path.contains(QLatin1String(fragment)) || url.contains(QLatin1String(fragment))) {
            return true;
        }
    }
    return false;
}

// Masking runs on the JSON tree, while keys and values are still apart, and only the masked copy
// is laid out. Indent 2 puts the outermost closing bracket at column 0.
QString ApiLogInterceptor::bodyDump(const Json& value)
{
    QString out;
    dumpInto(out, redactJson(value), 2);
    return out;
}

QString ApiLogInterceptor::requestDump(const RequestOptions& request)
{
    QString dump = QStringLiteral("\n==================== REQUEST ====================\n- URL:\n") + request.fullUrl() +
                   QStringLiteral("\n- METHOD: ") + request.method + QStringLiteral("\n- HEADER:\n") +
                   headerLines(request.headers);
    // A form wins over data, as it is sent instead of it; with neither, the body section is left
    // out.
    if (request.form) {
        dump += QStringLiteral("- BODY:\n") + bodyDump(formAsMap(*request.form));
    } else if (!request.data.is_null()) {
        dump += QStringLiteral("- BODY:\n") + bodyDump(request.data);
    }
    return dump;
}

QString ApiLogInterceptor::responseDump(const RawResponse& reply)
{
    QString dump = QStringLiteral("\n==================== RESPONSE ====================\n- URL:\n") +
                   reply.request.fullUrl() + QStringLiteral("\n- HEADER:\n{\n") + headerLines(reply.headers) +
                   QStringLiteral("\n}\n- STATUS: ") + QString::number(reply.statusCode) + QLatin1Char('\n');
    if (!reply.body.is_null()) {
        dump += QStringLiteral("- BODY:\n ") + bodyDump(reply.body);
    }
    return dump;
}

// The header section shows the headers of the reply, not those of the request, and stays empty
// when there was no reply.
QString ApiLogInterceptor::errorDump(const TransportError& error)
{
    const RequestOptions& request = error.request();
    QString dump = QStringLiteral("\n==================== RESPONSE ====================\n- URL:\n") + request.fullUrl() +
                   QStringLiteral("\n- METHOD: ") + request.method + QStringLiteral("\n- HEADER:\n");
    if (error.response()) {
        dump += headerLines(error.response()->headers);
    }
    dump += QLatin1Char('\n');
    // A reply with a body is shown by that body alone; the kind and message stand in when there is
    // no reply or its body is null. The message is free text, so it goes through redactText
    // instead of bodyDump.
    if (!error.response() || error.response()->body.is_null()) {
        dump += QStringLiteral("- ERRORTYPE: ") + transportErrorKindName(error.kind()) + QStringLiteral("\n- MSG: ") +
                redactText(error.message()) + QLatin1Char('\n');
    } else {
        dump += QStringLiteral("- ERROR:\n") + bodyDump(error.response()->body) + QLatin1Char('\n');
    }
    return dump;
}

QCoro::Task<Interceptor::RequestOutcome> ApiLogInterceptor::onRequest(RequestOptions& request)
{
    if (!isPolling(request.fullUrl())) {
        write(m_log.debug, requestDump(request));
    }
    co_return Proceed{};
}

QCoro::Task<> ApiLogInterceptor::onResponse(RawResponse& reply)
{
    if (!isPolling(reply.request.fullUrl())) {
        write(m_log.debug, responseDump(reply));
    }
    co_return;
}

// Has no polling check, so a failed polling request is dumped although its successes are not.
// Returning nullopt means that logging never changes the outcome.
QCoro::Task<std::optional<RawResponse>> ApiLogInterceptor::onError(const TransportError& error)
{
    const QString dump = errorDump(error);
    write(m_log.error, dump);
    // Guards the application log alone; the error sink above has already received the dump.
    if (!isLogUploadPath(error.request().fullUrl())) {
        write(m_log.appLog, redactText(error.text()));
        write(m_log.appLog, dump);
    }
    co_return std::nullopt;
}

// ---- RetryInterceptor ----

RetryInterceptor::RetryInterceptor(ApiClientProvider& client, int retries, std::chrono::milliseconds interval)
    : m_client(client)
    , m_retries(retries)
    , m_interval(interval)
{
}

// Cancellation is tested first, so it wins even over an idempotent request. For one marked not
// idempotent, a receiveTimeout without certainlyNotSent gives false, as the server may have done
// the work, while a connectionTimeout gives true.
bool RetryInterceptor::mayRepeat(const TransportError& error)
{
    if (error.kind() == TransportErrorKind::cancel) {
        return false;
    }
    if (error.request().idempotent()) {
        return true;
    }
    // A payment or a creation may be repeated only when the first attempt cannot have arrived.
    return error.kind() == TransportErrorKind::connectionTimeout || error.certainlyNotSent();
}

// Repeats by nesting: each repeat is a fetch through the chain, so its own failure comes back to
// this hook with a higher counter. With m_retries 2 the counter goes 0, 1, 2 and the hook then
// stops, which makes three sends at most, each repeat preceded by the pause.
QCoro::Task<std::optional<RawResponse>> RetryInterceptor::onError(const TransportError& error)
{
    const Json& extras = error.request().extras;
    const auto found = extras.find("retry");
    // A missing or non-integer counter marks the first attempt.
    const int retry = found != extras.end() && found->is_number_integer() ? found->get<int>() : 0;
    if (retry >= m_retries || !mayRepeat(error)) {
        co_return std::nullopt;
    }
    // Copied before the first suspension, so the code after the pause works on its own request and
    // no longer needs error.
    RequestOptions again = error.request();
    again.extras["retry"] = retry + 1;
    co_await QCoro::sleepFor(m_interval);
    // The token may have been cancelled during the pause, which mayRepeat, judging only the
    // earlier failure, could not know.
    if (again.cancelToken && again.cancelToken->isCancelled()) {
        co_return std::nullopt;
    }
    try {
        RawResponse reply = co_await m_client.fetch(std::move(again));
        co_return reply;
    } catch (...) {
        // The caller sees the failure of the first attempt.
    }
    co_return std::nullopt;
}

} // namespace app
