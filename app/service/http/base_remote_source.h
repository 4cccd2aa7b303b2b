#pragma once

#include "app/service/http/api_response.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/http_types.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace app {

class ApiClientProvider;

// What the reply parser does to the whole app: status 2005 signs the user out (naming the other device
// when the server names one) and 5001 shows the service-stopped dialog. The app shell and the messaging
// core install these; until then sign-out and the dialog are only logged.
struct ReplyActions {
    std::function<QString()> currentRoute;
    std::function<void(std::optional<QString> device)> logout;
    std::function<void(std::function<void()> onConfirm, QString timeWindow)> showStopServiceAlertDialog;
};

[[nodiscard]] const ReplyActions& replyActions();
void setReplyActions(ReplyActions actions);

// Per-operation texts by envelope status that replace the general error text.
using DedicatedErrors = QMap<qint64, QString>;

// A transport failure turned into the app's failure family.
struct MappedFailure {
    std::exception_ptr error;
    QString message;
};

// The one reply parser: a reply becomes an envelope with status 0 or a member of the failure family.
class BaseRemoteSource {
public:
    using LogSink = std::function<void(const QString&)>;

    explicit BaseRemoteSource(ApiClientProvider& client, LogSink appLog = {});
    virtual ~BaseRemoteSource() = default;

    QCoro::Task<ApiResponse> callApiWithErrorParser(QCoro::Task<RawResponse> reply,
                                                    DedicatedErrors dedicatedError = {}) const;

    [[nodiscard]] static MappedFailure handleTransportError(const TransportError& failure);
    [[nodiscard]] static AppException handleError(qint64 status, const QString& message);
    [[nodiscard]] static QString getErrorString(const ApiResponse& envelope, const DedicatedErrors& dedicatedError);
    // Readable text of a body that is not an envelope.
    [[nodiscard]] static QString textForm(const nlohmann::ordered_json& body);

protected:
    [[nodiscard]] ApiClientProvider& client() const { return m_client; }
    void log(const QString& text) const;

private:
    // Runs the app-wide action of a failed envelope; may replace the failure (5001 without its times).
    static std::optional<AppException> actOnStatus(const RawResponse& reply, qint64 status, const LogSink& log);

    ApiClientProvider& m_client;
    LogSink m_appLog;
};

} // namespace app
