// The desktop contacts pane of the development server's signed-in account: its friends under several index
// letters with the requests unfolded, every section open with a friend's detail, the search mode with
// results in two sections, and the global search page with all four of its sections. The requests and
// their count come from the development server's routes over loopback.
#include "app/chat_screen/nav_search_view.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/contacts/contacts_new_view.h"
#include "app/contacts/contacts_search_controller.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/messaging/messaging_parts.h"
#include "app/core/common_dialog.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/time_labels.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "tools/dev_server/dev_world.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

namespace {

// What the full app installs, so that the store finds service accounts' conversations.
struct GalleryFullApp final : app::CommonFuncationStrategy {
    void initBinding() override {}
};

// The global search page on "tab_all" for "e": the friends, the group and the service accounts the
// development server finds, each over its listed conversation, and three stored messages that hold it.
bool captureNavSearch(const QDir& out, const Capture& capture, const devserver::DevWorld& world) {
    app::MessageManagementService& conversations = app::MessageManagementService::instance();
    std::vector<app::MessageBodyPtr> listed = conversations.messageBodyList;
    app::MessageBodyPtr grace;
    for (const devserver::DevWorld::Account* account : world.friendsOf(10001)) {
        const app::FriendList contact = app::FriendList::fromJson(account->record);
        auto conversation = app::MessageBody::create(0, devserver::oneToOneChannel(10001, account->userId));
        conversation->nickName = contact.nickName;
        conversation->remarkName = contact.friendRemark;
        conversation->avatar = contact.avatar;
        conversation->uuid = contact.userUUid.value_or(QString());
        listed.push_back(conversation);
        if (contact.nickName == QStringLiteral("Grace Hopper")) {
            grace = conversation;
        }
    }
    for (const app::ServiceModel& service : conversations.contacts().services) {
        auto conversation = app::MessageBody::create(0, service.chatChannelName.value_or(QString()));
        conversation->nickName = service.serviceName;
        listed.push_back(conversation);
    }
    conversations.messageBodyList = listed;

    // As in the running client: the store finds service accounts' conversations, and conversations name
    // themselves from the contact store.
    app::CommonFuncation::instance().setStrategy(std::make_unique<GalleryFullApp>());
    const app::MessagingParts before = app::messagingParts();
    app::MessagingParts parts = before;
    parts.contacts = &conversations.contacts();
    app::installMessagingParts(parts);
    framework::Registry& registry = framework::Registry::instance();
    auto& search = registry.put(std::make_unique<app::NavSearchController>());
    bool ok = true;
    {
        QWidget window;
        window.resize(420, 980);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::NewNavSearchView(&window);
        layout->addWidget(page);
        window.show();
        page->field()->setText(QStringLiteral("e"));
        ok &= settleEventsUntil([&] { return search.chatRoomList.size() >= 4; });
        const auto message = [](const char* text, int minutesAgo) {
            auto map = std::make_shared<nlohmann::ordered_json>(
                nlohmann::ordered_json{{"mType", "text"}, {"text", text}});
            const qint64 token = app::nowTimeToken() - qint64(minutesAgo) * 600000000;
            return std::make_shared<app::ChatMessage>(token, map, QString(), QString(), 0);
        };
        const app::MessageBodyPtr group = conversations.messageBodyList.front();
        if (grace) {
            search.messageHits.append({grace, message("Did you see the new loom cards?", 42)});
            search.messageHits.append({grace, message("Good morning! Yesterday's notes are in the shared folder.", 2910)});
        }
        search.messageHits.append({group, message("The engine table is ready.", 30)});
        ok &= capture(&window, out.filePath(QStringLiteral("nav_search.png")), 800);
    }
    registry.remove<app::NavSearchController>({}, true);
    app::installMessagingParts(before);
    app::CommonFuncation::instance().setStrategy(nullptr);
    return ok;
}

} // namespace

