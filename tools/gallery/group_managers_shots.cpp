// The administrators of the development server's group "Analytical Engine" (501), owned by Ada Lovelace, from
// the server's routes over loopback: the desktop administrators dialog over the group panel and its operation
// dialog in add mode with picks; the newer layout's administrators page, grid page and operation page with
// picks and a search.
#include "app/chat_screen/group_pc_manager_view.h"
#include "app/groups/group_chat_manager_controller.h"
#include "app/groups/group_chat_managers_controller.h"
#include "app/groups/group_managers_pages.h"
#include "app/groups/group_pc_manager_controller.h"
#include "app/groups/pc_group_chat_managers_controller.h"
#include "app/groups/pc_group_chat_managers_view.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

namespace {

// The desktop scene's conversation channel "chgpdev501" repeats this number, so the two have to
// change together.
const QString kGroup = QStringLiteral("501");

// The uuid is the one seededUuid gives for 10001, so the signed-in user and the ids used for picks
// follow one pattern.
void signInAsAda() {
    app::UserData& user = app::UserData::instance();
    user.setToken(QStringLiteral("dev-token-10001"));
    user.setUserId(QStringLiteral("10001"));
    user.setUuid(QStringLiteral("d3f1a001-0000-4000-8000-000000010001"));
    user.setNickName(QStringLiteral("Ada Lovelace"));
}

// The last block of a uuid has twelve digits: seven zeros here and the id, so 10042 ends in
// "000000010042". Nothing is padded, so only five-digit ids give a well-formed result.
QString seededUuid(qint64 userId) {
    return QStringLiteral("d3f1a001-0000-4000-8000-0000000%1").arg(userId);
}

bool captureDesktop(const QDir& out, const Capture& capture) {
    bool ok = true;
    framework::Registry& registry = framework::Registry::instance();
    QWidget window;
    window.resize(1066, 772);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0xFFF5F5F8));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    app::OverlayHost::install(&window);
    auto* panel = new app::GroupPCManagerView(&window);
    window.show();
    app::MessageBodyPtr conversation = app::MessageBody::create(0, QStringLiteral("chgpdev501"));
    conversation->isGroup = true;
    panel->build(kGroup, conversation, true);
    // The controller is looked up on every check, because the second try below replaces it and a
    // kept pointer would dangle. The viewer's member type is awaited along with the group record
    // and the members.
    const auto loaded = [panel] {
        app::GroupPCManagerController* owner = panel->controller();
        return owner && owner->groupModel && owner->groupModel->currentMemberType && owner->membersModel;
    };
    // Opens the panel a second time if the first load does not arrive. The old controller is
    // removed first so that build starts without it, and only the second wait counts towards the
    // result.
    if (!settleEventsUntil(loaded)) {
        registry.remove<app::GroupPCManagerController>({}, true);
        panel->build(kGroup, conversation, true);
        ok &= settleEventsUntil(loaded);
    }
    panel->controller()->showGroupManagersOperationDialog(&app::GroupPCManagerView::showPCGroupChatManagersView);
    // The dialog's controller is expected in the registry once the dialog is open. If it is not
    // there, the scene answers false and the operation picture is skipped, but the window is still
    // captured and the cleanup still runs.
    auto* managers = registry.tryFind<app::PCGroupChatManagersController>();
    ok &= managers && settleEventsUntil([managers] { return !managers->administrators.isEmpty(); });
    // Toasts raised while loading would otherwise lie over the dialog in the picture.
    app::OverlayHost::current()->clearToasts();
    ok &= capture(&window, out.filePath(QStringLiteral("group_managers_dialog.png")), 700);

    if (managers) {
        // The administrators take the positions from 0 to size - 1, so this argument is one past
        // the last: with two administrators it is 2. That opens the operation dialog for adding.
        managers->managersOperation(int(managers->administrators.size()),
                                    &app::PCManagersWidget::showGroupManagersOperationView);
        ok &= settleEventsUntil([managers] { return !managers->members.isEmpty(); });
        for (const qint64 id : {10003, 10042}) {
            managers->addOrRemoveCheckItem(seededUuid(id), id);
        }
        ok &= capture(&window, out.filePath(QStringLiteral("group_managers_operation_add.png")), 700);
    }
    // The dialogs are dismissed before their controllers are removed, and the administrators'
    // controller goes before the panel's, which was there first.
    app::OverlayHost::current()->dismissAll();
    registry.remove<app::PCGroupChatManagersController>({}, true);
    registry.remove<app::GroupPCManagerController>({}, true);
    return ok;
}

// The pages are constructed without being handed a controller, so both controllers are registered
// and loaded before the first page and removed after the last. There is no second try at loading
// here; the desktop scene has already used the same server.
bool captureNewer(const QDir& out, const Capture& capture) {
    bool ok = true;
    framework::Registry& registry = framework::Registry::instance();
    auto settings = std::make_unique<app::GroupChatManagerController>();
    settings->routeArgument = [] { return kGroup; };
    app::GroupChatManagerController& made = registry.put(std::move(settings));
    ok &= settleEventsUntil([&made] { return made.groupModel && made.groupModel->currentMemberType; });
    app::GroupChatManagersController& managers = registry.put(std::make_unique<app::GroupChatManagersController>());
    ok &= settleEventsUntil([&managers] { return !managers.administrators.isEmpty(); });

    // Each page gets its own window and overlay host, and is destroyed with that window when the
    // lambda returns.
    const auto page = [&](QWidget* content, const char* name) {
        QWidget window;
        window.resize(390, 780);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        content->setParent(&window);
        layout->addWidget(content);
        window.show();
        app::OverlayHost::install(&window);
        ok &= capture(&window, out.filePath(QString::fromLatin1(name)), 600);
    };
    page(new app::GroupManagerMemberView, "newer_group_managers_page.png");
    page(new app::GroupChatManagersView, "newer_group_managers_grid.png");

    // As on the desktop, the position one past the last administrator stands for adding. No
    // function to show a view is passed here; the scene creates the operation page itself, after
    // the candidates have arrived and the picks are made.
    managers.managersOperation(int(managers.administrators.size()));
    ok &= settleEventsUntil([&managers] { return !managers.candidates.isEmpty(); });
    for (const qint64 id : {10003, 10041}) {
        managers.addOrRemoveCheckItem(seededUuid(id), id);
    }
    auto* operation = new app::GroupManagersOperationView;
    // The search text is set before the page is shown, and nothing waits for its result apart from
    // the settle time given to capture.
    operation->searchView()->field()->setText(QStringLiteral("ar"));
    page(operation, "newer_group_managers_operation.png");

    registry.remove<app::GroupChatManagersController>({}, true);
    registry.remove<app::GroupChatManagerController>({}, true);
    return ok;
}

} // namespace

// The server must exist before either scene, since its constructor registers the repository. Using
// &= rather than && lets the newer pages be captured even when the desktop scene has failed.
bool captureGroupManagers(const QDir& out, const Capture& capture) {
    QTemporaryDir folder;
    app::PreferencesStore::instance().load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    const GalleryDevServer devServer;
    signInAsAda();
    bool ok = captureDesktop(out, capture);
    ok &= captureNewer(out, capture);
    return ok;
}
