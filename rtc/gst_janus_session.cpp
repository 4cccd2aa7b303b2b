#include "rtc/gst_janus_session.h"

#include <QRandomGenerator>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

namespace rtc {

namespace {

JanusSession::Answer sessionFailure(int code, QString reason)
{
    JanusSession::Answer answer;
    answer.errorCode = code;
    answer.error = std::move(reason);
    return answer;
}

// A plug-in answers a refusal inside its data, with the core's "success" or "event" around it.
JanusSession::Answer pluginAnswer(const JanusSession::Json& message)
{
    JanusSession::Answer answer;
    const auto plugindata = message.find("plugindata");
    if (plugindata != message.end() && plugindata->is_object()) {
        answer.data = plugindata->value("data", JanusSession::Json::object());
    }
    if (const auto jsep = message.find("jsep"); jsep != message.end()) {
        answer.jsep = *jsep;
    }
    if (answer.data.is_object() && answer.data.contains("error_code")) {
        answer.errorCode = answer.data.value("error_code", 0);
        answer.error = QString::fromStdString(answer.data.value("error", std::string()));
        return answer;
    }
    answer.ok = true;
    return answer;
}

qint64 senderOf(const JanusSession::Json& message)
{
    const auto sender = message.find("sender");
    return sender != message.end() && sender->is_number_integer() ? sender->get<qint64>() : 0;
}

} // namespace

JanusSession::JanusSession(QObject* parent, realtime::Scheduler* scheduler)
    : QObject(parent)
    , m_scheduler(scheduler ? scheduler : &realtime::SystemScheduler::shared())
    , m_keepAlive(new QTimer(this))
    , m_transactionPrefix(QString::number(QRandomGenerator::global()->generate64(), 36))
{
    m_keepAlive->setInterval(std::chrono::seconds(25));
    connect(m_keepAlive, &QTimer::timeout, this, &JanusSession::sendKeepAlive);
}

JanusSession::~JanusSession()
{
    failAll(QStringLiteral("session closed"));
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void JanusSession::setKeepAliveInterval(std::chrono::milliseconds interval)
{
    m_keepAlive->setInterval(interval);
}

QString JanusSession::nextTransaction()
{
    return m_transactionPrefix + QLatin1Char('-') + QString::number(++m_transactionCount);
}

QCoro::Task<bool> JanusSession::open(QUrl url)
{
    if (m_socket) {
        co_return isOpen();
    }
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QPointer<JanusSession> self(this);
    auto opened = std::make_shared<Pending>();
    auto settle = [opened](bool connected) {
        if (!opened->finished) {
            opened->finished = true;
            opened->answer.ok = connected;
            opened->latch->fire();
        }
    };
    connect(m_socket, &QWebSocket::connected, this, [settle] { settle(true); });
    connect(m_socket, &QWebSocket::disconnected, this, [settle] { settle(false); });
    opened->limit = m_scheduler->start(m_timeout, false, [settle] { settle(false); });
    connect(m_socket, &QWebSocket::textMessageReceived, this, &JanusSession::receive);
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        const bool wasOpen = isOpen();
        m_sessionId = 0;
        m_keepAlive->stop();
        failAll(QStringLiteral("connection lost"));
        if (wasOpen) {
            Q_EMIT lost();
        }
    });
    QWebSocketHandshakeOptions options;
    options.setSubprotocols({QStringLiteral("janus-protocol")});
    m_socket->open(QNetworkRequest(url), options);
    auto connecting = realtime::wait(opened->latch);
    co_await connecting;
    opened->limit.reset();
    if (!self || !opened->answer.ok) {
        if (self && m_socket) {
            m_socket->abort();
        }
        co_return false;
    }
    Json create{{"janus", "create"}};
    const Answer answer = co_await request(std::move(create), false);
    if (!self || !answer.ok || !answer.data.is_object() || !answer.data.contains("id")) {
        co_return false;
    }
    m_sessionId = answer.data["id"].get<qint64>();
    m_keepAlive->start();
    co_return true;
}

void JanusSession::close()
{
    m_keepAlive->stop();
    if (m_socket && m_sessionId != 0 && m_socket->state() == QAbstractSocket::ConnectedState) {
        const Json destroy{{"janus", "destroy"},
                           {"session_id", m_sessionId},
                           {"transaction", nextTransaction().toStdString()}};
        m_socket->sendTextMessage(QString::fromStdString(destroy.dump()));
        m_socket->flush();
    }
    m_sessionId = 0;
    failAll(QStringLiteral("session closed"));
    if (m_socket) {
        m_socket->close();
    }
}

