#include "app/calls/test_share_screen_logic.h"
#include "app/shell/app_pages.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "tests/support/test_support.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The developer's screen-share page keeps its placeholder until its operations come; its route already
// brings the binding, whose controller is made at the first lookup with the page's initial state.
TEST(TestShareScreen, TheRouteShowsItsPlaceholderAndMakesTheControllerAtItsFirstLookup)
{
    framework::Registry& registry = framework::Registry::instance();
    registry.clear();
    {
        framework::Navigator navigator(app::AppPages::allRouters());
        const framework::RoutePage* route = navigator.findPage(QStringLiteral("/screen_share"));
        ASSERT_NE(route, nullptr);
        EXPECT_NE(dynamic_cast<app::TestShareScreenBinding*>(route->binding.get()), nullptr);

        navigator.open(QStringLiteral("/screen_share"));
        auto* page = qobject_cast<QLabel*>(navigator.current()->widget.data());
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->objectName(), QStringLiteral("placeholderPage"));
        EXPECT_EQ(page->text(), QStringLiteral("/screen_share"));
        ASSERT_TRUE(registry.isPrepared<app::TestShareScreenLogic>());

        app::TestShareScreenLogic& logic = registry.find<app::TestShareScreenLogic>();
        EXPECT_FALSE(registry.isPrepared<app::TestShareScreenLogic>());
        const app::TestShareScreenState& state = logic.state;
        EXPECT_FALSE(state.isSharing.value());
        EXPECT_FALSE(state.isJoined.value());
        EXPECT_FALSE(state.isReady.value());
        EXPECT_TRUE(state.channelId.isEmpty());
        EXPECT_EQ(state.uid, 0);
        EXPECT_EQ(state.shareUid, 0);
        EXPECT_TRUE(state.token.isEmpty()) << "no RTC token is built in";
        EXPECT_EQ(state.memberCount.value(), 0);
        EXPECT_EQ(logic.engine, nullptr);
        EXPECT_TRUE(logic.screenCaptureSources.isEmpty());
        EXPECT_FALSE(logic.selectedScreenCaptureSourceInfo.value().has_value());
        EXPECT_EQ(logic.rtcEngineEventHandler(), nullptr);

        // The engine reports to the one handler it was given with it.
        auto handler = std::make_unique<rtc::IRtcEventHandler>();
        rtc::IRtcEventHandler* first = handler.get();
        logic.setRtcEngineEventHandler(std::move(handler));
        EXPECT_THROW(logic.setRtcEngineEventHandler(std::make_unique<rtc::IRtcEventHandler>()), std::logic_error);
        EXPECT_EQ(logic.rtcEngineEventHandler(), first);
    }
    registry.clear();
    testing_support::spin();
}

} // namespace