bool captureContacts(const QDir& out, const Capture& capture) {
    bool ok = true;
    QTemporaryDir folder;
    app::PreferencesStore::instance().load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    app::UserData& user = app::UserData::instance();
    user.setToken(QStringLiteral("dev-token-10001"));
    user.setUserId(QStringLiteral("10001"));
    const GalleryDevServer devServer;
    framework::Registry& registry = framework::Registry::instance();

    // The contact store as the start-up leaves it: the seeded friends and the followed service accounts.
    app::MessageManagementService& conversations = app::MessageManagementService::instance();
    app::ContactManageSevice& store = conversations.contacts();
    for (const devserver::DevWorld::Account* account : devServer.world.friendsOf(10001)) {
        app::FriendList contact = app::FriendList::fromJson(account->record);
        contact.chatChannelName = devserver::oneToOneChannel(10001, account->userId);
        store.friends.add(account->userId, contact);
    }
    const struct {
        qint64 id;
        const char* name;
    } followed[] = {{301, "Murvel News"}, {302, "Murvel Weather"}};
    for (const auto& each : followed) {
        app::ServiceModel service;
        service.id = each.id;
        service.serviceName = QString::fromLatin1(each.name);
        service.serviceUuid = QStringLiteral("service-%1").arg(each.id);
        service.channelName = QStringLiteral("dev_service_%1").arg(each.id);
        service.chatChannelName = QStringLiteral("chsndev%1").arg(each.id);
        store.services.push_back(service);
    }
    app::GroupModel group;
    group.id = 501;
    group.chatGroupName = QStringLiteral("Analytical Engine");
    group.groupChannelName = QStringLiteral("chgpdev501");
    store.groups.add(501, group);
    auto groupConversation = app::MessageBody::create(0, QStringLiteral("chgpdev501"));
    groupConversation->isGroup = true;
    groupConversation->nickName = QStringLiteral("Analytical Engine");
    conversations.messageBodyList = {groupConversation};

    auto& contacts = registry.put(std::make_unique<app::ContactsNewController>());
    registry.put(std::make_unique<app::ContactsSearchController>());
    {
        QWidget window;
        window.resize(1000, 720);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* pane = new app::PcMainContactPage(&window);
        layout->addWidget(pane);
        app::OverlayHost::install(&window);
        window.show();
        // The first request to a server that has just started can fail on its connection: ask once more.
        if (!settleEventsUntil([&] { return contacts.newFriendsCount.value() > 0; })) {
            framework::startTask(contacts.loopNewFriends(), QStringLiteral("gallery requests"));
        }
        ok &= settleEventsUntil(
            [&] { return contacts.newFriendsCount.value() > 0 && contacts.friendsList.size() > 5; });
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->clearToasts();
        }
        contacts.changeExpand(app::ContactsNewController::requests, true);
        ok &= capture(&window, out.filePath(QStringLiteral("contacts_pane.png")), 800);

        // Every section open, a friend chosen: his detail on the right.
        contacts.changeExpand(app::ContactsNewController::groups, true);
        contacts.changeExpand(app::ContactsNewController::services, true);
        const QList<app::FriendList> friends = contacts.friendsList.value();
        for (const app::FriendList& each : friends) {
            if (each.nickName == QStringLiteral("Grace Hopper")) {
                app::FriendList chosen = each;
                chosen.isFriend = 1;
                contacts.selectedContact.setValue(chosen);
                contacts.changeCurrentUserInfo(chosen);
            }
        }
        ok &= capture(&window, out.filePath(QStringLiteral("contacts_pane_detail.png")), 1200);
        app::resetContactsPane();

        // Search mode: "a" finds friends and the group.
        contacts.isSearching.setValue(true);
        auto& search = framework::find<app::ContactsSearchController>();
        pane->contactsPage()->head()->field()->setText(QStringLiteral("an"));
        search.searchNow();
        ok &= capture(&window, out.filePath(QStringLiteral("contacts_pane_search.png")), 800);
    }
    ok &= captureNavSearch(out, capture, devServer.world);
    registry.remove<app::ContactsSearchController>({}, true);
    registry.remove<app::ContactsNewController>({}, true);
    registry.remove<app::PcMainContactController>({}, true);
    registry.remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    store.friends.clear();
    store.groups.clear();
    store.services.clear();
    conversations.messageBodyList.clear();
    app::PreferencesStore::instance().unload();
    return ok;
}
