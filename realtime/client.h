#pragma once

#include "realtime/keyset.h"
#include "realtime/scheduler.h"
#include "realtime/types.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

namespace realtime {

namespace detail {
struct Transport;
struct SubscriptionState;
} // namespace detail

// One message entry (an item of "m") of a subscribe answer. The payload of a cipher keyset is decrypted
// and parsed; when that fails it stays as it came and decryptionFailed is set. Presence payloads are
// never encrypted.
[[nodiscard]] Envelope envelopeOf(const Json& item, const Keyset& keyset);

// One subscription to a channel set: a long-poll loop per slice of the set (the service limits the length
// of a request address), merged into one stream of envelopes. Made stopped; start() runs it. When the
// retry policy gives up, or the service refuses the subscription, it ends as cancelled with an error, so
// its owner can tell that it has to subscribe again.
class Subscription final : public QObject {
    Q_OBJECT
public:
    ~Subscription() override;

    const QStringList& channels() const;
    bool withPresence() const;
    [[nodiscard]] bool isStarted() const;
    [[nodiscard]] bool isCancelled() const;

    void start();
    // Where the stream stands: the oldest cursor among its loops, 0 until each had its first answer. A
    // subscription that takes this one's place starts from here, so nothing published in between is missed.
    [[nodiscard]] qint64 cursor() const;
    // Stops every loop and aborts its requests; completes at once.
    QCoro::Task<> cancel();

Q_SIGNALS:
    void envelopeReceived(const realtime::Envelope& envelope);
    void failed(const QString& reason);
    // End of the stream: after cancel, or after failed.
    void finished();

private:
    friend class Client;
    explicit Subscription(std::shared_ptr<detail::SubscriptionState> state);

    std::shared_ptr<detail::SubscriptionState> m_state;
};

// Client of the service's public REST protocol over HTTPS: time, publish, subscribe, leave and history,
// with the legacy message cipher of the keyset each call is given. Free of app logic. Destroying a client
// stops the loops of its subscriptions; requests still under way finish on their own and are dropped.
class Client final : public QObject {
    Q_OBJECT
public:
    Client(ClientConfiguration configuration, Keyset defaultKeyset,
           Scheduler& scheduler = SystemScheduler::shared(), QObject* parent = nullptr);
    ~Client() override;

    const Keyset& defaultKeyset() const { return m_defaultKeyset; }
    const ClientConfiguration& configuration() const;

    // The service's current time token.
    QCoro::Task<qint64> time(CancelTokenPtr cancel = {});

    // Publishes the message on one channel. With a cipher keyset the message's JSON text is encrypted and
    // sent as a base64 JSON string. Any answer of the service is a result (status 1 is success); no answer
    // at all, or one that cannot be read, throws RealtimeError. Never retried here: a second publish of
    // the same message is the caller's decision.
    QCoro::Task<PublishResult> publish(QString channel, Json message, Keyset keyset, CancelTokenPtr cancel = {});

    // A stopped subscription to the channels (and their presence channels when asked). Messages of a
    // cipher keyset are decrypted before delivery; one that does not decrypt to JSON is delivered as it came.
    // With a cursor (since > 0) it goes on from there instead of starting at the service's present time.
    std::shared_ptr<Subscription> subscribe(const QStringList& channels, bool withPresence, Keyset keyset,
                                            qint64 since = 0);

    // Stops every subscription of this client and tells the service it left their channels.
    QCoro::Task<> unsubscribeAll(CancelTokenPtr cancel = {});

    // Messages of one channel, oldest first, decrypted with a cipher keyset.
    QCoro::Task<HistoryResult> fetchHistory(QString channel, HistoryQuery query, Keyset keyset,
                                            CancelTokenPtr cancel = {});

    // Percent-encoding of a path segment or query value: only A-Z a-z 0-9 - _ . ~ stay as they are.
    static QByteArray encodeComponent(const QString& text);
    // Groups already encoded names, joined by ",", so that each group fits in budget characters.
    static std::vector<QByteArray> packNames(const QStringList& names, int budget);

private:
    std::shared_ptr<detail::Transport> m_transport;
    Keyset m_defaultKeyset;
    std::vector<std::weak_ptr<detail::SubscriptionState>> m_subscriptions;
};

} // namespace realtime
