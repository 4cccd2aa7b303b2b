#include "app/shell/startup.h"

#include "app/core/app_theme.h"
#include "app/core/config.h"
#include "app/core/deployment_settings.h"
#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/service/document_store_manager.h"
#include "app/service/language_preferences.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/shell/call_engine.h"
#include "app/shell/call_window_wiring.h"
#include "app/shell/development_opener.h"
#include "app/shell/start_mode.h"
#include "app/shell/sub_window.h"
#include "engine/engine.h"
#include "engine/uncaught_error.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/single_instance.h"
#include "realtime/log.h"

#include <QApplication>
#include <QCoroTimer>
#include <QTimer>

#include <SQLiteCpp/Database.h>

#include <cstdio>

namespace app {

namespace {
const char kRealtimeLoggerName[] = "MurvelRealtime";

// Awaits the task, or gives up after the limit; answers whether it finished in time without failing.
QCoro::Task<bool> awaitWithin(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    auto finished = std::make_shared<int>(0); // 0 running, 1 done, 2 failed
    auto wrapped = [](QCoro::Task<> inner, std::shared_ptr<int> state) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
            *state = 1;
        } catch (...) {
            *state = 2;
        }
    };
    framework::startTask(wrapped(std::move(task), finished));
    QTimer clock;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (*finished == 0 && std::chrono::steady_clock::now() < deadline) {
        clock.start(10);
        co_await clock;
    }
    co_return *finished == 1;
}
} // namespace

StartupServices& startupServices()
{
    static StartupServices services;
    return services;
}

QCoro::Task<bool> runStartupBody(std::vector<StartupStep> steps)
{
    for (auto& step : steps) {
        switch (step.kind) {
        case StartupStep::Kind::NotAwaited:
            framework::startTask(step.run(), step.name);
            break;
        case StartupStep::Kind::Optional:
            co_await awaitWithin(step.run(), step.timeLimit);
            break;
        case StartupStep::Kind::Awaited: {
            std::exception_ptr failure;
            try {
                co_await step.run();
            } catch (...) {
                failure = std::current_exception();
            }
            if (failure) {
                FileUtils::saveErrorIMLog(step.name + QStringLiteral(": ") + exceptionText(failure), QString());
                co_return false;
            }
            break;
        }
        }
    }
    co_return true;
}

bool realtimeLogLevelKept(int level) { return level == 20 || level == 40 || level == 80; }

QString realtimeLogLine(int level, const QString& time, const QString& message)
{
    const char* name = level == 20 ? "FATAL" : level == 40 ? "SEVERE" : level == 80 ? "WARNING" : "INFO";
    return QString::fromLatin1(kRealtimeLoggerName) + QStringLiteral(": [") + time + QStringLiteral("] ") +
           QString::fromLatin1(name) + QStringLiteral(": ") + message;
}

