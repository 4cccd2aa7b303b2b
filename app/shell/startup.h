#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <vector>

namespace engine {
class Engine;
}

namespace app {

// One step of the start-up body.
struct StartupStep {
    enum class Kind {
        Awaited,    // a failure is logged and ends the body
        NotAwaited, // started and left running; a failure is logged and the body goes on
        Optional,   // awaited up to its time limit; a failure or time-out is ignored
    };

    QString name;
    std::function<QCoro::Task<>()> run;
    Kind kind = Kind::Awaited;
    std::chrono::milliseconds timeLimit{0};
};

// Runs the steps in order. Answers false when an awaited step failed (the steps after it did not run).
QCoro::Task<bool> runStartupBody(std::vector<StartupStep> steps);

// The hooks of the start-up body that belong to other subsystems; a hook that is not set is skipped.
struct StartupServices {
    std::function<void()> initPcNotification;
    std::function<QCoro::Task<>()> initFailedMessageMonitor;
    std::function<void()> registerThemeController;
    std::function<void()> installStrategies;
    std::function<void(const QString& baseUrl)> initApiClient;
    std::function<QCoro::Task<>()> startSoundService;
    std::function<void()> runRootApp;
};
StartupServices& startupServices();

// The start-up body of the main mode, in its order.
std::vector<StartupStep> mainStartupSteps();

// Writes every uncaught error (event handlers, un-awaited tasks) to the app log; the app goes on.
void installErrorHooks();

// The app code's main: single instance, start mode, hooks, start-up body, root app.
QCoro::Task<> appMain(engine::Engine* engine, QStringList arguments);

// Level names and the filter of the real-time client's log records written to the app log.
bool realtimeLogLevelKept(int level);
QString realtimeLogLine(int level, const QString& time, const QString& message);

} // namespace app
