// The newer layout's group settings controller and administrators controller against the API and
// real-time fakes: the record, mute, leave, the time-limited entry, the member entries and search, and the
// administrators' modes, search, picks and confirmed operation.
#include "group_panel_fixture.h"

#include "app/groups/group_chat_manager_controller.h"
#include "app/groups/group_chat_managers_controller.h"

namespace {

using namespace group_panel_test;
using app::GroupChatManagerController;
using app::GroupChatManagersController;
using app::GroupManagersPicking;
using app::Members;

constexpr const char* kNewerAddManagerPath = "manage/group/add/manager";

class NewerManagersTest : public GroupPanelTest {
protected:
    // Removes the administrators controller before the settings controller, the reverse of the
    // order in which the tests open them, and both before the fixture's own teardown. The hooks
    // set in openSettings capture this fixture, so the controller holding them must be gone before
    // the recording fields are destroyed. Many tests open only one controller or remove it
    // themselves, so these calls also run for entries that are absent.
    void TearDown() override {
        framework::Registry::instance().remove<GroupChatManagersController>({}, true);
        framework::Registry::instance().remove<GroupChatManagerController>({}, true);
        GroupPanelTest::TearDown();
    }

    // One recorded call of the openRoute hook. No page is really opened: a test plays the page's
    // closing by calling the stored closed callback, which takes no result here.
    struct Opened {
        QString name;
        QVariant arguments;
        QMap<QString, QString> parameters;
        std::function<void()> closed;
    };

    // Builds the controller with every hook replaced by a recorder, then registers it. The hooks
    // must be set before put, because the wait that follows expects the record and the first
    // members to arrive without any further call. The registry owns the controller; the returned
    // pointer is borrowed and ends with remove.
    GroupChatManagerController* openSettings() {
        auto made = std::make_unique<GroupChatManagerController>();
        made->routeArgument = [] { return QStringLiteral("42"); };
        made->openRoute = [this](const QString& name, const QVariant& arguments, const QMap<QString, QString>& texts,
                                 std::function<void()> closed) { opened.push_back({name, arguments, texts, closed}); };
        made->backToMain = [this] { ++backsToMain; };
        // Stands in for the store: it records the group id and the notice and completes at once.
        // The co_return is what makes this lambda a coroutine; without it the body would run off
        // its end without returning a task.
        made->deleteGroupAndSendMessage = [this](qint64 id, app::MessageMap notice) -> QCoro::Task<> {
            removedGroups.push_back({id, notice});
            co_return;
        };
        auto& settings = framework::Registry::instance().put(std::move(made));
        // The record and the member page come from different requests, so both are awaited before
        // a test reads either. EXPECT is used instead of ASSERT because the helper returns a
        // value, and GoogleTest's fatal assertions compile only in functions returning void.
        EXPECT_TRUE(waitUntil([&] { return settings.groupModel && settings.pagingData.items.size() > 0; }));
        drain();
        return &settings;
    }

    // Registers the administrators controller and waits until its refresh counter has moved, the
    // sign that its first load was delivered. Each test that uses it calls openSettings first, so
    // keep that order when adding one.
    GroupChatManagersController* openManagers() {
        auto& made = framework::Registry::instance().put(std::make_unique<GroupChatManagersController>());
        EXPECT_TRUE(waitUntil([&] { return made.refreshCounter.value() > 0; }));
        drain();
        return &made;
    }

