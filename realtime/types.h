#pragma once

#include "realtime/retry_policy.h"

#include <QList>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace realtime {

using Json = nlohmann::ordered_json;

// What an envelope carries, from its "e" field; presence events are told by their channel.
enum class MessageType { normal = 0, signal = 1, objects = 2, messageAction = 3, file = 4, presence = 100, unknown = 101 };

// One message of a subscription, as the service delivered it.
struct Envelope {
    MessageType messageType = MessageType::normal;
    QString channel;      // "c": where it was published
    QString subscription; // "b": the subscription it came through (empty for a direct one)
    QString publisher;    // "i": the publisher's user id, so receivers can check who sent a command
    qint64 timetoken = 0; // "p"."t", exact
    int region = 0;       // "p"."r"
    // "d": decrypted and parsed for a cipher keyset; when that fails, the payload as it came.
    Json payload;
    bool decryptionFailed = false;
};

// The service's answer to a publish: status 1 is success.
struct PublishResult {
    int status = 0;
    QString description;
    qint64 timetoken = 0;
    int httpStatus = 0;

    bool isSuccess() const { return status == 1; }
};

struct HistoryEntry {
    Json message; // decrypted with a cipher keyset; raw (base64 text of encrypted messages) without
    qint64 timetoken = 0;
    QString publisher;
    bool decryptionFailed = false;
};

struct HistoryQuery {
    int max = 100;
    std::optional<qint64> start; // exclusive
    std::optional<qint64> end;   // inclusive
};

// Per channel, oldest first.
using HistoryResult = std::map<QString, std::vector<HistoryEntry>>;

// A failed request: no answer (transport, time-out, abort) or an answer the client cannot use.
class RealtimeError : public std::runtime_error {
public:
    enum class Kind { transport, timeout, cancelled, http, malformed };

    RealtimeError(Kind kind, const QString& message, int httpStatus = 0);

    Kind kind() const { return m_kind; }
    int httpStatus() const { return m_httpStatus; }
    // Worth another try under the retry policy: no answer, 429 or 5xx.
    bool isTransient() const;

private:
    Kind m_kind;
    int m_httpStatus;
};

// Aborts the requests it was given to. Cancelling twice is harmless.
class CancelToken {
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Runs at once when already cancelled. The id removes it again.
    int onCancel(std::function<void()> action);
    void remove(int id);

private:
    bool m_cancelled = false;
    int m_nextId = 0;
    std::map<int, std::function<void()>> m_actions;
};
using CancelTokenPtr = std::shared_ptr<CancelToken>;

// How the client reaches the service. The origin is a host (with an optional port), no path.
struct ClientConfiguration {
    QString origin;
    bool tls = true;
    // Trust used for the service's certificate; the system's when unset. Certificate errors are never
    // ignored.
    std::optional<QSslConfiguration> sslConfiguration;
    RetryPolicy retryPolicy;
    // The service answers an idle long-poll after about 280 s; the client waits longer than that.
    std::chrono::milliseconds subscribeTimeout{310000};
    std::chrono::milliseconds requestTimeout{10000};
    // Longest request address the client builds; larger channel sets are split over several long-polls.
    int maxUrlLength = 16000;
    QString sdkName = QStringLiteral("Murvel-Cpp/1.0");
};

} // namespace realtime
