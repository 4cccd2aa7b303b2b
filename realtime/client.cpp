/*
 * Talks to a publish/subscribe REST service through Qt's network classes, using coroutines that
 * resume from the event loop. One-shot calls build a path, go through a shared Transport and turn
 * the JSON answer into a result or a RealtimeError. Subscribing splits the channel list into
 * batches; each batch runs its own long-poll loop, which carries a cursor from one answer to the
 * next and emits envelopes through the Subscription. Loops, Subscription and Client meet in one
 * SubscriptionState: stopping it ends the loops, and a running loop keeps both that state and the
 * Transport alive.
 */
#include "realtime/client.h"

#include "realtime/log.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QUrl>

namespace realtime {

namespace detail {

// Leaves deletion to the event loop. A coroutine here can resume from inside a reply's finished
// signal, and deleting the reply on the spot would destroy the sender during its own emission.
struct LaterDeleter {
    void operator()(QObject* object) const
    {
        if (object) {
            object->deleteLater();
        }
    }
};
using NetworkAccess = std::unique_ptr<QNetworkAccessManager, LaterDeleter>;

// An answer that carried an HTTP status, error statuses included; send() throws when there was no
// status at all. retryAfter stays empty unless the header held a whole, non-negative number of
// seconds.
struct HttpReply {
    int status = 0;
    QByteArray body;
    std::optional<std::chrono::milliseconds> retryAfter;
};

// Settings and connection shared by the client and its subscriptions. Its member coroutines use
// this after suspending, so a caller must hold the shared_ptr, or a state that owns it, until they
// finish.
struct Transport {
    ClientConfiguration configuration;
    Scheduler* scheduler = nullptr;
    NetworkAccess network{new QNetworkAccessManager};

    QByteArray base() const
    {
        return (configuration.tls ? QByteArrayLiteral("https://") : QByteArrayLiteral("http://")) +
               configuration.origin.toUtf8();
    }

    QByteArray commonQuery(const QString& userId) const
    {
        return "uuid=" + Client::encodeComponent(userId) + "&pnsdk=" + Client::encodeComponent(configuration.sdkName);
    }

    // Sends one request and waits for its end. It throws for a cancelled request, a timeout or a
    // transport failure, but returns a 404 or 503 as a normal reply, so callers must check the
    // status themselves. Arguments are taken by value because they have to outlive the suspension.
    QCoro::Task<HttpReply> send(QNetworkAccessManager* access, QByteArray method, QByteArray pathAndQuery,
                                std::chrono::milliseconds timeout, CancelTokenPtr cancel,
                                std::optional<QByteArray> body = std::nullopt)
    {
        const QUrl url = QUrl::fromEncoded(base() + pathAndQuery, QUrl::StrictMode);
        QNetworkRequest request(url);
        request.setTransferTimeout(static_cast<int>(timeout.count()));
        // Redirects are not followed: a 3xx comes back with its own status and is judged by the
        // caller like any other answer.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (configuration.sslConfiguration) {
            request.setSslConfiguration(*configuration.sslConfiguration);
        }
        // A token cancelled beforehand must not let the request leave, which matters most for a
        // publish.
        if (cancel && cancel->isCancelled()) {
            throw RealtimeError(RealtimeError::Kind::cancelled, QStringLiteral("request cancelled"));
        }
        QNetworkReply* reply = nullptr;
        if (body) {
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=UTF-8"));
            reply = access->sendCustomRequest(request, method, *body);
        } else {
            reply = access->sendCustomRequest(request, method);
        }
        // Releases the reply on each way out, including the throws below.
        std::unique_ptr<QNetworkReply, LaterDeleter> owned(reply);
        // The cancel callback may outlive the reply; the QPointer then reads null and the abort is
        // skipped.
        QPointer<QNetworkReply> guard(reply);
        int cancelId = -1;
        if (cancel) {
            cancelId = cancel->onCancel([guard] {
                if (guard) {
                    guard->abort();
                }
            });
        }
        if (!reply->isFinished()) {
            auto finished = qCoro(reply).waitForFinished();
            co_await finished;
        }
        // A subscription uses one token for all its polls, so each finished request takes its
        // callback off again; otherwise they would pile up.
        if (cancel) {
            cancel->remove(cancelId);
        }
        // The attribute is invalid when no HTTP answer arrived, and toInt() turns that into 0.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status <= 0) {
            // Has to come before the error codes: an abort through the token also ends in
            // OperationCanceledError, and would otherwise be reported as a timeout.
            if (cancel && cancel->isCancelled()) {
                throw RealtimeError(RealtimeError::Kind::cancelled, QStringLiteral("request cancelled"));
            }
            if (reply->error() == QNetworkReply::OperationCanceledError ||
                reply->error() == QNetworkReply::TimeoutError) {
                throw RealtimeError(RealtimeError::Kind::timeout, QStringLiteral("request timed out"));
            }
            throw RealtimeError(RealtimeError::Kind::transport, reply->errorString());
        }
        HttpReply result;
        result.status = status;
        result.body = reply->readAll();
        // Accepts the seconds form only: "5" becomes 5000 ms, while an HTTP date fails toInt() and
        // leaves retryAfter empty, so the policy's own delay applies.
        if (reply->hasRawHeader("Retry-After")) {
            bool ok = false;
            const int seconds = reply->rawHeader("Retry-After").trimmed().toInt(&ok);
            if (ok && seconds >= 0) {
                result.retryAfter = std::chrono::seconds(seconds);
            }
        }
        co_return result;
    }

