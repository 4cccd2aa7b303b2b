/*
 * Checks when the registry starts, replaces and deletes instances, and how their lifetimes follow
 * a navigator's routes. Probe controllers write their life-cycle steps into one shared event list,
 * which the tests compare after opening and leaving pages. An instance belongs to the route
 * created last when it starts, and when that route leaves, deletion waits for the end of the
 * frame. Tests therefore check once before spinning the loop, where the waiting state matters, and
 * again after it. The registry is a singleton, so the fixture empties it around each test.
 */
#include "framework/navigator.h"
#include "framework/registry.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using framework::Registry;
using testing_support::spin;

namespace {

// What happened to the controllers of one test, in order.
QStringList g_events;

// The number turns one body into distinct types, since the registry looks instances up by type.
// The label tells instances of one type apart in the events: number 1 with label "first" is
// written as "P1first".
template <int N> class Probe : public framework::Controller {
public:
    explicit Probe(QString label = {})
        : label(std::move(label))
    {
    }
    // The label can still be read here because members are destroyed after the destructor's body.
    // A "deleted" without an earlier "init" marks an instance that was never started.
    ~Probe() override { g_events.append(name() + QStringLiteral(" deleted")); }
    QString name() const { return QStringLiteral("P%1%2").arg(N).arg(label); }
    QString label;

protected:
    void onInit() override { g_events.append(name() + QStringLiteral(" init")); }
    void onReady() override { g_events.append(name() + QStringLiteral(" ready")); }
    void onClose() override { g_events.append(name() + QStringLiteral(" close")); }
};
using A = Probe<1>;
using B = Probe<2>;

// Not derived from Controller: the registry also holds plain types, which have no life-cycle
// hooks.
struct Service {
    int value = 7;
};

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_events.clear();
        Registry::instance().clear();
    }
    void TearDown() override
    {
        navigator.reset();
        Registry::instance().clear();
        // Runs work still queued on the loop, so that it cannot write events into the next test.
        spin();
    }

    // Routes whose bindings register the probes: "/a" puts A now and B lazily, "/b" has no binding.
    void makeNavigator()
    {
        QList<framework::RoutePage> routes;
        // The binding runs each time "/a" is opened. The first call starts its instance at once;
        // the second stores only a factory, which runs at the first lookup.
        routes.append({QStringLiteral("/a"), nullptr, std::make_shared<framework::BindingFn>([] {
                           Registry::instance().put(std::make_unique<A>(QStringLiteral("a")));
                           Registry::instance().lazyPut<B>([] { return std::make_unique<B>(); });
                       })});
        routes.append({QStringLiteral("/b"), nullptr, nullptr});
        routes.append({QStringLiteral("/c"), nullptr, nullptr});
        navigator = std::make_unique<framework::Navigator>(routes);
    }

    Registry& registry = Registry::instance();
    std::unique_ptr<framework::Navigator> navigator;
};

TEST_F(RegistryTest, RegisteringARegisteredTypeKeepsTheFirstInstance)
{
    A& first = registry.put(std::make_unique<A>(QStringLiteral("first")));
    // The return value is the registered instance, not the one passed in. The argument is already
    // deleted when the call returns, so callers must go on with the returned reference.
    A& again = registry.put(std::make_unique<A>(QStringLiteral("second")));
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(registry.find<A>().label, QStringLiteral("first"));
    // The newcomer is dropped without ever being started.
    EXPECT_EQ(g_events, (QStringList{"P1first init", "P1second deleted"}));
}

TEST_F(RegistryTest, LazyInstanceIsMadeAndStartedAtFirstFind)
{
    int built = 0;
    registry.lazyPut<A>([&] {
        ++built;
        return std::make_unique<A>();
    });
    EXPECT_TRUE(registry.isRegistered<A>());
    // Prepared means that a factory is waiting and nothing is built yet; such an entry already
    // counts as registered.
    EXPECT_TRUE(registry.isPrepared<A>());
    EXPECT_EQ(built, 0);
    A& made = registry.find<A>();
    EXPECT_EQ(&registry.find<A>(), &made);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(g_events, QStringList{"P1 init"});
    spin();
    EXPECT_EQ(g_events, (QStringList{"P1 init", "P1 ready"})) << "ready runs after the frame";
}

TEST_F(RegistryTest, FindOfAnUnregisteredTypeFailsClearly)
{
    // Caught by hand because the message matters: it must name both the type and the tag that were
    // asked for.
    try {
        registry.find<Service>(QStringLiteral("Repository"));
        FAIL() << "no error";
    } catch (const framework::RegistryError& error) {
        const QString message = QString::fromUtf8(error.what());
        EXPECT_TRUE(message.contains(QStringLiteral("Service"))) << error.what();
        EXPECT_TRUE(message.contains(QStringLiteral("Repository"))) << error.what();
    }
    EXPECT_EQ(registry.tryFind<Service>(), nullptr);
}

TEST_F(RegistryTest, FindOrPutReplacesAnInstanceWhoseRouteHasLeft)
{
    makeNavigator();
    // A page below "/b", so that going back later has somewhere to land.
    navigator->open(QStringLiteral("/c"));
    navigator->open(QStringLiteral("/b"));
    A& first = registry.findOrPut<A>([] { return std::make_unique<A>(QStringLiteral("first")); });
    // The factory must not run while a live instance exists, which the missing "P1unused init"
    // confirms below.
    EXPECT_EQ(&registry.findOrPut<A>([] { return std::make_unique<A>(QStringLiteral("unused")); }), &first);
    spin();
    navigator->back();
    // Still registered until the frame ends; a view built now must not be handed the leaving one.
    ASSERT_TRUE(registry.isRegistered<A>());
    A& second = registry.findOrPut<A>([] { return std::make_unique<A>(QStringLiteral("second")); });
    // Runs the deletion queued for the first instance. It must not hit the second, although both
    // have the same type and tag.
    spin();
    EXPECT_EQ(registry.tryFind<A>(), &second);
    EXPECT_EQ(second.label, QStringLiteral("second"));
    EXPECT_FALSE(g_events.contains(QStringLiteral("P1unused init")));
    EXPECT_FALSE(g_events.contains(QStringLiteral("P1second deleted")));
}

