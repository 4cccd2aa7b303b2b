// The people pickers of a call: the desktop group-member picker with three picks, the voice room's friend
// invitation page with its strip and index bar, and its group-member page.
#include "app/calls/call_invite_pickers.h"
#include "app/calls/room/invite_pages.h"
#include "app/calls/window/pc_select_member_page.h"
#include "app/messaging/contact_manage_service.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "framework/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;

const QString kPeopleOwnUuid = QStringLiteral("gallery-people-own");

app::Members peopleMember(qint64 id, const char* name, const QString& uuid)
{
    app::Members member;
    member.userId = id;
    member.userUUid = uuid;
    member.nickName = QString::fromUtf8(name);
    return member;
}

QList<app::Members> peopleMembers()
{
    return {peopleMember(10, "Me", kPeopleOwnUuid),       peopleMember(11, "Ada Lovelace", QStringLiteral("p-ada")),
            peopleMember(12, "Grace Hopper", QStringLiteral("p-grace")), peopleMember(13, "张伟", QStringLiteral("p-zw")),
            peopleMember(14, "Barbara Liskov", QStringLiteral("p-bl")),  peopleMember(15, "Edsger Dijkstra", QStringLiteral("p-ed")),
            peopleMember(16, "李娜", QStringLiteral("p-ln")),            peopleMember(17, "007 Bond", QStringLiteral("p-007"))};
}

void fillPeopleWhite(QWidget* widget)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(0xEDEDF2));
    widget->setPalette(palette);
}

} // namespace

bool captureCallPeople(const QDir& out, const Capture& capture)
{
    bool ok = true;
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag))) {
        app::RepositoryImpl::registerInstance(registry);
    }
    QTemporaryDir folder;
    app::PreferencesStore& prefs = app::PreferencesStore::instance();
    prefs.load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    prefs.setString(QString::fromLatin1(app::prefs::kUuid), kPeopleOwnUuid);

    // The group-member picker, the own record and two more picked.
    {
        QWidget window;
        fillPeopleWhite(&window);
        window.resize(720, 560);
        auto* picker = new app::PcSelectMemberPage(std::nullopt, &window);
        picker->move(31, 27);
        app::PcSelectMemberState& state = picker->logic().state;
        QList<app::Members> members = peopleMembers();
        members[0].isSelected = true;
        state.members.assign(members);
        state.selected.append(members[0]);
        window.show();
        QCoreApplication::processEvents();
        picker->logic().selectFriend(state.members.at(2));
        picker->logic().selectFriend(state.members.at(3));
        QCoreApplication::processEvents();
        ok &= capture(&window, out.filePath(QStringLiteral("call_group_member_picker.png")), 300);
        registry.remove<app::PcSelectMemberLogic>();
    }

    // The friend invitation page: the contact store's friends, five picked, one already in the room.
    {
        app::ContactManageSevice& store = app::ContactManageSevice::instance();
        store.friends.clear();
        const char* names[] = {"Alan Turing", "bob", "Claude Shannon", "Dennis Ritchie", "Edsger Dijkstra",
                               "Frances Allen", "王芳", "Ken Thompson", "Niklaus Wirth", "2048"};
        for (int index = 0; index < 10; ++index) {
            app::FriendList person;
            person.userId = 40 + index;
            person.userUUid = QStringLiteral("pf-%1").arg(index);
            person.nickName = QString::fromUtf8(names[index]);
            store.friends.add(40 + index, person);
        }
        registry.remove<app::FriendListLogic>({}, true);
        auto logic = std::make_unique<app::FriendListLogic>();
        app::ChatUserModel inRoom;
        inRoom.uuid = QStringLiteral("pf-1");
        logic->state.userList = {inRoom};
        registry.put(std::move(logic));
        QWidget window;
        window.resize(420, 760);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::FriendListPage(&window);
        column->addWidget(page);
        window.show();
        QCoreApplication::processEvents();
        app::FriendListLogic& friends = page->logic();
        for (int index : {0, 2, 3, 4, 5}) {
            friends.selectFriend(friends.state.friends.at(index));
        }
        QCoreApplication::processEvents();
        ok &= capture(&window, out.filePath(QStringLiteral("call_invite_friends.png")), 400);
        registry.remove<app::FriendListLogic>({}, true);
        store.friends.clear();
    }

    // The group-member page, its members handed over and two of them picked beside the own entry.
    {
        registry.remove<app::GroupListLogic>({}, true);
        auto logic = std::make_unique<app::GroupListLogic>();
        logic->state.groupChannel = QStringLiteral("chgpdev501");
        app::GroupListLogic& members = registry.put(std::move(logic));
        members.fill(peopleMembers());
        QWidget window;
        window.resize(420, 760);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::GroupListPage(&window);
        column->addWidget(page);
        window.show();
        QCoreApplication::processEvents();
        members.selectFriend(members.state.members.at(1));
        members.selectFriend(members.state.members.at(4));
        QCoreApplication::processEvents();
        ok &= capture(&window, out.filePath(QStringLiteral("call_group_member_list.png")), 400);
        registry.remove<app::GroupListLogic>({}, true);
    }
    prefs.unload();
    return ok;
}
