// The profile of the development server's signed-in account: the desktop personal information panel and
// its IM number pane inside the settings frame, the profile-completion page after a refused save (its red
// borders) and the IM number page of the newer layout.
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/settings/pc_settings_view.h"
#include "app/settings/profile_controllers.h"
#include "app/settings/profile_pages.h"
#include "app/settings/profile_panes.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/pc_common_form_field.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

using ProfileCapture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

// Signs an account in, starts the server and then shows three windows one after another, each in
// its own block so that it is destroyed before the next. The stores and the registry are shared by
// the whole process, so what was set up is taken down at the end.
bool captureProfile(const QDir& out, const ProfileCapture& capture)
{
    bool ok = true;
    // The preferences live in a temporary folder that is deleted on return, which keeps these
    // settings apart from those of a real user. The store is unloaded before that happens.
    QTemporaryDir folder;
    app::PreferencesStore& store = app::PreferencesStore::instance();
    store.load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    app::UserData& user = app::UserData::instance();
    user.setToken(QStringLiteral("dev-token-10001"));
    // The same number, 10001, appears in the token, the user id and the avatar path below, and so
    // ties all three to one account.
    user.setUserId(QStringLiteral("10001"));
    user.setNickName(QStringLiteral("Ada Lovelace"));
    user.setAutoId(QStringLiteral("2000001"));
    const GalleryDevServer devServer;
    // The address contains the server's origin, so it can be put together only after the server
    // exists.
    store.setString(QString::fromLatin1(app::prefs::kFaceUrl),
                    QStringLiteral("https://") + devServer.server.origin() + devserver::avatarPath(10001));
    framework::Registry& registry = framework::Registry::instance();
    // The reference stays usable until the controller is removed at the end, after the windows
    // that show it.
    auto& me = registry.put<app::MeController>(std::make_unique<app::MeController>());
    {
        QWidget window;
        window.resize(1000, 720);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new app::PCSettingsView(&window));
        app::OverlayHost::install(&window);
        window.show();
        // The index has to reach -1 before a pane is chosen, or the choice could be overwritten.
        // Running out of time here counts as a failure of the scene.
        ok &= settleEventsUntil([&] { return me.settingsPageIndex.value() == -1; });
        me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::personalInfo));
        ok &= capture(&window, out.filePath(QStringLiteral("profile_panel.png")), 800);
        auto* pane = window.findChild<app::PCPersonalInfoView*>();
        // A missing panel is reported as a failure, but the remaining scenes still run.
        ok &= pane != nullptr;
        if (pane) {
            pane->pushImPane();
            // The pane may appear only after some events, so it is waited for and then looked up
            // again. If it never comes, the shot is taken without the text.
            settleEventsUntil([&] { return window.findChild<app::PCChangeIMView*>() != nullptr; });
            if (auto* imPane = window.findChild<app::PCChangeIMView*>()) {
                imPane->field()->field()->setText(QStringLiteral("ada"));
            }
            ok &= capture(&window, out.filePath(QStringLiteral("profile_im_pane.png")), 400);
        }
        // Toasts are cleared while their window still exists, so none is carried into the next
        // scene.
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->clearToasts();
        }
    }
    {
        // The profile completion of a new account: no avatar, a one-letter nickname, a short IM number.
        store.setString(QString::fromLatin1(app::prefs::kFaceUrl), QString());
        // A controller left from the settings window would still hold the earlier profile. It is
        // dropped after the avatar has been emptied, so the new one starts from the changed
        // settings.
        registry.remove<app::PersonalInforController>({}, true);
        registry.lazyPut<app::PersonalInforController>([] { return std::make_unique<app::PersonalInforController>(); });
        // Fetched before the page is built, so that the values entered below go into the
        // controller the page shows.
        auto& profile = registry.find<app::PersonalInforController>();
        QWidget window;
        window.resize(420, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::ZavezozorEditPersonalInfoView(&window);
        layout->addWidget(page);
        app::OverlayHost::install(&window);
        window.show();
        profile.nicknameInput.setValue(QStringLiteral("A"));
        profile.imInput.setValue(QStringLiteral("ada1"));
        // The save runs as a task and returns before it is done, hence the wait for the nickname
        // field to turn invalid.
        framework::startTask(profile.changeInfo(), QStringLiteral("gallery completion"));
        settleEventsUntil([&] { return page->nicknameShowsInvalid(); });
        ok &= capture(&window, out.filePath(QStringLiteral("profile_completion_invalid.png")), 400);
    }
    {
        registry.lazyPut<app::Myimcontroller>([] { return std::make_unique<app::Myimcontroller>(); });
        QWidget window;
        window.resize(420, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The page receives the controller by reference, so the controller is removed only after
        // this block has destroyed the window.
        layout->addWidget(new app::MyImPage(registry.find<app::Myimcontroller>(), &window));
        window.show();
        ok &= capture(&window, out.filePath(QStringLiteral("profile_my_im.png")), 400);
    }
    // Controllers go first, then the repository, and the store last, so nothing is taken away
    // while a controller could still need it.
    registry.remove<app::Myimcontroller>({}, true);
    registry.remove<app::PersonalInforController>({}, true);
    registry.remove<app::MeController>({}, true);
    registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    store.unload();
    return ok;
}
