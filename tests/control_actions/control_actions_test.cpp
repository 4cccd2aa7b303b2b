#include "tests/control_actions/control_fixture.h"

#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"

#include <functional>

namespace control_test {
namespace {

Json textFrom(const QString& uuid, const QString& text) {
    return Json{{"mType", "text"}, {"text", text.toStdString()}, {"uuid", uuid.toStdString()}, {"device", 1}};
}

bool holdsText(const MessageBodyPtr& conversation, const std::string& text) {
    return conversation &&
           app::MessageModelExt::firstMessageWhereOrNull(*conversation, [&](const ChatMessagePtr& entry) {
               return entry->map->value("text", std::string()) == text;
           });
}

// Each forged command changes nothing and writes one line; the same command from its entitled publisher
// acts on the real stores.
TEST_F(ControlActionsTest, ForgedCommandsChangeNothingAndTheEntitledOnesAct) {
    // The server's member list names the friend, so a reload keeps him in the group.
    api.on(
        QStringLiteral("manage/group/member_list"),
        ApiAnswer::success(page(Json::array({Json{
            {"userId", kFriendId}, {"userUUid", kFriendUuid.toStdString()}, {"nickName", "Friend 55"}}}))));
    api.on(QStringLiteral("usercenter/user/user_info"),
           ApiAnswer::success(Json{{"userId", 1001},
                                   {"userUUid", kOwnUuid.toStdString()},
                                   {"channelName", kOwnChannel.toStdString()},
                                   {"nickName", "Me"}}));
    struct Forgery {
        const char* name;
        QString channel;
        Json forged;
        QString forger;
        Json entitled;
        QString publisher;
        QString refusal;
        std::function<bool()> acted;
    };
    const QString refusedCommand = QStringLiteral("refused control message");
    const Json textInMyName = textFrom(kOwnUuid, QStringLiteral("in my name"));
    const Forgery forgeries[] = {
        {"addToBlacklist naming the friend", kOwnChannel, control::blacklist(true, kFriendUuid), kStranger,
         control::blacklist(true, kFriendUuid), kFriendUuid, refusedCommand,
         [&] { return contacts().friends.getByKey(kFriendId)->isBlackStatedBy; }},
        {"updataUserData", kOwnChannel, control::updataUserData(kOwnUuid, QStringLiteral("Me")), kStranger,
         control::updataUserData(kOwnUuid, QStringLiteral("Me")), kOwnUuid, refusedCommand,
         [&] { return !api.requestsTo(QStringLiteral("usercenter/user/user_info")).isEmpty(); }},
        {"edit_mark", kOwnChannel, control::editMark(QStringLiteral("Buddy"), kFriendUuid), kStranger,
         control::editMark(QStringLiteral("Buddy"), kFriendUuid), kOwnUuid, refusedCommand,
         [&] {
             return !remarks.changed.empty() && remarks.changed.front().second == QStringLiteral("Buddy");
         }},
        {"groupNameModify from someone who is no member", kGroupChannel,
         control::groupNameModify(QString::number(kGroupId), QStringLiteral("M"), kStranger, 1,
                                  QStringLiteral("Pwned")),
         kStranger,
         control::groupNameModify(QString::number(kGroupId), QStringLiteral("F"), kFriendUuid, 1,
                                  QStringLiteral("Renamed")),
         kFriendUuid, refusedCommand,
         [&] {
             const MessageBodyPtr group = store->conversationOf(kGroupChannel);
             return group && group->nickName == QStringLiteral("Renamed") &&
                    contacts().groups.getByKey(kGroupId)->chatGroupName == QStringLiteral("Renamed");
         }},
        {"a chat message in the user's name", kFriendChannel, textInMyName, kStranger, textInMyName, kOwnUuid,
         QStringLiteral("refused a message in the user's name"),
         [&] { return holdsText(store->conversationOf(kFriendChannel), "in my name"); }},
        {"delete_friend from a stranger", kOwnChannel,
         control::deleteFriendToFriend(kOwnUserId, QString::number(kFriendId), 1, kFriendChannel), kStranger,
         control::deleteFriendToFriend(kOwnUserId, QString::number(kFriendId), 1, kFriendChannel),
         kFriendUuid, refusedCommand, [&] { return !contacts().friends.containsKey(kFriendId); }},
    };
    for (const Forgery& forgery : forgeries) {
        SCOPED_TRACE(forgery.name);
        logLines.clear();
        api.clearRequests();
        const std::optional<QString> groupTitle = store->conversationOf(kGroupChannel)->nickName;
        arrive(forgery.forger, forgery.channel, forgery.forged);
        ASSERT_TRUE(waitUntil([&] { return logLinesWith(forgery.refusal) > 0; }));
        settle();
        EXPECT_FALSE(forgery.acted());
        EXPECT_EQ(logLinesWith(forgery.refusal), 1);
        EXPECT_EQ(logLinesWith(forgery.channel), 1);
        EXPECT_TRUE(contacts().friends.containsKey(kFriendId));
        EXPECT_EQ(store->conversationOf(kGroupChannel)->nickName, groupTitle);

        arrive(forgery.publisher, forgery.channel, forgery.entitled);
        EXPECT_TRUE(waitUntil(forgery.acted));
        EXPECT_EQ(logLinesWith(forgery.refusal), 1) << "the entitled one writes no refusal";
    }
    settle();
    EXPECT_FALSE(store->conversationOf(kFriendChannel)) << "the deleted friend's conversation is gone";
}

TEST_F(ControlActionsTest, SingleLoginSignsOutOnlyForAnotherDesktopWithAnotherToken) {
    struct Login {
        const char* name;
        QString publisher;
        QString deviceId;
        QString device;
        QString digest;
        bool signsOut;
    };
    const QString newer = digestOf(QStringLiteral("a-newer-token"));
    // The sign-out comes last: it ends the user's stores.
    const Login logins[] = {
        {"this installation's own notice", kOwnUuid, QStringLiteral("this-install"), QStringLiteral("window"),
         newer, false},
        {"a phone", kOwnUuid, QStringLiteral("other-install"), QStringLiteral("android"), newer, false},
        {"the same sign-in", kOwnUuid, QStringLiteral("other-install"), QStringLiteral("window"),
         digestOf(kToken), false},
        {"forged by another publisher", kStranger, QStringLiteral("other-install"), QStringLiteral("window"),
         newer, false},
        {"another desktop", kOwnUuid, QStringLiteral("other-install"), QStringLiteral("window"), newer, true},
    };
    for (const Login& login : logins) {
        SCOPED_TRACE(login.name);
        Json notice = control::singleLogin(login.digest, login.deviceId);
        notice["device"] = login.device.toStdString();
        arrive(login.publisher, kOwnChannel, notice);
        if (login.signsOut) {
            ASSERT_TRUE(waitUntil([&] { return !pages.isEmpty(); }));
            EXPECT_EQ(pages, QStringList{QStringLiteral("/scanlogin")});
            EXPECT_EQ(pageArguments.value(QStringLiteral("offLogin")), QVariant(true));
            EXPECT_EQ(pageArguments.value(QStringLiteral("device")), QVariant(QStringLiteral("window")));
            EXPECT_TRUE(user.token().isEmpty());
            EXPECT_FALSE(database->isDataBaseOpen());
        } else {
            EXPECT_TRUE(pages.isEmpty());
            EXPECT_EQ(user.token(), kToken);
        }
    }
    EXPECT_EQ(logLinesWith(QStringLiteral("refused control message single_login")), 1);
    EXPECT_EQ(logLinesWith(QStringLiteral("logout for caseSingleLogin")), 1);
}

TEST_F(ControlActionsTest, SuspendAccountClearsTheUserOnlyWhenTheServerRefusesHim) {
    const Json suspend{{"mType", "extension"}, {"text", "suspendAccount"}};
    api.on(QStringLiteral("usercenter/user/user_info"), ApiAnswer::success(Json{{"userId", 1001}}));
    arrive(kStranger, kOwnChannel, suspend);
    ASSERT_TRUE(waitUntil(
        [&] { return logLinesWith(QStringLiteral("refused control message suspendAccount")) == 1; }));
    EXPECT_EQ(user.token(), kToken);
    EXPECT_TRUE(pages.isEmpty());

    api.on(QStringLiteral("usercenter/user/user_info"), ApiAnswer::failure(1003, QStringLiteral("frozen")));
    arrive(kStranger, kOwnChannel, suspend);
    ASSERT_TRUE(waitUntil([&] { return !pages.isEmpty(); }));
    EXPECT_EQ(pages, QStringList{QStringLiteral("/zavezozor-login")});
    EXPECT_TRUE(user.token().isEmpty());
    EXPECT_TRUE(user.uuid().isEmpty());
}

// A group leaves the stores only when the server no longer lists the user in it.
TEST_F(ControlActionsTest, GroupRemovalsWaitForTheServersWord) {
    app::RepositoryImpl::setRemoveGroupById([this](qint64 groupId) {
        framework::startTask(store->removeGroupById(groupId), QStringLiteral("removeGroupById"));
    });
    struct Removal {
        const char* name;
        QString publisher;
        QString channel;
        Json command;
        ApiAnswer answer;
        bool removed;
    };
    const Json removeGroup =
        control::groupMembership(control::Command::removeGroup, kGroupId, kStranger, 1, kOwnChannel);
    const Json dissolved =
        control::initiativeDeleteGroup(false, QString::number(kGroupId), true, QStringLiteral("F"),
                                       kFriendUuid, QString::number(kFriendId), 1);
    const Json ownLeaving = control::initiativeDeleteGroup(true, QString::number(kGroupId), false,
                                                           QStringLiteral("F"), kFriendUuid, kOwnUserId, 1);
    const Removal removals[] = {
        {"removeGroup while the server lists the user", kStranger, kOwnChannel, removeGroup,
         ApiAnswer::success(groupMap(kGroupId, kGroupChannel)), false},
        {"a dissolving initiativeDeleteGroup while the server lists the user", kFriendUuid, kGroupChannel,
         dissolved, ApiAnswer::success(groupMap(kGroupId, kGroupChannel)), false},
        {"a member names the user as leaving while the server lists him", kFriendUuid, kGroupChannel,
         ownLeaving, ApiAnswer::success(groupMap(kGroupId, kGroupChannel)), false},
        {"removeGroup when the user is no member any more", kStranger, kOwnChannel, removeGroup,
         ApiAnswer::failure(90004, QStringLiteral("not a member")), true},
    };
    for (const Removal& removal : removals) {
        SCOPED_TRACE(removal.name);
        api.clearRequests();
        api.on(QStringLiteral("manage/group/info_detail"), removal.answer);
        arrive(removal.publisher, removal.channel, removal.command);
        ASSERT_TRUE(
            waitUntil([&] { return !api.requestsTo(QStringLiteral("manage/group/info_detail")).isEmpty(); }));
        if (removal.removed) {
            EXPECT_TRUE(waitUntil([&] { return !contacts().groups.containsKey(kGroupId); }));
            EXPECT_TRUE(waitUntil([&] { return !store->conversationOf(kGroupChannel); }));
        } else {
            testing_support::spin(std::chrono::milliseconds(300));
            settle();
            EXPECT_TRUE(contacts().groups.containsKey(kGroupId));
            EXPECT_TRUE(store->conversationOf(kGroupChannel));
        }
    }
    app::RepositoryImpl::setRemoveGroupById({});
}

// A group keeps its name unless a rename gives a new one: an empty rename, and a details answer without a
// name (after a member left, after a join), leave the stored name, the list's title and the header's.
TEST_F(ControlActionsTest, AGroupKeepsItsNameWhenARenameOrADetailsAnswerBringsNone) {
    const QString name = QStringLiteral("Group 42");
    const auto shownNames = [&] {
        const MessageBodyPtr conversation = store->conversationOf(kGroupChannel);
        return QStringList{contacts().groups.getByKey(kGroupId)->chatGroupName.value_or(QString()),
                           conversation ? conversation->messageBodyName() : QString(),
                           conversation ? conversation->nickName.value_or(name) : QString()};
    };
    ASSERT_EQ(shownNames(), (QStringList{name, name, name}));
    arrive(
        kFriendUuid, kGroupChannel,
        control::groupNameModify(QString::number(kGroupId), QStringLiteral("F"), kFriendUuid, 1, QString()));
    settle();
    EXPECT_EQ(shownNames(), (QStringList{name, name, name})) << "an empty rename";

    Json nameless = groupMap(kGroupId, kGroupChannel);
    nameless.erase("chatGroupName");
    nameless["list"] = Json::array(
        {Json{{"userId", kFriendId}, {"userUUid", kFriendUuid.toStdString()}, {"nickName", "Friend 55"}}});
    api.on(QStringLiteral("manage/group/info_detail"), ApiAnswer::success(nameless));
    const std::pair<QString, Json> commands[] = {
        {kGroupChannel,
         control::initiativeDeleteGroup(false, QString::number(kGroupId), false, QStringLiteral("F"),
                                        kFriendUuid, QString::number(kFriendId), 1)},
        {kOwnChannel, control::joinGroup(kGroupId, kFriendUuid, 1)}};
    for (const auto& [channel, command] : commands) {
        SCOPED_TRACE(command.dump());
        api.clearRequests();
        arrive(kFriendUuid, channel, command);
        ASSERT_TRUE(
            waitUntil([&] { return !api.requestsTo(QStringLiteral("manage/group/info_detail")).isEmpty(); }));
        settle();
        EXPECT_EQ(shownNames(), (QStringList{name, name, name}));
    }
}

// A join notice that names no group (as the server's copy of one reads back) asks the server nothing and
// reports no error.
QStringList& debugLines() {
    static QStringList lines;
    return lines;
}

TEST_F(ControlActionsTest, AJoinNoticeWithoutItsGroupAsksForNoMemberList) {
    Json notice =
        control::memberNotice(control::Command::joinMembers, QString(), kFriendUuid, 1, QStringLiteral("F"),
                              {QStringLiteral("Ann")}, {QString()}, {QStringLiteral("77")});
    notice.erase("groupId");
    api.clearRequests();
    debugLines().clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& line) { debugLines().append(line); });
    arrive(kFriendUuid, kGroupChannel, notice);
    settle();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(api.requestsTo(QStringLiteral("manage/group/member_list")).isEmpty());
    EXPECT_TRUE(debugLines().filter(QStringLiteral("newMembersJoinGroup")).isEmpty())
        << debugLines().join('\n').toStdString();
}

