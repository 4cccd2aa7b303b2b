// The desktop group panel of the development server's large group ("Difference Engine Society"), its record and
// members from the server's routes over loopback: as its owner (Grace Hopper) and as an ordinary member who may
// invite (Ada Lovelace), each with the grid expanded; the member card over the panel and the add-as-friend
// dialog of a member who is no friend; the member picker over the panel in its three modes with picks.
#include "app/chat_screen/group_pc_add_member_to_friend_view.h"
#include "app/chat_screen/group_pc_manager_view.h"
#include "app/chat_screen/group_pc_member_widget.h"
#include "app/chat_screen/pc_user_info_widget.h"
#include "app/groups/group_members_view.h"
#include "app/groups/group_pc_manager_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "tools/dev_server/dev_world.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

namespace {

struct PanelViewer {
    qint64 userId;
    const char* uuid;
    const char* nickName;
};

// A chat-page-sized window with the panel at its right edge, over the server's group, as the viewer.
class GroupPanelWindow {
public:
    explicit GroupPanelWindow(const PanelViewer& viewer) {
        app::UserData& user = app::UserData::instance();
        user.setToken(QStringLiteral("dev-token-%1").arg(viewer.userId));
        user.setUserId(QString::number(viewer.userId));
        user.setUuid(QString::fromLatin1(viewer.uuid));
        user.setNickName(QString::fromUtf8(viewer.nickName));
        window.resize(1066, 772);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0xFFF5F5F8));
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        app::OverlayHost::install(&window);
        panel = new app::GroupPCManagerView(&window);
        window.show();
        conversation = app::MessageBody::create(0, QStringLiteral("chgpdev502"));
        conversation->isGroup = true;
        panel->build(QStringLiteral("502"), conversation, true);
    }
    ~GroupPanelWindow() {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
        framework::Registry::instance().remove<app::GroupPCManagerController>({}, true);
    }
    bool loaded() {
        const auto arrived = [this] {
            app::GroupPCManagerController* owner = panel->controller();
            return owner && owner->groupModel && owner->groupModel->currentMemberType && owner->membersModel &&
                   panel->isVisible();
        };
        // The first requests to a server that has just started can fail on their connection: open once more.
        if (!settleEventsUntil(arrived)) {
            framework::Registry::instance().remove<app::GroupPCManagerController>({}, true);
            panel->build(QStringLiteral("502"), conversation, true);
        }
        const bool done = settleEventsUntil(arrived);
        app::GroupPCManagerController* owner = panel->controller();
        if (done) {
            owner->isShowAll.setValue(true);
        }
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->clearToasts();
        }
        return done;
    }

    QWidget window;
    app::GroupPCManagerView* panel = nullptr;
    app::MessageBodyPtr conversation;
};

// Grace Hopper's friends of the seed, as the contact store holds them once synced.
void seedFriends() {
    struct Seeded {
        qint64 userId;
        const char* nickName;
    };
    const Seeded seeded[] = {{10001, "Ada Lovelace"},   {10003, "Alan Turing"},    {10004, "Katherine Johnson"},
                             {10005, "Edsger Dijkstra"}, {10042, "Barbara Liskov"}, {10043, "Claude Shannon"},
                             {10044, "Donald Knuth"},    {10045, "Margaret Hamilton"}};
    for (const Seeded& one : seeded) {
        app::FriendList contact;
        contact.id = one.userId;
        contact.userId = one.userId;
        contact.userUUid = QStringLiteral("d3f1a001-0000-4000-8000-0000000%1").arg(one.userId);
        contact.nickName = QString::fromUtf8(one.nickName);
        contact.selfChannelName = QStringLiteral("dev_user_%1").arg(one.userId);
        app::MessageManagementService::instance().contacts().friends.add(one.userId, contact);
    }
}

