#include "picker_fixture.h"
#include "app/core/translation_service.h"

#include "app/core/config.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/kit_notices.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/toasts.h"

#include <QLineEdit>

namespace newer_list_test {
namespace {

using app::FriendList;
using app::FriendsListController;
using app::JumpType;

Json member(qint64 userId, const QString& uuid, const QString& nickName, int type) {
    return Json{{"id", QString::number(userId).toStdString()},
                {"groupId", 42},
                {"userId", userId},
                {"userUUid", uuid.toStdString()},
                {"nickName", nickName.toStdString()},
                {"avatar", ""},
                {"selfChannelName", QStringLiteral("chmember%1").arg(userId).toStdString()},
                {"memberType", type}};
}

TEST_F(PickerTest, TheModeComesFromTheTypeParameter) {
    struct Case {
        const char* type;
        JumpType mode;
        const char* text;
        const char* title;
    };
    const Case cases[] = {
        {"card", JumpType::card, "JumpType.card", "friend_list"},
        {"createGroup", JumpType::createGroup, "JumpType.createGroup", "pop_group"},
        {"addFriendToGroup", JumpType::addFriendToGroup, "JumpType.addFriendToGroup", "group_list"},
        {"transpond", JumpType::messageTranspond, "JumpType.messageTranspond", "transpond_select"},
        {"somethingElse", JumpType::none, "JumpType.none", "friend_list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FriendsListController* picker = openPicker({{QStringLiteral("type"), QString::fromLatin1(c.type)}});
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->jumpType.value(), c.mode);
        EXPECT_EQ(app::jumpTypeText(picker->jumpType.value()), QString::fromLatin1(c.text));
        EXPECT_EQ(picker->deviceCode, 3);
        ASSERT_NE(pickerView(), nullptr);
        EXPECT_EQ(pickerView()->title()->text(), app::text(c.title));
        navigator->back();
        QCoreApplication::processEvents();
    }
    FriendsListController* plain = openPicker({});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->jumpType.value(), JumpType::none);
}

TEST_F(PickerTest, FriendsAreTheCandidatesUnderTheirLettersWithoutCancelledAccounts) {
    addFriend(11, QStringLiteral("Bob"));
    addFriend(12, QStringLiteral("anna"), QStringLiteral("Anna"));
    addFriend(13, QStringLiteral("Gone"), {}, true);
    addFriend(14, QStringLiteral("Abe"));
    addFriend(15, QStringLiteral("7even"));
    FriendsListController* picker = openPicker(
        {{QStringLiteral("type"), QStringLiteral("createGroup")}, {QStringLiteral("fUserId"), kOwnUuid}});
    ASSERT_NE(picker, nullptr);
    // Letter by letter, "#" last; within a letter the store's order stays.
    EXPECT_EQ(pickerView()->rowTexts(),
              (QStringList{QStringLiteral("#A"), QStringLiteral("Anna"), QStringLiteral("Abe"),
                           QStringLiteral("#B"), QStringLiteral("Bob"), QStringLiteral("##"),
                           QStringLiteral("7even")}));
    EXPECT_EQ(picker->checkMap.size(), 4);
    EXPECT_FALSE(picker->getCheckStatus(QStringLiteral("uuid-11")));
}

TEST_F(PickerTest, CardModeFromAOneToOneChatLeavesThePartnerOut) {
    addFriend(11, QStringLiteral("Bob"));
    addFriend(12, QStringLiteral("Cleo"));
    FriendsListController* picker = openPicker({{QStringLiteral("type"), QStringLiteral("card")},
                                                {QStringLiteral("fUserId"), QStringLiteral("uuid-11")}});
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(uuidsOf(picker->allList.value()), QStringList{QStringLiteral("uuid-12")});
    navigator->back();
    // From a group chat nobody is left out.
    picker = openPicker({{QStringLiteral("type"), QStringLiteral("card")}});
    EXPECT_EQ(picker->allList.size(), 2);
}

TEST_F(PickerTest, TheRemoveModeOffersTheMembersTheUserMayRemove) {
    struct Case {
        const char* who;
        QString owner;
        QStringList expected;
    };
    const Case cases[] = {
        {"an administrator", QStringLiteral("owner-uuid"), {QStringLiteral("plain-uuid")}},
        {"the owner", kOwnUuid, {QStringLiteral("admin-uuid"), QStringLiteral("plain-uuid")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        server.clearRequests();
        const bool ownerIsMe = c.owner == kOwnUuid;
        Json list = Json::array({member(7, kOwnUuid, QStringLiteral("Me"), ownerIsMe ? 1 : 3),
                                 member(21, QStringLiteral("admin-uuid"), QStringLiteral("Adam"), 3),
                                 member(22, QStringLiteral("plain-uuid"), QStringLiteral("Pia"), 2)});
        if (!ownerIsMe) {
            list.push_back(member(20, QStringLiteral("owner-uuid"), QStringLiteral("Olga"), 1));
        }
        server.on(kMembersPath, ApiAnswer::success(Json{{"pageNum", 0}, {"pageSize", 50}, {"list", list}}));
        FriendsListController* picker =
            openPicker({{QStringLiteral("type"), QStringLiteral("deleteGroupNumber")},
                        {QStringLiteral("groupId"), QStringLiteral("42")},
                        {QStringLiteral("groupOwnerUserUUid"), c.owner},
                        {QStringLiteral("groupManagerIds"),
                         ownerIsMe ? QStringLiteral("admin-uuid") : QStringLiteral("admin-uuid,") + kOwnUuid},
                        {QStringLiteral("fUuids"), QStringLiteral("plain-uuid")}});
        ASSERT_NE(picker, nullptr);
        // The cached page of the last round comes first, the server's page replaces it.
        QStringList uuids;
        EXPECT_TRUE(waitUntil([&] {
            uuids = uuidsOf(picker->allList.value());
            uuids.sort();
            return uuids == c.expected;
        })) << uuids.join(QLatin1Char(',')).toStdString();
        const Json asked = server.requestsTo(kMembersPath).at(0).json();
        EXPECT_EQ(asked["pageNum"], 0);
        EXPECT_EQ(asked["pageSize"], 50);
        EXPECT_EQ(asked["groupId"], 42);
        EXPECT_TRUE(picker->isCurrentFriend(QStringLiteral("plain-uuid")));
        EXPECT_EQ(pickerView()->confirmText(), app::text("remove_members"));
        navigator->back();
        QCoreApplication::processEvents();
    }
}

TEST_F(PickerTest, TheSearchRunsOnCommittedTextWithTheCaseFolded) {
    addFriend(11, QStringLiteral("Anna"));
    addFriend(12, QStringLiteral("bob"), QStringLiteral("Annika's friend"));
    addFriend(13, QStringLiteral("Cleo"));
    FriendsListController* picker = openPicker({{QStringLiteral("type"), QStringLiteral("createGroup")}});
    ASSERT_NE(picker, nullptr);
    // A composition under way is no committed text.
    picker->searchController.buildTextSpan(QStringLiteral("an"), std::pair<int, int>{0, 2});
    commitFrame();
    EXPECT_TRUE(picker->searchText.value().isEmpty());
    for (const char* query : {"ann", "Ann", "ANN"}) {
        SCOPED_TRACE(query);
        pickerView()->searchField()->setText(QString::fromLatin1(query));
        commitFrame();
        EXPECT_EQ(picker->searchText.value(), QString::fromLatin1(query));
        EXPECT_EQ(uuidsOf(picker->searchList.value()),
                  (QStringList{QStringLiteral("uuid-11"), QStringLiteral("uuid-12")}));
        const FriendList& byRemark = picker->searchList.at(1);
        EXPECT_TRUE(byRemark.isFriendRemarkMatched);
        EXPECT_FALSE(byRemark.isNickNameMatched);
    }
    // A tick clears the search.
    picker->addSelectFriend(QStringLiteral("uuid-11"));
    commitFrame();
    EXPECT_TRUE(picker->searchText.value().isEmpty());
    EXPECT_TRUE(pickerView()->searchField()->text().isEmpty());
    EXPECT_TRUE(picker->getCheckStatus(QStringLiteral("uuid-11")));
}

TEST_F(PickerTest, TicksStopAtNineInForwardModeAndFromTheSearchResults) {
    for (int id = 11; id <= 21; ++id) {
        addFriend(id, QStringLiteral("Friend %1").arg(id));
    }
    struct Case {
        const char* type;
        bool fromSearch;
        bool limited;
    };
    const Case cases[] = {
        {"transpond", false, true},
        {"createGroup", false, false},
        {"createGroup", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.fromSearch ? " from the search" : " from the list"));
        FriendsListController* picker = openPicker({{QStringLiteral("type"), QString::fromLatin1(c.type)}});
        ASSERT_NE(picker, nullptr);
        for (int id = 11; id <= 20; ++id) {
            const QString uuid = QStringLiteral("uuid-%1").arg(id);
            c.fromSearch ? picker->addSelectFriend(uuid) : picker->addCheckItem(uuid);
        }
        EXPECT_EQ(picker->selectedList.size(), c.limited ? 9 : 10);
        EXPECT_EQ(picker->getCheckStatus(QStringLiteral("uuid-20")), !c.limited);
        auto* notice = qobject_cast<app::MaxNineFriendsNotice*>(app::OverlayHost::current()->topContent());
        EXPECT_EQ(notice != nullptr, c.limited);
        app::OverlayHost::current()->dismissAll();
        // Unticking stays possible at the limit.
        picker->addCheckItem(QStringLiteral("uuid-11"));
        EXPECT_FALSE(picker->getCheckStatus(QStringLiteral("uuid-11")));
        navigator->back();
        QCoreApplication::processEvents();
    }
}

TEST_F(PickerTest, CreatingAGroupIsGuardedAtItsEdges) {
    FriendsListController* picker = openPicker({{QStringLiteral("type"), QStringLiteral("createGroup")}});
    ASSERT_NE(picker, nullptr);
    QStringList limits;
    const auto onMax = [&limits](const QString& text) { limits << text; };
    picker->createGroupChat(onMax);
    EXPECT_EQ(toasts, QStringList{app::text("please_select_a_friend")});
    picker->selectedList.assign({FriendList()});
    picker->createGroupChat(onMax);
    EXPECT_EQ(toasts.last(), app::text("least_two_friends"));
    QList<FriendList> many;
    for (int id = 0; id < app::AppConfig::maxGroupMembers(); ++id) {
        FriendList contact;
        contact.userId = 1000 + id;
        many.append(contact);
    }
    picker->selectedList.assign(many);
    picker->createGroupChat(onMax);
    EXPECT_EQ(limits, QStringList{app::text("max_group_members")});
    EXPECT_TRUE(server.requestsTo(kCreatePath).isEmpty());
    ASSERT_EQ(navigator->currentName().left(13), QStringLiteral("/friends-list"));

    // One fewer goes ahead.
    server.on(kCreatePath, ApiAnswer::failure(500, QStringLiteral("refused")));
    many.removeLast();
    picker->selectedList.assign(many);
    picker->createGroupChat(onMax);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kCreatePath).size() == 1; }));
    EXPECT_EQ(server.requestsTo(kCreatePath)[0].json()["userIdArray"].size(), many.size());
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
}

