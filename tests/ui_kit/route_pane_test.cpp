/*
 * Checks how a page is left when the same widget can be opened as a route or shown as a pane. The
 * fixture installs a navigator with a home page below, and opening the second page stores its
 * RoutePane for the test to use. Route depth and current name then show whether leaving the page,
 * or removing the controller it is bound to, closed exactly the right route.
 */
#include "tests/ui_kit/ui_kit_fixture.h"

#include "app/ui_kit/route_pane.h"
#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QLabel>

namespace {

// A class with Q_OBJECT in a source file needs the .moc include at the end of that file, which
// supplies its meta-object code.
class RoutePaneController final : public framework::Controller {
    Q_OBJECT
};

// A page that is a route and a pane: opened as a route, leaving it changes the panes and closes the route,
// and so does its controller's removal; shown as a pane, it only changes the panes.
class RoutePaneTest : public ui_kit_test::UiKitTest {
protected:
    void SetUp() override
    {
        UiKitTest::SetUp();
        QList<framework::RoutePage> pages;
        pages.append({QStringLiteral("/home"), [] { return new QLabel(QStringLiteral("home")); }});
        pages.append({QStringLiteral("/both"), [this] {
                          // Runs each time the route is opened, so `routed` refers to the newest
                          // page's pane. As a QPointer it turns null once that pane is deleted.
                          auto* page = new QLabel(QStringLiteral("both"));
                          routed = new app::RoutePane(page);
                          return page;
                      }});
        routes = std::make_unique<framework::Navigator>(pages);
        framework::Navigator::setInstance(routes.get());
        routes->open(QStringLiteral("/home"));
    }

    void TearDown() override
    {
        // The static pointer is cleared before the navigator is destroyed, so nothing can reach it
        // through the instance during its destruction.
        framework::Navigator::setInstance(nullptr);
        routes.reset();
        UiKitTest::TearDown();
    }

    std::unique_ptr<framework::Navigator> routes;
    QPointer<app::RoutePane> routed;
};

TEST_F(RoutePaneTest, LeavingARouteChangesThePanesThenClosesIt)
{
    routes->open(QStringLiteral("/both"));
    ASSERT_TRUE(routed);
    EXPECT_TRUE(routed->isRoute());
    int paneChanges = 0;
    // The callback runs inside leave while the page is still the current route; the route closes
    // only afterwards.
    routed->leave([&] {
        EXPECT_EQ(routes->currentName(), QStringLiteral("/both")) << "the panes first";
        ++paneChanges;
    });
    EXPECT_EQ(paneChanges, 1);
    EXPECT_EQ(routes->currentName(), QStringLiteral("/home"));
}

TEST_F(RoutePaneTest, APaneOnlyChangesThePanes)
{
    auto* pane = new QLabel(QStringLiteral("pane"), window.get());
    app::RoutePane rule(pane);
    EXPECT_FALSE(rule.isRoute());
    int paneChanges = 0;
    rule.leave([&] { ++paneChanges; });
    EXPECT_EQ(paneChanges, 1);
    EXPECT_EQ(routes->currentName(), QStringLiteral("/home"));

    auto controller = std::make_unique<RoutePaneController>();
    // Binding a pane to a controller must have no effect on the routes: after the controller is
    // destroyed and pending events have run, the home page is still the only entry.
    rule.closeWith(controller.get());
    controller.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(routes->depth(), 1);
}

TEST_F(RoutePaneTest, TheControllersRemovalClosesTheRoute)
{
    routes->open(QStringLiteral("/both"));
    ASSERT_TRUE(routed);
    auto& registry = framework::Registry::instance();
    auto& controller = registry.put(std::make_unique<RoutePaneController>());
    routed->closeWith(&controller);
    registry.remove<RoutePaneController>({}, true);
    // The close does not have to happen inside remove, so queued work gets three turns of the
    // event loop.
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(routes->currentName(), QStringLiteral("/home"));
    EXPECT_EQ(routes->depth(), 1);

    // A controller that goes with its route's close takes no other route along.
    routes->open(QStringLiteral("/both"));
    ASSERT_TRUE(routed);
    auto& second = registry.put(std::make_unique<RoutePaneController>());
    routed->closeWith(&second);
    // Here the route goes first and the controller after it. A close still tied to the controller
    // would hit the page below, so the depth must stay at 1 with home on top.
    routes->back();
    registry.remove<RoutePaneController>({}, true);
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(routes->depth(), 1);
    EXPECT_EQ(routes->currentName(), QStringLiteral("/home"));
}

} // namespace

#include "route_pane_test.moc"