TEST_F(ControlActionsTest, AnAnnouncedNewGroupComesFromTheServerWithItsConversation) {
    const QString channel = QStringLiteral("chgp77");
    api.on(QStringLiteral("manage/group/info_detail"), ApiAnswer::success(groupMap(77, channel)));
    api.on(QStringLiteral("manage/group/member_list"),
           ApiAnswer::success(page(Json::array({Json{{"userId", kFriendId},
                                                     {"userUUid", kFriendUuid.toStdString()},
                                                     {"avatar", "https://pictures.test/55.png"},
                                                     {"nickName", "Friend 55"}}}))));
    arrive(kStranger, kOwnChannel,
           control::groupMembership(control::Command::createGroup, 77, kFriendUuid, 1, kFriendChannel));
    ASSERT_TRUE(waitUntil([&] { return store->conversationOf(channel) != nullptr; }));
    EXPECT_TRUE(contacts().groups.containsKey(77));
    EXPECT_TRUE(waitUntil([&] {
        return store->conversationOf(channel)->memberAvatars ==
               QStringList{QStringLiteral("https://pictures.test/55.png")};
    }));
    EXPECT_EQ(store->conversationOf(channel)->nickName, QStringLiteral("Group 77"));
}

TEST_F(ControlActionsTest, PresenceAndRequestNoticesReachTheirPages) {
    int liveEvents = 0;
    const app::IMEventSubscription live = app::IMEventBus::instance().on<app::PCLiveEvent>(
        [&](const app::PCLiveEvent& event) { liveEvents += event.isLive ? 1 : 0; });
    arrive(kStranger, kOwnChannel, control::applyFriend(QStringLiteral("chother")));
    EXPECT_TRUE(waitUntil([&] { return friendRequests == 1; }));

    arrive(kOwnUuid, kOwnChannel, control::pcRequestCancelLogin());
    EXPECT_TRUE(pages.isEmpty()) << "no authorisation page is open";
    route = QString::fromLatin1(app::ControlActions::kAuthorisationRoute);
    arrive(kStranger, kOwnChannel, control::pcRequestCancelLogin());
    EXPECT_TRUE(pages.isEmpty()) << "another publisher closes nothing";
    arrive(kOwnUuid, kOwnChannel, control::pcRequestCancelLogin());
    EXPECT_EQ(pages, QStringList{QStringLiteral("back")});

    arrive(kOwnUuid, kOwnChannel, control::pcAlreadyLogin());
    EXPECT_TRUE(waitUntil([&] { return liveEvents == 1; }));
    EXPECT_EQ(overlayDismissals, 1);
}

} // namespace
} // namespace control_test