TEST_F(PickerTest, ANewGroupIsNamedAnnouncedAndOpened) {
    addFriend(11, QStringLiteral("bob"), QStringLiteral("Bobby"));
    addFriend(12, QStringLiteral("Cleo"));
    server.on(kCreatePath, ApiAnswer::success(Json{{"id", 42},
                                                   {"groupChannelName", kGroupChannel.toStdString()},
                                                   {"chatGroupName", "server name"}})
                               .after(std::chrono::milliseconds(300)));
    server.on(kRenamePath, ApiAnswer::success());
    QPointer<FriendsListController> picker = openPicker(
        {{QStringLiteral("type"), QStringLiteral("createGroup")}, {QStringLiteral("fUserId"), kOwnUuid}});
    ASSERT_NE(picker, nullptr);
    picker->addCheckItem(QStringLiteral("uuid-12"));
    picker->addCheckItem(QStringLiteral("uuid-11"));
    QTest::mouseClick(pickerView()->confirmButton(), Qt::LeftButton);
    // The picker closes at once; the rest runs without it.
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return picker.isNull(); }));

    ASSERT_TRUE(waitUntil([&] { return navigator->currentName().startsWith(QStringLiteral("/chat-new")); },
                          std::chrono::seconds(20)));
    const framework::Route* chat = navigator->current();
    EXPECT_EQ(chat->parameters.value(QStringLiteral("groupId")), QStringLiteral("42"));
    EXPECT_EQ(chat->parameters.value(QStringLiteral("currentMemberType")), QStringLiteral("1"));
    const MessageBodyPtr opened = chat->arguments.value<MessageBodyPtr>();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->sendChannel, kGroupChannel);
    EXPECT_EQ(conversations->currentChannelId, kGroupChannel);

    const Json created = server.requestsTo(kCreatePath).at(0).json();
    EXPECT_EQ(created["userIdArray"], Json::array({12, 11}));
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kRenamePath).size() == 1; }));
    const Json renamed = server.requestsTo(kRenamePath).at(0).json();
    EXPECT_EQ(renamed["userId"], 7);
    EXPECT_EQ(renamed["groupId"], 42);
    EXPECT_EQ(renamed["groupName"], app::buildgroupNameParams({QStringLiteral("Cleo"),
                                                               QStringLiteral("Bobby"), QStringLiteral("Me")})
                                        .toStdString());

    // "createGroup" to each member's own channel and the user's, "createMembers" on the group's.
    for (const QString& channel : {QStringLiteral("chself12"), QStringLiteral("chself11"), kOwnChannel}) {
        SCOPED_TRACE(channel.toStdString());
        ASSERT_TRUE(waitUntil([&] {
            scheduler.advance(std::chrono::milliseconds(50));
            for (const Json& map : publishedOn(channel)) {
                if (map.value("text", std::string()) == "createGroup") {
                    return true;
                }
            }
            return false;
        }));
        for (const Json& map : publishedOn(channel)) {
            if (map.value("text", std::string()) == "createGroup") {
                EXPECT_EQ(map["mType"], "extension");
                EXPECT_EQ(map["groupId"], 42);
                EXPECT_EQ(map["uuid"], kOwnUuid.toStdString());
                EXPECT_EQ(map["device"], 3);
                EXPECT_EQ(map["userChannel"], kOwnChannel.toStdString());
                EXPECT_EQ(map["nikeNames"], "Cleo,Bobby");
                EXPECT_EQ(map["userIds"], "12,11");
                EXPECT_EQ(map["avatars"], "https://pics.example/12.png,https://pics.example/11.png");
            }
        }
    }
    ASSERT_TRUE(waitUntil([&] {
        scheduler.advance(std::chrono::milliseconds(50));
        for (const Json& map : publishedOn(kGroupChannel)) {
            if (map.value("text", std::string()) == "createMembers") {
                EXPECT_EQ(map["mType"], "notification");
                EXPECT_TRUE(map["groupId"].is_null());
                EXPECT_EQ(map["nickName"], "Me");
                EXPECT_EQ(map["nikeNames"], "Cleo,Bobby");
                return true;
            }
        }
        return false;
    }));

    // Leaving the group's page clears the open-conversation mark.
    navigator->back();
    EXPECT_TRUE(conversations->currentChannelId.isEmpty());
}