    // The client's own requests other than publish: transient failures are tried again under the policy.
    QCoro::Task<HttpReply> sendWithRetry(QByteArray pathAndQuery, CancelTokenPtr cancel)
    {
        // Counts repeats, not sends: with maxRetries at 3, up to four requests go out before the
        // last failure is thrown.
        int retries = 0;
        while (true) {
            // Failures are stored and handled after the try block because co_await is not allowed
            // inside a catch handler.
            std::optional<RealtimeError> failure;
            std::optional<std::chrono::milliseconds> retryAfter;
            try {
                auto sending = send(network.get(), "GET", pathAndQuery, configuration.requestTimeout, cancel);
                HttpReply reply = co_await sending;
                // Only 429 and 5xx are turned into failures here. Other statuses, such as 403, go
                // back to the caller, which knows what the endpoint's answer means.
                if (reply.status == 429 || reply.status >= 500) {
                    failure.emplace(RealtimeError::Kind::http,
                                    QStringLiteral("service answered %1").arg(reply.status), reply.status);
                    retryAfter = reply.retryAfter;
                } else {
                    co_return reply;
                }
            } catch (const RealtimeError& error) {
                failure.emplace(error);
            }
            if (!failure->isTransient()) {
                throw *failure;
            }
            if (retries >= configuration.retryPolicy.maxRetries) {
                log(LogLevel::severe, QStringLiteral("request gave up after %1 retries: %2")
                                          .arg(retries)
                                          .arg(QString::fromUtf8(failure->what())));
                throw *failure;
            }
            ++retries;
            const auto wait = delay(retries, retryAfter);
            log(LogLevel::warning, QStringLiteral("request failed (%1), retry %2 in %3 ms")
                                       .arg(QString::fromUtf8(failure->what()))
                                       .arg(retries)
                                       .arg(wait.count()));
            auto pause = scheduler->sleep(wait);
            co_await pause;
            // The sleep is not given the token, so a cancel during the pause takes effect when the
            // pause ends, before another request is sent.
            if (cancel && cancel->isCancelled()) {
                throw RealtimeError(RealtimeError::Kind::cancelled, QStringLiteral("request cancelled"));
            }
        }
    }

    // Wait before the given retry, counted from 1. A Retry-After from the service replaces the
    // computed delay but still passes through the policy's clamp; otherwise the policy gets a
    // random number from 0 up to, not including, 1 to spread the retries.
    std::chrono::milliseconds delay(int retry, std::optional<std::chrono::milliseconds> retryAfter) const
    {
        if (retryAfter) {
            return configuration.retryPolicy.clamp(*retryAfter);
        }
        return configuration.retryPolicy.delayFor(retry, QRandomGenerator::global()->generateDouble());
    }
};

