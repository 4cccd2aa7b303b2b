#pragma once

#include "app/messaging/message_result.h"
#include "app/messaging/pub_service_host.h"
#include "app/service/records/chat_message.h"
#include "framework/rx.h"
#include "realtime/client.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QSslConfiguration>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class BinaryMessenger;
class MethodResult;
struct MethodCall;
}

namespace app {

class UserData;

enum class PubnubStatus { connecting, connected };
[[nodiscard]] QString pubnubStatusText(PubnubStatus status);

// How the wrapper reaches the service: the deployment's keys and default origin, and the trust used
// for its certificate (the system's when unset).
struct PubServiceSettings {
    QString subscribeKey;
    QString publishKey;
    QString cipherKeyBase64;
    QString defaultOrigin;
    std::optional<QSslConfiguration> sslConfiguration;
    realtime::RetryPolicy retryPolicy;

    // From the deployment settings of this run.
    static PubServiceSettings fromDeployment();
    // Whether the cipher key is one: 16 bytes written as standard base64.
    [[nodiscard]] bool hasCipherKey() const;
};

// A publish that went out after its caller was told it failed: the channel, the message and the result.
using LateDelivery =
    std::function<void(const QString& channel, const ChatMessagePtr& message, const MessageResult& result)>;

// One publish in progress; its result is delivered once.
struct SendMessageModel {
    QString channel;
    ChatMessagePtr message;
    int sendCount = 1;
    std::shared_ptr<realtime::Latch> promise = std::make_shared<realtime::Latch>();
    std::optional<MessageResult> result;

    void complete(MessageResult value);
};
using SendMessageModelPtr = std::shared_ptr<SendMessageModel>;

// The app's one client of the real-time service: the connection, the subscribed channel set and the one
// live subscription, the listener that hands arriving messages to the conversation store, publishing with
// a time limit, reconnection, a history look-up and a second attempt, the queue of messages that wait for
// the connection, the 120 s connection probe, and the payload cipher. Every wait comes from the
// scheduler, so tests run it on a virtual clock.
class PubService final : public QObject {
    Q_OBJECT
public:
    PubService(PubServiceSettings settings, PubServiceHost& host, UserData& userData,
               realtime::Scheduler& scheduler, engine::BinaryMessenger* messenger = nullptr);
    ~PubService() override;

    QCoro::Task<> init(bool isLogin = false);
    QCoro::Task<> reset();
    QCoro::Task<> close(bool isReconnect = false);
    // Closes within the close limit; the failure ("timeout" or the error's text), or empty on success.
    QCoro::Task<QString> closeWithinLimit(bool isReconnect);
    QCoro::Task<> reReconnect();
    void connectPunNub();
    // The keyset with the message cipher. None when the deployment's "realtime_cipher_key" is not a key: then
    // nothing is published or subscribed, since a keyset without the cipher would put every message on the
    // wire in clear.
    [[nodiscard]] const std::optional<realtime::Keyset>& getKeySetFromUUid() const { return m_keyset; }

    void initSubscription();
    void addNewSubscribe(const QStringList& channels, bool isReconnect = false);
    void removeSubscribe(const QString& channel);
    void clearSubscribedChannels() { m_subscribedChannels.clear(); }
    void subscribe();
    QCoro::Task<> addSubscriptionListen(std::shared_ptr<realtime::Subscription> subscription);
    void checkSubscription();

    // Publishes with retry; fails with "_pubnub not create" when there is no connection.
    QCoro::Task<MessageResult> sendMessage(QString channel, ChatMessagePtr message, bool isPending = true);
    QCoro::Task<> publishWithRetry(SendMessageModelPtr model, bool isPending, bool reconnectSend = false);
    QCoro::Task<std::pair<bool, std::optional<qint64>>> checkMessageSended(SendMessageModelPtr model);
    QCoro::Task<> sendPendingMessage();
    void mayNeedToReconnect();
    QCoro::Task<MessageResult> sendReconnectTestMessage();
    void pubnubConnectHeartbeat();

