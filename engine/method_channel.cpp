#include "engine/method_channel.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QTimer>

namespace engine {

MethodResult::MethodResult(Reply reply)
    : m_reply(std::move(reply))
{
}

MethodResult::MethodResult(MethodResult&& other) noexcept
    : m_reply(std::exchange(other.m_reply, nullptr))
{
}

MethodResult& MethodResult::operator=(MethodResult&& other) noexcept
{
    if (this != &other) {
        if (m_reply) {
            answer(MethodResponse::notImplemented());
        }
        m_reply = std::exchange(other.m_reply, nullptr);
    }
    return *this;
}

MethodResult::~MethodResult()
{
    if (m_reply) {
        answer(MethodResponse::notImplemented());
    }
}

void MethodResult::success(QVariant value) { answer(MethodResponse::success(std::move(value))); }

void MethodResult::error(QString code, QString message, QVariant details)
{
    answer(MethodResponse::error(std::move(code), std::move(message), std::move(details)));
}

void MethodResult::notImplemented() { answer(MethodResponse::notImplemented()); }

void MethodResult::answer(MethodResponse response)
{
    if (auto reply = std::exchange(m_reply, nullptr)) {
        reply(std::move(response));
    }
}

void BinaryMessenger::setHandler(const QString& channel, MethodCallHandler handler)
{
    if (handler) {
        m_handlers.insert(channel, std::make_shared<MethodCallHandler>(std::move(handler)));
    } else {
        m_handlers.remove(channel);
    }
}

bool BinaryMessenger::hasHandler(const QString& channel) const { return m_handlers.contains(channel); }

void BinaryMessenger::send(const QString& channel, MethodCall call, MethodResult::Reply reply)
{
    // The handler is looked up on delivery: one installed or removed in between is honoured.
    QTimer::singleShot(0, this, [this, channel, call = std::move(call), reply = std::move(reply)]() mutable {
        MethodResult result(std::move(reply));
        const auto handler = m_handlers.value(channel);
        if (handler) {
            (*handler)(call, std::move(result));
        }
    });
}

MethodChannel::MethodChannel(BinaryMessenger& messenger, QString name)
    : m_messenger(&messenger)
    , m_name(std::move(name))
{
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    m_messenger->setHandler(m_name, std::move(handler));
}

QCoro::Task<MethodResponse> MethodChannel::invokeMethod(QString method, QVariant arguments)
{
    auto promise = std::make_shared<QPromise<MethodResponse>>();
    QFuture<MethodResponse> future = promise->future();
    promise->start();
    m_messenger->send(m_name, MethodCall{std::move(method), std::move(arguments)},
                      [promise](MethodResponse response) {
                          promise->addResult(std::move(response));
                          promise->finish();
                      });
    co_return co_await future;
}

} // namespace engine