namespace {

// Time tokens are accepted both as JSON integers and as decimal strings. Anything else, including
// an empty string or one too large for 64 bits, gives nullopt, so each caller picks its own
// fallback.
std::optional<qint64> timetokenOf(const Json& value)
{
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(value.get<std::string>()).toLongLong(&ok);
        if (ok) {
            return parsed;
        }
    }
    return std::nullopt;
}

// A missing key and a value that is not a string both give a null QString, so callers need no type
// checks of their own.
QString textOf(const Json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return {};
    }
    return QString::fromStdString(found->get<std::string>());
}

// Decrypts a message of a cipher keyset; what does not decrypt to JSON stays as it came.
std::pair<Json, bool> openPayload(const Json& raw, const Keyset& keyset)
{
    // The second value of the pair means "should have been decrypted but was not". Without a
    // cipher it is false whatever the payload looks like.
    const LegacyCryptor* cryptor = keyset.cryptor();
    if (!cryptor) {
        return {raw, false};
    }
    if (!raw.is_string()) {
        return {raw, true};
    }
    auto plain = cryptor->decryptText(QString::fromStdString(raw.get<std::string>()));
    if (!plain) {
        return {raw, true};
    }
    // Parsing without exceptions yields a discarded value on bad input. A text that decrypts to
    // hello without quotes is not JSON, so the caller gets the encrypted string back with the
    // failure flag set.
    Json parsed = Json::parse(plain->toStdString(), nullptr, false);
    if (parsed.is_discarded()) {
        return {raw, true};
    }
    return {std::move(parsed), false};
}

// Never throws on bad JSON. An empty or damaged body gives a discarded value, which is neither
// object nor array, so the type checks of the callers reject it.
Json parseBody(const QByteArray& body)
{
    return Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

// The channel name decides first, so a presence channel stays presence whatever "e" says. A
// missing or null "e" means normal; the code may be a number or a numeric string, so 4 and "4"
// both give file. Values that cannot be read become -1 and end as unknown.
MessageType typeOf(const Json& envelope, const QString& channel)
{
    if (channel.endsWith(QLatin1String("-pnpres"))) {
        return MessageType::presence;
    }
    auto found = envelope.find("e");
    if (found == envelope.end() || found->is_null()) {
        return MessageType::normal;
    }
    int code = -1;
    if (found->is_number_integer()) {
        code = found->get<int>();
    } else if (found->is_string()) {
        bool ok = false;
        code = QString::fromStdString(found->get<std::string>()).toInt(&ok);
        if (!ok) {
            code = -1;
        }
    }
    switch (code) {
    case 0:
        return MessageType::normal;
    case 1:
        return MessageType::signal;
    case 2:
        return MessageType::objects;
    case 3:
        return MessageType::messageAction;
    case 4:
        return MessageType::file;
    default:
        return MessageType::unknown;
    }
}

} // namespace

// State of one long-poll loop: a slice of the channel names, already encoded and joined, and its
// own position in the stream. Its separate network manager keeps long-held polls from using up the
// per-host connections of the manager that serves the other calls.
struct Batch {
    QByteArray encodedChannels;
    qint64 timetoken = 0;
    // Empty until an answer names a region; only then is it sent along with the cursor.
    std::optional<int> region;
    NetworkAccess network{new QNetworkAccessManager};
};

// Shared by a Subscription and its loops, while the Client holds it weakly. The batches are held
// by pointer because each loop keeps a raw Batch*, valid as long as the state lives. started and
// cancelled go from false to true and are not reset, so a stopped subscription cannot be run
// again.
struct SubscriptionState {
    std::shared_ptr<Transport> transport;
    Keyset keyset;
    QStringList channels;
    bool withPresence = false;
    std::vector<std::unique_ptr<Batch>> batches;
    CancelTokenPtr cancel = std::make_shared<CancelToken>();
    QPointer<Subscription> owner;
    bool started = false;
    bool cancelled = false;

