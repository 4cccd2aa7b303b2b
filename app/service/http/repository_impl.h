#pragma once

#include "app/service/http/base_remote_source.h"
#include "app/service/http/http_session.h"
#include "app/service/http/http_types.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace framework {
class Registry;
}

namespace app {

class ApiClientProvider;

// The abstract repository; its name is the registry tag of the implementation.
class Repository {
public:
    static constexpr char kTag[] = "Repository";
    virtual ~Repository() = default;
};

// The one facade of the API operations. Stateless: every operation reads what it needs from its
// arguments and, at call time, from the session. Each operation states only its path, body (keys in the
// API's order), cache policy, idempotence and how to read its data; call() does the shared work.
class RepositoryImpl : public Repository, public BaseRemoteSource {
public:
    using Json = nlohmann::ordered_json;
    using CacheCallback = std::function<void(const Json&)>;

    // One operation's request.
    struct Call {
        QString path;
        Json body = Json::object();
        std::optional<RequestCachePolicy> cachePolicy; // cache-first operations: ReturnCacheDataAndLoadData
        CacheCallback cacheCallback;
        DedicatedErrors dedicatedError;
        bool idempotent = true; // false for transfers, orders, payments, creations, deletions, copies
    };

    explicit RepositoryImpl(ApiClientProvider& client, std::function<HttpSession()> session = {},
                            LogSink appLog = {});
    RepositoryImpl();

    // Registers one instance under its type and the tag "Repository" for the whole run.
    static RepositoryImpl& registerInstance(framework::Registry& registry);

    // Sends one operation and parses its envelope.
    QCoro::Task<ApiResponse> call(Call call) const;

    // A decimal integer of an id held as text; anything else fails with a format error before sending.
    [[nodiscard]] static qint64 idValue(const QString& text);
    // The signed-in user's id ("userId") as an integer, read now.
    [[nodiscard]] qint64 ownUserId() const;
    // 1 one-to-one, 2 group ("chgp..."), 3 service account ("chsn...").
    [[nodiscard]] static int chatTypeOf(const QString& channel);
    // The envelope's data as a map; fails when it is missing or not a map.
    [[nodiscard]] static const Json& dataMap(const ApiResponse& reply);

    // ---- Operations ----
    // One section per family of operations; each family's definitions live in repository_<family>.cpp.

    // -- Account
    // -- Server lines, configuration, service accounts and notices
    // -- Messages
    // -- Usage tracking and log report
    // -- Message copy and version check
    // -- Friends
    // -- Groups
    // -- Calls
    // -- File uploads
    // -- Wallet
    // -- Transfers and orders

    // -- Samples of the mechanism

    QCoro::Task<ApiResponse> queryPubNetworkLinks(QString userId, CacheCallback cacheCallback = {}) const;
    QCoro::Task<ApiResponse> inTopMessage(QString channel, QString chatType, QString timeToken, QString userId) const;
    QCoro::Task<ApiResponse> requestAddUsefulExpressions(QString text) const;
    QCoro::Task<ApiResponse> requestEditUsefulExpressions(QString oftenMessageId,
                                                          std::optional<QString> oftenMessage = std::nullopt,
                                                          std::optional<QString> msgKeyboard = std::nullopt,
                                                          std::optional<qint64> sortTime = std::nullopt) const;
    QCoro::Task<ApiResponse> pushHeartbeatRecord(QString pushToken) const;

    // Pooled operations: started only by the request pool; the cancel token is accepted and not applied.
    QCoro::Task<ApiResponse> latestOneMessageCurt(Json params, CancelTokenPtr cancelToken) const;
    QCoro::Task<ApiResponse> getUnReadCount(Json params, CancelTokenPtr cancelToken) const;

private:
    std::function<HttpSession()> m_session;
};

} // namespace app