    std::vector<Opened> opened;
    int backsToMain = 0;
    std::vector<std::pair<qint64, app::MessageMap>> removedGroups;
};

// Feeds four is_voice values through a fresh controller each time. Only 2 turns the switch off; 1,
// 0 and null all leave it on, so the rule is "not 2" and not "equals 1". The default name joins
// the nicknames in the record's list with a comma and no space.
TEST_F(NewerManagersTest, TheRecordGivesTheRolesTheDefaultNameAndTheSwitchByIsVoice) {
    struct Case {
        Json voice;
        bool on;
    };
    for (const Case& c : {Case{2, false}, Case{1, true}, Case{0, true}, Case{nullptr, true}}) {
        server.on(kGroupInfoPath,
                  ApiAnswer::success(Json{{"id", 42},
                                          {"groupChannelName", kGroupChannel.toStdString()},
                                          {"creatorId", 7},
                                          {"current_member_type", 3},
                                          {"is_voice", c.voice},
                                          {"list", {{{"nickName", "Ann"}}, {{"nickName", "Ben"}}}}}));
        GroupChatManagerController* settings = openSettings();
        EXPECT_EQ(settings->isVoiceOn.value(), c.on) << c.voice.dump();
        EXPECT_EQ(settings->defaultGroupName, QStringLiteral("Ann,Ben"));
        EXPECT_TRUE(settings->isManager());
        EXPECT_TRUE(settings->isCreator());
        EXPECT_EQ(openChat->currentMemberType, 3) << "the group's own open conversation learns the role";
        // The next case needs a controller that loads its record anew, so this one is removed
        // before the answer changes. The settings pointer is dead from here on.
        framework::Registry::instance().remove<GroupChatManagerController>({}, true);
    }
    EXPECT_EQ(GroupChatManagerController::defaultNameOf(std::nullopt), QString());
}

// The record names a different channel from the open conversation, so neither loading nor muting
// may touch that conversation. Its role is preset to 2 while the record says 1, so that a stray
// write would be visible.
TEST_F(NewerManagersTest, AnotherOpenConversationGetsNoneOfTheWrites) {
    openChat->currentMemberType = 2;
    server.on(kGroupInfoPath, ApiAnswer::success(Json{{"id", 42},
                                                      {"groupChannelName", "chgp0099"},
                                                      {"current_member_type", 1},
                                                      {"is_voice", 1}}));
    GroupChatManagerController* settings = openSettings();
    const int refreshes = openChat->titleRefreshCounter.value();
    testing_support::await(settings->modifyGroupVoice(true));
    EXPECT_EQ(openChat->currentMemberType, 2);
    EXPECT_EQ(openChat->titleRefreshCounter.value(), refreshes);
    // The flag is optional, and both unset and true are accepted. The check fails only for a
    // stored false, which is the value a mute writes to the group's own conversation.
    EXPECT_FALSE(openChat->messageBody->groupVoice.has_value() && !*openChat->messageBody->groupVoice);
}

// The argument means "mute", the opposite of the switch: true sends is_voice 2, turns the switch
// off and removes the push channel, while false sends 1 and adds the channel again. The three
// calls build on each other, so their order matters for the counts at the end.
TEST_F(NewerManagersTest, AMuteSendsItsBodyNoticeAndPushChangeAndARefusedOnePutsTheSwitchBack) {
    GroupChatManagerController* settings = openSettings();
    testing_support::await(settings->modifyGroupVoice(true));
    EXPECT_EQ(bodiesTo(kGroupUpdatePath).back(), (Json{{"userId", 7}, {"groupId", 42}, {"is_voice", 2}}));
    EXPECT_FALSE(settings->isVoiceOn.value());
    EXPECT_EQ(settings->groupModel->isVoice, 2);
    EXPECT_EQ(push.removed, QStringList{kGroupChannel});
    EXPECT_EQ(openChat->messageBody->groupVoice, false);
    // The notice is polled for, since awaiting the mute alone is not relied on to have published
    // it. It goes to the user's own channel, not to the group's.
    ASSERT_TRUE(waitUntil([&] { return !notices(kOwnChannel, "changeGroupVoice").empty(); }));
    const Json notice = notices(kOwnChannel, "changeGroupVoice").front();
    // Comparing the dumped text pins the order of the keys and the kind of each value as well as
    // the content, so a value of 0 in place of false would fail.
    EXPECT_EQ(notice.dump(),
              Json({{"mType", "extension"}, {"device", 1}, {"text", "changeGroupVoice"}, {"value", false}, {"groupId", 42}})
                  .dump());

    testing_support::await(settings->modifyGroupVoice(false));
    EXPECT_EQ(bodiesTo(kGroupUpdatePath).back().value("is_voice", 0), 1);
    EXPECT_EQ(push.added, QStringList{kGroupChannel});

    // The switch is on again after the unmute, so a refused mute has to leave it on. The push list
    // still holds the single removal from the first mute, which shows that the channel is left
    // alone when the server refuses.
    server.on(kGroupUpdatePath, ApiAnswer::failure(500, QStringLiteral("refused")));
    testing_support::await(settings->modifyGroupVoice(true));
    EXPECT_TRUE(settings->isVoiceOn.value()) << "the server kept the sound on";
    EXPECT_EQ(push.removed.size(), 1);
}

// The refusal is tried first, while both recorders are still empty, so that any removal or return
// to the main page would show. Only the accepted request reaches the store hook and then counts
// one return.
TEST_F(NewerManagersTest, ALeaveGoesThroughTheStoreAndBackToMainAndARefusedOneKeepsThePage) {
    GroupChatManagerController* settings = openSettings();
    server.on(kQuitPath, ApiAnswer::failure(500, QStringLiteral("refused")));
    testing_support::await(settings->initiativeDeleteGroup());
    EXPECT_TRUE(removedGroups.empty());
    EXPECT_EQ(backsToMain, 0);

    server.on(kQuitPath, ApiAnswer::success());
    testing_support::await(settings->initiativeDeleteGroup());
    ASSERT_EQ(removedGroups.size(), 1);
    EXPECT_EQ(removedGroups.front().first, 42);
    // In this notice the group and user ids are texts, "42" and "7", whereas the quit request
    // checked below carries them as numbers. The dump comparison keeps the two forms from being
    // mixed up.
    EXPECT_EQ(removedGroups.front().second.dump(), Json({{"mType", "notification"},
                                                         {"text", "initiativeDeleteGroup"},
                                                         {"groupId", "42"},
                                                         {"isCreator", true},
                                                         {"nickName", "Mia"},
                                                         {"uuid", kOwnUuid.toStdString()},
                                                         {"userId", "7"},
                                                         {"device", 3}})
                                                       .dump());
    EXPECT_EQ(backsToMain, 1);
    EXPECT_EQ(bodiesTo(kQuitPath).back(), (Json{{"userId", 7}, {"groupId", 42}}));
}

// The flag of addRemoveAssistant selects removal when true and adding when false. With 500 members
// adding is refused, but removal still opens the picker, since a full group must be able to
// shrink.
TEST_F(NewerManagersTest, TheMemberEntriesStopAtTheLimitAndOpenThePickerWithItsParametersInOrder) {
    answerGroup(1, 7, 500);
    GroupChatManagerController* settings = openSettings();
    settings->addRemoveAssistant(false);
    EXPECT_TRUE(opened.empty()) << "the group is full";
    settings->addRemoveAssistant(true);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().name, QStringLiteral("/friends-list"));
    // The order is checked on the list returned by membersOperationParameters, because the hook
    // receives a QMap, which sorts by key and has lost it. From the recorded call only the type is
    // read. The owner, member-0, appears among the manager ids as well.
    const auto parameters = settings->membersOperationParameters(true);
    const QList<std::pair<QString, QString>> expected{
        {"fUuids", "member-0,member-1,member-2"}, {"groupId", "42"}, {"groupOwnerUserUUid", "member-0"},
        {"groupManagerIds", "member-0,member-1"}, {"type", "deleteGroupNumber"}};
    EXPECT_EQ(parameters, expected);
    EXPECT_EQ(opened.front().parameters.value(QStringLiteral("type")), QStringLiteral("deleteGroupNumber"));