    void stop()
    {
        // Set before the token fires: aborting a reply can resume its loop at once, and the loop
        // must already see the flag to end quietly instead of counting a failure.
        cancelled = true;
        cancel->cancel();
    }

    // Ends the whole subscription when one loop cannot go on. The check on cancelled lets only the
    // first failing loop report, and stopping before the signals means handlers already see
    // isCancelled() as true.
    void fail(const QString& reason)
    {
        if (cancelled) {
            return;
        }
        stop();
        if (QPointer<Subscription> target = owner) {
            Q_EMIT target->failed(reason);
            // A handler of failed may delete the subscription, so the pointer is tested again
            // before finished.
            if (target) {
                Q_EMIT target->finished();
            }
        }
    }
};

} // namespace detail

// Fields that are missing or of the wrong type keep their defaults, so a partly damaged entry
// still gives an envelope.
Envelope envelopeOf(const Json& item, const Keyset& keyset)
{
    using namespace detail;
    Envelope envelope;
    envelope.channel = textOf(item, "c");
    envelope.subscription = textOf(item, "b");
    envelope.publisher = textOf(item, "i");
    envelope.messageType = typeOf(item, envelope.channel);
    if (auto published = item.find("p"); published != item.end() && published->is_object()) {
        if (auto token = published->find("t"); token != published->end()) {
            envelope.timetoken = timetokenOf(*token).value_or(0);
        }
        if (auto region = published->find("r"); region != published->end() && region->is_number_integer()) {
            envelope.region = region->get<int>();
        }
    }
    // A missing "d" becomes JSON null. With a cipher keyset that counts as failed decryption on
    // non-presence channels, since only strings can be decrypted.
    const Json raw = item.contains("d") ? item.at("d") : Json();
    if (envelope.messageType == MessageType::presence) {
        envelope.payload = raw;
    } else {
        auto [payload, failed] = openPayload(raw, keyset);
        envelope.payload = std::move(payload);
        envelope.decryptionFailed = failed;
    }
    return envelope;
}