class RemovalTest : public PickerTest {
protected:
    FriendsListController* openRemoval() {
        app::GroupModel group;
        group.id = 42;
        group.groupChannelName = kGroupChannel;
        conversations->contacts().groups.add(42, group);
        const Json page{
            {"list", Json::array({member(21, QStringLiteral("uuid-21"), QStringLiteral("Rita"), 2),
                                  member(22, QStringLiteral("uuid-22"), QStringLiteral("Sam"), 2)})}};
        server.on(kMembersPath, ApiAnswer::success(page));
        FriendsListController* picker =
            openPicker({{QStringLiteral("type"), QStringLiteral("deleteGroupNumber")},
                        {QStringLiteral("groupId"), QStringLiteral("42")},
                        {QStringLiteral("groupOwnerUserUUid"), kOwnUuid}});
        EXPECT_TRUE(waitUntil([&] { return picker && picker->allList.size() == 2; }));
        return picker;
    }
};

// Another conversation opened meanwhile: the notice still goes to the group's own channel.
TEST_F(RemovalTest, RemovedMembersAreAnnouncedInTheirGroupAndToldOnTheirOwnChannels) {
    FriendsListController* picker = openRemoval();
    ASSERT_NE(picker, nullptr);
    conversations->currentChannelId = kPeerChannel;
    picker->addCheckItem(QStringLiteral("uuid-21"));
    picker->addCheckItem(QStringLiteral("uuid-22"));
    server.on(kKickPath, ApiAnswer::success());
    app::FriendsListOutcome::instance().finish(std::nullopt, std::nullopt);
    testing_support::await(picker->deleteFriendFromGroup());
    EXPECT_EQ(toasts.last(), app::text("remove_success"));
    const Json asked = server.requestsTo(kKickPath).at(0).json();
    EXPECT_EQ(asked["groupId"], 42);
    EXPECT_EQ(asked["userIdArray"], Json::array({21, 22}));
    EXPECT_EQ(app::FriendsListOutcome::instance().result(), 1);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
    const QString log = appLog.join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(QStringLiteral("给群发送removeMembers消息 channel为") + kGroupChannel));
    EXPECT_TRUE(log.contains(QStringLiteral("给用户Rita发送removeGroup消息 channel为chmember21")));

    ASSERT_TRUE(waitUntil([&] {
        scheduler.advance(std::chrono::milliseconds(50));
        return !publishedOn(kGroupChannel).empty() && !publishedOn(QStringLiteral("chmember21")).empty() &&
               !publishedOn(QStringLiteral("chmember22")).empty();
    }));
    EXPECT_TRUE(publishedOn(kPeerChannel).empty());
    const Json notice = publishedOn(kGroupChannel).front();
    EXPECT_EQ(notice["text"], "removeMembers");
    EXPECT_EQ(notice["mType"], "notification");
    EXPECT_EQ(notice["groupId"], "42");
    EXPECT_EQ(notice["nikeNames"], "Rita,Sam");
    EXPECT_EQ(notice["userIds"], "21,22");
    const Json told = publishedOn(QStringLiteral("chmember22")).front();
    EXPECT_EQ(told["text"], "removeGroup");
    EXPECT_EQ(told["mType"], "extension");
    EXPECT_EQ(told["groupId"], 42);
    EXPECT_EQ(told["userChannel"], kOwnChannel.toStdString());
    EXPECT_FALSE(told.contains("device"));
}

