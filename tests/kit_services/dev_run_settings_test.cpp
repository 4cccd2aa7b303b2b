// The development server's run settings reach the kit: a maintenance window is stored at start, and a newer
// version is offered through the version check and downloaded from the server into Downloads.
#include "app/core/common_dialog.h"
#include "app/service/files/network_tool.h"
#include "app/service/user_data.h"
#include "app/service/version_check.h"
#include "app/ui_kit/new_version_dialog.h"
#include "tests/kit_services/kit_fixture.h"
#include "tools/dev_server/run_settings.h"

#include <QDir>
#include <QFile>

namespace {

using namespace kit_tests;

class DevRunSettings : public KitTest {};

TEST_F(DevRunSettings, AMaintenanceWindowIsStoredAtStart)
{
    devserver::RunSettings settings;
    settings.maintenanceWindow = std::make_pair(qint64(1'700'000'000), qint64(1'700'003'600));
    devserver::installRunSettings(server, settings);
    run(app::MaintenanceGate::checkServiceApi());
    EXPECT_EQ(app::UserData::instance().serverStatus(), 1);
    int opened = 0;
    run(app::MaintenanceGate::checkService([&] { ++opened; }));
    EXPECT_EQ(opened, 0);
    auto* alert = top<app::ServiceStopAlert>();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->message().contains(QStringLiteral("2023/11/15/06:13 - 2023/11/15/07:13")));
}

TEST_F(DevRunSettings, ANewerVersionIsOfferedAndItsFileDownloads)
{
    devserver::RunSettings settings;
    settings.newerVersion = QStringLiteral("99.0.0");
    devserver::installRunSettings(server, settings);
    const QString downloads = folder.filePath(QStringLiteral("Downloads"));
    app::NewVersionDialog::setServices(
        {[downloads] { return downloads; }, {}, [](const QString&) { return true; }, [](int) {}});
    app::installUiKitStrategies();
    app::setNetworkToolRepository(repository.get());
    app::setVersionCheckServices({[] { return QStringLiteral("2.9.9.15"); }, [](const QString&) {}, {}, {}});

    run(app::NetworkTool::getAppVersionInfo());
    auto* alert = top<app::NewVersionAlert>();
    ASSERT_NE(alert, nullptr) << "the server's address is https, so the update is offered";
    ASSERT_NE(alert->cancelButton(), nullptr) << "not a forced update";
    click(alert->updateButton());
    ASSERT_TRUE(testing_support::waitUntil([&] { return top<app::DownloadFinishedView>() != nullptr; }));
    const QStringList files = QDir(downloads).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile file(QDir(downloads).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), devserver::updateFileContent());

    app::setVersionCheckServices({});
    app::setNetworkToolRepository(nullptr);
    app::NewVersionDialog::setServices({});
    app::CommonDialog::instance().setStrategy(nullptr);
}

} // namespace
