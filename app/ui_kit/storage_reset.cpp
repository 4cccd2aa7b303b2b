#include "app/ui_kit/storage_reset.h"

#include "app/core/console_log.h"
#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/service/database/database_tool.h"
#include "app/service/document_store_manager.h"
#include "app/service/local_files.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/dialogs.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <stdexcept>

namespace app {

namespace {
using namespace std::chrono_literals;

StorageResetServices defaultResetServices()
{
    return {
        [] { return QCoreApplication::applicationFilePath(); },
        [](const QString& program, QString* error) {
            QProcess process;
            process.setProgram(program);
            const bool started = process.startDetached();
            if (!started && error) {
                *error = process.errorString();
            }
            return started;
        },
        [](int code) { QCoreApplication::exit(code); },
        [](std::chrono::milliseconds interval) -> QCoro::Task<> { co_await QCoro::sleepFor(interval); },
        [] { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); },
        [] { return DataBaseTool::defaultFolder(); },
    };
}

StorageResetServices& resetServices()
{
    static StorageResetServices installed = defaultResetServices();
    return installed;
}

struct Indicator {
    QPointer<OverlayHost> host;
    OverlayHost::Id id = 0;
};

Indicator& indicator()
{
    static Indicator shown;
    return shown;
}

void showIndicator()
{
    Indicator& shown = indicator();
    shown.host = OverlayHost::current();
    shown.id = shown.host ? shown.host->showDialog(new LoadingBox(QString()), false) : 0;
}

void closeIndicator()
{
    Indicator& shown = indicator();
    if (shown.host && shown.id != 0) {
        shown.host->dismissId(shown.id);
    }
    shown.id = 0;
}

void console(const QString& line)
{
    ConsoleLog::write(line);
}

// Deletes a folder of the app's own data with everything in it; a missing one is skipped.
bool deleteOwnFolder(const QString& root, const QString& folder)
{
    if (!QFileInfo(folder).exists()) {
        return false;
    }
    if (!StorageReset::isSafeDeletionTarget(root, folder)) {
        throw std::runtime_error(
            ("refusing to delete " + folder + ", which is not the app's own data").toStdString());
    }
    if (!QDir(folder).removeRecursively()) {
        throw std::runtime_error(("cannot delete " + folder).toStdString());
    }
    return true;
}
} // namespace

void StorageReset::setServices(StorageResetServices next)
{
    const StorageResetServices base = defaultResetServices();
    resetServices().executablePath =
        next.executablePath ? std::move(next.executablePath) : base.executablePath;
    resetServices().startDetached = next.startDetached ? std::move(next.startDetached) : base.startDetached;
    resetServices().exit = next.exit ? std::move(next.exit) : base.exit;
    resetServices().wait = next.wait ? std::move(next.wait) : base.wait;
    resetServices().appDataFolder = next.appDataFolder ? std::move(next.appDataFolder) : base.appDataFolder;
    resetServices().databasesFolder =
        next.databasesFolder ? std::move(next.databasesFolder) : base.databasesFolder;
}

bool StorageReset::isSafeDeletionTarget(const QString& root, const QString& target)
{
    if (root.trimmed().isEmpty() || target.trimmed().isEmpty()) {
        return false;
    }
    const QString base = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
    const QString home = QDir::cleanPath(QDir::homePath());
    for (const QString& forbidden : {QStringLiteral("/"), home, QDir::cleanPath(QDir::rootPath())}) {
        if (base == forbidden || path == forbidden) {
            return false;
        }
    }
    // The root must itself be a folder below the home folder's own level, never a parent of it.
    if (home.startsWith(base + QLatin1Char('/'))) {
        return false;
    }
    const QString resolvedBase = QFileInfo(base).exists() ? QFileInfo(base).canonicalFilePath() : base;
    const QString resolvedPath = QFileInfo(path).exists() ? QFileInfo(path).canonicalFilePath() : path;
    return resolvedPath == resolvedBase || LocalFiles::liesInside(base, path);
}

OverlayHost::Id StorageReset::clearAllAppStorage()
{
    return showMyPopUp(
        framework::translate(QStringLiteral("confirm")), framework::translate(QStringLiteral("cancel")),
        framework::translate(QStringLiteral("prompt")),
        framework::translate(QStringLiteral("After clearing the cache the App will be closed automatically")),
        [] {
            if (OverlayHost* host = OverlayHost::current()) {
                host->dismiss();
            }
            framework::startTask(clearAndRestart(), QStringLiteral("clear storage"));
        });
}

QCoro::Task<> StorageReset::clearAndRestart()
{
    try {
        showIndicator();
        co_await resetServices().wait(1000ms);
        DataBaseTool& database = DataBaseTool::instance();
        if (database.isDataBaseOpen()) {
            co_await database.closeDataBase();
            console(QStringLiteral("✅ Database closed."));
        }
        PreferencesStore& preferences = PreferencesStore::instance();
        preferences.clear();
        LogUtil::d(QStringLiteral("Preferences cleared."));
        // Nothing may write into the folders once they are gone: the new instance must find them as on a
        // first start. The preferences, the application log and its document stores stop here.
        preferences.unload();
        FileUtils::setStore({});
        DocumentStoreManager::instance().close();

        const QString root = resetServices().appDataFolder();
        const QString databases = resetServices().databasesFolder();
        if (deleteOwnFolder(root, databases)) {
            console(QStringLiteral("✅ Database folder deleted: ") + databases);
        }
        if (deleteOwnFolder(root, root)) {
            console(QStringLiteral("✅ Application support directory deleted."));
        }
        console(QStringLiteral("✅ All local storage and cache cleared."));
    } catch (...) {
        closeIndicator();
        ConsoleLog::write(
            QStringLiteral("❌ Error clearing app storage: ") + exceptionText(std::current_exception()), true);
        co_return;
    }
    co_await fullRestartApp();
}

QCoro::Task<> StorageReset::fullRestartApp()
{
    const QString name = platform::currentProcessName();
    const QString runtime = platform::userRuntimeFolder();
    try {
        const QString program = resetServices().executablePath();
        console(QStringLiteral("🔁 Launching: ") + program);
        if (!QFileInfo(program).isFile()) {
            ConsoleLog::write(QStringLiteral("❌ EXE not found: ") + program, true);
            closeIndicator();
            co_return;
        }
        // The new instance would take this one for a running first instance and end at once.
        platform::releaseInstance(name, runtime);
        QString error;
        if (!resetServices().startDetached(program, &error)) {
            throw std::runtime_error(error.toStdString());
        }
        co_await resetServices().wait(1000ms);
        resetServices().exit(0);
    } catch (...) {
        ConsoleLog::write(QStringLiteral("❌ Restart failed: ") + exceptionText(std::current_exception()),
                          true);
        // Still the running instance: the place is taken back.
        (void)platform::isFirstInstance(name, runtime);
        closeIndicator();
    }
}

} // namespace app
