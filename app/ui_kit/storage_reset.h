#pragma once

#include "app/ui_kit/overlay_host.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace app {

// What clearing and restarting touch outside the stores; each part left empty keeps the app's own.
struct StorageResetServices {
    std::function<QString()> executablePath;
    // Starts the program directly (no shell); false with the reason when it cannot.
    std::function<bool(const QString& program, QString* error)> startDetached;
    std::function<void(int code)> exit;
    std::function<QCoro::Task<>(std::chrono::milliseconds)> wait;
    // The app's own data location (the application-support folder) and the databases folder.
    std::function<QString()> appDataFolder;
    std::function<QString()> databasesFolder;
};

// "Clear cache": the per-user database, the preferences, the databases and application-support folders,
// then a new instance of the program in place of this one, as on a first start.
class StorageReset final {
public:
    static void setServices(StorageResetServices services);

    // The confirmation pop-up; its confirm button clears and restarts.
    static OverlayHost::Id clearAllAppStorage();
    // What the confirmation runs: the waiting indicator, 1 s, then the stores closed and deleted, then
    // fullRestartApp. A failure closes the indicator and keeps the program open.
    static QCoro::Task<> clearAndRestart();
    // Gives the single-instance place up, starts the program and ends this one 1 s later; when the program
    // cannot be started the place is taken back, the indicator closed and the program stays open.
    static QCoro::Task<> fullRestartApp();

    // Whether target may be deleted: it is the app's data folder root itself or lies inside it, and it is
    // neither empty, "/", nor the home folder.
    [[nodiscard]] static bool isSafeDeletionTarget(const QString& root, const QString& target);
};

} // namespace app
