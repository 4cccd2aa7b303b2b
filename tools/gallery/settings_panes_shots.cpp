// The desktop settings frame's password, language, line and feedback panes and the newer layout's language,
// line and feedback pages, against the development server's world over loopback.
#include "app/account/change_pwd_controller.h"
#include "app/service/http/check_net_work.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/settings/feedback_controller.h"
#include "app/settings/feedback_views.h"
#include "app/settings/language_controller.h"
#include "app/settings/language_views.h"
#include "app/settings/line_views.h"
#include "app/settings/pc_settings_view.h"
#include "app/settings/settings_controllers.h"
#include "app/settings/switch_line_controller.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "framework/translations.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

using PanesCapture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

// Takes the desktop panes in one window by moving settingsPageIndex from pane to pane, then the
// newer pages one at a time without a frame. Both parts share the controllers registered here,
// which is why these are removed only after the last page is gone. Failed waits and captures are
// gathered in the result and do not stop the later shots.
bool captureSettingsPanes(const QDir& out, const PanesCapture& capture)
{
    bool ok = true;
    QTemporaryDir folder;
    app::PreferencesStore& store = app::PreferencesStore::instance();
    signInSettingsAccount(store, folder);
    // Stored before MeController is built, so the label is already there for anything that reads
    // it from the store while starting.
    store.setString(QString::fromLatin1(app::prefs::kPubnubOriginLabel), QStringLiteral("Local line B"));
    const GalleryDevServer devServer;
    // The line list is a cached request, which asks the network only while the app counts as connected.
    app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
    framework::Registry& registry = framework::Registry::instance();
    auto& me = registry.put<app::MeController>(std::make_unique<app::MeController>());
    // As the main page's binding registers them.
    registry.lazyPut<app::ChangePwdController>([] { return std::make_unique<app::ChangePwdController>(); });
    // The lazy registrations hand over a factory instead of an object; find() further down returns
    // the controller itself.
    registry.lazyPut<app::LanguageController>([] { return std::make_unique<app::LanguageController>(); });
    registry.lazyPut<app::SwitchLineController>([] { return std::make_unique<app::SwitchLineController>(); });
    registry.lazyPut<app::FeedbackController>([] { return std::make_unique<app::FeedbackController>(); });
    {
        QWidget window;
        window.resize(1000, 720);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new app::PCSettingsView(&window));
        app::OverlayHost::install(&window);
        window.show();
        // An index of -1 means that no pane is chosen. Waiting for it lets the frame finish its
        // start before the first pane is selected.
        ok &= settleEventsUntil([&] { return me.settingsPageIndex.value() == -1; });
        // The form is filled through the controller before its pane is opened. The two new
        // passwords differ in their last character, and the error is written directly, so the shot
        // needs neither a submit nor an answer from the server.
        auto& password = registry.find<app::ChangePwdController>();
        password.oldPassword.setValue(QStringLiteral("a1"));
        password.newPassword.setValue(QStringLiteral("secret12"));
        password.newVisible.setValue(true);
        password.repeatPassword.setValue(QStringLiteral("secret13"));
        password.errorText.setValue(framework::translate(QStringLiteral("password_error")));
        me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::changePwd));
        ok &= capture(&window, out.filePath(QStringLiteral("settings_password_pane.png")), 300);
        auto& languages = registry.find<app::LanguageController>();
        me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::language));
        // Without this wait the shot could show the pane before its languages are there.
        ok &= settleEventsUntil([&] { return languages.isLoaded.value(); });
        ok &= capture(&window, out.filePath(QStringLiteral("settings_language_pane.png")), 300);
        auto& lines = registry.find<app::SwitchLineController>();
        // The same name as the label stored at the start, so the current line and the stored one
        // agree.
        me.currentLineName.setValue(QStringLiteral("Local line B"));
        me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::switchLine));
        // Tests for exactly three lines, not for at least one. If the development server's set of
        // lines grows or shrinks, this number has to follow or the scene reports failure.
        ok &= settleEventsUntil([&] { return lines.lines().size() == 3; });
        ok &= capture(&window, out.filePath(QStringLiteral("settings_line_pane.png")), 300);
        registry.find<app::FeedbackController>().description.setValue(
            QStringLiteral("Since this morning the call bubble stays after the call has ended."));
        me.settingsPageIndex.setValue(static_cast<int>(app::SettingsPane::feedback));
        ok &= capture(&window, out.filePath(QStringLiteral("settings_feedback_pane.png")), 300);
        // The toasts are cleared while the window that carries the host still exists.
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->clearToasts();
        }
    }
    {
        // Pairs each file name with a factory, so that a page is built only when its turn comes
        // and is gone before the next one starts.
        const std::pair<const char*, std::function<QWidget*()>> pages[] = {
            {"language_page.png", [] { return new app::ZavezozorLanguageView; }},
            {"switch_line_page.png", [] { return new app::ZavezozorSwitchLineView; }},
            {"feedback_page.png", [] { return new app::ZavezozorFeedbackView; }},
        };
        for (const auto& [name, make] : pages) {
            // The page has no parent widget that would delete it, so the unique_ptr owns it and
            // frees it at the end of each pass.
            std::unique_ptr<QWidget> page(make());
            page->resize(420, 720);
            ok &= capture(page.get(), out.filePath(QString::fromLatin1(name)), 300);
        }
    }
    registry.remove<app::ChangePwdController>({}, true);
    registry.remove<app::LanguageController>({}, true);
    registry.remove<app::SwitchLineController>({}, true);
    registry.remove<app::FeedbackController>({}, true);
    registry.remove<app::MeController>({}, true);
    // Registered under a tag, so it has to be removed with the same tag; the empty name used for
    // the controllers would not match it.
    registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    // The store is unloaded while the temporary folder still exists. QTemporaryDir deletes its
    // directory when it goes out of scope on return.
    store.unload();
    return ok;
}
