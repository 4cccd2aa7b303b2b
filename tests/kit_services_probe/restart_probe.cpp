// A small program over the app code for the restart test. Started with "seed" it fills its stores (the
// preferences, the per-user database, the application log) and then clears everything and restarts
// itself the way "Clear cache" does. Started without arguments it behaves as a fresh instance: it takes the
// single-instance place (or ends saying the app is running), writes what it found to $PROBE_REPORT, and
// runs until it is ended.
#include "app/core/file_utils.h"
#include "app/service/database/database_tool.h"
#include "app/service/document_store_manager.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/storage_reset.h"
#include "framework/task.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>

#include <cstdio>

namespace {

QCoro::Task<> seedAndClear()
{
    app::PreferencesStore::instance().setString(QStringLiteral("seeded"), QStringLiteral("yes"));
    auto opening =
        app::DataBaseTool::instance().openDataBase(QStringLiteral("ch_probe"), QStringLiteral("7"));
    co_await std::move(opening);
    app::DocumentStoreManager::instance().openDataBase();
    app::FileUtils::writeToLogFile(QStringLiteral("probe seeded"));
    co_await app::StorageReset::clearAndRestart();
}

void report()
{
    const QString databases = app::DataBaseTool::defaultFolder();
    QString text = QStringLiteral("pid=%1\n").arg(QCoreApplication::applicationPid());
    text += QStringLiteral("seeded=%1\n")
                .arg(app::PreferencesStore::instance().getString(QStringLiteral("seeded")));
    text += QStringLiteral("databases=%1\n")
                .arg(QFileInfo::exists(databases) ? QStringLiteral("present") : QStringLiteral("absent"));
    QSaveFile file(qEnvironmentVariable("PROBE_REPORT"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(text.toUtf8());
        file.commit();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murvel"));
    const QString name = platform::currentProcessName();
    if (!platform::isFirstInstance(name, platform::userRuntimeFolder())) {
        std::fputs("App is already running\n", stdout);
        return 0;
    }
    const bool seed = application.arguments().contains(QStringLiteral("seed"));
    if (!seed) {
        // Looked at before anything opens a store, as a first start finds it.
        QTimer::singleShot(0, [] {
            app::PreferencesStore::instance().load();
            report();
        });
        return QApplication::exec();
    }
    app::PreferencesStore::instance().load();
    framework::startTask(seedAndClear(), QStringLiteral("probe"));
    return QApplication::exec();
}