QCoro::Task<std::optional<qint64>> JanusSession::attach(QString plugin)
{
    Json attach{{"janus", "attach"}, {"plugin", plugin.toStdString()}};
    QPointer<JanusSession> self(this);
    const Answer answer = co_await request(std::move(attach), false);
    if (!self || !answer.ok || !answer.data.is_object() || !answer.data.contains("id")) {
        co_return std::nullopt;
    }
    co_return answer.data["id"].get<qint64>();
}

QCoro::Task<JanusSession::Answer> JanusSession::detach(qint64 handle)
{
    Json detach{{"janus", "detach"}, {"handle_id", handle}};
    co_return co_await request(std::move(detach), false);
}

QCoro::Task<JanusSession::Answer> JanusSession::message(qint64 handle, Json body, Json jsep)
{
    Json message{{"janus", "message"}, {"handle_id", handle}, {"body", std::move(body)}};
    if (!jsep.is_null()) {
        message["jsep"] = std::move(jsep);
    }
    co_return co_await request(std::move(message), true);
}

QCoro::Task<JanusSession::Answer> JanusSession::request(Json request, bool plugin)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        co_return sessionFailure(-1, QStringLiteral("not connected"));
    }
    const QString transaction = nextTransaction();
    request["transaction"] = transaction.toStdString();
    if (m_sessionId != 0) {
        request["session_id"] = m_sessionId;
    }
    auto pending = std::make_shared<Pending>();
    pending->plugin = plugin;
    m_pending.emplace(transaction, pending);
    m_socket->sendTextMessage(QString::fromStdString(request.dump()));
    std::weak_ptr<Pending> expiring = pending;
    pending->limit = m_scheduler->start(m_timeout, false, [expiring] {
        if (const auto entry = expiring.lock(); entry && !entry->finished) {
            entry->finished = true;
            entry->answer = sessionFailure(-2, QStringLiteral("no answer in time"));
            entry->latch->fire();
        }
    });

    QPointer<JanusSession> self(this);
    auto answered = realtime::wait(pending->latch);
    co_await answered;
    pending->limit.reset();
    if (self) {
        m_pending.erase(transaction);
    }
    co_return pending->answer;
}

void JanusSession::finish(const std::shared_ptr<Pending>& pending, Answer answer)
{
    if (pending->finished) {
        return;
    }
    pending->finished = true;
    pending->answer = std::move(answer);
    pending->latch->fire();
}

void JanusSession::failAll(const QString& reason)
{
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& [transaction, entry] : pending) {
        Q_UNUSED(transaction);
        finish(entry, sessionFailure(-1, reason));
    }
}

void JanusSession::sendKeepAlive()
{
    if (!m_socket || m_sessionId == 0) {
        return;
    }
    const Json keepAlive{{"janus", "keepalive"},
                         {"session_id", m_sessionId},
                         {"transaction", nextTransaction().toStdString()}};
    m_socket->sendTextMessage(QString::fromStdString(keepAlive.dump()));
}

void JanusSession::receive(const QString& text)
{
    const Json message = Json::parse(text.toStdString(), nullptr, false);
    if (!message.is_object()) {
        return;
    }
    const std::string kind = message.value("janus", std::string());
    std::shared_ptr<Pending> pending;
    if (const auto transaction = message.find("transaction");
        transaction != message.end() && transaction->is_string()) {
        const auto found = m_pending.find(QString::fromStdString(transaction->get<std::string>()));
        if (found != m_pending.end()) {
            pending = found->second;
        }
    }
    if (pending) {
        const QString transaction = QString::fromStdString(message["transaction"].get<std::string>());
        if (kind == "ack") {
            if (!pending->plugin) {
                m_pending.erase(transaction);
                Answer answer;
                answer.ok = true;
                finish(pending, std::move(answer));
            }
            return;
        }
        if (kind == "error") {
            m_pending.erase(transaction);
            const Json error = message.value("error", Json::object());
            finish(pending, sessionFailure(error.value("code", 0),
                                           QString::fromStdString(error.value("reason", std::string()))));
            return;
        }
        if (kind == "success" || kind == "event") {
            m_pending.erase(transaction);
            if (pending->plugin) {
                finish(pending, pluginAnswer(message));
            } else {
                Answer answer;
                answer.ok = true;
                answer.data = message.value("data", Json::object());
                finish(pending, std::move(answer));
            }
            return;
        }
    }
    if (kind == "timeout") {
        m_sessionId = 0;
        m_keepAlive->stop();
        failAll(QStringLiteral("session timed out"));
        Q_EMIT lost();
        return;
    }
    if (m_listener && kind != "ack") {
        m_listener(senderOf(message), message);
    }
}

} // namespace rtc
