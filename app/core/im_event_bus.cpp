#include "app/core/im_event_bus.h"

#include "app/core/file_utils.h"

#include <QMetaObject>

#include <exception>

namespace app {

IMEventSubscription& IMEventSubscription::operator=(IMEventSubscription&& other) noexcept
{
    if (this != &other) {
        cancel();
        m_listener = std::move(other.m_listener);
    }
    return *this;
}

IMEventSubscription::~IMEventSubscription() { cancel(); }

void IMEventSubscription::cancel()
{
    if (m_listener) {
        m_listener->active = false;
        m_listener.reset();
    }
}

bool IMEventSubscription::isActive() const
{
    return m_listener && m_listener->active && (!m_listener->hasContext || m_listener->context);
}

IMEventBus& IMEventBus::instance()
{
    static IMEventBus* bus = new IMEventBus; // lives for the whole process, never closed
    return *bus;
}

void IMEventBus::fire(std::shared_ptr<const IMEvent> event)
{
    if (!event) {
        return;
    }
    m_queue.push_back(std::move(event));
    // One queued call per event keeps the firing order and puts an event fired by a listener behind
    // the delivery that is running.
    QMetaObject::invokeMethod(this, &IMEventBus::deliverNext, Qt::QueuedConnection);
}

IMEventSubscription IMEventBus::subscribe(std::function<void(const IMEvent&)> handler, QObject* context)
{
    auto listener = std::make_shared<IMEventSubscription::Listener>();
    listener->handler = std::move(handler);
    listener->context = context;
    listener->hasContext = context != nullptr;
    m_listeners.push_back(listener);
    return IMEventSubscription(std::move(listener));
}

void IMEventBus::deliverNext()
{
    if (m_queue.empty()) {
        return;
    }
    const std::shared_ptr<const IMEvent> event = std::move(m_queue.front());
    m_queue.pop_front();

    // The listeners present now; one that is cancelled by an earlier listener of this turn is skipped.
    std::vector<std::shared_ptr<IMEventSubscription::Listener>> present;
    present.reserve(m_listeners.size());
    std::erase_if(m_listeners, [&present](const auto& weak) {
        auto listener = weak.lock();
        if (!listener || !listener->active || (listener->hasContext && !listener->context)) {
            return true;
        }
        present.push_back(std::move(listener));
        return false;
    });
    for (const auto& listener : present) {
        if (!listener->active || (listener->hasContext && !listener->context)) {
            continue;
        }
        try {
            listener->handler(*event);
        } catch (const std::exception& error) {
            // One failing listener must not keep the event from the others.
            FileUtils::saveErrorIMLog(QString::fromUtf8(error.what()), QStringLiteral("IMEventBus listener"));
        }
    }
}

} // namespace app
