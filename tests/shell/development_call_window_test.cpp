#include "app/calls/pc_video_call_logic.h"
#include "app/core/console_log.h"
#include "app/core/im_event_bus.h"
#include "app/messaging/call_models.h"
#include "app/shell/call_window_wiring.h"
#include "framework/registry.h"
#include "platform/multi_window.h"
#include "rtc/rtc_engine_factory.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The window target of the development opener: a call window opened as the product would open one, and the
// call signals of its call handed on to it by the main window.
class DevelopmentCallWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        framework::Registry::instance().clear();
        platform::MultiWindow::instance().reset();
        app::ConsoleLog::setDevelopmentBuild(true);
        app::ConsoleLog::setSink([this](const QString& line, bool) { console << line; });
        // No media here: the window runs without an engine.
        rtc::setRtcEngineFactory([]() -> std::unique_ptr<rtc::IRtcEngine> { return nullptr; });
        app::installCallWindows();
    }
    void TearDown() override
    {
        testing_support::spin(std::chrono::milliseconds(40));
        framework::Registry::instance().clear();
        platform::MultiWindow::instance().reset();
        rtc::setRtcEngineFactory({});
        app::ConsoleLog::setSink({});
    }
    QStringList console;
};

TEST_F(DevelopmentCallWindowTest, AnArgumentThatIsNoObjectOpensNoWindow)
{
    for (const char* argument : {"[1, 2]", "\"text\"", "{broken"}) {
        EXPECT_EQ(app::openDevelopmentWindow(QStringLiteral("voice_call"), QString::fromLatin1(argument)), 0);
    }
    EXPECT_TRUE(platform::MultiWindow::instance().windowIds().isEmpty());
    EXPECT_EQ(console.filter(QStringLiteral("not a JSON object")).size(), 3);
}

TEST_F(DevelopmentCallWindowTest, TheWindowStartsFromItsDataAndHearsItsCallsSignals)
{
    // The call data as the JSON text of a map, as the product hands it over.
    const QString argument = QStringLiteral(R"({"data": "{\"userId\": \"7\", \"uuid\": \"own-uuid\", )"
                                            R"(\"engineChannel\": \"dev_call_gallery\", \"token\": \"secret-token\", )"
                                            R"(\"isGroup\": true}"})");
    const qint64 id = app::openDevelopmentWindow(QStringLiteral("voice_call"), argument);
    ASSERT_GT(id, 0) << console.join(QLatin1Char('\n')).toStdString();
    auto* logic = framework::Registry::instance().tryFind<app::PcVideoCallLogic>(app::PcVideoCallLogic::tagFor(id));
    ASSERT_TRUE(logic);
    EXPECT_EQ(logic->state.userId, QStringLiteral("7"));
    EXPECT_EQ(logic->state.windowId, id);
    EXPECT_TRUE(logic->state.isGroup.value());
    platform::WindowManager* manager = platform::MultiWindow::instance().windowManager(id);
    ASSERT_TRUE(manager);
    ASSERT_TRUE(testing_support::waitUntil([&] { return manager->size() == QSize(300, 120); }));
    EXPECT_FALSE(manager->isClosable());
    EXPECT_FALSE(console.join(QLatin1Char('\n')).contains(QStringLiteral("secret-token")));

    // A signal of another call passes by; one of this call's ends it.
    app::ChatMessageModel other;
    other.engineChannel = QStringLiteral("another_room");
    app::IMEventBus::instance().fire(app::SignalingEvent(app::SignalingEventType::close, other));
    testing_support::spin(std::chrono::milliseconds(60));
    EXPECT_TRUE(framework::Registry::instance().isRegistered<app::PcVideoCallLogic>(app::PcVideoCallLogic::tagFor(id)));
    app::ChatMessageModel own;
    own.engineChannel = QStringLiteral("dev_call_gallery");
    app::IMEventBus::instance().fire(app::SignalingEvent(app::SignalingEventType::close, own));
    EXPECT_TRUE(testing_support::waitUntil([&] {
        return !framework::Registry::instance().isRegistered<app::PcVideoCallLogic>(app::PcVideoCallLogic::tagFor(id));
    }));
}

} // namespace