    QCoro::Task<> initNotification(bool isLogin);
    QCoro::Task<> addPushChannels(const QStringList& channels);
    QCoro::Task<bool> removePushChannels(const QStringList& channels);
    QCoro::Task<bool> removeAllPushChannels();

    [[nodiscard]] QString encrypt(const QString& text) const;
    [[nodiscard]] QString decrypt(const QString& text) const;
    [[nodiscard]] static QString encode(const realtime::Json& value);

    QCoro::Task<> specialInit(QString channel);
    static QString timeStampId();

    // A message reported failed stays in the pending queue and may still go out later; its caller has its
    // answer already, so such a success is told here instead.
    void setLateDelivery(LateDelivery handler) { m_lateDelivery = std::move(handler); }

    // The connectivity check reports each change here.
    void onNetworkStatusChanged(LinkStatus status);

    const framework::Rx<PubnubStatus>& status() const { return m_status; }
    void setStatus(PubnubStatus status) { m_status.setValue(status); }
    [[nodiscard]] bool hasConnection() const { return m_pubnub != nullptr; }
    const QStringList& subscribedChannels() const { return m_subscribedChannels; }
    const std::shared_ptr<realtime::Subscription>& subscription() const { return m_subscription; }
    [[nodiscard]] int pendingCount() const { return int(m_pendingMessages.size()); }
    // Drops a message's publish from the waiting queue (it is being sent again).
    void takePending(qint64 timetoken) { unpark(timetoken); }
    QString deviceId;
    // The subscription's listener: a normal envelope with a map goes to the host as a message of its channel.
    void onEnvelope(const realtime::Envelope& envelope);
    // The answer of "heicTranformPng": a PNG copy of a picture in the temporary pictures folder, when this
    // system can decode it.
    static std::optional<QString> pngCopyOf(const QString& source);

private:
    void park(const SendMessageModelPtr& model);
    // Completes the model; a success after a reported failure goes to the late-delivery handler.
    void finish(const SendMessageModelPtr& model, MessageResult result);
    void unpark(qint64 timetoken);
    // Returns at once unless a reconnect has dropped the connection and not made the new one yet; then
    // when it has.
    QCoro::Task<> waitForReplacedConnection();
    // The service's time token of the model's message in its channel's history, looked for on the
    // current connection; none when not found or when the look could not be made.
    QCoro::Task<std::optional<qint64>> searchHistoryFor(SendMessageModelPtr model);
    QCoro::Task<> resendWalk();
    void handleMethodCall(const engine::MethodCall& call, engine::MethodResult result);
    std::chrono::milliseconds limitFor(int sendCount) const;
    [[nodiscard]] qint64 resumeCursor() const;

    PubServiceSettings m_settings;
    PubServiceHost& m_host;
    UserData& m_userData;
    realtime::Scheduler& m_scheduler;
    engine::BinaryMessenger* m_messenger;
    QString m_uuid;
    std::optional<realtime::Keyset> m_keyset;
    std::unique_ptr<realtime::Client> m_pubnub;
    std::shared_ptr<realtime::Subscription> m_subscription;
    framework::Rx<PubnubStatus> m_status{PubnubStatus::connecting};
    QMetaObject::Connection m_statusListener;
    std::unique_ptr<realtime::TimerHandle> m_heartbeatTimer;
    std::unique_ptr<realtime::TimerHandle> m_subscribeTimer;
    QStringList m_subscribedChannels;
    // The same channels for addNewSubscribe's look-ups; read again when the list's length differs.
    QSet<QString> m_subscribedSet;
    std::vector<std::pair<qint64, SendMessageModelPtr>> m_pendingMessages;
    // Reconnects under way, and the publishes that wait for the connection they make.
    int m_reconnecting = 0;
    // Connections made so far: a look at the history that began on an earlier one was cut off.
    quint64 m_connections = 0;
    std::vector<std::shared_ptr<realtime::Latch>> m_waitingForConnection;
    QString m_pushToken;
    LateDelivery m_lateDelivery;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace app
