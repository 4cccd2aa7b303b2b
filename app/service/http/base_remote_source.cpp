/*
 * Turns a pending API call into a success envelope or a thrown exception whose message can be
 * shown. callApiWithErrorParser awaits the reply, lets actOnStatus carry out what statuses 2005
 * and 5001 ask for, and takes the text of a failed envelope from getErrorString; transport
 * failures are mapped by handleTransportError. The sign-out and the service-stopped dialog live in
 * one process-wide ReplyActions, which setReplyActions fills; until then both only print a
 * warning. Handled failures are logged in one place before they are thrown.
 */
#include "app/service/http/base_remote_source.h"

#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/interceptors.h"
#include "framework/navigator.h"
#include "framework/translations.h"

#include <QDateTime>
#include <QDebug>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

// Built at its first use, so it can be read before or after setReplyActions is called. Without a
// navigator the route is empty, which matches none of the exempt routes in actOnStatus.
ReplyActions& currentActions()
{
    static ReplyActions actions{
        [] {
            auto* navigator = framework::Navigator::instance();
            return navigator ? navigator->currentName() : QString();
        },
        [](std::optional<QString>) { qWarning() << "sign-out asked by the server, but no sign-out is installed"; },
        [](std::function<void()>, QString) {
            qWarning() << "service-stopped notice asked by the server, but no dialog is installed";
        }};
    return actions;
}

QString nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Takes milliseconds since the epoch, not seconds, and shows them in the device's time zone.
QString localTime(qint64 millis)
{
    return QDateTime::fromMSecsSinceEpoch(millis).toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

// Translation keys of known envelope statuses. A status that is not listed falls back to the
// server's own msg in getErrorString.
const std::pair<qint64, const char*> kErrorKeys[] = {
    {20020, "login_fail"},     {90001, "operation_error"},   {90002, "unknown_error"},
    {90003, "request_param_error"}, {90004, "no_exit"},       {90005, "error_input_exist"},
    {90006, "account_has_been_cancelled"}, {90007, "request_suspend"}, {90008, "unreal"},
    {90009, "unusable"},       {90010, "unverified"},        {90015, "new_password_cannot"},
};
} // namespace

const ReplyActions& replyActions() { return currentActions(); }

// Replaces only the functions that are given; an empty one leaves the installed one in place, so a
// partial set never clears what was set before.
void setReplyActions(ReplyActions actions)
{
    ReplyActions& target = currentActions();
    if (actions.currentRoute) {
        target.currentRoute = std::move(actions.currentRoute);
    }
    if (actions.logout) {
        target.logout = std::move(actions.logout);
    }
    if (actions.showStopServiceAlertDialog) {
        target.showStopServiceAlertDialog = std::move(actions.showStopServiceAlertDialog);
    }
}

BaseRemoteSource::BaseRemoteSource(ApiClientProvider& client, LogSink appLog)
    : m_client(client)
    , m_appLog(std::move(appLog))
{
    // Calling an empty std::function throws, so a missing sink gets the app log as its default.
    if (!m_appLog) {
        m_appLog = [](const QString& text) { FileUtils::writeToLogFile(text); };
    }
}

void BaseRemoteSource::log(const QString& text) const { m_appLog(text); }

AppException BaseRemoteSource::handleError(qint64 status, const QString& message) { return {status, message}; }

// Looks first in the call's own texts, then in the table, then at msg. For 90004 without a
// dedicated text it gives the translation of "no_exit" and ignores msg. Dedicated texts are
// returned as they are, while msg is itself passed through translate().
QString BaseRemoteSource::getErrorString(const ApiResponse& envelope, const DedicatedErrors& dedicatedError)
{
    if (envelope.status && dedicatedError.contains(*envelope.status)) {
        return dedicatedError.value(*envelope.status);
    }
    if (envelope.status) {
        for (const auto& [status, key] : kErrorKeys) {
            if (status == *envelope.status) {
                return framework::translate(QString::fromLatin1(key));
            }
        }
    }
    return framework::translate(envelope.msg.value_or(QString()));
}

// A JSON string is taken out directly because dump() would put quotes around it: the body "busy"
// reads busy.
QString BaseRemoteSource::textForm(const Json& body)
{
    if (body.is_string()) {
        return QString::fromStdString(body.get<std::string>());
    }
    return QString::fromStdString(body.dump());
}