// The picker of a mode over the panel, with the first picks ticked.
bool capturePicker(GroupPanelWindow& panel, app::GroupMembersMode mode, const QStringList& picks, const QString& path,
                   const Capture& capture) {
    QStringList members;
    for (const app::Members& member : panel.panel->controller()->membersModel->list.value_or(std::vector<app::Members>())) {
        members << member.userUUid.value_or(QString());
    }
    const std::optional<QString> groupId =
        mode == app::GroupMembersMode::createGroup ? std::nullopt : std::optional(QStringLiteral("502"));
    app::GroupMembersView* view = app::GroupMembersView::show(
        groupId, mode, mode == app::GroupMembersMode::createGroup ? std::nullopt : std::optional(members));
    bool ok = settleEventsUntil([view] { return !view->rows().isEmpty(); });
    for (const QString& uuid : picks) {
        view->controller()->tapCandidate(uuid);
    }
    ok &= capture(&panel.window, path, 700);
    app::OverlayHost::current()->dismissAll();
    // The picker leaves with a deferred delete, which the gallery's own event handling outside an event loop
    // does not carry out by itself; its controller goes with it.
    settleEventsUntil([] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !framework::Registry::instance().isRegistered<app::GroupMembersController>();
    });
    return ok;
}

} // namespace

bool captureGroupPanel(const QDir& out, const Capture& capture) {
    bool ok = true;
    QTemporaryDir folder;
    app::PreferencesStore::instance().load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    const GalleryDevServer devServer;
    framework::Registry& registry = framework::Registry::instance();
    {
        GroupPanelWindow owner({10002, "d3f1a001-0000-4000-8000-000000010002", "Grace Hopper"});
        ok &= owner.loaded();
        ok &= capture(&owner.window, out.filePath(QStringLiteral("group_panel_owner.png")), 900);

        seedFriends();
        const auto uuid = [](qint64 userId) { return QStringLiteral("d3f1a001-0000-4000-8000-0000000%1").arg(userId); };
        ok &= capturePicker(owner, app::GroupMembersMode::createGroup, {uuid(10003), uuid(10004), uuid(10043)},
                            out.filePath(QStringLiteral("member_picker_create.png")), capture);
        ok &= capturePicker(owner, app::GroupMembersMode::addFriendToGroup, {uuid(10044), uuid(10045)},
                            out.filePath(QStringLiteral("member_picker_add.png")), capture);
        ok &= capturePicker(owner, app::GroupMembersMode::deleteGroupNumber, {uuid(10001), uuid(10004)},
                            out.filePath(QStringLiteral("member_picker_remove.png")), capture);
        app::MessageManagementService::instance().contacts().friends.clear();
    }
    {
        GroupPanelWindow member({10001, "d3f1a001-0000-4000-8000-000000010001", "Ada Lovelace"});
        ok &= member.loaded();
        ok &= capture(&member.window, out.filePath(QStringLiteral("group_panel_member.png")), 900);

        // The card of the group's owner (a friend), opened from her tile.
        member.panel->controller()->membersOperation(
            0, [](app::ShowPCUserInfoWidgetEvent event) { app::GroupPCMemberWidget::showPCUserInfoWidget(event); },
            {}, {});
        ok &= settleEventsUntil([] {
            return app::OverlayHost::current() &&
                   qobject_cast<app::PCUserInfoWidget*>(app::OverlayHost::current()->topContent()) != nullptr;
        });
        ok &= capture(&member.window, out.filePath(QStringLiteral("group_member_card.png")), 700);
        app::OverlayHost::current()->dismissAll();

        // The add-as-friend dialog of a member who is no friend of Ada.
        app::FriendList katherine;
        katherine.userId = 10004;
        katherine.userUUid = QStringLiteral("d3f1a001-0000-4000-8000-000000010004");
        katherine.nickName = QStringLiteral("Katherine Johnson");
        member.panel->controller()->resetGreeting();
        app::GroupPCAddMemberToFriendView::show(katherine);
        ok &= capture(&member.window, out.filePath(QStringLiteral("group_add_friend.png")), 600);
    }
    registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    app::PreferencesStore::instance().unload();
    return ok;
}
