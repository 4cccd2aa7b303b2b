#include "app/messaging/pub_service.h"

#include "app/core/deployment_settings.h"
#include "app/core/file_utils.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/heic_picture.h"
#include "app/service/local_files.h"
#include "app/service/records/message_values.h"
#include "app/service/user_data.h"
#include "engine/method_channel.h"
#include "framework/task.h"
#include "platform/private_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QDebug>

namespace app {

namespace {
constexpr auto kCloseLimit = std::chrono::seconds(3);
constexpr auto kWaitAfterError = std::chrono::seconds(20);
constexpr auto kWaitAfterException = std::chrono::seconds(10);
constexpr auto kPendingGap = std::chrono::milliseconds(500);
constexpr auto kSubscribeQuiet = std::chrono::seconds(1);
constexpr auto kProbePeriod = std::chrono::seconds(120);
constexpr auto kResendGap = std::chrono::seconds(1);
constexpr int kMaxAttempts = 2;
constexpr int kHistoryMax = 100;
// How far back the look for an earlier publish goes: this many pages of kHistoryMax.
constexpr int kHistoryPages = 20;
const QString kMethodChannel = QStringLiteral("com.pubnub.im.channel");
// What a publish refused for want of a cipher key answers; it names the setting, never its value.
const QString kNoCipherKey = QStringLiteral("realtime_cipher_key is not a key");

// The logged form of a wire map: its kind only. Texts, names, paths and the sign-in notice's "token" are
// the users' own and stay out of the log.
QString loggable(const MessageMap& map)
{
    const auto kind = map.find("mType");
    return QStringLiteral("{mType: %1}")
        .arg(kind != map.end() && kind->is_string() ? QString::fromStdString(kind->get<std::string>())
                                                     : QStringLiteral("-"));
}

// Sends one connection probe; nobody waits for its result.
QCoro::Task<> probe(PubService* service)
{
    auto sending = service->sendReconnectTestMessage();
    (void)co_await sending;
}
} // namespace

QString pubnubStatusText(PubnubStatus status)
{
    return status == PubnubStatus::connected ? QStringLiteral("PubnubStatus.connected")
                                             : QStringLiteral("PubnubStatus.connecting");
}

PubServiceSettings PubServiceSettings::fromDeployment()
{
    const DeploymentSettings& deployment = DeploymentSettings::current();
    PubServiceSettings settings;
    settings.subscribeKey = deployment.realtimeSubscribeKey;
    settings.publishKey = deployment.realtimePublishKey;
    settings.cipherKeyBase64 = deployment.realtimeCipherKey;
    settings.defaultOrigin = deployment.realtimeOrigin;
    return settings;
}

bool PubServiceSettings::hasCipherKey() const
{
    return realtime::Keyset().withCipherKey(cipherKeyBase64).has_value();
}

void SendMessageModel::complete(MessageResult value)
{
    if (result) {
        return;
    }
    result = std::move(value);
    promise->fire();
}

PubService::PubService(PubServiceSettings settings, PubServiceHost& host, UserData& userData,
                       realtime::Scheduler& scheduler, engine::BinaryMessenger* messenger)
    : m_settings(std::move(settings))
    , m_host(host)
    , m_userData(userData)
    , m_scheduler(scheduler)
    , m_messenger(messenger)
    // Before a sign-in (the QR login's temporary connection) there is no user uuid yet; the service refuses
    // an empty identity, so the installation's device id stands in.
    , m_uuid(userData.uuid().isEmpty() ? userData.deviceId() : userData.uuid())
    , m_keyset(realtime::Keyset(m_settings.subscribeKey, m_settings.publishKey, m_uuid)
                   .withCipherKey(m_settings.cipherKeyBase64))
{
}

PubService::~PubService() { *m_alive = false; }

std::chrono::milliseconds PubService::limitFor(int sendCount) const { return std::chrono::seconds(10) * sendCount; }

void PubService::connectPunNub()
{
    QString origin = m_userData.pubnubOrigin();
    if (origin.isEmpty()) {
        origin = m_settings.defaultOrigin;
    }
    qDebug().noquote() << "pubnub origin:" << origin << m_userData.pubnubOriginLabel();
    realtime::ClientConfiguration configuration;
    configuration.origin = origin;
    configuration.tls = true;
    configuration.retryPolicy = m_settings.retryPolicy;
    configuration.sslConfiguration = m_settings.sslConfiguration;
    // An earlier instance is dropped without closing it; dropping it stops its loops.
    m_pubnub = std::make_unique<realtime::Client>(
        configuration, realtime::Keyset(m_settings.subscribeKey, m_settings.publishKey, m_uuid), m_scheduler);
    ++m_connections;
    if (!m_keyset) {
        // Each start says why nothing goes out; the key itself stays out of the log.
        FileUtils::saveOnErrorDetailLog(QStringLiteral("pubnub: nothing is published or subscribed, the deployment "
                                                       "setting \"realtime_cipher_key\" is not 16 bytes in "
                                                       "standard base64"));
    }
}

QCoro::Task<> PubService::init(bool isLogin)
{
    try {
        connectPunNub();
        framework::startTask(initNotification(isLogin), QStringLiteral("initNotification"));
        clearSubscribedChannels();
        initSubscription();
        QObject::disconnect(m_statusListener);
        m_statusListener = m_status.listen(this, [this](const PubnubStatus& status) {
            if (status == PubnubStatus::connected) {
                framework::startTask(resendWalk(), QStringLiteral("resend walk"));
            }
        });
        pubnubConnectHeartbeat();
        FileUtils::writeToLogFile(QStringLiteral("addSubscriptionListen  init()"));
        if (m_messenger) {
            m_messenger->setHandler(kMethodChannel, [this, alive = std::weak_ptr<bool>(m_alive)](
                                                        const engine::MethodCall& call, engine::MethodResult result) {
                if (auto living = alive.lock(); living && *living) {
                    handleMethodCall(call, std::move(result));
                }
            });
        }
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("pubnub- init") + QString::fromUtf8(error.what()));
    }
    co_return;
}

