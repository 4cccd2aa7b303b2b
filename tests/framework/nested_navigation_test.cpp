/*
 * Exercises a navigator's page stack through awaited pushes, nested navigators and the back
 * action. The fixture opens "/pcmain" as the base page, and each test drives the stack by route
 * name, then checks the stack, a completion flag or the registry. Coroutines awaiting a push run
 * on the event loop, so their handles are kept in the fixture and the loop is spun before their
 * outcome is judged. The error sink, snack bar closer, registry and nested navigator list are
 * shared by the whole process, so whatever is set there must be undone before the next test.
 */
#include "framework/nested_navigation.h"
#include "framework/task.h"
#include "tests/support/test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

using framework::Navigator;
using framework::RoutePage;

namespace {

// Each builder keeps the bare pointer and reads the name again when its page is built, so the
// names must outlive the navigator, as string literals do.
QList<RoutePage> pagesNamed(std::initializer_list<const char*> names)
{
    QList<RoutePage> routes;
    for (const char* name : names) {
        routes.append({QString::fromLatin1(name), [name] { return new QLabel(QString::fromLatin1(name)); }});
    }
    return routes;
}

class NestedNavigationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        navigator = std::make_unique<Navigator>(pagesNamed({"/pcmain", "/personal-infor", "/transpond", "/other"}));
        navigator->open(QStringLiteral("/pcmain"));
    }
    void TearDown() override
    {
        // A closer set by a test may hold references to that test's locals, which are gone by now.
        framework::setSnackBarCloser({});
        // Destroying the navigator completes pushes still awaited, so the final spin lets those
        // coroutines finish before the fixture goes.
        navigator.reset();
        framework::Registry::instance().clear();
        testing_support::spin();
    }

    // Starts an awaited push of "/transpond" and reports whether it has completed.
    std::shared_ptr<bool> awaitTranspond()
    {
        // The flag is shared because the coroutine may set it long after this function has
        // returned.
        auto done = std::make_shared<bool>(false);
        // The navigator and flag are parameters, not captures: parameters are kept in the
        // coroutine's frame, while captures would die with this temporary lambda at the end of the
        // statement.
        auto waiting = [](Navigator& on, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            co_await framework::openAndWait(on, QStringLiteral("/transpond"));
            *flag = true;
        }(*navigator, done);
        tasks.push_back(std::move(waiting));
        return done;
    }

    std::unique_ptr<Navigator> navigator;
    std::vector<QCoro::Task<>> tasks;
};

