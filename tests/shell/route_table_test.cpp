#include "app/shell/app_pages.h"
#include "app/ui_kit/page_sources.h"
#include "tests/support/test_support.h"

#include <QLabel>

#include <algorithm>
#include <memory>
#include <QSet>

#include <gtest/gtest.h>

using app::AppPages;
using framework::Transition;

namespace {

TEST(RouteTable, ThreeListsInOrderWithDistinctNames)
{
    const auto& all = AppPages::allRouters();
    ASSERT_EQ(AppPages::routes().size(), 97);
    ASSERT_EQ(AppPages::callRoutes().size(), 4);
    ASSERT_EQ(AppPages::walletRoutes().size(), 15);
    ASSERT_EQ(all.size(), 116);
    QSet<QString> names;
    for (const auto& route : all) {
        names.insert(route.name);
    }
    EXPECT_EQ(names.size(), 116);
    EXPECT_EQ(all.first().name, QStringLiteral("/splash"));
    EXPECT_EQ(all.at(97).name, QStringLiteral("/video_room"));
    EXPECT_EQ(all.at(101).name, QStringLiteral("/bill_details"));
    EXPECT_EQ(all.last().name, QStringLiteral("/verify_account"));
}

TEST(RouteTable, EveryNameResolvesToItsOwnPageExactly)
{
    framework::Navigator navigator(AppPages::allRouters());
    for (const auto& route : AppPages::allRouters()) {
        const framework::RoutePage* found = navigator.findPage(route.name);
        ASSERT_NE(found, nullptr) << route.name.toStdString();
        EXPECT_EQ(found->name, route.name);
        EXPECT_EQ(navigator.findPage(route.name.toUpper() + QStringLiteral("X")), nullptr);
    }
    EXPECT_EQ(navigator.findPage(QStringLiteral("/chat-new-two"))->name, QStringLiteral("/chat-new-two"));
    EXPECT_EQ(navigator.findPage(QStringLiteral("/topupresult")), nullptr) << "names are case-sensitive";
}

TEST(RouteTable, TransitionsOfTheRoutesThatDifferFromTheSlide)
{
    struct Case {
        const char* name;
        Transition transition;
        std::optional<int> duration;
        bool dragBack;
    };
    const Case cases[] = {
        {"/pcmain", Transition::Slide, 400, true},
        {"/zavezozor-login", Transition::None, std::nullopt, false},
        {"/main", Transition::None, std::nullopt, true},
        {"/group-chat-managers", Transition::FullscreenDialog, 400, false},
        {"/screen_lock", Transition::FullscreenDialog, 400, false},
        {"/init_register", Transition::Slide, 260, false},
        {"/passwordLockInput", Transition::Cupertino, std::nullopt, false},
        {"/pc-login-autor", Transition::Default, std::nullopt, false},
        {"/video_room", Transition::Cupertino, std::nullopt, false},
        {"/screen_share", Transition::Slide, 260, false},
        {"/wallet", Transition::Default, 320, false},
    };
    framework::Navigator navigator(AppPages::allRouters());
    for (const Case& c : cases) {
        const framework::RoutePage* route = navigator.findPage(QString::fromLatin1(c.name));
        ASSERT_NE(route, nullptr) << c.name;
        EXPECT_EQ(route->effectiveTransition(), c.transition) << c.name;
        EXPECT_EQ(route->durationMs, c.duration) << c.name;
        EXPECT_EQ(route->dragBack, c.dragBack) << c.name;
        EXPECT_EQ(route->easeInSine, QLatin1String(c.name) == QLatin1String("/wallet")) << c.name;
    }
}

TEST(RouteTable, RoutesWithoutTheirPageYetShowAPlaceholderWithTheirName)
{
    // The page alone, without the route's binding (which wants the signed-in services): a route whose page
    // has not come yet, else the placeholder a route would get.
    const auto& all = AppPages::allRouters();
    const auto found = std::find_if(all.begin(), all.end(), [](const framework::RoutePage& route) {
        return !app::PageSources::find(route.name).page;
    });
    const QString name = found != all.end() ? found->name : QStringLiteral("/later-page");
    std::unique_ptr<QWidget> built(found != all.end() ? found->page() : AppPages::placeholderPage(name));
    auto* page = qobject_cast<QLabel*>(built.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->text(), name);
    EXPECT_EQ(page->objectName(), QStringLiteral("placeholderPage"));

    framework::Navigator navigator(all);
    EXPECT_THROW(navigator.open(QStringLiteral("/no-such-page")), framework::RouteError);
    EXPECT_TRUE(navigator.stackNames().isEmpty());
}

} // namespace
