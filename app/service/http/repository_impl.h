#pragma once

#include "app/service/http/base_remote_source.h"
#include "app/service/http/http_session.h"
#include "app/service/http/http_types.h"
#include "app/service/records/agora_token.h"
#include "app/service/records/contact_records.h"
#include "app/service/records/wallet_records.h"
#include "app/service/login_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace framework {
class Registry;
}

namespace app {

class ApiClientProvider;

// The policy of the cache-first operations: the stored reply first, then the server's.
inline constexpr RequestCachePolicy kCacheFirstPolicy = RequestCachePolicy::ReturnCacheDataAndLoadData;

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
    // Cancels the signed-in account: the token, the verification code and the account it was sent to (the
    // e-mail address when given, else the area code and phone number).
    QCoro::Task<ApiResponse> logoutAccount(QString verifiycode, QString email, QString area, QString phone) const;
    // The settings' account deletion: "usercenter/user/cancel" with the stored token alone; the server
    // decides whether that suffices.
    QCoro::Task<ApiResponse> cancelAccountWithToken() const;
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
    // The named arguments of getNewFriends.
    struct NewFriendsQuery {
        CacheCallback cacheCallback;
        std::optional<QString> search;
        // Sent as "query_type": the request list takes a text ("", "all"), older callers a number.
        std::optional<Json> type;
    };
    QCoro::Task<FriendsModel> getFriendList(QString userId, qint64 pageNum, qint64 pageSize) const;
    // Nothing when the reply carries no data.
    QCoro::Task<std::optional<FriendList>> getFriedInfo(QString userId, QString uuid,
                                                        CacheCallback cacheCallback = {}) const;
    QCoro::Task<ApiResponse> getFriedInfo2(CacheCallback cacheCallback, QString userId, QString uuid) const;
    QCoro::Task<ApiResponse> searchFriendUserIM(QString userId, QString search) const;
    QCoro::Task<FriendsAndGroupModel> getFriendAndGroupSearchList(QString userId, QString search) const;
    QCoro::Task<ApiResponse> applyAddFriends(QString sendUserId, QString receiveUserId, QString desc,
                                             QString remark) const;
    QCoro::Task<FriendsModel> getNewFriends(QString userId, NewFriendsQuery query = {}) const;
    QCoro::Task<FriendsApplyModel> getNewFriendsNum(QString userId, CacheCallback cacheCallback) const;
    QCoro::Task<ApiResponse> setNewFriendsNumRead(QString userId, CacheCallback cacheCallback) const;
    QCoro::Task<ApiResponse> auditFriends(QString applyId, QString status, QString remark) const;
    QCoro::Task<ApiResponse> deleteChannel(QString userId, qint64 friendUserId) const;
    // Nothing when the reply carries no data.
    QCoro::Task<std::optional<ApiResponse>> addTempFriend(qint64 strangerUserId) const;
    QCoro::Task<TempFriendsModel> getTempFriendList(QString userId, qint64 pageNum) const;
    // body: "friend_user_id", "userId" and the one setting changed ("friendRemark", "is_voice" or
    // "timed_msg_long"), sent as given.
    QCoro::Task<bool> updateFriendInfor(Json body) const;
    QCoro::Task<bool> updateFriendInfo(qint64 friendUserId, QString remark, QString userId) const;
    QCoro::Task<ApiResponse> addUserToBlackList(QString blackUserId) const;
    QCoro::Task<ApiResponse> removeUserFromBlackList(QString blackUserId) const;
    // -- Groups
    // The named arguments of getGroupMember.
    struct GroupMemberQuery {
        CacheCallback cacheCallback;
        qint64 pageNum = 0;
        qint64 pageSize = 50;
        std::optional<qint64> queryType;
        std::optional<QString> search;
    };
    // What getGroupInfo does locally when the server says the group is gone or the user left it: the
    // conversation store removes the group by its id. Installed by the messaging core; until then the
    // removal is only logged.
    static void setRemoveGroupById(std::function<void(qint64 groupId)> removeGroupById);

