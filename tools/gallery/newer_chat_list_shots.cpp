// The newer layout's conversation list (a row slid open to show its delete and pin halves, the empty state)
// and the friend picker in its create-group and remove-members modes, over the development server's world:
// its friends and the seeded group's member page come over loopback.
#include "app/contacts/friends_list_controller.h"
#include "app/contacts/friends_list_view.h"
#include "app/message_views/chat_list_item.h"
#include "app/message_views/chat_list_page.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "tools/dev_server/dev_world.h"
#include "tools/gallery/gallery_scenes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

namespace {

using Json = nlohmann::ordered_json;

// The previews are the texts themselves.
struct TextPreviews final : app::MessageNoticesLink {
    // Falls back to an empty string when text is missing or is not a string. The type check has to
    // come first, since get<std::string>() throws on any other JSON type.
    QString getMessageToText(const app::ChatMessage& message) const override {
        const auto text = message.map->find("text");
        return text != message.map->end() && text->is_string()
                   ? QString::fromStdString(text->get<std::string>())
                   : QString();
    }
    // The co_return makes this a coroutine that completes at once without showing anything, so a
    // caller can await it as usual.
    QCoro::Task<> showNotification(app::ChatMessagePtr, app::MessageBodyPtr) override { co_return; }
};

// One row of the list in plain values. It is filled by position, so the order of the fields
// matters: new ones belong at the end with a default, or the sample table shifts.
struct Sample {
    const char* channel;
    const char* name;
    const char* text;
    // Counted back from the views' clock, not from the system's.
    int minutesAgo;
    int unread;
    bool group = false;
    bool pinned = false;
    bool mentioned = false;
    bool muted = false;
    const char* draft = "";
};

// Turns a sample into a conversation with a single message, which supplies both the preview and
// the time of the row.
app::MessageBodyPtr listedConversation(const Sample& sample) {
    app::MessageBodyPtr body = app::MessageBody::create(0, QString::fromLatin1(sample.channel));
    body->isGroup = sample.group;
    body->nickName = QString::fromUtf8(sample.name);
    body->isTop = sample.pinned;
    body->hasAtMe = sample.mentioned;
    // The sense is reversed: groupVoice is true when the conversation is not muted.
    body->groupVoice = !sample.muted;
    body->draft = QString::fromUtf8(sample.draft);
    body->unReadNumber.setValue(sample.unread);
    // The clock of the views, which the gallery moves by hand.
    const qint64 token = (app::uiTimers().nowMs() - qint64(sample.minutesAgo) * 60'000) * 10000;
    // The same token is the key in the list and the message's own time. For a sample three minutes
    // old it lies 180,000 ms, or 1,800,000,000 units, before the views' clock.
    body->messages.add(token,
                       std::make_shared<app::ChatMessage>(
                           token, std::make_shared<Json>(Json{{"mType", "text"}, {"text", sample.text}}),
                           QString(), QString(), static_cast<int>(app::SendType::sendSuccess)));
    // Keeps the conversation's own time equal to that of its only message.
    body->setUpdateTime(token);
    return body;
}

} // namespace

// Works on the application's shared objects: it signs a user in, installs a loopback server and
// fills the contact and conversation stores. What it put there is cleared or handed back at the
// end, so a new early return would have to do the same.
bool captureNewerChatList(const QDir& out, const Capture& capture) {
    bool ok = true;
    QTemporaryDir folder;
    // A fresh temporary folder has no such file yet, so the preferences start out blank, and what
    // is written during the shots stays in that folder.
    app::PreferencesStore::instance().load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    app::UserData& user = app::UserData::instance();
    // These must describe one account of the seed. The same id, 10001, selects the friends below
    // and marks the owner among the group's members.
    user.setToken(QStringLiteral("dev-token-10001"));
    user.setUserId(QStringLiteral("10001"));
    user.setUuid(QStringLiteral("d3f1a001-0000-4000-8000-000000010001"));
    user.setNickName(QStringLiteral("Ada Lovelace"));
    // Declared before the client and the repository, so it is destroyed after them and neither
    // outlives the server it talks to.
    fakes::FakeApiServer server;
    const devserver::DevWorld world =
        devserver::DevWorld::fromFile(QString::fromLatin1(MURVEL_DEV_SEED_FILE));
    world.install(server);
    app::ApiClientOptions options;
    // Both values come from the running server: its address and the TLS settings a client needs to
    // accept it.
    options.baseUrl = server.baseUrl();
    options.sslConfiguration = server.clientConfiguration();
    // A failing request is reported at once, without repeats that would use up the time a shot has
    // to settle.
    options.retries = 0;
    // The token is looked up whenever it is asked for, not copied when the client is built.
    options.token = [] { return app::UserData::instance().token(); };
    app::ApiClientProvider client(options);
    app::RepositoryImpl repository(client, [] {
        return app::HttpSession{[] { return app::UserData::instance().token(); },
                                [] { return app::UserData::instance().userId(); }};
    });
    // Kept unchanged for the end. The working copy differs in notices alone, which points at a
    // local object, so the old parts must be back before this function returns.
    const app::MessagingParts before = app::messagingParts();
    TextPreviews previews;
    app::MessagingParts parts = before;
    parts.notices = &previews;
    app::installMessagingParts(parts);

    app::MessageManagementService& conversations = app::MessageManagementService::instance();
    app::ContactManageSevice& store = conversations.contacts();
    // Friends go straight into the store, each under its user id. The channel name is computed
    // from the two ids because it is set separately from the account's record.
    for (const devserver::DevWorld::Account* account : world.friendsOf(10001)) {
        app::FriendList contact = app::FriendList::fromJson(account->record);
        contact.chatChannelName = devserver::oneToOneChannel(10001, account->userId);
        store.friends.add(account->userId, contact);
    }
    // Flags go by position: the first row's three are group, pinned and mentioned. The third row
    // spells out four false values only to reach its draft, and the last row three to reach muted.
    // Ages run from 3 to 300 minutes, and 120 unread gives a badge of three digits.
    const Sample samples[] = {
        {"chgpdev501", "Analytical Engine", "Grace: the punched cards are ready", 3, 4, true, true, true},
        {"chdev_grace", "Grace Hopper", "The compiler finished its first run", 12, 2, false, true},
        {"chdev_alan", "Alan Turing", "Shall we meet at the lab tomorrow?", 40, 0, false, false, false, false,
         "I can come at ten"},
        {"chdev_kat", "Katherine Johnson", "The trajectory numbers check out", 95, 120},
        {"chdev_barbara", "Barbara Liskov", "Substitution works both ways", 300, 0, false, false, false,
         true},
    };
    conversations.messageBodyList.clear();
    for (const Sample& sample : samples) {
        conversations.messageBodyList.push_back(listedConversation(sample));
    }
    conversations.isConnected.setValue(true);

    framework::Registry& registry = framework::Registry::instance();
    app::MessageController::Options listOptions;
    // Registered after the conversations are in place and before the page is built, so the page
    // has both from the start.
    auto& controller = registry.put(std::make_unique<app::MessageController>(repository, listOptions));
    (void)controller;
    {
        // A stack window that owns the layout and the page. The closing brace destroys all of
        // them, while the controller they use is still registered.
        QWidget window;
        window.setStyleSheet(QStringLiteral("background:white;"));
        window.resize(390, 700);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        app::OverlayHost::install(&window);
        auto* page = new app::ChatListPage(&window);
        layout->addWidget(page);
        window.show();
        // Rows appear while events are processed, so the code waits for the expected number, five
        // here, before it touches one of them. The extra pass afterwards lets work queued by the
        // last row finish.
        settleEventsUntil([&] { return page->rows().size() == int(std::size(samples)); });
        QCoreApplication::processEvents();
        // Guards the index. With fewer than two rows nothing is slid open and the shot is still
        // taken.
        if (page->rows().size() > 1) {
            page->rows().at(1)->slide()->jumpTo(app::SlideOffset::kDefaultPanelWidth);
        }
        ok &= capture(&window, out.filePath(QStringLiteral("newer_chat_list.png")), 600);
        // The item controller is shared and outlives this window, so it is told to forget the
        // scroll view while that still exists.
        app::ChatListItemController::instance().setScrollView(nullptr);

        // No conversation with a message once the contacts are in: the empty state.
        conversations.messageBodyList.clear();
        // An empty list alone could also mean that contacts are still loading. All four flags are
        // set, through a reference into the store, and go back with loaded.reset() at the end.
        app::ContactLoaded& loaded = store.loaded;
        loaded.friendLoaded = loaded.groupLoaded = loaded.tempFriendLoaded = loaded.serviceLoaded = true;
        // The list and the flags were changed in place, so the page is told to build its content
        // anew.
        page->rebuildContent();
        ok &= capture(&window, out.filePath(QStringLiteral("newer_chat_list_empty.png")), 300);
    }
    // Comes after the window's block on purpose: the page must be gone before its controller.
    registry.remove<app::MessageController>({}, true);

    app::FriendsListController::Options pickerOptions;
    // The three pickers below share these options and so read the same friends. Each picker is a
    // local object of its own, so ticks do not carry over from one mode to the next.
    pickerOptions.store = &conversations;
    {
        // Creating a group: the friends under their letters, two of them ticked.
        app::FriendsListController picker(repository, pickerOptions);
        picker.userId = user.userId();
        picker.ownUuid = user.uuid();
        picker.fUserId = user.uuid();
        // The mode is set before the friends are loaded, so that the list is put together for it.
        picker.jumpType.setValue(app::JumpType::createGroup);
        picker.getFriendsList();
        // The loop walks a copy, so ticking a friend cannot shift the indexes under it.
        const QList<app::FriendList> candidates = picker.allList.value();
        // Ticks two friends at most; with one or none in the list the bound shrinks to what is
        // there.
        for (int index = 0; index < std::min<qsizetype>(2, candidates.size()); ++index) {
            picker.addCheckItem(candidates.at(index).userUUid.value_or(QString()));
        }
        app::ZavezozorFriendsListView view(picker);
        view.resize(390, 700);
        app::OverlayHost::install(&view);
        ok &= capture(&view, out.filePath(QStringLiteral("friends_list_create.png")), 400);
    }
    {
        // Card mode: the friends to share, the send-card question over them for the first one.
        app::FriendsListController picker(repository, pickerOptions);
        picker.userId = user.userId();
        picker.ownUuid = user.uuid();
        picker.jumpType.setValue(app::JumpType::card);
        picker.getFriendsList();
        app::ZavezozorFriendsListView view(picker);
        view.resize(390, 700);
        app::OverlayHost::install(&view);
        ok &= capture(&view, out.filePath(QStringLiteral("friends_list_card.png")), 400);
        // Without a friend there is nobody to ask about, so this second shot is skipped and ok
        // stays as it was.
        if (!picker.allList.isEmpty()) {
            // In this mode the choice also passes a callback, which opens the question over the
            // view; the shot below shows the result.
            picker.addCheckItem(picker.allList.at(0).userUUid.value_or(QString()),
                                &app::ZavezozorFriendsListView::showSendCard);
            ok &= capture(&view, out.filePath(QStringLiteral("friends_list_card_send.png")), 400);
        }
        // The question is closed while the view and the picker behind it still exist.
        app::OverlayHost::current()->dismissAll();
    }
    {
        // Removing members of the seeded group as its owner: its member page from the server.
        app::FriendsListController picker(repository, pickerOptions);
        picker.userId = user.userId();
        picker.ownUuid = user.uuid();
        picker.targetGroupId = QStringLiteral("501");
        // Naming the user as owner here has to agree with the member type 1 given to account 10001
        // below.
        picker.groupOwnerUserUUid = user.uuid();
        picker.jumpType.setValue(app::JumpType::deleteGroupNumber);
        // Unlike in the other modes, the view exists before the data, so it receives the members
        // through the picker's update.
        app::ZavezozorFriendsListView view(picker);
        view.resize(390, 700);
        app::OverlayHost::install(&view);
        // The member page as the server lists it: the user (the owner) and the group's other members.
        app::GroupMembersModel page;
        std::vector<app::Members> members;
        // Ids the seed does not know are skipped, so the page holds only accounts that exist. The
        // account's record gives the personal data; group and member type are added by hand.
        for (const qint64 memberId : {10001, 10002, 10003, 10041, 10042}) {
            if (const devserver::DevWorld::Account* account = world.account(memberId)) {
                app::Members member = app::Members::fromJson(account->record);
                member.groupId = 501;
                member.memberType = memberId == 10001 ? 1 : 2;
                members.push_back(member);
            }
        }
        page.list = members;
        // Hands the page to the handler of a successful answer directly, so the shot need not wait
        // for a request.
        picker.getGroupMembersSuccess(page);
        if (!picker.allList.isEmpty()) {
            picker.addCheckItem(picker.allList.at(0).userUUid.value_or(QString()));
        }
        ok &= capture(&view, out.filePath(QStringLiteral("friends_list_remove.png")), 400);
    }
    // From here the shared state is undone. The parts go back before previews is destroyed, and
    // the preferences are unloaded while their temporary folder still exists.
    store.friends.clear();
    store.loaded.reset();
    conversations.messageBodyList.clear();
    conversations.isConnected.setValue(false);
    app::installMessagingParts(before);
    app::PreferencesStore::instance().unload();
    return ok;
}
