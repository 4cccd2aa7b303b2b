#include "realtime/types.h"

namespace realtime {

RealtimeError::RealtimeError(Kind kind, const QString& message, int httpStatus)
    : std::runtime_error(message.toStdString())
    , m_kind(kind)
    , m_httpStatus(httpStatus)
{
}

bool RealtimeError::isTransient() const
{
    switch (m_kind) {
    case Kind::transport:
    case Kind::timeout:
        return true;
    case Kind::http:
        return m_httpStatus == 429 || m_httpStatus >= 500;
    case Kind::cancelled:
    case Kind::malformed:
        return false;
    }
    return false;
}

void CancelToken::cancel()
{
    if (m_cancelled) {
        return;
    }
    m_cancelled = true;
    auto actions = std::exchange(m_actions, {});
    for (auto& [id, action] : actions) {
        action();
    }
}

int CancelToken::onCancel(std::function<void()> action)
{
    if (m_cancelled) {
        action();
        return -1;
    }
    const int id = m_nextId++;
    m_actions.emplace(id, std::move(action));
    return id;
}

void CancelToken::remove(int id) { m_actions.erase(id); }

} // namespace realtime