TEST_F(NestedNavigationTest, AnAwaitedPushCompletesWhenItsPageLeavesByPopRemovalOrReplacement)
{
    struct Case {
        const char* how;
        std::function<void(Navigator&)> leave;
    };
    const Case cases[] = {
        {"pop", [](Navigator& n) { n.back(); }},
        {"removal", [](Navigator& n) { n.remove(n.current()->id); }},
        {"replacement", [](Navigator& n) { n.replace(QStringLiteral("/other")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const auto done = awaitTranspond();
        ASSERT_EQ(navigator->currentName(), QStringLiteral("/transpond"));
        // A page opened above it does not count.
        navigator->open(QStringLiteral("/personal-infor"));
        navigator->back();
        // Without a turn of the loop the flag could be false merely because a wrong completion had
        // not run yet.
        testing_support::spin();
        EXPECT_FALSE(*done);
        c.leave(*navigator);
        EXPECT_TRUE(testing_support::waitUntil([&] { return *done; }));
        // Pop and removal end at depth 1, but replacement leaves "/other" above "/pcmain" at depth
        // 2. Popping down to one page gives every case the same start.
        while (navigator->depth() > 1) {
            navigator->back();
        }
    }
}

TEST_F(NestedNavigationTest, AnAwaitedPushCompletesOnceWhenItsNavigatorGoes)
{
    // A count instead of a flag, so that a second completion would show.
    int completions = 0;
    tasks.push_back([](Navigator& on, int* count) -> QCoro::Task<> {
        co_await framework::openAndWait(on, QStringLiteral("/transpond"));
        ++*count;
    }(*navigator, &completions));
    testing_support::spin();
    EXPECT_EQ(completions, 0);
    navigator.reset();
    EXPECT_TRUE(testing_support::waitUntil([&] { return completions > 0; }));
    // A repeated completion might need another turn of the loop, so it gets one before the exact
    // count is checked.
    testing_support::spin();
    EXPECT_EQ(completions, 1);
}

TEST_F(NestedNavigationTest, AnIgnoredPushOrAnUnknownNameCompletesAtOnce)
{
    QStringList errors;
    framework::setErrorSink([&errors](const QString& message) { errors << message; });
    navigator->open(QStringLiteral("/transpond"));
    // No spin comes between the push and the check: the await must finish without suspending.
    // Depth stays at 2, "/pcmain" and "/transpond".
    const auto sameTop = awaitTranspond();
    EXPECT_TRUE(*sameTop) << "the route is on top already";
    EXPECT_EQ(navigator->depth(), 2);

    auto unknown = std::make_shared<bool>(false);
    tasks.push_back([](Navigator& on, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await framework::openAndWait(on, QStringLiteral("/nowhere"));
        *flag = true;
    }(*navigator, unknown));
    EXPECT_TRUE(*unknown);
    // The ignored push and the unknown name together report just one message.
    EXPECT_EQ(errors.size(), 1);
    // The sink refers to the local list, so it must be cleared before the test returns.
    framework::setErrorSink({});
}

TEST_F(NestedNavigationTest, ANestedNavigatorAnswersOnlyItsOwnRoutesAndItsTopCanBeReplacedByName)
{
    auto inner = std::make_unique<Navigator>(pagesNamed({"/personal-infor", "/editPersonalInfo"}));
    // The list holds a plain pointer under the id 1001; ownership stays with the local.
    framework::NestedNavigators::add(1001, inner.get());
    inner->open(QStringLiteral("/editPersonalInfo"));

    EXPECT_EQ(framework::NestedNavigators::find(1001), inner.get());
    EXPECT_EQ(inner->findPage(QStringLiteral("/transpond")), nullptr);
    // Two refusals that must leave the stack alone: a known id whose navigator lacks the route,
    // then an id that is not listed.
    EXPECT_FALSE(framework::NestedNavigators::replaceTop(1001, QStringLiteral("/transpond")));
    EXPECT_FALSE(framework::NestedNavigators::replaceTop(1002, QStringLiteral("/personal-infor")));
    EXPECT_EQ(inner->stackNames(), QStringList{QStringLiteral("/editPersonalInfo")});

    EXPECT_TRUE(framework::NestedNavigators::replaceTop(1001, QStringLiteral("/personal-infor")));
    EXPECT_EQ(inner->stackNames(), QStringList{QStringLiteral("/personal-infor")});
    EXPECT_EQ(navigator->stackNames(), QStringList{QStringLiteral("/pcmain")}) << "the app's navigator is untouched";

    inner.reset();
    EXPECT_EQ(framework::NestedNavigators::find(1001), nullptr) << "a destroyed navigator leaves the list";
    framework::NestedNavigators::remove(1001);
}

// A controller linked to a page of the app's navigator stays when a nested navigator's page of the same
// depth leaves: every navigator's routes count from one sequence.
class LinkedController final : public framework::Controller {};

TEST_F(NestedNavigationTest, ANestedNavigatorsPageLeavingKeepsTheControllersOfTheAppsPages)
{
    navigator->open(QStringLiteral("/personal-infor"));
    framework::Registry& registry = framework::Registry::instance();
    // Registered while the app's "/personal-infor" is the newest route, which links the controller
    // to that page.
    registry.put<LinkedController>(std::make_unique<LinkedController>());
    auto inner = std::make_unique<Navigator>(pagesNamed({"/personal-infor", "/editPersonalInfo"}));
    inner->open(QStringLiteral("/personal-infor"));
    // Both navigators are now two pages deep. If each counted its own routes, this page and the
    // controller's page would share a number, and leaving one would delete the other's controller.
    inner->open(QStringLiteral("/editPersonalInfo"));
    inner->back();
    testing_support::spin();
    testing_support::spin();
    EXPECT_TRUE(registry.isRegistered<LinkedController>());
    navigator->back();
    testing_support::spin();
    testing_support::spin();
    EXPECT_FALSE(registry.isRegistered<LinkedController>()) << "its own page's leaving deletes it";
}

TEST_F(NestedNavigationTest, RoutingBackClosesAnOpenSnackBarFirstAndPopsOnlyAboveAnotherPage)
{
    int snackBars = 1;
    // The closer answers whether it closed something: true ends the back action there, false lets
    // it go on to the page stack. Starting from 1, the first call gives true and later ones false.
    framework::setSnackBarCloser([&snackBars] {
        if (snackBars == 0) {
            return false;
        }
        --snackBars;
        return true;
    });
    navigator->open(QStringLiteral("/other"));
    EXPECT_TRUE(framework::routingBack(navigator.get()));
    EXPECT_EQ(snackBars, 0);
    EXPECT_EQ(navigator->depth(), 2) << "only the snack bar closed";

    EXPECT_TRUE(framework::routingBack(navigator.get()));
    EXPECT_EQ(navigator->stackNames(), QStringList{QStringLiteral("/pcmain")});

    EXPECT_FALSE(framework::routingBack(navigator.get())) << "nothing lies below the only page";
    EXPECT_EQ(navigator->stackNames(), QStringList{QStringLiteral("/pcmain")});
}

} // namespace
