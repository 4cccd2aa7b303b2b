#include "app/service/version_check.h"
#include "app/settings/settings_controllers.h"
#include "app/shell/service_wiring.h"
#include "framework/registry.h"

namespace app {

void installSettingsHooks()
{
    VersionCheckServices services;
    // A newer version marks the settings home, when the main page has one.
    services.markSettings = [](const QString& serverVersion) {
        if (auto* me = framework::Registry::instance().tryFind<MeController>()) {
            me->hasNewVersion.setValue(true);
            me->newVersionName.setValue(serverVersion);
        }
    };
    setVersionCheckServices(std::move(services));
}

} // namespace app