TEST_F(RemovalTest, ARefusedRemovalToastsAndKeepsTheTicks) {
    FriendsListController* picker = openRemoval();
    ASSERT_NE(picker, nullptr);
    picker->addCheckItem(QStringLiteral("uuid-21"));
    server.on(kKickPath, ApiAnswer::failure(40001, QStringLiteral("Only administrators may remove members")));
    testing_support::await(picker->deleteFriendFromGroup());
    // The server's message, as the request failures of the pages show it.
    auto* toast = qobject_cast<app::TextToastView*>(app::OverlayHost::current()->visibleToast());
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), QStringLiteral("Only administrators may remove members"));
    EXPECT_TRUE(picker->getCheckStatus(QStringLiteral("uuid-21")));
    EXPECT_EQ(picker->selectedList.size(), 1);
    EXPECT_TRUE(navigator->currentName().startsWith(QStringLiteral("/friends-list")));
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(publishedOn(kGroupChannel).empty());

    // The next member page resets the ticks, and the selection with them.
    app::GroupMembersModel again;
    again.list = std::vector<app::Members>{
        app::Members::fromJson(member(21, QStringLiteral("uuid-21"), QStringLiteral("Rita"), 2))};
    picker->getGroupMembersSuccess(again);
    EXPECT_FALSE(picker->getCheckStatus(QStringLiteral("uuid-21")));
    EXPECT_TRUE(picker->selectedList.isEmpty());
}

} // namespace
} // namespace newer_list_test

