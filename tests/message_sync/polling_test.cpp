#include "sync_fixture.h"

#include "app/core/config.h"
#include "app/messaging/init_app_execute_controller.h"
#include "app/messaging/message_sync.h"
#include "app/messaging/messaging_events.h"
#include "app/service/files/network_tool.h"
#include "framework/registry.h"

namespace sync_test {
namespace {

using engine::AppLifecycleState;

// The executor and the lifecycle observer over the virtual clock, with counters for what they ask for.
class Polling : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        app::AppConfig::setConfig(nlohmann::json::object());
        lifecycle.resetState();
        app::AppState::instance().updateAppLifecycleState(AppLifecycleState::resumed);
        app::InitAppExecuteServices services;
        services.getLastOneMessage = [this] { ++latestFetches; };
        services.getUnReadCount = [this] { ++unreadPolls; };
        services.storedToken = [this] { return token; };
        services.isResumed = [] { return app::AppState::instance().isResumed(); };
        services.pushHeartbeat = [this]() -> QCoro::Task<> {
            ++heartbeats;
            co_return;
        };
        services.getPubnubMonitor = [this]() -> QCoro::Task<nlohmann::ordered_json> { co_return settings; };
        services.scheduler = &clock;
        app::InitAppExecuteController::installServices(std::move(services));
        app::MessageSyncServices sync;
        sync.lifecycle = &lifecycle;
        sync.scheduler = &clock;
        sync.clearRequestPool = [this] { ++poolClears; };
        sync.currentRoute = [] { return QStringLiteral("/pcmain"); };
        sync.ownChannel = [] { return kOwnChannel; };
        sync.storedToken = [this] { return token; };
        sync.publish = [this](QString channel, app::MessageMap map) -> QCoro::Task<> {
            published.emplace_back(channel, map);
            co_return;
        };
        app::MessageSyncServices::install(std::move(sync));
    }
    void TearDown() override {
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<app::MessageSync>({}, true);
        registry.remove<app::PCLiveHandleController>({}, true);
        registry.remove<app::AppLifecycleMessageSync>({}, true);
        registry.remove<app::InitAppExecuteController>({}, true);
        app::InitAppExecuteController::installServices({});
        app::MessageSyncServices::install({});
        app::AppConfig::setConfig(nlohmann::json::object());
        app::AppState::instance().updateAppLifecycleState(AppLifecycleState::resumed);
        lifecycle.resetState();
        SyncTest::TearDown();
    }
    template <typename T> T& started() {
        framework::Registry& registry = framework::Registry::instance();
        if (!registry.isRegistered<T>()) {
            registry.put<T>(std::make_unique<T>());
        }
        T& controller = registry.find<T>();
        waitUntil([&] { return controller.isInitialized(); });
        testing_support::spin(std::chrono::milliseconds(20));
        return controller;
    }
    void advanceSeconds(int seconds) {
        for (int i = 0; i < seconds; ++i) {
            clock.advance(std::chrono::seconds(1));
        }
    }

    engine::AppLifecycle lifecycle;
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    QString token = QStringLiteral("token");
    int latestFetches = 0;
    int unreadPolls = 0;
    int heartbeats = 0;
    int poolClears = 0;
    std::vector<std::pair<QString, app::MessageMap>> published;
};

TEST_F(Polling, ThePeriodComesFromTheSettingsAndPollingWaitsWhenTheyTurnItOff) {
    struct Case {
        const char* name;
        nlohmann::ordered_json settings;
        int period;
        bool startsAtOnce;
    };
    const std::vector<Case> cases{
        {"no setting", nlohmann::ordered_json::object(), 5, true},
        {"12 s", {{"msg_polling_time", 12}}, 12, true},
        {"polling off", {{"msg_open_on", 0}, {"msg_polling_time", 7}}, 7, false},
    };
    for (const Case& c : cases) {
        settings = c.settings;
        latestFetches = unreadPolls = 0;
        auto& executor = started<app::InitAppExecuteController>();
        waitUntil([&] { return latestFetches > 0 || !c.startsAtOnce; });
        testing_support::spin(std::chrono::milliseconds(20));
        EXPECT_EQ(executor.isPolling(), c.startsAtOnce) << c.name;
        if (!c.startsAtOnce) {
            EXPECT_EQ(latestFetches, 0) << c.name;
            // The lifecycle observer starts it 3 s after it is ready.
            started<app::AppLifecycleMessageSync>();
            clock.advance(std::chrono::milliseconds(2900));
            EXPECT_FALSE(executor.isPolling()) << c.name;
            clock.advance(std::chrono::milliseconds(100));
            EXPECT_TRUE(executor.isPolling()) << c.name;
        }
        EXPECT_EQ(executor.pollingSeconds.value(), c.period) << c.name;
        EXPECT_EQ(latestFetches, 1) << c.name;
        const int before = unreadPolls;
        clock.advance(std::chrono::seconds(c.period) - std::chrono::milliseconds(1));
        EXPECT_EQ(unreadPolls, before) << c.name;
        clock.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(unreadPolls, before + 1) << c.name;
        framework::Registry::instance().remove<app::AppLifecycleMessageSync>({}, true);
        framework::Registry::instance().remove<app::InitAppExecuteController>({}, true);
    }
}