std::vector<StartupStep> mainStartupSteps()
{
    auto& hooks = startupServices();
    auto now = [](std::function<void()> work) {
        return [work = std::move(work)]() -> QCoro::Task<> {
            if (work) {
                work();
            }
            co_return;
        };
    };
    std::vector<StartupStep> steps;
    // The real-time client's own fatal, severe and warning records go to the app log for the life of the process.
    steps.push_back({QStringLiteral("real-time client log"), now([] {
                         realtime::setLogSink([](const realtime::LogRecord& record) {
                             const int level = static_cast<int>(record.level);
                             if (realtimeLogLevelKept(level)) {
                                 FileUtils::writeToLogFile(realtimeLogLine(
                                     level, record.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                     record.message));
                             }
                         });
                     })});
    steps.push_back({QStringLiteral("desktop notifications"), now(hooks.initPcNotification),
                     StartupStep::Kind::NotAwaited});
    steps.push_back({QStringLiteral("failed-message monitor"),
                     [&hooks]() -> QCoro::Task<> {
                         if (hooks.initFailedMessageMonitor) {
                             co_await hooks.initFailedMessageMonitor();
                         }
                     },
                     StartupStep::Kind::Optional, std::chrono::seconds(10)});
    steps.push_back({QStringLiteral("hot keys"), now([] {
                         // A previous run's system-wide keys are dropped; this platform holds none.
                     })});
    steps.push_back({QStringLiteral("preferences"), now([] {
                         if (!PreferencesStore::instance().isLoaded() && !PreferencesStore::instance().load()) {
                             throw std::runtime_error("the preferences cannot be read");
                         }
                         UserData::setDefaultPubnubOrigin(DeploymentSettings::current().realtimeOrigin);
                         useProgramCallEngine(QUrl(DeploymentSettings::current().mediaServer),
                                              DeploymentSettings::current().mediaLocalAddress);
                     })});
    steps.push_back({QStringLiteral("theme controller"), now(hooks.registerThemeController)});
    steps.push_back({QStringLiteral("device id"), now([] { (void)UserData::instance().deviceId(); })});
    steps.push_back({QStringLiteral("sql engine"), now([] {
                         SQLite::Database probe(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
                         probe.exec("SELECT 1");
                     })});
    // Built-in tables first: the language files merged by the configuration step then win over them.
    steps.push_back({QStringLiteral("translations"), now([] { TranslationService::installBuiltInTables(); })});
    steps.push_back({QStringLiteral("strategies"), now(hooks.installStrategies)});
    steps.push_back({QStringLiteral("configuration"), [] {
                         Config::Services services;
                         services.openDocumentStores = [] { DocumentStoreManager::instance().openDataBase(); };
                         services.storeLanguageVersion = [](const QString& key, int version) {
                             PreferencesStore::instance().setInt(key, version);
                         };
                         services.initApiClient = startupServices().initApiClient;
                         services.startSoundService = startupServices().startSoundService;
                         Config::setServices(std::move(services));
                         return Config::init();
                     }});
    steps.push_back({QStringLiteral("theme and locale"), now([] {
                         if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
                             applyTheme(*application, themeForPreference(UserData::instance().theme()));
                         }
                         applyStartLocale();
                     })});
    steps.push_back({QStringLiteral("root app"), now(hooks.runRootApp)});
    return steps;
}

void installErrorHooks()
{
    engine::setUncaughtErrorHandler([](const QString& error, const QString& trace) {
        FileUtils::saveErrorIMLog(error, trace);
        FileUtils::saveOnErrorDetailLog(error);
    });
    framework::setErrorSink([](const QString& error) { FileUtils::saveErrorIMLog(error, QString()); });
}

QCoro::Task<> appMain(engine::Engine* engine, QStringList arguments)
{
    // The keyboard needs no set-up on this platform; the toolkit tracks it itself.
    const QString name = platform::currentProcessName();
    const QString runtimeFolder = platform::userRuntimeFolder();
    if (!platform::isFirstInstance(name, runtimeFolder)) {
        std::fputs("App is already running\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
        co_return;
    }
    // A start that shows nothing ends the program and gives its place up: an invisible process would
    // otherwise keep refusing the user's next start as a second instance.
    const auto endStart = [&name, &runtimeFolder](int exitCode) {
        platform::releaseInstance(name, runtimeFolder);
        QCoreApplication::exit(exitCode);
    };

    installCallWindows();
    const StartMode mode = chooseStartMode(arguments);
    switch (mode.kind) {
    case StartMode::Kind::TitleBar:
        // Web-view windows of this app have no title bar of their own to draw: nothing is left to run.
        endStart(0);
        co_return;
    case StartMode::Kind::SubWindow:
        if (!mode.error.isEmpty()) {
            FileUtils::writeToLogFile(QStringLiteral("secondary window not started: ") + mode.error);
            endStart(1);
            co_return;
        }
        framework::Translations::instance().setLocale(mode.language(), mode.country());
        if (!showSubWindow(engine, mode)) {
            endStart(1);
        }
        co_return;
    case StartMode::Kind::Main:
        break;
    }

    installErrorHooks();
    openRouteOnStartPage(developmentOpenRoute(arguments), developmentOpenArgument(arguments));
    co_await runStartupBody(mainStartupSteps());
}

} // namespace app
