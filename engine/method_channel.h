#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace engine {

struct MethodCall {
    QString method;
    QVariant arguments;
};

// What a method call came back with: a value, an error, or "this side does not know the method".
struct MethodResponse {
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString errorCode;
    QString errorMessage;
    QVariant errorDetails;

    static MethodResponse success(QVariant value = {}) { return {Kind::Success, std::move(value), {}, {}, {}}; }
    static MethodResponse error(QString code, QString message = {}, QVariant details = {})
    {
        return {Kind::Error, {}, std::move(code), std::move(message), std::move(details)};
    }
    static MethodResponse notImplemented() { return {}; }

    bool isSuccess() const { return kind == Kind::Success; }
};

// The handler's side of one call. Exactly one answer counts; a result dropped unanswered replies
// not-implemented, so a caller never waits for ever.
class MethodResult {
public:
    using Reply = std::function<void(MethodResponse)>;

    explicit MethodResult(Reply reply);
    MethodResult(MethodResult&&) noexcept;
    MethodResult& operator=(MethodResult&&) noexcept;
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;
    ~MethodResult();

    void success(QVariant value = {});
    void error(QString code, QString message = {}, QVariant details = {});
    void notImplemented();
    bool answered() const { return !m_reply; }

private:
    void answer(MethodResponse response);

    Reply m_reply;
};

using MethodCallHandler = std::function<void(const MethodCall&, MethodResult)>;

// In-process messenger: one handler per channel name. Calls are delivered on a later turn of the event
// loop, as they would be across a real engine boundary, so callers never re-enter their own handler.
class BinaryMessenger : public QObject {
public:
    using QObject::QObject;

    void setHandler(const QString& channel, MethodCallHandler handler);
    bool hasHandler(const QString& channel) const;
    void send(const QString& channel, MethodCall call, MethodResult::Reply reply);

private:
    QHash<QString, std::shared_ptr<MethodCallHandler>> m_handlers;
};

class MethodChannel {
public:
    MethodChannel(BinaryMessenger& messenger, QString name);

    const QString& name() const { return m_name; }
    void setMethodCallHandler(MethodCallHandler handler);
    QCoro::Task<MethodResponse> invokeMethod(QString method, QVariant arguments = {});

private:
    BinaryMessenger* m_messenger;
    QString m_name;
};

} // namespace engine
