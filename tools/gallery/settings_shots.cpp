// The desktop settings frame of the development server's signed-in account, with no pane chosen and with
// the version pane, its notice count and verification coming from the development server over loopback.
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/settings/pc_settings_view.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "tools/dev_server/dev_world.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

// Uses one window for its three shots and changes only settingsPageIndex between them.
// MeController is put before the view, which receives no controller, and removed after the window
// has gone. A failed wait or capture makes the result false without skipping the shots after it.
bool captureSettingsFrame(const QDir& out, const Capture& capture)
{
    bool ok = true;
    QTemporaryDir folder;
    app::PreferencesStore& store = app::PreferencesStore::instance();
    signInSettingsAccount(store, folder);
    const GalleryDevServer devServer;
    framework::Registry& registry = framework::Registry::instance();
    auto& me = registry.put<app::MeController>(std::make_unique<app::MeController>());
    {
        QWidget window;
        window.resize(1000, 720);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new app::PCSettingsView(&window));
        app::OverlayHost::install(&window);
        window.show();
        // Two conditions: -1 says that the frame stands with no pane chosen, and an unread count
        // above zero says that the server's answer has arrived. With the first alone, the frame
        // could be captured without its notice count.
        ok &= settleEventsUntil([&] { return me.settingsPageIndex.value() == -1 && me.walletUnreadCount.value() > 0; });
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->clearToasts();
        }
        ok &= capture(&window, out.filePath(QStringLiteral("settings_frame.png")), 600);
        // Writing the index is all it takes to change the pane; no request is waited for here,
        // just the settle time given to the capture.
        me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::version));
        ok &= capture(&window, out.filePath(QStringLiteral("settings_version_pane.png")), 300);
        me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::versionBuild));
        ok &= capture(&window, out.filePath(QStringLiteral("settings_build_pane.png")), 300);
    }
    registry.remove<app::MeController>({}, true);
    registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    // Comes after the removals and before the temporary folder deletes itself on return.
    store.unload();
    return ok;
}