namespace detail {
namespace {

// The long-poll loop of one batch. The state is passed by value so that it outlives the
// Subscription and Client while a request is pending; batch belongs to that state. It returns when
// the state is stopped, the owner is gone or the retries run out.
QCoro::Task<> runBatch(std::shared_ptr<SubscriptionState> state, Batch* batch)
{
    Transport& transport = *state->transport;
    const QByteArray path = "/v2/subscribe/" + Client::encodeComponent(state->keyset.subscribeKey()) + '/' +
                            batch->encodedChannels + "/0";
    int failures = 0;
    while (!state->cancelled) {
        // Built anew on each pass because the cursor and region move with every good answer.
        QByteArray query = transport.commonQuery(state->keyset.userId()) + "&tt=" + QByteArray::number(batch->timetoken);
        if (batch->region) {
            query += "&tr=" + QByteArray::number(*batch->region);
        }
        std::optional<RealtimeError> failure;
        std::optional<std::chrono::milliseconds> retryAfter;
        Json body;
        try {
            auto polling = transport.send(batch->network.get(), "GET", path + '?' + query,
                                          transport.configuration.subscribeTimeout, state->cancel);
            HttpReply reply = co_await polling;
            if (reply.status != 200) {
                failure.emplace(RealtimeError::Kind::http, QStringLiteral("subscribe answered %1").arg(reply.status),
                                reply.status);
                retryAfter = reply.retryAfter;
            } else {
                body = parseBody(reply.body);
                if (!body.is_object() || !body.contains("t") || !body.at("t").is_object()) {
                    // A damaged answer is taken as a lost one: the same cursor is tried again.
                    failure.emplace(RealtimeError::Kind::transport, QStringLiteral("unreadable subscribe answer"));
                }
            }
        } catch (const RealtimeError& error) {
            failure.emplace(error);
        }
        // Checked before the failure is looked at, so the error from an aborted poll is neither
        // logged nor reported as a failed subscription.
        if (state->cancelled) {
            co_return;
        }
        if (failure) {
            // A refusal on one slice stops the other loops too, so the subscription never goes on
            // with part of its channels.
            if (!failure->isTransient()) {
                log(LogLevel::severe, QStringLiteral("subscribe refused: %1").arg(QString::fromUtf8(failure->what())));
                state->fail(QString::fromUtf8(failure->what()));
                co_return;
            }
            // Counts failures in a row. With maxRetries at 3, the fourth one ends the
            // subscription, and the text says 3 because the first attempt was not a retry.
            if (++failures > transport.configuration.retryPolicy.maxRetries) {
                const QString reason = QStringLiteral("subscribe gave up after %1 retries: %2")
                                           .arg(failures - 1)
                                           .arg(QString::fromUtf8(failure->what()));
                log(LogLevel::severe, reason);
                state->fail(reason);
                co_return;
            }
            const auto wait = transport.delay(failures, retryAfter);
            log(LogLevel::warning, QStringLiteral("subscribe failed (%1), retry %2 in %3 ms")
                                       .arg(QString::fromUtf8(failure->what()))
                                       .arg(failures)
                                       .arg(wait.count()));
            auto pause = transport.scheduler->sleep(wait);
            co_await pause;
            continue;
        }
        // Any good answer restores the full number of retries, so occasional failures over a long
        // subscription do not add up.
        failures = 0;
        const Json& cursor = body.at("t");
        if (auto token = cursor.find("t"); token != cursor.end()) {
            // An unreadable token keeps the old cursor. The cursor moves before the messages are
            // emitted, so a handler that asks for cursor() gets the position after this answer.
            batch->timetoken = timetokenOf(*token).value_or(batch->timetoken);
        }
        if (auto region = cursor.find("r"); region != cursor.end() && region->is_number_integer()) {
            batch->region = region->get<int>();
        }
        auto messages = body.find("m");
        if (messages == body.end() || !messages->is_array()) {
            continue;
        }
        for (const Json& item : *messages) {
            // Tested for each message because the handler of the previous one may have cancelled
            // or destroyed the subscription.
            if (state->cancelled || !state->owner) {
                co_return;
            }
            if (!item.is_object()) {
                continue;
            }
            const Envelope envelope = envelopeOf(item, state->keyset);
            if (envelope.decryptionFailed) {
                log(LogLevel::warning, QStringLiteral("a message on %1 did not decrypt").arg(envelope.channel));
            }
            Q_EMIT state->owner->envelopeReceived(envelope);
        }
    }
}

} // namespace
} // namespace detail

// Subscription

Subscription::Subscription(std::shared_ptr<detail::SubscriptionState> state)
    : m_state(std::move(state))
{
    m_state->owner = this;
}

// Stops the loops without emitting finished; a loop that resumes later finds the flag set and
// returns.
Subscription::~Subscription() { m_state->stop(); }

const QStringList& Subscription::channels() const { return m_state->channels; }
bool Subscription::withPresence() const { return m_state->withPresence; }
bool Subscription::isStarted() const { return m_state->started; }
bool Subscription::isCancelled() const { return m_state->cancelled; }

// Takes the smallest cursor so that no slice is skipped: slices at 170 and 165 give 165. One slice
// without a cursor makes the result 0. When the subscription was made with since above 0, that
// value is returned even before the first answer.
qint64 Subscription::cursor() const
{
    qint64 oldest = 0;
    for (const auto& batch : m_state->batches) {
        if (batch->timetoken <= 0) {
            return 0;
        }
        oldest = oldest == 0 ? batch->timetoken : std::min(oldest, batch->timetoken);
    }
    return oldest;
}

void Subscription::start()
{
    if (m_state->started || m_state->cancelled) {
        return;
    }
    m_state->started = true;
    // A QCoro task starts running when it is called and goes on after its handle is dropped, so
    // the loops need no stored tasks; the copied m_state keeps their data alive.
    for (auto& batch : m_state->batches) {
        (void)detail::runBatch(m_state, batch.get());
    }
}

