#pragma once

#include "realtime/scheduler.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTimer;
class QWebSocket;

namespace rtc {

// One session on the media server's WebSocket API (sub-protocol "janus-protocol"): every request is matched
// to its answer by transaction, keep-alives go out while the session is open, and the messages the server
// sends on its own (plug-in events, "webrtcup", "media", "hangup", "detached") reach the listener with the
// handle they concern. Nothing of a request or an answer is logged: joins carry tokens.
class JanusSession final : public QObject {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    // The outcome of a request: the answer, or the failure with the server's code (negative codes are the
    // session's own: -1 not open or lost, -2 no answer in time).
    struct Answer {
        bool ok = false;
        int errorCode = 0;
        QString error;
        Json data; // a core answer's "data", or a plug-in answer's "plugindata"."data"
        Json jsep; // the session description of a plug-in answer, null when none came
    };
    // A handle's messages that answer no request of this session: the whole message, its kind in "janus".
    using Listener = std::function<void(qint64 handle, const Json& message)>;

    // Time limits run on the scheduler (the system clock when none is given).
    explicit JanusSession(QObject* parent = nullptr, realtime::Scheduler* scheduler = nullptr);
    ~JanusSession() override;

    // Connects and creates the session; false when the server cannot be reached or refuses.
    QCoro::Task<bool> open(QUrl url);
    // Destroys the session on the server and closes the socket; waiting requests fail.
    void close();
    [[nodiscard]] bool isOpen() const { return m_sessionId != 0; }

    // Attaches a plug-in; the handle, or nothing when the server refuses.
    QCoro::Task<std::optional<qint64>> attach(QString plugin);
    QCoro::Task<Answer> detach(qint64 handle);
    // A plug-in request. Asynchronous requests are acknowledged first; the answer is then the plug-in's
    // event of the same transaction. A plug-in's refusal ("error_code" in its data) is a failed answer.
    QCoro::Task<Answer> message(qint64 handle, Json body, Json jsep = nullptr);

    void setListener(Listener listener) { m_listener = std::move(listener); }
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    void setKeepAliveInterval(std::chrono::milliseconds interval);

Q_SIGNALS:
    // The socket closed while the session was open, or the server ended the session.
    void lost();

private:
    // One request waiting for its answer. The request holds it too, so one still waiting when the session
    // goes away resumes with a failure and never touches the session.
    struct Pending {
        std::shared_ptr<realtime::Latch> latch = std::make_shared<realtime::Latch>();
        std::unique_ptr<realtime::TimerHandle> limit;
        bool plugin = false;
        bool finished = false;
        Answer answer;
    };

    QCoro::Task<Answer> request(Json request, bool plugin);
    void receive(const QString& text);
    void finish(const std::shared_ptr<Pending>& pending, Answer answer);
    void failAll(const QString& reason);
    void sendKeepAlive();
    QString nextTransaction();

    realtime::Scheduler* m_scheduler;
    QWebSocket* m_socket = nullptr;
    QTimer* m_keepAlive = nullptr;
    qint64 m_sessionId = 0;
    quint64 m_transactionCount = 0;
    QString m_transactionPrefix;
    std::chrono::milliseconds m_timeout{10000};
    std::map<QString, std::shared_ptr<Pending>> m_pending;
    Listener m_listener;
};

} // namespace rtc