TEST_F(Polling, MinimisingSlowsPollingDownAndRestoringBringsTheServersPeriodBack) {
    settings = {{"msg_polling_time", 12}};
    auto& executor = started<app::InitAppExecuteController>();
    started<app::AppLifecycleMessageSync>();
    advanceSeconds(3);
    ASSERT_EQ(executor.pollingSeconds.value(), 12);

    std::vector<AppLifecycleState> seen;
    const int observer = lifecycle.addObserver([&](AppLifecycleState state) { seen.push_back(state); });
    lifecycle.windowMinimised();
    EXPECT_EQ(seen, (std::vector<AppLifecycleState>{AppLifecycleState::inactive, AppLifecycleState::hidden,
                                                    AppLifecycleState::paused}));
    EXPECT_EQ(executor.pollingSeconds.value(), 60);
    EXPECT_GE(poolClears, 1);

    // Hidden or paused: the ticks ask for the unread counts but send no heartbeat.
    const int polls = unreadPolls;
    const int beats = heartbeats;
    advanceSeconds(60);
    EXPECT_EQ(unreadPolls, polls + 1);
    EXPECT_EQ(heartbeats, beats);

    seen.clear();
    lifecycle.windowRestored();
    EXPECT_EQ(seen, (std::vector<AppLifecycleState>{AppLifecycleState::hidden, AppLifecycleState::inactive,
                                                    AppLifecycleState::resumed}));
    advanceSeconds(1);
    EXPECT_EQ(executor.pollingSeconds.value(), 12);
    advanceSeconds(12);
    EXPECT_EQ(heartbeats, beats + 1) << "resumed ticks send the heartbeat";
    lifecycle.removeObserver(observer);

    token.clear();
    const int quiet = unreadPolls;
    advanceSeconds(24);
    EXPECT_EQ(unreadPolls, quiet) << "signed out: the ticks do nothing";
}

TEST_F(Polling, ReturningToTheForegroundAsksForMissedMessages) {
    started<app::AppLifecycleMessageSync>();
    int checks = 0;
    auto subscription =
        app::IMEventBus::instance().on<app::UserActionEvent>([&](const app::UserActionEvent&) { ++checks; });
    lifecycle.windowMinimised();
    lifecycle.windowRestored();
    waitUntil([&] { return checks == 1; });
    EXPECT_EQ(checks, 1);
}

TEST_F(Polling, TwoLiveEventsLeaveOneProbeAndEachProbeAsksThePhone) {
    auto& presence = started<app::PCLiveHandleController>();
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].first, kOwnChannel);
    EXPECT_EQ(published[0].second["text"], "PCLive");
    for (int i = 0; i < 2; ++i) {
        app::PCLiveEvent event;
        event.isLive = true;
        app::IMEventBus::instance().fire(std::move(event));
    }
    waitUntil([&] { return presence.isPCLive.value(); });
    EXPECT_EQ(clock.pendingDelays().count(20000), 1);
    clock.advance(std::chrono::seconds(20));
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1].second["text"], "mobileCheckPCLive");
    EXPECT_FALSE(presence.isPCLive.value());
    app::PCLiveEvent ended;
    ended.isLive = false;
    app::IMEventBus::instance().fire(std::move(ended));
    waitUntil([&] { return !presence.isProbing(); });
    clock.advance(std::chrono::seconds(40));
    EXPECT_EQ(published.size(), 2u);
}

TEST_F(Polling, TheStartEndsAnOlderInstanceOnTheDeviceChannelAndThenListensThere) {
    startRealtime();
    installParts();
    app::MessagingParts parts = app::messagingParts();
    parts.sender = &sender;
    app::installMessagingParts(std::move(parts));
    const QString device = QStringLiteral("device-1234");
    await(app::sendExitMessage(*pub, device));
    const std::vector<Json> sent = publishedOn(device);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["mType"], "extension");
    EXPECT_EQ(sent[0]["text"], "exit");
    EXPECT_EQ(sent[0]["value"], app::PubService::timeStampId().toStdString());
    EXPECT_TRUE(pub->subscribedChannels().contains(device));
    EXPECT_EQ(pub->deviceId, device);
}

TEST(AppLifecycleMapping, TheToolkitsStatesWalkThroughTheStatesBetween) {
    engine::AppLifecycle lifecycle;
    std::vector<AppLifecycleState> seen;
    lifecycle.addObserver([&](AppLifecycleState state) { seen.push_back(state); });
    struct Step {
        Qt::ApplicationState input;
        std::vector<AppLifecycleState> expected;
    };
    const std::vector<Step> steps{
        {Qt::ApplicationInactive, {AppLifecycleState::inactive}},
        {Qt::ApplicationActive, {AppLifecycleState::resumed}},
        {Qt::ApplicationHidden, {AppLifecycleState::inactive, AppLifecycleState::hidden}},
        {Qt::ApplicationInactive, {}},
        {Qt::ApplicationSuspended, {AppLifecycleState::paused}},
        {Qt::ApplicationActive,
         {AppLifecycleState::hidden, AppLifecycleState::inactive, AppLifecycleState::resumed}},
    };
    for (const Step& step : steps) {
        seen.clear();
        lifecycle.applicationStateChanged(step.input);
        EXPECT_EQ(seen, step.expected) << int(step.input);
    }
    seen.clear();
    lifecycle.detach();
    EXPECT_EQ(seen.back(), AppLifecycleState::detached);
    seen.clear();
    lifecycle.windowRestored();
    EXPECT_TRUE(seen.empty()) << "nothing follows the end";
}

} // namespace
} // namespace sync_test