namespace newer_list_test {
namespace {

// Card mode as the chat's card action uses it: a tap on a friend asks, and the picker answers him.
TEST_F(PickerTest, ACardPickAnswersTheConfirmedFriend) {
    addFriend(11, QStringLiteral("Bob"));
    addFriend(12, QStringLiteral("Cleo"));
    registerPicker();
    auto picked = start(app::pickFriendCard({{QStringLiteral("type"), QStringLiteral("card")},
                                             {QStringLiteral("fUserId"), QStringLiteral("uuid-11")}}));
    QCoreApplication::processEvents();
    ASSERT_NE(pickerView(), nullptr);
    const QList<app::FriendsListRow*> rows = pickerView()->rows();
    ASSERT_EQ(rows.size(), 1);
    QTest::mouseClick(rows.at(0), Qt::LeftButton);
    QWidget* box = app::OverlayHost::current()->topContent();
    ASSERT_NE(box, nullptr);
    auto* sure = box->findChild<QWidget*>(QStringLiteral("confirm"));
    ASSERT_NE(sure, nullptr);
    QTest::mouseClick(sure, Qt::LeftButton);
    clock.advance(400);
    ASSERT_TRUE(waitUntil([&] { return picked->has_value(); }));
    ASSERT_TRUE(picked->value().has_value());
    EXPECT_EQ((*picked)->value().userUUid, QStringLiteral("uuid-12"));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));

