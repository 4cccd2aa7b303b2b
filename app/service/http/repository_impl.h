#pragma once

#include "app/service/http/base_remote_source.h"
#include "app/service/http/http_session.h"
#include "app/service/http/http_types.h"
#include "app/service/login_model.h"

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

    // One operation's request. Not an aggregate on purpose: g++ 12 destroys an aggregate temporary of a
    // co_await expression twice, and calls are written inline as co_await call(Call{...}).
    struct Call {
        Call() = default;
        explicit Call(QString operationPath, Json requestBody = Json::object())
            : path(std::move(operationPath))
            , body(std::move(requestBody))
        {
        }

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
    QCoro::Task<LoginModel> login(QString area, QString phone, QString password, QString qkAccount) const;
    QCoro::Task<LoginModel> getTokenLoginInfo(QString token) const;
    // `register` is a keyword of the language, hence the longer name.
    QCoro::Task<ApiResponse> registerAccount(QString password, QString verifiycode, QString qkAccount,
                                             QString questionOneId, QString questionOneAnswer,
                                             QString questionTwoId, QString questionTwoAnswer,
                                             QString qkEmail) const;
    QCoro::Task<ApiResponse> sendPhoneCode(QString area, QString phone) const;
    QCoro::Task<ApiResponse> sendEmailCode(QString email) const;
    QCoro::Task<ApiResponse> sendOtpEmail(QString email) const;
    QCoro::Task<ApiResponse> resetPasswordNoLogin(Json body) const;
    QCoro::Task<ApiResponse> updatePassWord(QString userId, QString oldPassword, QString newPassword) const;
    QCoro::Task<ApiResponse> checkLoginPassword(QString loginPassword) const;
    QCoro::Task<ApiResponse> getUserInfo() const;
    QCoro::Task<ApiResponse> updateUserInfo(QString userId, QString nickName, QString randomId) const;
    QCoro::Task<ApiResponse> updateUserPopMark(QString userId) const;
    QCoro::Task<ApiResponse> uploadPushToken(QString pushToken, std::optional<QString> voipPushToken = std::nullopt) const;
    QCoro::Task<ApiResponse> logoutRequest() const;
    QCoro::Task<ApiResponse> logoutAccount() const;
    // Records of other subsystems come back as the reply's data map, checked to be a map.
    QCoro::Task<Json> getPCTemplateChannelAndUUID(qint64 userid) const;
    QCoro::Task<std::optional<Json>> rollPolingPcLoginState(QString channel) const;
    QCoro::Task<ApiResponse> appAuthorPCLogin(QString channel, QString uuid, QString status) const;
    QCoro::Task<ApiResponse> screenLockCreate(QString lockCode) const;
    QCoro::Task<ApiResponse> screenLockUpdate(QString newLockCode, QString currentLockCode) const;
    QCoro::Task<ApiResponse> screenLockUpdateReset(QString loginPassword, QString newLockCode) const;
    QCoro::Task<ApiResponse> screenLockVerify(QString lockCode) const;
    QCoro::Task<ApiResponse> screenLockClose(QString lockCode) const;
    QCoro::Task<ApiResponse> screenLockUpdateTime(QString lockCode, QString lockDelay) const;
    QCoro::Task<Json> getQuestionsList() const;
    QCoro::Task<ApiResponse> verifyQuestions(QString qkAccount, QString questionOneId, QString questionTwoId,
                                             QString questionOneAnswer, QString questionTwoAnswer) const;
    QCoro::Task<ApiResponse> resetPasswordQuestion(QString qkEmail, QString qkAccount, QString walletPassword,
                                                   QString verifiycode, QString questionOneId, QString questionTwoId,
                                                   QString questionOneAnswer, QString questionTwoAnswer,
                                                   QString checkRandom) const;
    QCoro::Task<ApiResponse> checkService() const;
    QCoro::Task<Json> getPubnubMonitor() const;
    QCoro::Task<Json> queryAllAreaCode() const;
    QCoro::Task<std::optional<QString>> getHtmlToken() const;
    // -- Server lines, configuration, service accounts and notices
    QCoro::Task<ApiResponse> getSupportLanguages(QString language) const;
    QCoro::Task<ApiResponse> getAppVersionInfo(Json body) const;
    QCoro::Task<Json> getPushConfig() const;
    QCoro::Task<ApiResponse> settingPushConfig(qint64 value) const;
    QCoro::Task<ApiResponse> getCustomerServiceList() const;
    QCoro::Task<Json> getServiceList(QString userId, qint64 pageNum) const;
    QCoro::Task<Json> getServiceDetail(qint64 serviceId) const;
    QCoro::Task<ApiResponse> followServiceMethod(qint64 serviceId, QString status) const;
    QCoro::Task<qint64> queryExpandMessageUnreadCount() const;
    QCoro::Task<Json> queryExpandMessageGroupMsgList() const;
    QCoro::Task<ApiResponse> expandMessageProcess(QString messageId, QString process) const;
    // -- Messages
    QCoro::Task<ApiResponse> getHistoryMessage(Json body) const;
    QCoro::Task<ApiResponse> latestOneMessage(Json body) const;
    QCoro::Task<ApiResponse> asyncMessageSave(Json body) const;
    QCoro::Task<ApiResponse> deleteMessageId(qint64 chatType, QString channel, QString uuid, qint64 deleteType,
                                             QString messageId, std::optional<qint64> device = std::nullopt,
                                             std::optional<QString> timeToken = std::nullopt,
                                             std::optional<Json> timeTokenList = std::nullopt) const;
    QCoro::Task<ApiResponse> cancelTopMessage(QString channel, QString chatType, QString timeToken, QString userId) const;
    QCoro::Task<Json> getTopMessages(QString channel, QString chatType, qint64 pageSize, QString userId) const;
    QCoro::Task<ApiResponse> accountComplaint(QString description, QString channel, qint64 chatType,
                                              QString plainUserId, Json plainType) const;
    QCoro::Task<ApiResponse> feedback(QString content, QString description, QString userId) const;
    QCoro::Task<ApiResponse> requestUsefulExpressionsList(qint64 pageNum, CacheCallback cacheCallback = {}) const;
    // -- Usage tracking and log report
    QCoro::Task<ApiResponse> reportLog(Json logsData) const;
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