TEST_F(RegistryTest, TagsKeepInstancesOfOneTypeApart)
{
    registry.put(std::make_unique<Service>(Service{1}));
    // Type and tag form the key together. By type alone this second registration would be dropped
    // and both lookups would give 1.
    registry.put(std::make_unique<Service>(Service{2}), QStringLiteral("_SearchChatPageTag"));
    EXPECT_EQ(registry.find<Service>().value, 1);
    EXPECT_EQ(registry.find<Service>(QStringLiteral("_SearchChatPageTag")).value, 2);
}

TEST_F(RegistryTest, ControllersLeaveWithTheRouteTheyWereLinkedTo)
{
    makeNavigator();
    navigator->open(QStringLiteral("/a"));
    EXPECT_TRUE(registry.isPrepared<B>());
    navigator->open(QStringLiteral("/b"));
    registry.find<B>(); // started now, so it belongs to "/b", the route created last
    spin();
    // Drops the start-up events, so the comparisons below see only what leaving a route causes.
    g_events.clear();

    navigator->back();
    EXPECT_TRUE(registry.isRegistered<B>()) << "deleted only after the current frame";
    spin();
    EXPECT_FALSE(registry.isRegistered<B>());
    EXPECT_TRUE(registry.isRegistered<A>());
    // Closing comes before deletion, and the instance of "/a" is untouched because its route is
    // still on the stack.
    EXPECT_EQ(g_events, (QStringList{"P2 close", "P2 deleted"}));

    g_events.clear();
    navigator->clearAndOpen(QStringLiteral("/c"));
    spin();
    EXPECT_FALSE(registry.isRegistered<A>());
    EXPECT_EQ(g_events, (QStringList{"P1a close", "P1a deleted"}));
}

// An unused factory is linked to its route like an instance. Leaving "/a" removes it without
// building anything, so no "P2 init" appears.
TEST_F(RegistryTest, LazyRegistrationNeverLookedUpIsDroppedWithItsRoute)
{
    makeNavigator();
    navigator->open(QStringLiteral("/b"));
    navigator->open(QStringLiteral("/a"));
    navigator->back();
    spin();
    EXPECT_FALSE(registry.isRegistered<B>());
    EXPECT_FALSE(g_events.contains(QStringLiteral("P2 init")));
}

TEST_F(RegistryTest, NewcomerTakesThePlaceOfAnInstanceAwaitingDeletion)
{
    makeNavigator();
    navigator->open(QStringLiteral("/b"));
    navigator->open(QStringLiteral("/a"));
    navigator->back(); // A of "/a" now awaits deletion
    // An instance already there would normally win, but one awaiting deletion gives way. The old
    // one must still be closed, and its pending deletion must not reach the newcomer.
    A& fresh = registry.put(std::make_unique<A>(QStringLiteral("fresh")));
    spin();
    ASSERT_TRUE(registry.isRegistered<A>());
    EXPECT_EQ(&registry.find<A>(), &fresh);
    EXPECT_TRUE(g_events.contains(QStringLiteral("P1a close")));
    EXPECT_FALSE(g_events.contains(QStringLiteral("P1fresh close")));
}

TEST_F(RegistryTest, ReopenedRouteKeepsTheLiveInstancesOfTheEarlierOne)
{
    makeNavigator();
    navigator->open(QStringLiteral("/a"));
    A& first = registry.find<A>();
    navigator->open(QStringLiteral("/b"));
    // Runs the binding of "/a" again. Both instances carry the label "a", so the lookup below has
    // to show that the deleted one is the newcomer.
    navigator->open(QStringLiteral("/a"));
    EXPECT_EQ(&registry.find<A>(), &first);
    EXPECT_TRUE(g_events.contains(QStringLiteral("P1a deleted"))) << "the second binding's instance is dropped";
}

TEST_F(RegistryTest, PermanentRegistrationsOutliveRoutes)
{
    makeNavigator();
    navigator->open(QStringLiteral("/b"));
    navigator->open(QStringLiteral("/c"));
    // The last argument makes it permanent. Without it the probe would belong to "/c" and leave
    // with that page.
    registry.put(std::make_unique<B>(QStringLiteral("kept")), {}, true);
    navigator->back();
    spin();
    EXPECT_TRUE(registry.isRegistered<B>());
    EXPECT_FALSE(registry.remove<B>()) << "only forced removal ends a permanent one";
    EXPECT_TRUE(registry.remove<B>({}, true));
}

TEST_F(RegistryTest, GuardTurnsFalseOnceTheControllerCloses)
{
    A& controller = registry.put(std::make_unique<A>());
    const framework::LifeGuard guard = controller.guard();
    EXPECT_TRUE(guard);
    // The guard turns false as soon as the controller is removed, before the loop has run, so
    // delayed work can test it without touching the controller.
    registry.remove<A>();
    EXPECT_FALSE(guard);
    spin();
    EXPECT_FALSE(guard) << "still safe to ask after deletion";
}

} // namespace