    // Closed without a choice: no card.
    auto none = start(app::pickFriendCard({{QStringLiteral("type"), QStringLiteral("card")}}));
    QCoreApplication::processEvents();
    navigator->back();
    ASSERT_TRUE(waitUntil([&] { return none->has_value(); }));
    EXPECT_FALSE(none->value().has_value());
}

// The list page's create-group button opens the picker in its mode for the user.
TEST_F(PickerTest, TheCreateGroupButtonOpensThePickerForTheUser) {
    auto* page = new app::ChatListPage(window.get());
    window->layout()->addWidget(page);
    page->show();
    QCoreApplication::processEvents();
    registerPicker();
    QTest::mouseClick(page->createGroupButton(), Qt::LeftButton);
    ASSERT_TRUE(navigator->currentName().startsWith(QStringLiteral("/friends-list")));
    const framework::Route* opened = navigator->current();
    EXPECT_EQ(opened->parameters.value(QStringLiteral("type")), QStringLiteral("createGroup"));
    EXPECT_EQ(opened->parameters.value(QStringLiteral("fUserId")), kOwnUuid);
    // One tap per 300 ms.
    navigator->back();
    registerPicker();
    QTest::mouseClick(page->createGroupButton(), Qt::LeftButton);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
}

} // namespace
} // namespace newer_list_test
