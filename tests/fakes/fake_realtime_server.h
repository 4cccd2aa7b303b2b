#pragma once

#include "realtime/scheduler.h"
#include "tests/fakes/https_server.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace fakes {

// A fake of the real-time service's REST protocol: time, publish (GET, and POST with the body plain or
// compressed), subscribe v2 with the time-token handshake and held long-polls, presence channels, the
// presence heartbeat, leave, and history in both versions (v2 of one channel, v3 of several). Every
// channel keeps a log with strictly increasing 17-digit time tokens. Faults can be injected per endpoint,
// and every publish, subscribe, heartbeat and leave is recorded for the test to look at.
class FakeRealtimeServer final : public HttpsServer {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    enum class Endpoint { time, publish, subscribe, heartbeat, leave, history };
    enum class Fault {
        serverError,    // HTTP 500 with a body that is not JSON
        dropConnection, // the connection is cut, no answer
        errorAnswer,    // publish: HTTP 400 with [0,"Error",...]
        holdStored,     // publish: stored and delivered, the answer held until releaseHeld()
        holdUnstored,   // publish: neither stored nor answered until releaseHeld()
    };

    struct Entry {
        QString channel;
        QString publisher;
        Json payload;
        qint64 timetoken = 0;
        bool seeded = false;
    };
    struct SubscribeCall {
        QStringList channels;
        qint64 timetoken = 0;
        std::optional<int> region;
        QString userId;
    };
    struct LeaveCall {
        QStringList channels;
        QString userId;
    };
    struct HeartbeatCall {
        QStringList channels;
        QString userId;
        std::optional<int> timeout; // the "heartbeat" parameter, in seconds
    };

    FakeRealtimeServer(QString subscribeKey, QString publishKey, QObject* parent = nullptr);
    ~FakeRealtimeServer() override;

    // The next count requests to the endpoint meet the fault.
    void failNext(Endpoint endpoint, int count, Fault fault);
    void clearFaults() { m_faults.clear(); }
    // Asked for every request that no queued fault takes: the fault it meets, or none. A soak decides
    // here, request by request, which ones fail.
    using FaultChooser = std::function<std::optional<Fault>(Endpoint, const HttpRequest&)>;
    void setFaultChooser(FaultChooser chooser) { m_chooser = std::move(chooser); }
    // With a delay, a holdStored publish answers on its own that long after it was stored (an answer that
    // comes after the client's time limit) instead of waiting for releaseHeld().
    void setHeldAnswerDelay(std::optional<std::chrono::milliseconds> delay) { m_heldAnswerDelay = delay; }
    // Breaks off every held long-poll, as a service restart or a network change does; the subscribers
    // come back with their cursors.
    void cutSubscriptions();
    // Answers held publishes; held ones that were not stored are cut off.
    void releaseHeld();
    [[nodiscard]] int heldPublishes() const;
    // Where the service's time comes from: the wall clock unless a test hands the virtual clock its client
    // runs on, so that time tokens of the log and the client's local ones stay in step.
    void setClock(const realtime::Scheduler* clock) { m_clock = clock; }
    // How long an idle long-poll is held before its empty answer (the service holds about 280 s).
    void setLongPollHold(std::chrono::milliseconds hold) { m_hold = hold; }

    // An entry that was in the channel's history before the test began; live subscribers do not get it.
    qint64 seedHistory(const QString& channel, const Json& payload, const QString& publisher = {});

    // Publishes that reached the log, in order (seeded entries not included).
    [[nodiscard]] std::vector<Entry> published(const QString& channel) const;
    [[nodiscard]] int publishRequests() const { return m_publishRequests; }
    // Requests of any kind that reached the server.
    [[nodiscard]] int requestCount() const { return m_requests; }
    [[nodiscard]] QList<SubscribeCall> subscribeCalls() const { return m_subscribeCalls; }
    [[nodiscard]] QList<LeaveCall> leaveCalls() const { return m_leaveCalls; }
    [[nodiscard]] QList<HeartbeatCall> heartbeatCalls() const { return m_heartbeatCalls; }
    [[nodiscard]] int heldSubscribes() const;

Q_SIGNALS:
    void publishReceived(const QString& channel);

protected:
    void handle(const HttpRequest& request, HttpReplyPtr reply) override;

private:
    struct Poll {
        QStringList channels;
        qint64 cursor = 0;
        HttpReplyPtr reply;
        std::unique_ptr<QTimer> timer;
    };
    struct Held {
        HttpReplyPtr reply;
        qint64 timetoken = 0;
        bool stored = false;
    };

    qint64 nextTimetoken();
    qint64 currentTimetoken() const;
    qint64 nowTimetoken() const;
    std::optional<Fault> takeFault(Endpoint endpoint, const HttpRequest& request);
    void answerPoll(Poll& poll, const std::vector<const Entry*>& entries);
    std::vector<const Entry*> entriesFor(const QStringList& channels, qint64 after) const;
    void append(Entry entry);

    void onTime(const HttpRequest& request, const HttpReplyPtr& reply);
    void onPublish(const HttpRequest& request, const HttpReplyPtr& reply);
    void onSubscribe(const HttpRequest& request, const HttpReplyPtr& reply);
    void onHeartbeat(const HttpRequest& request, const HttpReplyPtr& reply);
    void onLeave(const HttpRequest& request, const HttpReplyPtr& reply);
    void onHistory(const HttpRequest& request, const HttpReplyPtr& reply);
    void onHistoryV2(const HttpRequest& request, const HttpReplyPtr& reply);
    // A presence event of the user on the channel's presence channel.
    void announce(const QString& channel, const QString& userId, const char* action);

    QString m_subscribeKey;
    QString m_publishKey;
    const realtime::Scheduler* m_clock = nullptr;
    std::chrono::milliseconds m_hold{280000};
    qint64 m_lastTimetoken = 0;
    std::vector<Entry> m_log;
    std::vector<std::unique_ptr<Poll>> m_polls;
    std::vector<Held> m_held;
    std::map<Endpoint, std::deque<Fault>> m_faults;
    FaultChooser m_chooser;
    std::optional<std::chrono::milliseconds> m_heldAnswerDelay;
    int m_publishRequests = 0;
    int m_requests = 0;
    QList<SubscribeCall> m_subscribeCalls;
    QList<LeaveCall> m_leaveCalls;
    QList<HeartbeatCall> m_heartbeatCalls;
    // Who announced themselves on a channel by heartbeat, until they leave.
    std::map<QString, QSet<QString>> m_present;
};

} // namespace fakes