    QCoro::Task<GroupsModel> getAlreadyAddGroups(QString userId, qint64 pageNum,
                                                 std::optional<qint64> changeTime = std::nullopt) const;
    QCoro::Task<GroupModel> getGroupInfo(QString userId, QString groupId, CacheCallback cacheCallback = {}) const;
    QCoro::Task<GroupMembersModel> getGroupMember(QString userId, QString groupId, GroupMemberQuery query) const;
    QCoro::Task<GroupMembersModel> getGroupMember(QString userId, QString groupId) const;
    // The ids go out in the order given, each once.
    QCoro::Task<GroupModel> createGroup(QString userId, QList<qint64> memberUserIds) const;
    QCoro::Task<ApiResponse> addFriendToGroup(QString userId, QString groupId, QList<qint64> userIds) const;
    QCoro::Task<ApiResponse> kickOutGroupsMember(QString userId, QString groupId, QList<qint64> userIds) const;
    // kind 0 adds administrators, any other kind removes them.
    QCoro::Task<ApiResponse> groupManagerOperation(QString userId, QString groupId, QList<qint64> userIds,
                                                   int kind) const;
    QCoro::Task<ApiResponse> deleteGroup(QString userId, QString groupId) const;
    // body: "userId", "groupId" and the settings changed, sent as given.
    QCoro::Task<ApiResponse> modifyGroupInfo(Json body) const;
    QCoro::Task<ApiResponse> operationToMessageList(QString channelName, int chatType, int operation,
                                                    QString userId) const;
    QCoro::Task<TopMessageListModel> getToMessageList(QString userId) const;
    // -- Calls
    QCoro::Task<AgoraToken> getAgoraToken(QString channelName, bool callOut = true) const;
    QCoro::Task<ApiResponse> createVideoRoom(QString channelName, int chatType, QString groupId,
                                             QString groupName) const;
    QCoro::Task<ApiResponse> joinVideoRoom(QString channelName, int operateType) const;
    QCoro::Task<ApiResponse> refuseJoinVideoRoom(QString channelName, int operateType) const;
    QCoro::Task<ApiResponse> leaveVideoRoom(QString channelName) const;
    QCoro::Task<ApiResponse> inviteMemberJoinRoom(QString channelName, int chatType, Json inviteUserList) const;
    QCoro::Task<ApiResponse> getVideoRoomUserList(QString channelName) const;
    QCoro::Task<ApiResponse> applyShareScreen(QString channelName) const;
    QCoro::Task<ApiResponse> stopShareScreen(QString channelName) const;
    QCoro::Task<ApiResponse> closeMicrophone(QString channelName, qint64 otherUserId) const;
    QCoro::Task<ApiResponse> openMicrophoneStatus(QString channelName) const;
    // -- File uploads
    using UploadProgress = std::function<void(qint64 sent, qint64 total)>;
    // Waits for an upload's reply and parses its envelope.
    QCoro::Task<ApiResponse> callApi(QCoro::Task<RawResponse> response) const;
    // checkCode: the lower-case hex MD5 of the file's bytes. The compression flag does not change the
    // request. A file that cannot be read fails before anything is sent.
    QCoro::Task<ApiResponse> uploadFile(QString userId, QString channelName, int fileType, QString filePath,
                                        QString fileName, QString checkCode, bool compress,
                                        UploadProgress progress = {}) const;
    // form: one part of a large file, or the final form that closes it, as the uploader builds it.
    QCoro::Task<ApiResponse> uploadBigFile(int fileType, MultipartForm form, UploadProgress onProgress = {}) const;
    QCoro::Task<ApiResponse> uploadAvatar(QString userId, QString filePath, QString fileName) const;
    // -- Wallet
    // The named arguments of getTransactionsHistoryList.
    struct TransactionsQuery {
        std::optional<qint64> status;
        std::optional<qint64> tradeType;
        std::optional<qint64> transactionType;
        std::optional<qint64> startDate;
        std::optional<qint64> endDate;
        std::optional<qint64> pageNumber;
    };
    QCoro::Task<ApiResponse> fetchWallet(QString userId) const;
    QCoro::Task<ApiResponse> fetchWalletMessages(QString userId) const;
    QCoro::Task<ApiResponse> fetchUnreadCount(QString userId) const;
    QCoro::Task<ApiResponse> readMessage(QString userId, qint64 messageId) const;
    QCoro::Task<ApiResponse> fetchBankCards(QString userId) const;
    QCoro::Task<ApiResponse> addNewCard(QString userId, QString realName, QString bankNumber, QString bankCode,
                                        QString bankAddress = QString()) const;
    QCoro::Task<ApiResponse> paymentMethods(CacheCallback cacheCallback, qint64 paymentType) const;
    QCoro::Task<ApiResponse> deleteCard(QString userId, qint64 payInfoId) const;
    QCoro::Task<TransactionHistoryData> getTransactionsHistoryList(QString userId, TransactionsQuery query = {}) const;
    QCoro::Task<TransactionData> getTransactionDetail(QString userId, qint64 transactionId) const;
    QCoro::Task<VerifyData> getVerifyWallet() const;
    QCoro::Task<ApiResponse> checkPasswordPayment() const;
    QCoro::Task<ApiResponse> passwordExist() const;
    // The "passwd_exist" flag in the data of those two answers; none when the data holds no such boolean.
    [[nodiscard]] static std::optional<bool> paymentPasswordExists(const nlohmann::ordered_json& data);
    QCoro::Task<ApiResponse> checkCurrentPaymentPassword(QString walletPassword) const;
    QCoro::Task<ApiResponse> createPaymentPassword(QString walletPassword, QString checkRandom) const;
    QCoro::Task<ApiResponse> getPayment(CacheCallback cacheCallback) const;
    // Nothing when the reply carries no data.
    QCoro::Task<std::optional<ApiResponse>> getPaymentList(Money amount, qint64 transactionType,
                                                           qint64 tradeType) const;
    QCoro::Task<std::optional<ApiResponse>> paymentRange(qint64 goldType, qint64 transactionType,
                                                         qint64 tradeType) const;
    QCoro::Task<ApiResponse> getFeesCharge(qint64 feeType, qint64 goldType) const;
    QCoro::Task<ApiResponse> queryFeeConfig(qint64 feeType, qint64 goldType) const;
    // The web wallet's two requests, each with the PIN as entered and the page's signed store values; both
    // reach the server at most once.
    QCoro::Task<ApiResponse> innerBindWallet(QString randomId, QString passWord, QString storeId, QString ciphertext,
                                             QString sign) const;
    QCoro::Task<ApiResponse> innerTransaction(QString sendUuid, QString passWord, QString storeId, QString ciphertext,
                                              QString sign) const;
    // -- Transfers and orders
    QCoro::Task<ApiResponse> transferGold(QString channelName, QString checkRandom, QString receiveUserId,
                                          Money amount) const;
    QCoro::Task<ApiResponse> collectionGold(QString channelName, qint64 preTradeId) const;
    QCoro::Task<ApiResponse> getOrderCollectionDetail(qint64 preTradeId) const;
    QCoro::Task<ApiResponse> getOrderCmsDetail(qint64 transactionId) const;
    QCoro::Task<ApiResponse> requestCreatePayOrder(QString channelName, qint64 clubRandomId, QList<qint64> userIds,
                                                   Money amount, qint64 tradeType, QString receiveUserId) const;
    QCoro::Task<ApiResponse> requestConfirmPayOrder(QString channelName, qint64 payInfoId, qint64 preTradeId) const;
    QCoro::Task<OrderInfo> getClubTopUpOrderDetail(qint64 preTradeId) const;
    QCoro::Task<OrderListModel> getClubTopUpOrderList(qint64 pageNum, QString userId) const;
    // Nothing when the reply carries no data.
    QCoro::Task<std::optional<ApiResponse>> checkTradeRecharge(qint64 userId, Money amount) const;
    QCoro::Task<ApiResponse> confirmReceiveAmount(qint64 orderId, qint64 sourceType) const;
    QCoro::Task<ApiResponse> requestPayUserDisable(qint64 state, qint64 clubRandomId, qint64 userRandomId,
                                                   qint64 friendUserId) const;
    QCoro::Task<ApiResponse> requestPayInfoList(qint64 goldType, std::optional<qint64> paymentType, QString userName,
                                                qint64 userRandomId, qint64 friendUserId) const;
    QCoro::Task<ApiResponse> queryPayUserList(QString search, qint64 friendUserId) const;
    // The bank card of an order's counterparty.
    struct CounterpartyCard {
        QString bankAddress;
        QString bankCode;
        QString bankName;
        QString bankNumber;
        QString contactInfo;
        qint64 goldType = 0;
        qint64 paymentType = 0;
        QString realName;
        qint64 clubRandomId = 0;
        QString userName;
        qint64 userRandomId = 0;
        qint64 friendUserId = 0;
        // The address of an uploaded payment code; "image_url" is null without one.
        std::optional<QString> imageUrl;
    };
    QCoro::Task<ApiResponse> requestAddBankCard(CounterpartyCard card) const;

    // -- Samples of the mechanism

    QCoro::Task<ApiResponse> queryPubNetworkLinks(QString userId, CacheCallback cacheCallback = {}) const;
    QCoro::Task<ApiResponse> inTopMessage(QString channel, QString chatType, QString timeToken, QString userId) const;
    QCoro::Task<ApiResponse> requestAddUsefulExpressions(QString text) const;
    QCoro::Task<ApiResponse> requestEditUsefulExpressions(QString oftenMessageId,
                                                          std::optional<QString> oftenMessage = std::nullopt,
                                                          std::optional<QString> msgKeyboard = std::nullopt,
                                                          std::optional<double> sortTime = std::nullopt) const;
    QCoro::Task<ApiResponse> pushHeartbeatRecord(QString pushToken) const;

    // Pooled operations: started only by the request pool; the cancel token is accepted and not applied.
    QCoro::Task<ApiResponse> latestOneMessageCurt(Json params, CancelTokenPtr cancelToken) const;
    QCoro::Task<ApiResponse> getUnReadCount(Json params, CancelTokenPtr cancelToken) const;

private:
    std::function<HttpSession()> m_session;
};

} // namespace app
