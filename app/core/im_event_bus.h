#pragma once

#include <QObject>
#include <QPointer>

#include <concepts>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace app {

// Base of every event that travels on the bus. The event types belong to the subsystems that fire them;
// the bus knows nothing about them. Listening for a type also receives its subtypes.
struct IMEvent {
    virtual ~IMEvent() = default;
};

class IMEventBus;

// One listener's hold on the bus. Dropping or cancelling it stops deliveries at once, also in the middle
// of a delivery turn. Move-only; an empty one is inert.
class [[nodiscard]] IMEventSubscription {
public:
    IMEventSubscription() = default;
    IMEventSubscription(IMEventSubscription&& other) noexcept = default;
    IMEventSubscription& operator=(IMEventSubscription&& other) noexcept;
    IMEventSubscription(const IMEventSubscription&) = delete;
    IMEventSubscription& operator=(const IMEventSubscription&) = delete;
    ~IMEventSubscription();

    void cancel();
    bool isActive() const;

private:
    friend class IMEventBus;
    struct Listener;
    explicit IMEventSubscription(std::shared_ptr<Listener> listener)
        : m_listener(std::move(listener))
    {
    }
    std::shared_ptr<Listener> m_listener;
};

// The app-wide event bus. fire() only queues; each event is delivered on a later turn of the UI event
// loop to the listeners present at its delivery, events in the order they were fired. An event fired
// from inside a listener waits until the current delivery has finished. Nothing is kept: a listener
// that starts after an event's delivery never sees it.
class IMEventBus final : public QObject {
    Q_OBJECT
public:
    static IMEventBus& instance();

    void fire(std::shared_ptr<const IMEvent> event);
    template <typename E>
        requires std::derived_from<std::decay_t<E>, IMEvent>
    void fire(E&& event)
    {
        fire(std::static_pointer_cast<const IMEvent>(std::make_shared<const std::decay_t<E>>(std::forward<E>(event))));
    }

    // Events of type T or a subtype of it; on<IMEvent> receives every event. When a context object is
    // given, deliveries also stop once it is destroyed.
    template <typename T>
        requires std::derived_from<T, IMEvent>
    IMEventSubscription on(std::function<void(const T&)> handler, QObject* context = nullptr)
    {
        return subscribe(
            [handler = std::move(handler)](const IMEvent& event) {
                if (const auto* typed = dynamic_cast<const T*>(&event)) {
                    handler(*typed);
                }
            },
            context);
    }

private:
    IMEventBus() = default;
    IMEventSubscription subscribe(std::function<void(const IMEvent&)> handler, QObject* context);
    void deliverNext();

    std::vector<std::weak_ptr<IMEventSubscription::Listener>> m_listeners;
    std::deque<std::shared_ptr<const IMEvent>> m_queue;
};

struct IMEventSubscription::Listener {
    std::function<void(const IMEvent&)> handler;
    QPointer<QObject> context;
    bool hasContext = false;
    bool active = true;
};

} // namespace app