MappedFailure BaseRemoteSource::handleTransportError(const TransportError& failure)
{
    // Takes the exception by its own type, since make_exception_ptr stores the static type and a
    // base reference would slice it. The message is copied before the exception is moved.
    const auto mapped = [](auto exception) {
        QString message = exception.message();
        return MappedFailure{std::make_exception_ptr(std::move(exception)), std::move(message)};
    };
    switch (failure.kind()) {
    case TransportErrorKind::connectionTimeout:
        return mapped(AppException(0, QStringLiteral("Connection timeout with API server")));
    case TransportErrorKind::sendTimeout:
        return mapped(RequestTimeoutException(QStringLiteral("Send timeout in connection with API server")));
    case TransportErrorKind::receiveTimeout:
        return mapped(RequestTimeoutException(QStringLiteral("Receive timeout in connection with API server")));
    case TransportErrorKind::badCertificate:
        return mapped(BadCertificateException(QStringLiteral("bad certificate with API server")));
    case TransportErrorKind::cancel:
        return mapped(AppException(5, QStringLiteral("Request to API server was cancelled")));
    case TransportErrorKind::connectionError:
        return mapped(ConnectionErrorException(QStringLiteral("Connection error with API server")));
    case TransportErrorKind::unknown:
        return mapped(NetworkException(framework::translate(QStringLiteral("network_outage"))));
    case TransportErrorKind::badResponse:
        break;
    }

    const std::optional<RawResponse>& reply = failure.response();
    qint64 code = reply ? reply->statusCode : -1;
    const Json body = reply ? reply->body : Json();
    // The body's statusCode counts only when HTTP gave no useful code. HTTP 200 with a statusCode
    // of 503 becomes 503, while HTTP 500 with the same body stays 500.
    if ((code == -1 || code == 200) && body.is_object()) {
        if (const auto statusCode = body.find("statusCode");
            statusCode != body.end() && statusCode->is_number_integer()) {
            code = statusCode->get<qint64>();
        }
    }
    QString message;
    bool generic = !body.is_object();
    if (!generic) {
        const auto status = body.find("status");
        const auto text = body.find("message");
        // The server's text is used only if status and message are each a string, null or absent.
        // A status of "error" with message "x" gives "x"; a numeric status of 500 beside it gives
        // the generic text. An object with neither key leaves the message empty.
        if ((status != body.end() && !status->is_string() && !status->is_null()) ||
            (text != body.end() && !text->is_string() && !text->is_null())) {
            generic = true;
        } else if (text != body.end() && text->is_string()) {
            message = QString::fromStdString(text->get<std::string>());
        }
    }
    if (generic) {
        message = QStringLiteral("Something went wrong. Please try again later.");
    }
    if (code == 503) {
        return mapped(ServiceUnavailableException(QStringLiteral("Service Temporarily Unavailable")));
    }
    if (code == 404) {
        return mapped(NotFoundException(message));
    }
    return mapped(ApiException(code, message));
}