    // The count is taken before the picker is closed, so the growth can come only from the closing
    // callback, which must load the members again.
    const qsizetype loads = server.requestsTo(kMemberListPath).size();
    opened.front().closed();
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kMemberListPath).size() > loads; })) << "the list again";

    // Changing the fake's answer alone does not alter the controller; updateGroupData has to read
    // the record again before the new role counts. The recorder is cleared so that an empty list
    // proves that nothing was opened.
    answerGroup(2, 7, 3);
    testing_support::await(settings->updateGroupData());
    opened.clear();
    settings->addRemoveAssistant(false);
    EXPECT_TRUE(opened.empty()) << "an ordinary member has no entry";
}

TEST_F(NewerManagersTest, TheTimeLimitedPageGetsItsArgumentsAndItsResultIsCopied) {
    server.on(kGroupInfoPath, ApiAnswer::success(Json{{"id", 42},
                                                      {"groupChannelName", kGroupChannel.toStdString()},
                                                      {"current_member_type", 1},
                                                      {"is_timed_manager", 1},
                                                      {"is_timed_member", 0},
                                                      {"timed_msg_long", 30}}));
    GroupChatManagerController* settings = openSettings();
    settings->openTimeLimited();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().name, QStringLiteral("/time_limited"));
    const QVariantMap arguments = opened.front().arguments.toMap();
    EXPECT_EQ(arguments.value("groupId").toString(), QStringLiteral("42"));
    EXPECT_EQ(arguments.value("currentMemberType").toInt(), 1);
    EXPECT_EQ(arguments.value("isTimedManager").toInt(), 1);
    EXPECT_EQ(arguments.value("isTimedMember").toInt(), 0);
    EXPECT_EQ(arguments.value("time").toInt(), 30);
    EXPECT_EQ(arguments.value("isGroup").toInt(), 1);

    // Only two of the three settings are passed. isTimedManager keeps the 1 from the record, while
    // isTimedMember goes from 0 to 1 and timedMsgLong from 30 to 60. Treating a missing key as 0
    // would wipe a setting the page never touched.
    settings->updateTimeLimitedConfig({{"isTimedMember", 1}, {"timedMsgLong", 60}});
    EXPECT_EQ(settings->groupModel->isTimedManager, 1) << "a missing key keeps its field";
    EXPECT_EQ(settings->groupModel->isTimedMember, 1);
    EXPECT_EQ(settings->groupModel->timedMsgLong, 60);

    const qsizetype loads = server.requestsTo(kGroupInfoPath).size();
    opened.front().closed();
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kGroupInfoPath).size() > loads; }))
        << "closing without a result reloads the record";
}

