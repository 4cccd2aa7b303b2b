/*
 * Checks the two timer sources behind the UI, one moved by hand and one run by the Qt event loop,
 * and how one is installed for a scope. Both take a delay, a callback and an optional context
 * object, and return an id that can cancel the timer. The manual tests record when callbacks run,
 * while the Qt test has to wait for real time to pass.
 */
#include "app/ui_kit/ui_timers.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace app;

namespace {

TEST(ManualUiTimers, FiresDueTimersInOrderAtTheirOwnMoment)
{
    ManualUiTimers timers(0);
    std::vector<std::pair<int, qint64>> fired;
    // Started first but due last, so the recorded order shows that due time decides and not the
    // order of starting.
    timers.start(300, [&] { fired.push_back({3, timers.nowMs()}); });
    timers.start(100, [&] {
        fired.push_back({1, timers.nowMs()});
        // Started from a callback and due within the same advance.
        timers.start(50, [&] { fired.push_back({2, timers.nowMs()}); });
    });
    const auto cancelled = timers.start(200, [&] { fired.push_back({0, timers.nowMs()}); });
    timers.cancel(cancelled);
    // The callback at 100 starts a 50 ms timer counted from that moment, due at 150 and not at
    // 349; the advance stops 1 ms short of the timer due at 300.
    timers.advance(299);
    EXPECT_EQ(fired, (std::vector<std::pair<int, qint64>>{{1, 100}, {2, 150}}));
    timers.advance(1);
    EXPECT_EQ(fired.back(), (std::pair<int, qint64>{3, 300}));
    EXPECT_EQ(timers.nowMs(), 300);
}

TEST(ManualUiTimers, DropsCallbacksWhoseContextIsGone)
{
    ManualUiTimers timers(0);
    int calls = 0;
    auto context = std::make_unique<QObject>();
    timers.start(10, [&] { ++calls; }, context.get());
    // The context dies while the timer is still pending, and the advance below goes past its due
    // time of 10.
    context.reset();
    timers.advance(20);
    EXPECT_EQ(calls, 0);
}

TEST(QtUiTimers, FireOnTheEventLoopUnlessCancelledOrTheirContextIsGone)
{
    QtUiTimers timers;
    bool fired = false;
    bool cancelledFired = false;
    bool orphanFired = false;
    auto context = std::make_unique<QObject>();
    timers.start(1, [&] { fired = true; });
    timers.cancel(timers.start(1, [&] { cancelledFired = true; }));
    timers.start(1, [&] { orphanFired = true; }, context.get());
    context.reset();
    EXPECT_FALSE(fired) << "never in the same turn";
    ASSERT_TRUE(testing_support::waitUntil([&] { return fired; }));
    // A later timer fires after the earlier ones had their chance.
    bool later = false;
    // Waiting for this 5 ms timer gives the cancelled and orphaned 1 ms timers time to fire
    // wrongly, so the two checks below mean something.
    timers.start(5, [&] { later = true; });
    ASSERT_TRUE(testing_support::waitUntil([&] { return later; }));
    EXPECT_FALSE(cancelledFired);
    EXPECT_FALSE(orphanFired);
}

TEST(UiTimersInstallation, ScopedTimersRestoreThePreviousOnes)
{
    // Addresses are compared because the question is which object is installed, not what state it
    // holds.
    UiTimers* original = &uiTimers();
    ManualUiTimers outer;
    {
        ScopedUiTimers outerScope(&outer);
        EXPECT_EQ(&uiTimers(), &outer);
        ManualUiTimers inner;
        {
            ScopedUiTimers innerScope(&inner);
            EXPECT_EQ(&uiTimers(), &inner);
        }
        EXPECT_EQ(&uiTimers(), &outer);
    }
    EXPECT_EQ(&uiTimers(), original);
}

} // namespace
