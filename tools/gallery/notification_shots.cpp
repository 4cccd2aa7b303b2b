// The notification pages against the development server's world: the notification settings, the notification
// centre with its index bar's indicator showing, and the floating message button expanded and collapsed over a
// page.
#include "app/core/lifecycle_timer.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/settings/message_floating.h"
#include "app/settings/notifi_list.h"
#include "app/settings/notifi_setting.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

namespace {

// A window of the main window's size holding one page.
struct PageWindow {
    // The page is reparented to the window and so is destroyed with it. The overlay host is
    // installed before the window is shown.
    explicit PageWindow(QWidget* page, QSize size = {420, 720})
    {
        window.resize(size);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page->setParent(&window);
        layout->addWidget(page);
        app::OverlayHost::install(&window);
        window.show();
    }
    QWidget window;
};

} // namespace

// Sets up a signed-in user, the server and the permission answers once, then shows each page in
// its own block. Each page's window is closed at the end of its block, and its controller is
// removed from the registry only afterwards, so no page outlives its controller.
bool captureNotificationPages(const QDir& out, const Capture& capture)
{
    bool ok = true;
    QTemporaryDir folder;
    app::PreferencesStore& store = app::PreferencesStore::instance();
    // The preferences go to a file in a temporary folder, so the values set below do not reach any
    // other preferences file.
    store.load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    app::UserData& user = app::UserData::instance();
    user.setToken(QStringLiteral("dev-token-10001"));
    user.setUserId(QStringLiteral("10001"));
    user.setFloatingShock(true);
    const GalleryDevServer devServer;
    framework::Registry& registry = framework::Registry::instance();
    app::NotificationPermission granted;
    // The answer comes through a timer of zero length, so it arrives from the event loop after the
    // asking call has returned, never inside it.
    granted.askGranted = [](std::function<void(bool)> answer) {
        QTimer::singleShot(0, [answer] { answer(true); });
    };
    granted.openSettings = [] {};
    // Has to come before the controller is created below, and is set back to an empty permission
    // once that controller is gone.
    app::NotifiSettingController::setDefaultPermission(granted);
    {
        auto& settings = registry.put<app::NotifiSettingController>(std::make_unique<app::NotifiSettingController>());
        PageWindow shown(new app::NotifiSettingView);
        // Waits until both switches are on, so the picture does not catch the page in its state
        // before loading.
        ok &= settleEventsUntil([&] { return settings.notificationEnabled && settings.displayDetail; });
        ok &= capture(&shown.window, out.filePath(QStringLiteral("notification_settings.png")), 300);
    }
    registry.remove<app::NotifiSettingController>();
    app::NotifiSettingController::setDefaultPermission({});
    {
        auto& list = registry.put<app::NotifiListController>(std::make_unique<app::NotifiListController>());
        PageWindow shown(new app::NotifiListView);
        ok &= settleEventsUntil([&] { return list.groups().size() >= 7; });
        ok &= capture(&shown.window, out.filePath(QStringLiteral("notification_centre.png")), 1500);
        // A touch on the index bar's fourth slot: the list jumps there and the indicator shows beside it.
        list.onIndexBarDown(3.5 * app::NotifiIndexBar::kSlot);
        // 3.5 slots is the middle of the fourth one, which reaches from 3 to 4. The drag is ended
        // only after this capture, so the picture is taken while the touch still holds.
        ok &= capture(&shown.window, out.filePath(QStringLiteral("notification_centre_indicator.png")), 600);
        list.onIndexBarDragEnd();
    }
    registry.remove<app::NotifiListController>();
    {
        user.setShowFloating(true);
        auto* page = new QLabel(QStringLiteral("The page under the floating button"));
        page->setAlignment(Qt::AlignCenter);
        app::fillBackground(page, Qt::white);
        PageWindow shown(page, {640, 420});
        // Declared after the window it lies on, so it is destroyed first.
        app::MessageFloatingWindow floating(&shown.window);
        // The controller is looked up here, not created, so the floating window has to be made
        // before this line.
        auto& controller = registry.find<app::MessageFloatingController>();
        controller.onChangeShowFloating(true);
        ok &= settleEventsUntil([&] { return controller.unreadCount.value() > 0 && floating.button(); });
        ok &= capture(&shown.window, out.filePath(QStringLiteral("floating_button.png")), 300);
        // Dragging 80 pixels to the right and letting go brings the button into its collapsed form
        // for the second picture.
        floating.button()->dragBy({80, 0});
        floating.button()->endDrag();
        ok &= capture(&shown.window, out.filePath(QStringLiteral("floating_button_collapsed.png")), 300);
        controller.onChangeShowFloating(false);
    }
    registry.remove<app::MessageFloatingController>({}, true);
    // Removes the shared repository too, so a scene that runs later and checks for one will
    // register its own.
    registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    // Unloaded while the temporary folder still exists; the folder is deleted when the function
    // returns.
    store.unload();
    return ok;
}
