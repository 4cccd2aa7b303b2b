#include "app/messaging/service_connection_feed.h"
#include "app/shell/im_common_strategies.h"
#include "app/shell/root_app.h"
#include "app/shell/service_wiring.h"
#include "app/shell/startup.h"
#include "app/ui_kit/connection_banner.h"
#include "engine/engine.h"
#include "framework/task.h"

// The app code's entry point: the engine calls it once, with the program's arguments in its project.
extern "C" Q_DECL_EXPORT void MurvelAppMain(engine::Engine* engine)
{
    app::wireServices();
    // The network bars follow the connectivity check of the running program, and show the real-time service
    // disconnected when its settings make it unusable.
    app::setDefaultConnectionFeed(app::serviceConnectionFeed());
    auto& services = app::startupServices();
    if (!services.installStrategies) {
        services.installStrategies = app::installCommonStrategies;
    }
    if (!services.runRootApp) {
        services.runRootApp = [engine] { app::runRootApp(engine); };
    }
    framework::startTask(app::appMain(engine, engine->project().entrypointArguments), QStringLiteral("main"));
}