// Does its work before returning, since nothing is awaited. finished is emitted only by the call
// that really stops the subscription, so repeated calls are harmless to listeners.
QCoro::Task<> Subscription::cancel()
{
    if (!m_state->cancelled) {
        m_state->stop();
        Q_EMIT finished();
    }
    co_return;
}

// Client

Client::Client(ClientConfiguration configuration, Keyset defaultKeyset, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_transport(std::make_shared<detail::Transport>())
    , m_defaultKeyset(std::move(defaultKeyset))
{
    m_transport->configuration = std::move(configuration);
    // Kept as a plain pointer. A running request can hold the transport beyond the client's life,
    // so the scheduler must outlive those requests as well.
    m_transport->scheduler = &scheduler;
}

// Subscriptions may outlive the client. They become cancelled here without a finished signal.
Client::~Client()
{
    for (auto& weak : m_subscriptions) {
        if (auto state = weak.lock()) {
            state->stop();
        }
    }
}

const ClientConfiguration& Client::configuration() const { return m_transport->configuration; }

// Slashes and commas are encoded too ("a/b,c" becomes "a%2Fb%2Cc"), so a channel name can neither
// add a path segment nor be taken for two names in a joined list.
QByteArray Client::encodeComponent(const QString& text) { return text.toUtf8().toPercentEncoding(QByteArray(), "~"); }

// Takes plain names and encodes them itself, since the length in the address is what counts. It
// fills groups in order: "a", "b", "c" with a budget of 3 give "a,b" and "c", because adding the
// third would need 5. A name longer than the budget still gets a group of its own.
std::vector<QByteArray> Client::packNames(const QStringList& names, int budget)
{
    std::vector<QByteArray> groups;
    QByteArray current;
    for (const QString& name : names) {
        const QByteArray encoded = encodeComponent(name);
        if (!current.isEmpty() && current.size() + 1 + encoded.size() > budget) {
            groups.push_back(std::exchange(current, {}));
        }
        if (!current.isEmpty()) {
            current += ',';
        }
        current += encoded;
    }
    if (!current.isEmpty()) {
        groups.push_back(current);
    }
    return groups;
}

QCoro::Task<qint64> Client::time(CancelTokenPtr cancel)
{
    // This copy keeps the transport alive if the client is destroyed during the wait; no member is
    // read after the co_await.
    auto transport = m_transport;
    auto asking = transport->sendWithRetry("/time/0?" + transport->commonQuery(m_defaultKeyset.userId()), cancel);
    const detail::HttpReply reply = co_await asking;
    const Json body = detail::parseBody(reply.body);
    if (reply.status != 200 || !body.is_array() || body.empty()) {
        throw RealtimeError(RealtimeError::Kind::malformed, QStringLiteral("unreadable time answer"), reply.status);
    }
    auto token = detail::timetokenOf(body.at(0));
    if (!token) {
        throw RealtimeError(RealtimeError::Kind::malformed, QStringLiteral("unreadable time answer"), reply.status);
    }
    co_return *token;
}

QCoro::Task<PublishResult> Client::publish(QString channel, Json message, Keyset keyset, CancelTokenPtr cancel)
{
    auto transport = m_transport;
    // The JSON text is what gets encrypted, so strings keep their quotes inside the cipher text
    // and the receiver can parse what it decrypts.
    std::string text = message.dump();
    if (const LegacyCryptor* cryptor = keyset.cryptor()) {
        text = Json(cryptor->encryptText(QString::fromStdString(text)).toStdString()).dump();
    }
    const QByteArray path = "/publish/" + encodeComponent(keyset.publishKey()) + '/' +
                            encodeComponent(keyset.subscribeKey()) + "/0/" + encodeComponent(channel) + "/0?" +
                            transport->commonQuery(keyset.userId());
    auto sending = transport->send(transport->network.get(), "POST", path, transport->configuration.requestTimeout,
                                   cancel, QByteArray::fromStdString(text));
    const detail::HttpReply reply = co_await sending;
    const Json body = detail::parseBody(reply.body);
    PublishResult result;
    result.httpStatus = reply.status;
    // The usual answer is an array of status, description and time token: [1,"Sent","17"] gives
    // status 1, description "Sent" and timetoken 17. Missing or unreadable parts stay at 0 or
    // empty.
    if (body.is_array() && !body.empty()) {
        result.status = body.at(0).is_number_integer() ? body.at(0).get<int>() : 0;
        if (body.size() > 1 && body.at(1).is_string()) {
            result.description = QString::fromStdString(body.at(1).get<std::string>());
        }
        if (body.size() > 2) {
            result.timetoken = detail::timetokenOf(body.at(2)).value_or(0);
        }
        if (reply.status != 200) {
            // A body claiming success under another HTTP status must not pass as success, so 1
            // becomes 0; other codes are kept.
            result.status = result.status == 1 ? 0 : result.status;
        }
        co_return result;
    }
    if (body.is_object()) {
        // The service's error objects: {"status":403,"error":true,"message":"Forbidden",...}
        result.status = 0;
        result.description = detail::textOf(body, "message");
        if (result.description.isEmpty()) {
            result.description = detail::textOf(body, "error_message");
        }
        co_return result;
    }
    throw RealtimeError(reply.status >= 500 ? RealtimeError::Kind::http : RealtimeError::Kind::malformed,
                        QStringLiteral("unreadable publish answer (%1)").arg(reply.status), reply.status);
}

// Builds the state and its batches but sends nothing; the loops begin with start(). Empty and
// repeated names are dropped, and channels() later returns the remaining names without the
// presence channels added here.
std::shared_ptr<Subscription> Client::subscribe(const QStringList& channels, bool withPresence, Keyset keyset,
                                               qint64 since)
{
    auto state = std::make_shared<detail::SubscriptionState>();
    state->transport = m_transport;
    state->keyset = std::move(keyset);
    state->withPresence = withPresence;
    QSet<QString> seen;
    QStringList names;
    for (const QString& channel : channels) {
        if (channel.isEmpty() || seen.contains(channel)) {
            continue;
        }
        seen.insert(channel);
        state->channels.append(channel);
        names.append(channel);
        if (withPresence && !channel.endsWith(QLatin1String("-pnpres"))) {
            names.append(channel + QStringLiteral("-pnpres"));
        }
    }
    // Room for the origin, the fixed parts of the path and the query (cursor, user id, client name).
    const int fixed = int(m_transport->base().size()) + 64 + int(encodeComponent(state->keyset.subscribeKey()).size()) +
                      int(m_transport->commonQuery(state->keyset.userId()).size());
    // At least 256 characters are left for names even if the configured address length is smaller:
    // a limit of 400 with 200 fixed leaves 200, which is raised to 256. A negative since counts as
    // 0, the service's present time.
    for (QByteArray& group : packNames(names, std::max(256, m_transport->configuration.maxUrlLength - fixed))) {
        auto batch = std::make_unique<detail::Batch>();
        batch->encodedChannels = std::move(group);
        batch->timetoken = std::max<qint64>(0, since);
        state->batches.push_back(std::move(batch));
    }
    if (state->batches.empty()) {
        // Nothing to listen to: the service accepts "," for "no channel", which keeps one loop alive so
        // the subscription behaves like any other.
        auto batch = std::make_unique<detail::Batch>();
        batch->encodedChannels = ",";
        state->batches.push_back(std::move(batch));
    }
    // The client holds subscriptions weakly, so dead entries are cleared out here before a new one
    // is added.
    std::erase_if(m_subscriptions, [](const auto& weak) { return weak.expired(); });
    m_subscriptions.push_back(state);
    // The constructor is private and open only to Client, so make_shared cannot be used. Dropping
    // the last reference stops the subscription.
    return std::shared_ptr<Subscription>(new Subscription(state));
}

// The local stop is complete before the first leave request is sent, so subscriptions have ended
// even if the service cannot be reached. With no channels left to name, no request goes out.
QCoro::Task<> Client::unsubscribeAll(CancelTokenPtr cancel)
{
    auto transport = m_transport;
    const QString userId = m_defaultKeyset.userId();
    const QString subscribeKey = m_defaultKeyset.subscribeKey();
    QStringList names;
    QSet<QString> seen;
    for (auto& weak : m_subscriptions) {
        auto state = weak.lock();
        if (!state) {
            continue;
        }
        // Only a subscription that was still open announces its end; one cancelled earlier has
        // already done so, and its channels are still included in the leave.
        if (QPointer<Subscription> owner = state->owner; owner && !state->cancelled) {
            state->stop();
            Q_EMIT owner->finished();
        } else {
            state->stop();
        }
        for (const QString& channel : state->channels) {
            // A channel shared by several subscriptions is left once, and presence channels are
            // not named in the leave.
            if (!channel.endsWith(QLatin1String("-pnpres")) && !seen.contains(channel)) {
                seen.insert(channel);
                names.append(channel);
            }
        }
    }
    m_subscriptions.clear();
    const QByteArray prefix = "/v2/presence/sub-key/" + encodeComponent(subscribeKey) + "/channel/";
    const QByteArray query = "/leave?" + transport->commonQuery(userId);
    const int budget = std::max(256, transport->configuration.maxUrlLength - int(transport->base().size()) -
                                         int(prefix.size()) - int(query.size()));
    for (const QByteArray& group : packNames(names, budget)) {
        auto leaving = transport->sendWithRetry(prefix + group + query, cancel);
        const detail::HttpReply reply = co_await leaving;
        // The first refused group throws, and the groups after it are not sent.
        if (reply.status != 200) {
            throw RealtimeError(RealtimeError::Kind::http, QStringLiteral("leave answered %1").arg(reply.status),
                                reply.status);
        }
    }
}

// Starts from the request's optional bounds and returns entries per channel in the order the
// service sent them. Each entry is decrypted on its own, so one bad message only sets its own
// flag.
QCoro::Task<HistoryResult> Client::fetchHistory(QString channel, HistoryQuery query, Keyset keyset,
                                                CancelTokenPtr cancel)
{
    auto transport = m_transport;
    QByteArray path = "/v3/history/sub-key/" + encodeComponent(keyset.subscribeKey()) + "/channel/" +
                      encodeComponent(channel) + '?' + transport->commonQuery(keyset.userId()) +
                      "&max=" + QByteArray::number(query.max) + "&include_uuid=true&encode_channels=false";
    if (query.start) {
        path += "&start=" + QByteArray::number(*query.start);
    }
    if (query.end) {
        path += "&end=" + QByteArray::number(*query.end);
    }
    auto fetching = transport->sendWithRetry(path, cancel);
    const detail::HttpReply reply = co_await fetching;
    const Json body = detail::parseBody(reply.body);
    if (reply.status != 200 || !body.is_object()) {
        QString reason = body.is_object() ? detail::textOf(body, "error_message") : QString();
        throw RealtimeError(RealtimeError::Kind::http,
                            QStringLiteral("history answered %1 %2").arg(reply.status).arg(reason), reply.status);
    }
    HistoryResult result;
    auto channels = body.find("channels");
    // A good answer without channels is an empty result, not an error.
    if (channels == body.end() || !channels->is_object()) {
        co_return result;
    }
    for (auto it = channels->begin(); it != channels->end(); ++it) {
        // Creates the channel's list before its value is checked, so a channel without a usable
        // array still appears, with no entries.
        auto& entries = result[QString::fromStdString(it.key())];
        if (!it.value().is_array()) {
            continue;
        }
        for (const Json& item : it.value()) {
            if (!item.is_object()) {
                continue;
            }
            HistoryEntry entry;
            if (auto token = item.find("timetoken"); token != item.end()) {
                entry.timetoken = detail::timetokenOf(*token).value_or(0);
            }
            entry.publisher = detail::textOf(item, "uuid");
            // A missing message is passed on as JSON null, which a cipher keyset marks as failed
            // while a plain one accepts it.
            auto [message, failed] = detail::openPayload(item.contains("message") ? item.at("message") : Json(), keyset);
            entry.message = std::move(message);
            entry.decryptionFailed = failed;
            entries.push_back(std::move(entry));
        }
    }
    co_return result;
}

} // namespace realtime