QCoro::Task<> PubService::reset()
{
    auto alive = m_alive;
    auto closing = closeWithinLimit(false);
    const QString failure = co_await closing;
    if (!*alive) {
        co_return;
    }
    if (!failure.isEmpty()) {
        FileUtils::writeToLogFile(QStringLiteral("reset  失败") + failure);
        // The old instance is abandoned rather than left in place: without a new start, sign-out and line
        // switching would leave the app without a connection.
        if (auto stale = m_subscription) {
            auto cancelling = stale->cancel();
            co_await cancelling;
        }
        m_pubnub.reset();
    }
    auto starting = init();
    co_await starting;
}

QCoro::Task<QString> PubService::closeWithinLimit(bool isReconnect)
{
    try {
        auto closing = realtime::withTimeout(m_scheduler, kCloseLimit, close(isReconnect));
        if (!co_await closing) {
            co_return QStringLiteral("timeout");
        }
    } catch (const std::exception& error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

QCoro::Task<> PubService::close(bool isReconnect)
{
    (void)isReconnect;
    auto alive = m_alive;
    if (!m_pubnub) {
        co_return;
    }
    // A close that outlasts its caller's limit goes on; by then the connection may have been replaced, and the
    // new one is not this close's to end.
    const quint64 connection = m_connections;
    const auto stillOurs = [this, alive, connection] { return *alive && m_pubnub && m_connections == connection; };
    if (auto current = m_subscription) {
        auto cancelling = realtime::withTimeout(m_scheduler, kCloseLimit, current->cancel());
        if (!co_await cancelling) {
            throw std::runtime_error("cancel of the subscription timed out");
        }
    }
    if (!stillOurs()) {
        co_return;
    }
    auto cancel = std::make_shared<realtime::CancelToken>();
    std::function<void()> abort = [cancel] { cancel->cancel(); };
    auto leaving = realtime::withTimeout(m_scheduler, kCloseLimit, m_pubnub->unsubscribeAll(cancel), std::move(abort));
    if (!co_await leaving) {
        throw std::runtime_error("unsubscribe timed out");
    }
    if (stillOurs()) {
        m_pubnub.reset();
    }
}

QCoro::Task<> PubService::reReconnect()
{
    auto alive = m_alive;
    FileUtils::writeToLogFile(QStringLiteral("reReconnect  pubnub发送异常重新链接"));
    ++m_reconnecting;
    auto closing = closeWithinLimit(true);
    const QString failure = co_await closing;
    if (!*alive) {
        co_return;
    }
    --m_reconnecting;
    if (!failure.isEmpty()) {
        FileUtils::writeToLogFile(QStringLiteral("reReconnect  失败") + failure);
    }
    // A close that failed or ran past its limit leaves the old connection behind rather than in place: kept,
    // the close would end it later with nothing to replace it, and every send after that would be refused.
    connectPunNub();
    addNewSubscribe(m_subscribedChannels, true);
    // The publishes that came while the connection was being replaced go on now, with the new one.
    for (const auto& waiting : std::exchange(m_waitingForConnection, {})) {
        waiting->fire();
    }
}

void PubService::initSubscription() { addNewSubscribe({m_userData.userChannel()}); }

void PubService::addNewSubscribe(const QStringList& channels, bool isReconnect)
{
    if (!m_pubnub || std::none_of(channels.begin(), channels.end(), [](const QString& c) { return !c.isEmpty(); })) {
        return;
    }
    // Channels are only ever added here, so a set of another length missed a removal or a clearing.
    if (m_subscribedSet.size() != m_subscribedChannels.size()) {
        m_subscribedSet = QSet<QString>(m_subscribedChannels.begin(), m_subscribedChannels.end());
    }
    const bool allThere = std::all_of(channels.begin(), channels.end(), [this](const QString& channel) {
        return channel.isEmpty() || m_subscribedSet.contains(channel);
    });
    if (allThere && !isReconnect) {
        return;
    }
    for (const QString& channel : channels) {
        if (!channel.isEmpty() && !m_subscribedSet.contains(channel)) {
            m_subscribedSet.insert(channel);
            m_subscribedChannels.append(channel);
        }
    }
    m_subscribeTimer = m_scheduler.start(kSubscribeQuiet, false, [this] { subscribe(); });
}

void PubService::removeSubscribe(const QString& channel)
{
    if (!m_pubnub) {
        return;
    }
    m_subscribedChannels.removeAll(channel);
    if (!m_keyset) {
        return;
    }
    auto next = m_pubnub->subscribe(m_subscribedChannels, true, *m_keyset, resumeCursor());
    framework::startTask(addSubscriptionListen(std::move(next)), QStringLiteral("addSubscriptionListen"));
}

void PubService::subscribe()
{
    // Without the cipher the arrivals could not be read.
    if (!m_pubnub || !m_keyset) {
        return;
    }
    auto next = m_pubnub->subscribe(m_subscribedChannels, false, *m_keyset, resumeCursor());
    framework::startTask(addSubscriptionListen(std::move(next)), QStringLiteral("addSubscriptionListen"));
}

qint64 PubService::resumeCursor() const
{
    // A new subscription (more or fewer channels, a reconnect after a failed publish, a new connection)
    // goes on where the one it replaces stood: what was published while they changed places still arrives.
    // The arrivals are stored by their time tokens, so one delivered twice is kept once.
    return m_subscription ? m_subscription->cursor() : 0;
}

QCoro::Task<> PubService::addSubscriptionListen(std::shared_ptr<realtime::Subscription> next)
{
    auto alive = m_alive;
    if (auto previous = m_subscription) {
        auto cancelling = realtime::withTimeout(m_scheduler, kCloseLimit, previous->cancel());
        if (!co_await cancelling) {
            throw std::runtime_error("cancel of the previous subscription timed out");
        }
    }
    if (!*alive) {
        co_return;
    }
    m_subscription = next;
    QObject::connect(next.get(), &realtime::Subscription::envelopeReceived, this,
                     [this](const realtime::Envelope& envelope) { onEnvelope(envelope); });
    QObject::connect(next.get(), &realtime::Subscription::failed, this,
                     [](const QString& reason) { qDebug().noquote() << "subscription error:" << reason; });
    QObject::connect(next.get(), &realtime::Subscription::finished, this,
                     [] { qDebug().noquote() << "subscription ended"; });
    next->start();
}

void PubService::onEnvelope(const realtime::Envelope& envelope)
{
    if (!envelope.payload.is_object()) {
        return;
    }
    if (envelope.messageType != realtime::MessageType::normal) {
        qDebug().noquote() << "real-time event of another kind on" << envelope.channel;
        return;
    }
    m_host.addMessageForChannel(ChatMessage::fromEnvelope(envelope, m_uuid), envelope.channel);
}

void PubService::checkSubscription()
{
    if (m_subscription && !m_subscription->isStarted() && !m_subscription->isCancelled()) {
        m_subscription->start();
    } else if (m_subscription && m_subscription->isCancelled()) {
        addNewSubscribe(m_subscribedChannels, true);
    }
    pubnubConnectHeartbeat();
}

QCoro::Task<MessageResult> PubService::sendMessage(QString channel, ChatMessagePtr message, bool isPending)
{
    (*message->map)["sendTimeToken"] = std::to_string(message->timetoken);
    (*message->map)["messageId"] = message->timetoken;
    // While a reconnect replaces the connection the publish waits for the new one; refused then, the
    // message was left unsent in the input's state.
    if (!m_pubnub && m_reconnecting == 0) {
        FileUtils::writeToLogFile(QStringLiteral("sendMessage: _pubnub not create"));
        throw std::runtime_error("_pubnub not create");
    }
    message->sendType.setValue(SendType::sending);
    auto model = std::make_shared<SendMessageModel>();
    model->channel = std::move(channel);
    model->message = std::move(message);
    framework::startTask(publishWithRetry(model, isPending), QStringLiteral("publishWithRetry"));
    auto answered = realtime::wait(model->promise);
    co_await answered;
    co_return *model->result;
}

void PubService::park(const SendMessageModelPtr& model)
{
    const qint64 key = model->message->timetoken;
    for (auto& [timetoken, waiting] : m_pendingMessages) {
        if (timetoken == key) {
            waiting = model;
            return;
        }
    }
    m_pendingMessages.emplace_back(key, model);
}

void PubService::unpark(qint64 key)
{
    std::erase_if(m_pendingMessages, [key](const auto& entry) { return entry.first == key; });
}

QCoro::Task<> PubService::publishWithRetry(SendMessageModelPtr model, bool isPending, bool reconnectSend)
{
    auto alive = m_alive;
    if (!m_keyset) {
        // Refused at once, neither parked nor tried again: no wait, retry or reconnect brings a key. The
        // message's row keeps it unsent for the resend path.
        finish(model, {true, kNoCipherKey, -2});
        co_return;
    }
    if (m_host.networkStatus() == LinkStatus::notConnect && m_status() == PubnubStatus::connecting && isPending) {
        park(model);
        co_return;
    }
    if (model->channel.isEmpty()) {
        // Nothing can be published there; the caller gets an answer instead of waiting for ever.
        qDebug().noquote() << "publish to an empty channel refused";
        finish(model, {true, QStringLiteral("empty channel"), 0});
        co_return;
    }
    const MessageMap& map = *model->message->map;
    FileUtils::writeToLogFile(QStringLiteral(" publishWithRetry message:") + loggable(map) +
                              QStringLiteral(",sendModel.sendCount") + QString::number(model->sendCount));
    // Another publish's reconnect may have dropped the connection and not yet made the new one: this one
    // waits for it instead of failing for want of a connection, and before it looks for its earlier
    // attempt, which without a connection would never be found and so be published a second time.
    auto connecting = waitForReplacedConnection();
    co_await connecting;
    if (!*alive) {
        co_return;
    }
    if (reconnectSend) {
        auto looking = checkMessageSended(model);
        const auto [found, timetoken] = co_await looking;
        if (!*alive) {
            co_return;
        }
        if (found) {
            unpark(model->message->timetoken);
            finish(model, {false, QString(), timetoken.value_or(0)});
            co_return;
        }
        auto reconnected = waitForReplacedConnection();
        co_await reconnected;
        if (!*alive) {
            co_return;
        }
    }
    MessageResult result;
    QString exceptionText;
    bool threw = false;
    try {
        if (!m_pubnub) {
            throw std::runtime_error("_pubnub not create");
        }
        auto cancel = std::make_shared<realtime::CancelToken>();
        std::function<void()> abort = [cancel] { cancel->cancel(); };
        auto publishing = realtime::withTimeout(m_scheduler, limitFor(model->sendCount),
                                                m_pubnub->publish(model->channel, map, *m_keyset, cancel),
                                                std::move(abort));
        auto answer = co_await publishing;
        result = answer ? MessageResult{!answer->isSuccess(), answer->description, answer->timetoken}
                        : MessageResult{true, QStringLiteral("timeout"), -1};
    } catch (const std::exception& error) {
        threw = true;
        exceptionText = QString::fromUtf8(error.what());
    }
    if (!*alive) {
        co_return;
    }
    if (threw) {
        if (model->sendCount < kMaxAttempts) {
            auto reconnecting = reReconnect();
            co_await reconnecting;
            if (!*alive) {
                co_return;
            }
            ++model->sendCount;
            auto waiting = m_scheduler.sleep(kWaitAfterException);
            co_await waiting;
            if (*alive) {
                framework::startTask(publishWithRetry(model, isPending, true), QStringLiteral("publishWithRetry"));
            }
            co_return;
        }
        result = {true, exceptionText, -2};
        FileUtils::writeToLogFile(QStringLiteral(" publishWithRetry message:") + loggable(map) +
                                  QStringLiteral(",sendModel.sendCount") + QString::number(model->sendCount) +
                                  QStringLiteral("--") + exceptionText);
    } else if (!result.isError) {
        if (m_status() != PubnubStatus::connected) {
            m_status.setValue(PubnubStatus::connected);
            framework::startTask(sendPendingMessage(), QStringLiteral("sendPendingMessage"));
        }
    } else if (model->sendCount < kMaxAttempts) {
        auto reconnecting = reReconnect();
        co_await reconnecting;
        if (!*alive) {
            co_return;
        }
        ++model->sendCount;
        auto waiting = m_scheduler.sleep(kWaitAfterError);
        co_await waiting;
        if (!*alive) {
            co_return;
        }
        framework::startTask(publishWithRetry(model, isPending, true), QStringLiteral("publishWithRetry"));
        FileUtils::writeToLogFile(QStringLiteral(" pubnub publish result isError:") + QStringLiteral("true") +
                                  QStringLiteral("，description:") + result.description + QStringLiteral(",timetoken:") +
                                  QString::number(result.timetoken) + QStringLiteral(",sendModel.sendCount") +
                                  QString::number(model->sendCount));
        co_return;
    }
    if (result.timetoken < 0) {
        model->sendCount = 1;
        park(model);
    } else {
        unpark(model->message->timetoken);
    }
    finish(model, std::move(result));
}

void PubService::finish(const SendMessageModelPtr& model, MessageResult result) {
    if (model->result && model->result->isError && !result.isError && m_lateDelivery) {
        m_lateDelivery(model->channel, model->message, result);
        return;
    }
    model->complete(std::move(result));
}

QCoro::Task<> PubService::waitForReplacedConnection()
{
    if (m_pubnub || m_reconnecting == 0) {
        co_return;
    }
    auto connected = std::make_shared<realtime::Latch>();
    m_waitingForConnection.push_back(connected);
    co_await realtime::wait(connected);
}

QCoro::Task<std::pair<bool, std::optional<qint64>>> PubService::checkMessageSended(SendMessageModelPtr model)
{
    using Found = std::pair<bool, std::optional<qint64>>;
    auto alive = m_alive;
    // A look cut off by a reconnect replacing the connection is made once more on the new connection: taken
    // for "not found", it published the message a second time.
    for (int look = 0; look < 2; ++look) {
        if (look > 0) {
            auto connecting = waitForReplacedConnection();
            co_await connecting;
            if (!*alive) {
                co_return Found{false, std::nullopt};
            }
        }
        if (!m_pubnub) {
            co_return Found{false, std::nullopt};
        }
        const quint64 connection = m_connections;
        auto searching = searchHistoryFor(model);
        const std::optional<qint64> found = co_await searching;
        if (!*alive) {
            co_return Found{false, std::nullopt};
        }
        if (found) {
            co_return Found{true, found};
        }
        if (m_pubnub && connection == m_connections && m_reconnecting == 0) {
            break;
        }
    }
    co_return Found{false, std::nullopt};
}

QCoro::Task<std::optional<qint64>> PubService::searchHistoryFor(SendMessageModelPtr model)
{
    auto alive = m_alive;
    const QString wanted = QString::number(model->message->timetoken);
    // The send token is made by the sender's clock: another sender's message can carry the same one.
    const std::optional<QString> sender = message_values::textAt(*model->message->map, "uuid");
    const realtime::LegacyCryptor* cipher = m_keyset ? m_keyset->cryptor() : nullptr;
    if (!cipher) {
        co_return std::nullopt;
    }
    try {
        // A page holds the newest entries since the message's own token; in a busy channel the message lies
        // further back, so the pages go back in time until the message's token is reached. Looking at the
        // newest page alone published a message a second time once more than a page followed it.
        realtime::HistoryQuery query;
        query.max = kHistoryMax;
        query.end = model->message->timetoken;
        for (int page = 0; page < kHistoryPages && m_pubnub; ++page) {
            auto fetching = m_pubnub->fetchHistory(model->channel, query, m_pubnub->defaultKeyset());
            const auto history = co_await fetching;
            if (!*alive) {
                co_return std::nullopt;
            }
            const auto entries = history.find(model->channel);
            if (entries == history.end() || entries->second.empty()) {
                break;
            }
            for (const auto& entry : entries->second) {
                if (!entry.message.is_string()) {
                    continue;
                }
                auto plain = cipher->decryptText(QString::fromStdString(entry.message.get<std::string>()));
                if (!plain) {
                    FileUtils::writeToLogFile(QStringLiteral("Error in _checkMessageSended: ") +
                                              QStringLiteral("entry does not decrypt"));
                    continue;
                }
                const auto decoded = realtime::Json::parse(plain->toStdString(), nullptr, false);
                if (message_values::textIs(decoded, "sendTimeToken", wanted.toStdString()) &&
                    message_values::textAt(decoded, "uuid") == sender) {
                    co_return entry.timetoken;
                }
            }
            if (int(entries->second.size()) < query.max) {
                break;
            }
            // Oldest first: the next page ends before this one's first entry.
            query.start = entries->second.front().timetoken;
        }
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("Error in _checkMessageSended: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<> PubService::sendPendingMessage()
{
    auto alive = m_alive;
    const auto waiting = std::exchange(m_pendingMessages, {});
    for (const auto& [timetoken, model] : waiting) {
        framework::startTask(publishWithRetry(model, true), QStringLiteral("publishWithRetry"));
        auto gap = m_scheduler.sleep(kPendingGap);
        co_await gap;
        if (!*alive) {
            co_return;
        }
    }
}

QCoro::Task<> PubService::resendWalk()
{
    auto alive = m_alive;
    const int count = m_host.conversationCount();
    for (const auto& [channel, messages] : m_host.conversationMessages()) {
        for (const ChatMessagePtr& message : messages) {
            if (message->sendType() != SendType::planSend || !message->position) {
                continue;
            }
            m_host.sendUnsendMessage(channel, message);
            auto gap = m_scheduler.sleep(kResendGap);
            co_await gap;
            if (!*alive || m_host.conversationCount() != count) {
                co_return;
            }
        }
    }
}

void PubService::mayNeedToReconnect()
{
    if (m_host.networkStatus() == LinkStatus::notConnect) {
        m_host.reCheckNetWorkStatus();
    }
    m_status.setValue(PubnubStatus::connecting);
    pubnubConnectHeartbeat();
    framework::startTask(probe(this),
                         QStringLiteral("sendReconnectTestMessage"));
}

QCoro::Task<MessageResult> PubService::sendReconnectTestMessage()
{
    checkSubscription();
    auto map = std::make_shared<MessageMap>(MessageMap{{"mType", ""}});
    auto probe = std::make_shared<ChatMessage>(m_scheduler.nowUs() * 10, map, QString(), QString(),
                                               static_cast<int>(SendType::planSend));
    auto sending = sendMessage(m_userData.userChannel(), probe, false);
    co_return co_await sending;
}

void PubService::pubnubConnectHeartbeat()
{
    m_heartbeatTimer = m_scheduler.start(kProbePeriod, true, [this] {
        framework::startTask(probe(this),
                             QStringLiteral("sendReconnectTestMessage"));
    });
}

void PubService::onNetworkStatusChanged(LinkStatus status)
{
    if (status == LinkStatus::connected) {
        framework::startTask(probe(this),
                             QStringLiteral("sendReconnectTestMessage"));
    }
}

QCoro::Task<> PubService::initNotification(bool isLogin)
{
    if (m_userData.userId().isEmpty()) {
        co_return;
    }
    const QString pushToken = m_userData.pushToken();
    const QString voiceToken = m_userData.voiceToken();
    if (!pushToken.isEmpty()) {
        m_pushToken = pushToken;
        if (isLogin) {
            auto removing = removeAllPushChannels();
            (void)co_await removing;
        }
        framework::startTask(addPushChannels({m_userData.userChannel()}), QStringLiteral("addPushChannels"));
    }
    if (!m_pushToken.isEmpty()) {
        m_host.uploadPushToken(m_pushToken, voiceToken.isEmpty() ? std::nullopt : std::optional<QString>(voiceToken));
    }
}

// Push channels are not registered with the service: the push tokens go to the HTTP API.
QCoro::Task<> PubService::addPushChannels(const QStringList& channels)
{
    (void)channels;
    if (!m_pubnub) {
        throw std::runtime_error("_pubnub not create");
    }
    co_return;
}

QCoro::Task<bool> PubService::removePushChannels(const QStringList& channels)
{
    (void)channels;
    co_return m_pubnub == nullptr;
}

QCoro::Task<bool> PubService::removeAllPushChannels() { co_return m_pubnub == nullptr; }

void PubService::handleMethodCall(const engine::MethodCall& call, engine::MethodResult result)
{
    if (call.method == QLatin1String("getVoicePush")) {
        const QString token = call.arguments.toString();
        // A stored voice token is never replaced.
        if (m_userData.voiceToken().isEmpty()) {
            m_userData.setVoiceToken(token);
            if (!token.isEmpty()) {
                m_host.uploadPushToken(m_pushToken, token);
            }
        }
        result.success();
    } else if (call.method == QLatin1String("heicTranformPng")) {
        const QString source = call.arguments.toMap().value(QStringLiteral("heicString")).toString();
        if (auto copy = pngCopyOf(source)) {
            result.success(*copy);
        } else {
            // The caller then sends nothing rather than a picture no peer could show.
            result.error(QStringLiteral("heic_unsupported"),
                         QStringLiteral("the picture cannot be decoded on this system"));
        }
    } else {
        result.notImplemented();
    }
}

std::optional<QString> PubService::pngCopyOf(const QString& source)
{
    if (source.isEmpty()) {
        return std::nullopt;
    }
    // The content decides, not the name: whatever image reader the system has is tried.
    QImageReader reader(source);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        // Qt ships no HEIF reader; libheif decodes what the phones' cameras write.
        image = decodeHeicPicture(source);
    }
    if (image.isNull()) {
        qDebug().noquote() << "picture not decoded:" << reader.errorString();
        return std::nullopt;
    }
    const std::optional<QString> temp = LocalFiles::tempImagesFolder();
    if (!temp || !platform::makePrivateFolder(*temp)) {
        return std::nullopt;
    }
    const QString& folder = *temp;
    // The copy keeps the picture's own name, reduced to characters that are safe in any file system.
    QString name = QFileInfo(source).completeBaseName();
    for (QChar& character : name) {
        if (character.category() == QChar::Other_Control || QStringLiteral("\\/:*?\"<>|").contains(character)) {
            character = QLatin1Char('_');
        }
    }
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) {
        name.prepend(QStringLiteral("picture"));
    }
    const QString target = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!image.save(target, "PNG")) {
        return std::nullopt;
    }
    return target;
}

// The cipher comes from the settings, not from the connection: a server copy made while a reconnect replaces
// the connection is sealed all the same (requiring the connection lost the copies of the messages whose
// publish was answered in that moment).
QString PubService::encrypt(const QString& text) const
{
    if (!m_keyset) {
        throw std::runtime_error(kNoCipherKey.toStdString());
    }
    return m_keyset->cryptor()->encryptText(text);
}

QString PubService::decrypt(const QString& text) const
{
    if (!m_keyset) {
        throw std::runtime_error(kNoCipherKey.toStdString());
    }
    auto plain = m_keyset->cryptor()->decryptText(text);
    if (!plain) {
        throw std::runtime_error("text does not decrypt");
    }
    return *plain;
}

QString PubService::encode(const realtime::Json& value) { return QString::fromStdString(value.dump()); }

QString PubService::timeStampId()
{
    static const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    return stamp;
}

QCoro::Task<> PubService::specialInit(QString channel)
{
    connectPunNub();
    if (!m_keyset) {
        // Neither the phone's answer nor the exit notice could be sealed or read.
        co_return;
    }
    auto scan = m_pubnub->subscribe({channel, deviceId}, true, *m_keyset);
    m_subscription = scan;
    QObject::connect(scan.get(), &realtime::Subscription::envelopeReceived, this,
                     [this](const realtime::Envelope& envelope) { m_host.receiverScanLoginMessage(envelope); });
    QObject::connect(scan.get(), &realtime::Subscription::failed, this,
                     [](const QString& reason) { qDebug().noquote() << "QR-login subscription error:" << reason; });
    scan->start();
    const realtime::Json exitNotice = ControlMessages::exit(timeStampId());
    framework::startTask(
        [](realtime::Client* client, QString device, realtime::Json notice, realtime::Keyset keyset) -> QCoro::Task<> {
            auto publishing = client->publish(device, notice, keyset);
            (void)co_await publishing;
        }(m_pubnub.get(), deviceId, exitNotice, *m_keyset),
        QStringLiteral("exit notice"));
    co_return;
}

} // namespace app