// The key is stored in searchKey before the commit, yet the commit must still load. The check for
// an unchanged key therefore cannot compare with searchKey; it needs the last committed text,
// which makes the second identical commit load nothing.
TEST_F(NewerManagersTest, ACommittedKeyReloadsTheFirstPageWithTheSearchTerm) {
    GroupChatManagerController* settings = openSettings();
    const qsizetype loads = server.requestsTo(kMemberListPath).size();
    settings->searchKey.setValue(QStringLiteral("Mem")); // the change handler's highlight
    settings->onSearchCommitted(QStringLiteral("Mem"));
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kMemberListPath).size() > loads; }));
    const Json asked = server.requestsTo(kMemberListPath).back().json();
    EXPECT_EQ(asked.value("search", std::string()), "Mem");
    EXPECT_EQ(asked.value("pageNum", -1), 0);
    EXPECT_EQ(asked.value("pageSize", 0), 50);
    // Lets everything started by the first commit finish, so that a late request is not counted
    // against the second one.
    drain();
    const qsizetype after = server.requestsTo(kMemberListPath).size();
    settings->onSearchCommitted(QStringLiteral("Mem"));
    drain();
    EXPECT_EQ(server.requestsTo(kMemberListPath).size(), after) << "the same key loads nothing";
}

TEST_F(NewerManagersTest, MemberDetailsOpenWithTheGroupsChannel) {
    GroupChatManagerController* settings = openSettings();
    settings->brMemberJumpToInfo(settings->pagingData.items.at(2));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().name, QStringLiteral("/contacts-deatils"));
    EXPECT_EQ(opened.front().parameters.value("group_chat_channel"), kGroupChannel);
    EXPECT_EQ(opened.front().parameters.value("chat_type"), QStringLiteral("group"));
    EXPECT_EQ(opened.front().arguments.value<app::FriendList>().userUUid, QStringLiteral("member-2"));
}

