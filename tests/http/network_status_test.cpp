/*
 * Checks how lists of network interfaces become a connection state and how long that takes. The
 * scripted source answers each query on a later turn of the event loop but emits changes
 * immediately, while the checker that owns it applies two delays: the first before evaluating a
 * change, the second before a re-check queries again. Nothing moves unless the loop runs, so the
 * tests reach each state through timed waits.
 */
#include "app/service/http/check_net_work.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using app::CheckNetWork;
using app::InterfaceKind;
using app::NetworkStatus;
using namespace std::chrono_literals;

// Connectivity under the test's control: queries answer on the next loop turn with `current`.
class ScriptedConnectivity final : public app::ConnectivitySource {
public:
    QList<InterfaceKind> current{InterfaceKind::ethernet};
    int queries = 0;

    void query() override
    {
        ++queries;
        // Queued, so the answer cannot arrive while the caller is still inside the query. The list
        // is read on delivery, not at the time of the query, and the call is dropped if the source
        // is destroyed first.
        QMetaObject::invokeMethod(this, [this] { Q_EMIT answered(current); }, Qt::QueuedConnection);
    }
    void change(const QList<InterfaceKind>& kinds) { Q_EMIT kindsChanged(kinds); }
};

// The source pointer does not own: the object belongs to the checker and is valid only as long as
// that lives.
struct Checked {
    ScriptedConnectivity* source = nullptr;
    std::unique_ptr<CheckNetWork> check;
    int notifications = 0;
};

Checked makeCheck(QList<InterfaceKind> first, app::NetworkCheckDelays delays)
{
    auto source = std::make_unique<ScriptedConnectivity>();
    source->current = std::move(first);
    Checked checked;
    // Taken before the move below, which leaves the local pointer empty.
    checked.source = source.get();
    checked.check = std::make_unique<CheckNetWork>(std::move(source), delays);
    return checked;
}

// One connecting kind anywhere in the list is enough: ethernet beside none counts as connected,
// while bluetooth, none or other alone does not.
TEST(NetworkStatusTest, KindsDecideTheState)
{
    struct Case {
        QList<InterfaceKind> kinds;
        NetworkStatus expected;
    };
    const Case cases[] = {
        {{InterfaceKind::bluetooth}, NetworkStatus::notConnect},
        {{InterfaceKind::none}, NetworkStatus::notConnect},
        {{InterfaceKind::other}, NetworkStatus::notConnect},
        {{InterfaceKind::ethernet, InterfaceKind::none}, NetworkStatus::connected},
        {{InterfaceKind::wifi}, NetworkStatus::connected},
        {{InterfaceKind::mobile}, NetworkStatus::connected},
        {{InterfaceKind::vpn, InterfaceKind::bluetooth}, NetworkStatus::connected},
    };
    for (const Case& c : cases) {
        // Every case starts from a settled notConnect, so a case that expects connected passes
        // only through the change.
        Checked checked = makeCheck({InterfaceKind::none}, {5ms, 5ms});
        ASSERT_TRUE(testing_support::waitUntil([&] { return checked.check->status() == NetworkStatus::notConnect; }));
        checked.source->change(c.kinds);
        EXPECT_TRUE(testing_support::waitUntil([&] { return checked.check->status() == c.expected; }))
            << "kinds " << c.kinds.size();
    }
}

TEST(NetworkStatusTest, StartsConnectingAndAppliesTheFirstAnswerWithoutTheChangeDelay)
{
    // A change delay of an hour: only an undelayed first evaluation can reach connected here.
    Checked checked = makeCheck({InterfaceKind::wifi}, {1h, 1h});
    EXPECT_EQ(checked.check->status(), NetworkStatus::connecting);
    EXPECT_TRUE(testing_support::waitUntil([&] { return checked.check->status() == NetworkStatus::connected; }));
}

TEST(NetworkStatusTest, BurstOfChangesIsEvaluatedOnceWithTheLastList)
{
    Checked checked = makeCheck({InterfaceKind::ethernet}, {30ms, 1h});
    ASSERT_TRUE(testing_support::waitUntil([&] { return checked.check->status() == NetworkStatus::connected; }));
    // Registered after the first answer has settled, so the step from connecting to connected is
    // not counted.
    framework::ever(checked.check->status, checked.check.get(), [&](const NetworkStatus&) { ++checked.notifications; });

    // Evaluating each list would go notConnect, connected, notConnect: three notices.
    checked.source->change({InterfaceKind::none});
    checked.source->change({InterfaceKind::wifi});
    checked.source->change({InterfaceKind::bluetooth});
    ASSERT_TRUE(testing_support::waitUntil([&] { return checked.check->status() == NetworkStatus::notConnect; }));
    // Twice the change delay of 30 ms, so a late second evaluation would still show up in the
    // count.
    testing_support::spin(60ms);
    EXPECT_EQ(checked.notifications, 1);
}

TEST(NetworkStatusTest, RecheckGoesBackToConnectingIgnoresChangesAndQueriesAgain)
{
    Checked checked = makeCheck({InterfaceKind::ethernet}, {5ms, 50ms});
    ASSERT_TRUE(testing_support::waitUntil([&] { return checked.check->status() == NetworkStatus::connected; }));
    const int queriesBefore = checked.source->queries;
    QList<NetworkStatus> seen;
    framework::ever(checked.check->status, checked.check.get(), [&](const NetworkStatus& s) { seen.append(s); });

    // Set before the re-check so that its new query answers with no connection, unlike the wifi
    // change sent meanwhile.
    checked.source->current = {InterfaceKind::none};
    checked.check->reCheckNetWorkStatus();
    EXPECT_EQ(checked.check->status(), NetworkStatus::connecting);
    // The subscription is dropped while the re-check waits: this change must never be applied.
    checked.source->change({InterfaceKind::wifi});

    // Waits for any state other than connecting, so a wrong result is reported by the next check
    // and not as a timeout.
    ASSERT_TRUE(testing_support::waitUntil([&] { return checked.check->status() != NetworkStatus::connecting; }));
    EXPECT_EQ(checked.check->status(), NetworkStatus::notConnect);
    // Had the wifi change been applied, connected would appear in this list as well.
    EXPECT_EQ(seen, (QList<NetworkStatus>{NetworkStatus::connecting, NetworkStatus::notConnect}));
    EXPECT_EQ(checked.source->queries, queriesBefore + 1);

    // The new subscription follows changes again.
    checked.source->change({InterfaceKind::wifi});
    EXPECT_TRUE(testing_support::waitUntil([&] { return checked.check->status() == NetworkStatus::connected; }));
}

} // namespace
