#include "app/core/common_dialog.h"
#include "app/shell/startup.h"
#include "tests/support/test_support.h"

#include <QCoroTimer>
#include <QTimer>

#include <gtest/gtest.h>

using app::StartupStep;
using testing_support::await;

namespace {

TEST(StartupBody, RunsStepsInOrderAndStopsAtTheFirstFailingAwaitedStep)
{
    QStringList ran;
    auto step = [&](const char* name, StartupStep::Kind kind, bool fails) {
        return StartupStep{QString::fromLatin1(name),
                           [&ran, name, fails]() -> QCoro::Task<> {
                               ran.append(QString::fromLatin1(name));
                               if (fails) {
                                   throw std::runtime_error(name);
                               }
                               co_return;
                           },
                           kind, std::chrono::milliseconds(50)};
    };
    std::vector<StartupStep> steps{
        step("notifications", StartupStep::Kind::NotAwaited, true), // its failure does not stop the body
        step("monitor", StartupStep::Kind::Optional, true),         // nor does this one's
        step("preferences", StartupStep::Kind::Awaited, false),
        step("configuration", StartupStep::Kind::Awaited, true),
        step("root app", StartupStep::Kind::Awaited, false),
    };
    EXPECT_FALSE(await(app::runStartupBody(std::move(steps))));
    EXPECT_EQ(ran, (QStringList{"notifications", "monitor", "preferences", "configuration"}));
}

TEST(StartupBody, OptionalStepThatNeverEndsIsLeftBehindAtItsLimit)
{
    bool after = false;
    std::vector<StartupStep> steps{
        {QStringLiteral("hangs"),
         []() -> QCoro::Task<> {
             QTimer never;
             never.start(std::chrono::hours(1));
             co_await never;
         },
         StartupStep::Kind::Optional, std::chrono::milliseconds(30)},
        {QStringLiteral("next"),
         [&after]() -> QCoro::Task<> {
             after = true;
             co_return;
         }},
    };
    EXPECT_TRUE(await(app::runStartupBody(std::move(steps))));
    EXPECT_TRUE(after);
}

TEST(StartupBody, MainBodyHasItsStepsInOrder)
{
    QStringList names;
    for (const auto& step : app::mainStartupSteps()) {
        names.append(step.name);
    }
    EXPECT_EQ(names, (QStringList{"real-time client log", "desktop notifications", "failed-message monitor",
                                  "hot keys", "preferences", "theme controller", "device id", "sql engine",
                                  "translations", "strategies", "configuration", "theme and locale", "root app"}));
}

TEST(RealtimeLog, OnlyFatalSevereAndWarningRecordsReachTheAppLog)
{
    for (int level : {20, 40, 80}) {
        EXPECT_TRUE(app::realtimeLogLevelKept(level)) << level;
    }
    for (int level : {0, 60, 100, 120}) {
        EXPECT_FALSE(app::realtimeLogLevelKept(level)) << level;
    }
    EXPECT_EQ(app::realtimeLogLine(80, "12:00", "lost"), QStringLiteral("MurvelRealtime: [12:00] WARNING: lost"));
}

TEST(Strategies, WithoutAStrategyDialogsFailAndTheAppStateIsFalse)
{
    EXPECT_FALSE(app::CommonFuncation::instance().getAppState());
    app::CommonFuncation::instance().initBinding(); // does nothing
    try {
        app::CommonDialog::instance().showToastError(QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const app::NotImplementedError& error) {
        EXPECT_STREQ(error.what(), "未实现showToastError");
    }
    EXPECT_THROW(app::CommonDialog::instance().showLoadingDialog(QStringLiteral("x")), app::NotImplementedError);
}

} // namespace
