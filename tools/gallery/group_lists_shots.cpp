// The newer layout's lists of groups: the member grid of the development server's large group "Computing
// Pioneers Guild" (503) as its owner Ada Lovelace sees it and a search among its members, from the server's
// routes over loopback; the list of groups with its footer and the list of service numbers.
#include "app/groups/contact_group_chat_list_controller.h"
#include "app/groups/contact_group_chat_search_list_controller.h"
#include "app/groups/group_chat_list_view.h"
#include "app/groups/group_more_member_controller.h"
#include "app/groups/group_more_member_view.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/overlay_host.h"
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

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

namespace {

// Takes a content widget made without a parent and gives it to a window on the stack, so the
// widget is destroyed on return. A controller that the widget refers to must therefore outlive
// this call.
bool groupListsPage(QWidget* content, const QString& path, const Capture& capture) {
    QWidget window;
    window.resize(390, 780);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(&window);
    layout->addWidget(content);
    window.show();
    app::OverlayHost::install(&window);
    return capture(&window, path, 700);
}

bool captureMoreMembers(const QDir& out, const Capture& capture) {
    bool ok = true;
    framework::Registry& registry = framework::Registry::instance();
    auto made = std::make_unique<app::GroupMoreMemberController>();
    // The parameters are set before the controller is registered, because the wait below only
    // handles events and starts no load itself.
    made->routeParameters = [] {
        return QMap<QString, QString>{{QStringLiteral("authorType"), QStringLiteral("1")},
                                      {QStringLiteral("groupId"), QStringLiteral("503")}};
    };
    app::GroupMoreMemberController& list = registry.put(std::move(made));
    // Rows alone are not enough: the refresher must have stopped too, or the picture could catch
    // it turning.
    const auto loaded = [&list] { return list.pagingData.length() > 0 && !list.refresher().isSpinning(); };
    // The scene's first request may meet the fake server before its connection is ready: ask once more.
    if (!settleEventsUntil(loaded)) {
        // Only the second wait counts towards the result. When the first runs out and the second
        // succeeds, the log still has a "did not settle" line although the scene passes.
        framework::startTask(list.refreshData());
        ok &= settleEventsUntil(loaded);
    }
    {
        auto* page = new app::ZavezozorGroupMoreMemberView(list);
        ok &= groupListsPage(page, out.filePath(QStringLiteral("newer_group_more_member.png")), capture);
    }
    {
        // This window is built by hand because the search has to be typed and answered between
        // showing and capturing, while groupListsPage captures at once. The view works on the same
        // controller, which still holds the rows of the first picture.
        QWidget window;
        window.resize(390, 780);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::ZavezozorGroupMoreMemberView(list, &window);
        layout->addWidget(page);
        window.show();
        page->searchField()->setText(QStringLiteral("Pioneer 10"));
        // The key shows that the typed text has reached the controller, the refresher that loading
        // is over, and the length that the rows are the matches. The count of 10 is tied to the
        // seed: with any other number of matches the wait lasts its five seconds and the scene
        // answers false, though the picture is still taken.
        ok &= settleEventsUntil([&list] {
            return list.searchKey.value() == QStringLiteral("Pioneer 10") && !list.refresher().isSpinning() &&
                   list.pagingData.length() == 10;
        });
        ok &= capture(&window, out.filePath(QStringLiteral("newer_group_more_member_search.png")), 700);
    }
    // Both views and the two waiting closures refer to this controller, so it goes only after
    // their blocks have ended.
    registry.remove<app::GroupMoreMemberController>({}, true);
    return ok;
}

// Builds a group without the server. The members keep the order given, the channel name follows
// from the id (501 gives "chgpdev501"), and a nullopt name leaves the group unnamed.
app::GroupModel galleryGroup(qint64 id, std::optional<QString> name, const QList<std::pair<qint64, QString>>& members) {
    app::GroupModel group;
    group.id = id;
    group.chatGroupName = std::move(name);
    group.groupChannelName = QStringLiteral("chgpdev%1").arg(id);
    std::vector<app::Members> list;
    for (const auto& [userId, nick] : members) {
        app::Members member;
        member.userId = userId;
        member.nickName = nick;
        list.push_back(member);
    }
    group.list = list;
    return group;
}

app::ServiceModel galleryService(qint64 id, const char* name) {
    app::ServiceModel service;
    service.id = id;
    service.serviceName = QString::fromUtf8(name);
    service.chatChannelName = QStringLiteral("chsndev%1").arg(id);
    return service;
}

bool captureGroupChatLists(const QDir& out, const Capture& capture) {
    bool ok = true;
    framework::Registry& registry = framework::Registry::instance();
    // Group 503 has no name, so the picture also covers a row that must do without one.
    const QList<app::GroupModel> groups{
        galleryGroup(501, QStringLiteral("Analytical Engine"),
                     {{10001, QStringLiteral("Ada")}, {10002, QStringLiteral("Grace")}, {10003, QStringLiteral("Alan")}}),
        galleryGroup(502, QStringLiteral("Difference Engine Society"),
                     {{10002, QStringLiteral("Grace")}, {10001, QStringLiteral("Ada")}, {10003, QStringLiteral("Alan")},
                      {10004, QStringLiteral("Katherine")}, {10005, QStringLiteral("Edsger")}}),
        galleryGroup(503, std::nullopt,
                     {{10001, QStringLiteral("Ada Lovelace")}, {10042, QStringLiteral("Barbara Liskov")},
                      {10043, QStringLiteral("Claude Shannon")}})};
    // Service 301 is listed twice: four entries with three different ids, so the picture shows how
    // the list treats a repeat.
    const QList<app::ServiceModel> services{galleryService(301, "Murvel News"), galleryService(302, "Murvel Weather"),
                                            galleryService(301, "Murvel News"), galleryService(303, "Murvel Wallet")};
    // Each picture gets a fresh pair of controllers. The view is handed only the search controller
    // and is destroyed inside groupListsPage, before the two are removed in the reverse order of
    // their registration. The closures copy kind and arguments, so they do not depend on the
    // caller's temporaries.
    const auto shoot = [&](const QString& kind, const QVariant& arguments, const char* file) {
        auto made = std::make_unique<app::ContactGroupChatListController>();
        made->routeType = [kind] { return kind; };
        made->routeArguments = [arguments] { return arguments; };
        // This coroutine finishes at once, so a reload through it fetches nothing and leaves the
        // entries passed in as they are.
        made->reloadServices = []() -> QCoro::Task<> { co_return; };
        registry.put(std::move(made));
        auto& search = registry.put(std::make_unique<app::ContactGroupChatSearchListController>());
        ok &= groupListsPage(new app::GroupChatListView(search), out.filePath(QString::fromLatin1(file)), capture);
        registry.remove<app::ContactGroupChatSearchListController>({}, true);
        registry.remove<app::ContactGroupChatListController>({}, true);
    };
    shoot(QStringLiteral("group"), QVariant::fromValue(groups), "newer_group_chat_list.png");
    shoot(QStringLiteral("service"), QVariant::fromValue(services), "newer_service_number_list.png");
    return ok;
}

} // namespace

bool captureGroupLists(const QDir& out, const Capture& capture) {
    QTemporaryDir folder;
    app::PreferencesStore::instance().load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    // Declared after the folder, the server is destroyed before it and takes the repository out of
    // the registry. Signing in afterwards is early enough, as the client reads the token from
    // UserData through a closure.
    const GalleryDevServer devServer;
    app::UserData& user = app::UserData::instance();
    user.setToken(QStringLiteral("dev-token-10001"));
    user.setUserId(QStringLiteral("10001"));
    user.setNickName(QStringLiteral("Ada Lovelace"));
    bool ok = captureMoreMembers(out, capture);
    ok &= captureGroupChatLists(out, capture);
    return ok;
}