// These rules need neither server nor controller, hence a plain TEST without the fixture. The
// administrators take indexes 0 to n-1, the add entry is n and the remove entry n+1. With two
// administrators 2 adds, 3 removes and 4 is nothing; with none, 0 adds and there is no remove
// entry at all.
TEST(GroupManagersRules, EntriesStripsAndTheFoldedSearch) {
    using Entry = GroupManagersPicking::Entry;
    struct Case {
        int administrators;
        int index;
        Entry entry;
    };
    for (const Case& c : {Case{0, 0, Entry::add}, Case{0, 1, Entry::none}, Case{0, 2, Entry::none},
                          Case{2, 0, Entry::none}, Case{2, 1, Entry::none}, Case{2, 2, Entry::add},
                          Case{2, 3, Entry::remove}, Case{2, 4, Entry::none}}) {
        EXPECT_EQ(GroupManagersPicking::entryAt(c.index, c.administrators), c.entry)
            << c.administrators << " administrators, index " << c.index;
    }
    // Each pick adds 33.3 up to five, so five give 166.5. From six on the width is exactly 200,
    // not the 199.8 that multiplying would give.
    for (const auto& [picks, width] : {std::pair{0, 0.0}, {1, 33.3}, {5, 166.5}, {6, 200.0}, {9, 200.0}}) {
        EXPECT_DOUBLE_EQ(app::ManagersStrip::width(picks), width) << picks;
    }
    // The strip stays at its start up to seven picks and then moves 40 for each further one: eight
    // give 40, and ten give 3 times 40, which is 120.
    for (const auto& [picks, target] : {std::pair{0, 0.0}, {7, 0.0}, {8, 40.0}, {10, 120.0}}) {
        EXPECT_DOUBLE_EQ(app::ManagersStrip::scrollTarget(picks), target) << picks;
    }
    QList<Members> list(3);
    list[0].nickName = QStringLiteral("Abc");
    list[1].nickName = QStringLiteral("aBc");
    list[2].nickName = QStringLiteral("Zed");
    list[2].friendRemark = QStringLiteral("Cab friend");
    // Case is ignored in both the key and the names. "ab" is found in "Abc" and "aBc" by nickname
    // and in "Cab friend" by remark, so all three members return in their original order, each
    // flagged with the field that matched.
    for (const char* key : {"ab", "AB", "Ab", "aB"}) {
        const QList<Members> found = GroupManagersPicking::matching(list, QString::fromLatin1(key));
        ASSERT_EQ(found.size(), 3) << key;
        EXPECT_TRUE(found.at(0).isNickNameMatched);
        EXPECT_TRUE(found.at(2).isFriendRemarkMatched);
        EXPECT_FALSE(found.at(2).isNickNameMatched);
    }
    // When the nickname matched but the member has a remark, the row shows the remark and adds the
    // nickname on a second line; otherwise the reader could not see why the row was found.
    Members both = list[2];
    both.isNickNameMatched = true;
    both.isFriendRemarkMatched = false;
    EXPECT_EQ(GroupManagersPicking::rowName(both), QStringLiteral("Cab friend\n") + app::text("info_name") + ":Zed");
    EXPECT_EQ(GroupManagersPicking::rowName(Members{}), QString());
}

TEST_F(NewerManagersTest, EnteringAModeLoadsItsCandidatesWithoutAPageAndAPickSurvivesADelivery) {
    openSettings();
    GroupChatManagersController* managers = openManagers();
    // The fake answers every member to every query: one administrator is kept for the entries' indexes.
    ASSERT_FALSE(managers->administrators.isEmpty());
    managers->administrators = {managers->administrators.front()};
    // With one administrator left, index 0 is that administrator, 1 is the add entry and 2 the
    // remove entry. Tapping index 0 must not start an operation.
    managers->managersOperation(0);
    EXPECT_FALSE(managers->operationFlag) << "an administrator's own entry";
    const qsizetype loads = server.requestsTo(kMemberListPath).size();
    managers->managersOperation(1);
    EXPECT_EQ(managers->mode.value(), 0);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kMemberListPath).size() > loads; }));
    EXPECT_EQ(server.requestsTo(kMemberListPath).back().json().value("query_type", -1), 2);
    ASSERT_TRUE(waitUntil([&] { return managers->candidates.size() == 3; }));
    // A pick carries both identifiers: the uuid is used to look up the tick, and the numeric id is
    // the one sent in the request. The call toggles, so the same pair given again takes the pick
    // away.
    managers->addOrRemoveCheckItem(QStringLiteral("member-2"), 102);
    EXPECT_TRUE(managers->getCheckStatus(QStringLiteral("member-2")));
    // A copy is delivered, so that the controller is not handed its own list while it replaces it.
    QList<Members> again = managers->candidates;
    managers->handleList(again);
    EXPECT_TRUE(managers->getCheckStatus(QStringLiteral("member-2"))) << "the pick keeps its tick";
    managers->addOrRemoveCheckItem(QStringLiteral("member-2"), 102);
    EXPECT_TRUE(managers->pickedIds.isEmpty()) << "the next tap unpicks, never picks twice";
}

