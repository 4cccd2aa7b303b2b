/*
 * Checks the order and reach of events on the shared bus: fire queues an event, and the spin in
 * deliver hands it to the listeners whose type matches. A subscription lasts as long as its
 * handle, so the tests keep the handles in local variables, and no listener is left on the
 * singleton for the next test.
 */
#include "app/core/im_event_bus.h"
#include "tests/support/test_support.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using app::IMEvent;
using app::IMEventBus;

namespace {

struct ChatListEvent : IMEvent {
    explicit ChatListEvent(int n)
        : number(n)
    {
    }
    int number;
};
// Derived from another event, to show that a listener for the base type hears it too.
struct PinnedChatEvent : ChatListEvent {
    using ChatListEvent::ChatListEvent;
};
struct ContactsEvent : IMEvent {
    explicit ContactsEvent(int n)
        : number(n)
    {
    }
    int number;
};

// Runs the queued deliveries.
void deliver() { testing_support::spin(); }

} // namespace

// An event reaches all its listeners, in the order they subscribed, before the next event starts.
// That is why "any" follows each typed entry.
TEST(EventBusTest, TypedListenersSeeOnlyTheirTypeAndItsSubtypes)
{
    auto& bus = IMEventBus::instance();
    std::vector<std::string> seen;
    auto chats = bus.on<ChatListEvent>([&](const ChatListEvent& e) { seen.push_back("chat" + std::to_string(e.number)); });
    auto contacts =
        bus.on<ContactsEvent>([&](const ContactsEvent& e) { seen.push_back("contact" + std::to_string(e.number)); });
    auto all = bus.on<IMEvent>([&](const IMEvent&) { seen.push_back("any"); });

    bus.fire(ChatListEvent(1));
    bus.fire(ContactsEvent(2));
    bus.fire(PinnedChatEvent(3));
    EXPECT_TRUE(seen.empty()); // fire only queues
    deliver();
    EXPECT_EQ(seen, (std::vector<std::string>{"chat1", "any", "contact2", "any", "chat3", "any"}));
}

// Four ways to hear nothing: subscribing too late, cancelling, letting the handle go, and losing
// the context object. Just event 2 meets a live listener.
TEST(EventBusTest, EventsBeforeSubscriptionAreLostAndCancelledListenersHearNothing)
{
    auto& bus = IMEventBus::instance();
    bus.fire(ChatListEvent(1));
    deliver();
    std::vector<int> seen;
    auto late = bus.on<ChatListEvent>([&](const ChatListEvent& e) { seen.push_back(e.number); });
    bus.fire(ChatListEvent(2));
    deliver();
    late.cancel();
    bus.fire(ChatListEvent(3));
    deliver();
    EXPECT_EQ(seen, std::vector<int>{2});

    {
        // The handle is destroyed at the closing brace, which ends the subscription.
        auto dropped = bus.on<ChatListEvent>([&](const ChatListEvent& e) { seen.push_back(e.number); });
    }
    auto context = std::make_unique<QObject>();
    auto bound = bus.on<ChatListEvent>([&](const ChatListEvent& e) { seen.push_back(e.number); }, context.get());
    bus.fire(ChatListEvent(4));
    context.reset(); // the owner goes away before the delivery
    deliver();
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_FALSE(bound.isActive());
}

// With direct delivery the inner event would overtake the outer one and give first1, first2,
// second2, second1. The check for number 1 keeps the listener from firing again on its own event.
TEST(EventBusTest, EventFiredInsideAListenerComesAfterTheCurrentDelivery)
{
    auto& bus = IMEventBus::instance();
    std::vector<std::string> seen;
    auto first = bus.on<IMEvent>([&](const IMEvent& e) {
        if (const auto* chat = dynamic_cast<const ChatListEvent*>(&e)) {
            seen.push_back("first" + std::to_string(chat->number));
            if (chat->number == 1) {
                bus.fire(ChatListEvent(2));
            }
        }
    });
    auto second = bus.on<ChatListEvent>([&](const ChatListEvent& e) { seen.push_back("second" + std::to_string(e.number)); });
    bus.fire(ChatListEvent(1));
    deliver();
    EXPECT_EQ(seen, (std::vector<std::string>{"first1", "second1", "first2", "second2"}));
}

TEST(EventBusTest, ListenerCancelledDuringADeliveryIsSkipped)
{
    auto& bus = IMEventBus::instance();
    std::vector<std::string> seen;
    // Declared ahead of the first listener, whose lambda refers to it, and filled in afterwards.
    // Subscription order matters here: the first listener must run before the one it cancels.
    app::IMEventSubscription second;
    auto first = bus.on<ChatListEvent>([&](const ChatListEvent&) {
        seen.push_back("first");
        second.cancel();
    });
    second = bus.on<ChatListEvent>([&](const ChatListEvent&) { seen.push_back("second"); });
    bus.fire(ChatListEvent(1));
    deliver();
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
}