// Carries out the side effects of a failed status. A returned exception replaces the usual one;
// nullopt, also given after a sign-out or a notice, lets the caller throw its own. The body must
// be an object, which the caller has checked.
std::optional<AppException> BaseRemoteSource::actOnStatus(const RawResponse& reply, qint64 status, const LogSink& log)
{
    const QString route = replyActions().currentRoute ? replyActions().currentRoute() : QString();
    // On the login routes, and for replies to log uploads, the server can trigger neither a
    // sign-out nor the notice.
    if (route.startsWith(QLatin1String("/scanlogin")) || route.startsWith(QLatin1String("/zavezozor-login")) ||
        isLogUploadPath(reply.request.path)) {
        return std::nullopt;
    }
    const Json& body = reply.body;
    if (status == 2005) {
        const auto oldDevice = body.find("old_device");
        // A missing, null or zero old_device means that no other device is named, so logout gets
        // nullopt.
        const bool named = oldDevice != body.end() && !oldDevice->is_null() &&
                           !(oldDevice->is_number() && oldDevice->get<double>() == 0);
        const QString value = oldDevice != body.end() ? textForm(*oldDevice) : QStringLiteral("null");
        log(QStringLiteral("logout for error 2005 old_device = ") + value + QLatin1Char(' ') + nowText());
        if (named) {
            // Only integers pick a name: 2 gives iOS, while 4 or the text "2" ends up as Windows.
            const qint64 kind = oldDevice->is_number_integer() ? oldDevice->get<qint64>() : -1;
            const QString device = kind == 1   ? QStringLiteral("Android")
                                   : kind == 2 ? QStringLiteral("iOS")
                                   : kind == 3 ? QStringLiteral("Mac")
                                               : QStringLiteral("Windows");
            replyActions().logout(device);
        } else {
            replyActions().logout(std::nullopt);
        }
    } else if (status == 5001) {
        const auto start = body.find("start_time");
        const auto end = body.find("end_time");
        // Both times are checked before either is read, since an end iterator must not be
        // dereferenced. The first one missing is named in the exception.
        for (const auto& [found, name] : {std::pair{start, "start_time"}, std::pair{end, "end_time"}}) {
            if (found == body.end() || !found->is_number_integer()) {
                return AppException(-1, QStringLiteral("The service-stopped reply has no %1").arg(QLatin1String(name)));
            }
        }
        const QString window = localTime(start->get<qint64>()) + QLatin1Char('-') + localTime(end->get<qint64>());
        log(QStringLiteral("logout for error 5001 ") + nowText());
        // Sign-out is handed to the dialog as a callback and is looked up when that runs, so the
        // logout installed at that moment is used.
        replyActions().showStopServiceAlertDialog([] { replyActions().logout(std::nullopt); }, window);
    }
    return std::nullopt;
}

QCoro::Task<ApiResponse> BaseRemoteSource::callApiWithErrorParser(QCoro::Task<RawResponse> pending,
                                                                  DedicatedErrors dedicatedError) const
{
    // The source may be gone when the reply lands (its owner was deleted meanwhile): after the wait only
    // these copies are used, never the source's members.
    const LogSink appLog = m_appLog;
    // Held by reference, so the client must outlive the wait even though this source need not.
    ApiClientProvider& provider = m_client;
    std::exception_ptr failure;
    bool logUpload = false;
    QString reason;
    try {
        RawResponse reply = co_await std::move(pending);
        // Noted before anything below can throw, because the handlers for other exceptions have no
        // reply to read the path from.
        logUpload = isLogUploadPath(reply.request.path);
        if (reply.request.cancelToken) {
            // Dropped before the status is judged, so a reply that turns out to be a failure also
            // gives up its token.
            provider.removeUploadCancelToken(reply.request.cancelToken);
        }
        if (reply.statusCode == 200 && reply.body.is_object()) {
            ApiResponse envelope = ApiResponse::fromJson(reply.body);
            if (envelope.isSuccess()) {
                co_return envelope;
            }
            if (envelope.status) {
                if (std::optional<AppException> replaced = actOnStatus(reply, *envelope.status, appLog)) {
                    // Caught by the BaseException handler below, so a replacement is logged like
                    // the other failures.
                    throw *replaced;
                }
            }
            throw handleError(envelope.status.value_or(-1), getErrorString(envelope, dedicatedError));
        }
        // Reached by a non-200 reply or a body that is no object: HTTP 200 with the text busy
        // throws status 200 and message "busy".
        throw handleError(reply.statusCode ? reply.statusCode : -1, textForm(reply.body));
    } catch (const TransportError& error) {
        logUpload = isLogUploadPath(error.request().path);
        MappedFailure mapped = handleTransportError(error);
        reason = QStringLiteral(": ") + mapped.message;
        failure = mapped.error;
    } catch (const BaseException& error) {
        // This handler must stand before the std::exception one, its base class, or the original
        // type and status would be replaced by a plain -1.
        reason = error.message();
        failure = std::current_exception();
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what());
        failure = std::make_exception_ptr(handleError(-1, reason));
    }
    const QString line = QStringLiteral("Throwing error from repository: >>>>>>> ") + reason;
    // A failed log upload is reported on the console instead, so it adds no line to the app log.
    if (logUpload) {
        ConsoleLog::write(line, true);
    } else {
        appLog(line);
    }
    std::rethrow_exception(failure);
}

} // namespace app