TEST_F(NewerManagersTest, ConfirmingRefusesNoPicksAddsAtOnceAndSucceedsInItsOrder) {
    server.on(QString::fromLatin1(kNewerAddManagerPath), ApiAnswer::success());
    openSettings();
    GroupChatManagersController* managers = openManagers();
    managers->administrators = {managers->administrators.front()};
    managers->managersOperation(1);
    ASSERT_TRUE(waitUntil([&] { return managers->candidates.size() == 3; }));
    int closes = 0;
    managers->confirm([&closes] { ++closes; });
    EXPECT_TRUE(toasts.contains(app::text("no selected users")));
    EXPECT_TRUE(server.requestsTo(QString::fromLatin1(kNewerAddManagerPath)).isEmpty());

    managers->addOrRemoveCheckItem(QStringLiteral("member-2"), 102);
    EXPECT_DOUBLE_EQ(managers->stripPosition.value(), 0);
    // Counted after the candidates arrived and before confirming, so that the later growth belongs
    // to the reload after success. That reload asks with query_type 3, while the candidates for
    // adding were asked for with 2.
    const qsizetype administratorLoads = server.requestsTo(kMemberListPath).size();
    managers->confirm([&closes] { ++closes; });
    EXPECT_EQ(popUp(), nullptr) << "adding never asks";
    ASSERT_TRUE(waitUntil([&] { return closes == 1; }));
    EXPECT_EQ(bodiesTo(QString::fromLatin1(kNewerAddManagerPath)).front(),
              (Json{{"userId", 7}, {"groupId", 42}, {"userIdArray", {102}}}));
    ASSERT_TRUE(waitUntil([&] { return !notices(kGroupChannel, "addGroupManagers").empty(); }));
    const std::vector<Json> sent = notices(kGroupChannel, "addGroupManagers");
    ASSERT_EQ(sent.size(), 1);
    // The key order and the spelling "nikeNames" are part of what is compared, so changing either
    // breaks this check. The picked ids travel here as the text "102", but as an array of numbers
    // in the request above.
    EXPECT_EQ(keysOf(sent.front()), (std::vector<std::string>{"mType", "text", "groupId", "uuid", "nickName", "device",
                                                              "nikeNames", "avatars", "userIds"}));
    EXPECT_EQ(sent.front().value("userIds", std::string()), "102");
    EXPECT_TRUE(managers->pickedIds.isEmpty());
    EXPECT_FALSE(managers->operationFlag);
    EXPECT_TRUE(managers->candidates.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kMemberListPath).size() > administratorLoads; }));
    EXPECT_EQ(server.requestsTo(kMemberListPath).back().json().value("query_type", -1), 3);
}

// With a single administrator, index 2 is the remove entry and sets mode 1. Unlike adding,
// confirming shows a question first, and no request may be sent until its OK button is clicked.
// The notice to the group is the sign that the operation went through.
TEST_F(NewerManagersTest, RemovingAsksFirst) {
    server.on(QStringLiteral("manage/group/remove/manager"), ApiAnswer::success());
    openSettings();
    GroupChatManagersController* managers = openManagers();
    managers->administrators = {managers->administrators.front()};
    managers->managersOperation(2);
    EXPECT_EQ(managers->mode.value(), 1);
    ASSERT_TRUE(waitUntil([&] { return managers->candidates.size() == 3; }));
    managers->addOrRemoveCheckItem(QStringLiteral("member-1"), 101);
    managers->confirm({});
    drain();
    app::MyPopUpBox* question = popUp();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(server.requestsTo(QStringLiteral("manage/group/remove/manager")).isEmpty());
    QTest::mouseClick(question->okButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !notices(kGroupChannel, "removeGroupManagers").empty(); }));
}

} // namespace
