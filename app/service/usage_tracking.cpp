/*
 * Sends usage codes to the server in the background and connects the application log to the
 * repository's upload. reportUsage finds the registered source and starts a task, in which
 * addGoLangLog builds the body from the clock, the session and the stored user data and then posts
 * it. registerInstance has to run first, since a code reported earlier is dropped.
 */
#include "app/service/usage_tracking.h"

#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <charconv>
#include <chrono>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

// Both parts come from one clock reading, so they belong to the same instant: 1700000000123456
// microseconds give 1700000000123 milliseconds and a remainder of 456.
RemoteDataSourceImpl::Moment systemMoment()
{
    const auto now = std::chrono::system_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    return {QDateTime::fromMSecsSinceEpoch(micros / 1000).toLocalTime(), int(micros % 1000)};
}

// Null for a missing or malformed id: a report before sign-in still carries its code.
Json lenientId(const QString& text)
{
    const std::string digits = text.toStdString();
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole text has to be one number that fits 64 bits. "12a" stops at the "a" and gives
    // null, as do the empty text, a leading blank and an overflow.
    if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size()) {
        return Json();
    }
    return value;
}

} // namespace

bool isUsageCode(const QString& code)
{
    // Compiled once and kept for later calls. The asterisks are escaped because the code contains
    // them literally.
    static const QRegularExpression pattern(QStringLiteral("^[a-z]{3}\\*\\*\\*[0-9]{3,4}$"));
    return pattern.match(code).hasMatch();
}

QString usageTimeText(const QDateTime& localTime, int microseconds)
{
    QString text = localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (microseconds != 0) {
        // Padding to three digits keeps the place value: 7 microseconds after ".123" become
        // ".123007", where an unpadded 7 would read as 700.
        text += QStringLiteral("%1").arg(microseconds, 3, 10, QLatin1Char('0'));
    }
    return text;
}

RemoteDataSourceImpl::RemoteDataSourceImpl(ApiClientProvider& client, std::function<HttpSession()> session,
                                           Clock clock, LogSink appLog)
    : BaseRemoteSource(client, std::move(appLog))
    , m_session(std::move(session))
    , m_clock(std::move(clock))
{
    // An empty function would throw when addGoLangLog calls it, so both gaps are filled here and
    // the method can call them unchecked.
    if (!m_session) {
        m_session = [] { return httpSession(); };
    }
    if (!m_clock) {
        m_clock = systemMoment;
    }
}

RemoteDataSourceImpl::RemoteDataSourceImpl()
    : RemoteDataSourceImpl(ApiClientProvider::instance())
{
}

RemoteDataSource& RemoteDataSourceImpl::registerInstance(framework::Registry& registry)
{
    // The registry takes ownership. The type and tag have to be the ones reportUsage searches
    // with, or reports find no source.
    return registry.put<RemoteDataSource>(std::make_unique<RemoteDataSourceImpl>(), QString::fromLatin1(kTag), true);
}

QCoro::Task<ApiResponse> RemoteDataSourceImpl::addGoLangLog(QString code) const
{
    // Taken before the request goes out, so the report carries the time of the action and not that
    // of the reply.
    const Moment moment = m_clock();
    const QString version = QCoreApplication::applicationVersion();
    const HttpSession session = m_session();

    Json body = Json::object();
    // The session's userId function may itself be unset; the empty text used then becomes a null
    // id.
    body["user_id"] = lenientId(session.userId ? session.userId() : QString());
    body["uuid "] = UserData::instance().uuid().toStdString(); // the API's key has the trailing blank
    body["version_number"] = version.toStdString();
    body["device_type"] = "windows"; // the server groups usage by this value
    body["current_time"] = usageTimeText(moment.localTime, moment.microseconds).toStdString();
    body["current_spstring"] = code.toStdString();

    ApiClientProvider::PostOptions options;
    options.data = std::move(body);
    options.cachePolicy = RequestCachePolicy::NoCachePolicy;
    auto sent = client().post(QStringLiteral("manage/config/app/operate/log"), std::move(options));
    auto parsed = callApiWithErrorParser(std::move(sent));
    co_return co_await std::move(parsed);
}

void reportUsage(const QString& code, framework::Registry* registry)
{
    framework::Registry& target = registry ? *registry : framework::Registry::instance();
    const RemoteDataSource* source = target.tryFind<RemoteDataSource>(QString::fromLatin1(RemoteDataSource::kTag));
    if (!source) {
        return;
    }
    // The lambda captures nothing and takes its data as parameters, because these are kept in the
    // coroutine's frame. Captures would live in the local lambda object, which is gone once
    // reportUsage returns while the request may still be running. The source is passed as a plain
    // pointer and has to outlive the task.
    auto report = [](const RemoteDataSource* remote, QString usage) -> QCoro::Task<> {
        try {
            (void)co_await remote->addGoLangLog(std::move(usage));
        } catch (const BaseException&) {
            // The reply parser has logged it already; a second entry per failed report would only add
            // to what the remote log uploads while the API fails.
        }
    };
    framework::startTask(report(source, code), QStringLiteral("usage report"));
}

QCoro::Task<bool> RepositoryLogReporter::reportLog(nlohmann::ordered_json records)
{
    // Only the reply's success flag reaches the log; an exception from the repository passes on to
    // the awaiting caller.
    const ApiResponse reply = co_await m_repository.reportLog(std::move(records));
    co_return reply.isSuccess();
}

LogReporter& registerLogReporter(framework::Registry& registry, const RepositoryImpl& repository)
{
    // The reporter holds a reference to the repository, which therefore has to live as long as
    // this registration.
    return registry.put<LogReporter>(std::make_unique<RepositoryLogReporter>(repository),
                                     QStringLiteral("Repository"), true);
}

} // namespace app
