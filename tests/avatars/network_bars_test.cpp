/*
 * Steps connection widgets through settable feeds and a hand-driven clock, so heights, colours and
 * delays are checked at chosen moments without real waiting. A test sets the feed or advances the
 * timers, then reads the widget's public state at once, so feed changes have to reach the widgets
 * synchronously. The fixture's feed and clock are shared by the banners that one test creates in
 * turn, and each has to settle before the next. The desktop login test also needs the event loop,
 * since its page opens after the click.
 */
#include "app/service/http/check_net_work.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/network_bars.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/navigator.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace app;

// Violet is the frame while offline; green confirms the return of the connection and stays through
// the closing.
const QColor kViolet(0xFF6715FF);
const QColor kGreen(0xFF03AA64);

class NetworkBarsTest : public testing::Test {
public:
    ManualUiTimers timers;
    // Declared after timers, so it is built on a live clock and destroyed before it.
    ScopedUiTimers scope{&timers};
    SettableConnectionFeed feed{true};
};

// The animated banner through its states: each step is what the feed or time does, and what the banner
// shows right after it.
TEST_F(NetworkBarsTest, BannerStates)
{
    // Both bounds are inclusive, so equal ones demand an exact value; an empty color demands that
    // no frame colour is set.
    struct Step {
        const char* what;
        std::function<void(NetworkBarsTest&)> act;
        qreal minValue;
        qreal maxValue;
        std::optional<QColor> color;
    };
    const auto offline = [](NetworkBarsTest& t) { t.feed.setConnected(false); };
    const auto online = [](NetworkBarsTest& t) { t.feed.setConnected(true); };
    // ms is captured by value because the returned step runs long after this call has ended.
    const auto wait = [](int ms) { return [ms](NetworkBarsTest& t) { t.timers.advance(ms); }; };
    struct Road {
        const char* name;
        bool startConnected;
        std::vector<Step> steps;
    };
    // Opening covers about half the height in 250 ms, or 0.2 per 100 ms. In the road that redraws
    // during closing, 350 ms of waiting plus 250 ms of closing leaves about 0.5, the drop keeps
    // that value, and 100 ms more gives about 0.7, inside the 0.6 to 0.8 range. A restart from
    // zero would give about 0.2 and fail.
    const std::vector<Road> roads = {
        {"opened while connected stays hidden, the success text still empty", true,
         {{"start", [](NetworkBarsTest&) {}, 0, 0, std::nullopt},
          {"after the wait", wait(1000), 0, 0, std::nullopt}}},
        {"opened while offline opens", false,
         {{"start", [](NetworkBarsTest&) {}, 0, 0.05, std::nullopt},
          {"half way", wait(250), 0.4, 0.6, kViolet},
          {"open", wait(300), 1, 1, kViolet}}},
        {"a drop during the 350 ms wait returns to offline without closing", true,
         {{"offline", offline, 0, 0.05, std::nullopt},
          {"open", wait(600), 1, 1, kViolet},
          {"back online confirms", online, 1, 1, kGreen},
          {"within the wait", wait(200), 1, 1, kGreen},
          {"drop again", offline, 1, 1, kViolet},
          {"the old wait's end passes", wait(200), 1, 1, kViolet},
          {"long after", wait(1000), 1, 1, kViolet}}},
        {"an offline redraw during closing reopens from the current height", true,
         {{"offline", offline, 0, 0.05, std::nullopt},
          {"open", wait(600), 1, 1, kViolet},
          {"online", online, 1, 1, kGreen},
          {"wait ends, closing half way", wait(350 + 250), 0.4, 0.6, kGreen},
          {"drop: opening from there", offline, 0.4, 0.6, kViolet},
          {"grows on", wait(100), 0.6, 0.8, kViolet},
          {"open again", wait(400), 1, 1, kViolet}}},
        {"closing to hidden drops the colour", true,
         {{"offline", offline, 0, 0.05, std::nullopt},
          {"open", wait(600), 1, 1, kViolet},
          {"online", online, 1, 1, kGreen},
          {"closed", wait(350 + 600), 0, 0, std::nullopt},
          {"offline again", offline, 0, 0.05, std::nullopt},
          {"opens", wait(100), 0.1, 0.3, kViolet}}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        // Set before the banner exists, so the first step shows the state it was created in and
        // not a transition.
        feed.setConnected(road.startConnected);
        PubnubNetStatusAniView banner(&feed);
        banner.resize(400, 0);
        banner.show();
        for (const Step& step : road.steps) {
            SCOPED_TRACE(step.what);
            step.act(*this);
            EXPECT_GE(banner.controllerValue(), step.minValue);
            EXPECT_LE(banner.controllerValue(), step.maxValue);
            EXPECT_EQ(banner.frameColor(), step.color);
            // The layout height has to follow the animation: a value of 0.5 gives 24 pixels, and 0
            // takes no room.
            EXPECT_EQ(banner.height(), qRound(48 * banner.controllerValue()));
        }
        // Closes the banner while it is still alive and runs its timers out, so no pending step
        // reaches into the next road.
        feed.setConnected(true);
        timers.advance(2000);
    }
}

// Before the first connectivity report the network check says connecting, which counts as offline.
TEST_F(NetworkBarsTest, TheNetworkStatusFeedCountsOnlyConnected)
{
    framework::Rx<NetworkStatus> status{NetworkStatus::connecting};
    NetworkStatusFeed statusFeed(status);
    int changes = 0;
    QObject::connect(&statusFeed, &ConnectionFeed::changed, [&] { ++changes; });
    EXPECT_FALSE(statusFeed.isConnected());
    PubnubNetStatusWidget strip(&statusFeed);
    EXPECT_TRUE(strip.showsWarning());

    status.setValue(NetworkStatus::notConnect);
    // connecting and notConnect both count as offline, so this move stays silent; the two
    // crossings below give the final count of 2.
    EXPECT_EQ(changes, 0) << "still offline";
    status.setValue(NetworkStatus::connected);
    EXPECT_TRUE(statusFeed.isConnected());
    EXPECT_FALSE(strip.showsWarning());
    status.setValue(NetworkStatus::connecting);
    EXPECT_FALSE(statusFeed.isConnected());
    EXPECT_EQ(changes, 2);
}

TEST_F(NetworkBarsTest, WarningStripTakesNoHeightWhileConnected)
{
    PubnubNetStatusWidget strip(&feed);
    strip.resize(600, strip.height());
    strip.show();
    EXPECT_EQ(strip.height(), 0);
    EXPECT_FALSE(strip.showsWarning());

    feed.setConnected(false);
    EXPECT_EQ(strip.height(), PubnubNetStatusWidget::kHeight);
    EXPECT_TRUE(strip.routeLink()->isVisible());
    EXPECT_EQ(strip.grab().toImage().pixelColor(2, 2), QColor(0xFFFDDBE6));

    feed.setConnected(true);
    EXPECT_EQ(strip.height(), 0);
    EXPECT_FALSE(strip.routeLink()->isVisible());
}

TEST_F(NetworkBarsTest, DesktopLoginStripFollowsTheLiveFlagAndOpensTheExitPage)
{
    QList<QVariant> opened;
    framework::RoutePage page;
    page.name = QString::fromLatin1(PCOnlineWidget::kRoute);
    page.page = [&opened] {
        opened.append(true);
        return new QWidget;
    };
    framework::Navigator navigator({page});
    // Navigation goes through this process-wide pointer, which refers to a local here and is
    // cleared at the end.
    framework::Navigator::setInstance(&navigator);

    SettablePcLiveFeed live(false);
    PCOnlineWidget strip(&live);
    strip.resize(400, strip.height());
    strip.show();
    EXPECT_FALSE(strip.showsStrip());
    EXPECT_EQ(strip.height(), 0);

    live.setLive(true);
    EXPECT_TRUE(strip.showsStrip());
    EXPECT_EQ(strip.height(), PCOnlineWidget::kHeight);
    QCoreApplication::processEvents();

    QTest::mouseClick(strip.strip(), Qt::LeftButton);
    // mouseClick delivers press and release before it returns, so a page built inside the click
    // handler would already be recorded here.
    EXPECT_TRUE(opened.isEmpty()) << "opened after the click has been handled";
    ASSERT_TRUE(testing_support::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(navigator.currentName(), QString::fromLatin1(PCOnlineWidget::kRoute));
    const QVariantMap arguments = navigator.arguments().toMap();
    EXPECT_EQ(arguments.value(QStringLiteral("channel")), QVariant(QString()));
    EXPECT_EQ(arguments.value(QStringLiteral("uuid")), QVariant(QString()));
    EXPECT_EQ(arguments.value(QStringLiteral("status")), QVariant(false));

    live.setLive(false);
    EXPECT_FALSE(strip.showsStrip());
    EXPECT_EQ(strip.height(), 0);
    framework::Navigator::setInstance(nullptr);
}

} // namespace
