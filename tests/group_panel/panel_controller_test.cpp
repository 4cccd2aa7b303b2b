// The group panel's controller against the API and real-time fakes: the record and members with the cached
// copy first, renaming, the introduction, mute, the avatar, leaving, and the grid's taps.
#include "group_panel_fixture.h"

#include "app/core/config.h"
#include "app/service/files/file_manager.h"
#include "app/service/files/file_upload_api.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

using namespace group_panel_test;

TEST_F(GroupPanelTest, TheCachedRecordComesFirstAndTheServersLaterOneStays) {
    // The first controller loads "Team" and leaves it in the cache. It is then removed and the
    // server's answer changed, so the second one finds a stored record that differs from the
    // server's.
    GroupPCManagerController* first = openController();
    EXPECT_EQ(first->nameController.value(), QStringLiteral("Team"));
    EXPECT_EQ(first->descController.value(), QStringLiteral("Our notes"));
    EXPECT_TRUE(first->isVoiceOn.value());
    framework::Registry::instance().remove<GroupPCManagerController>({}, true);

    answerGroup(1, 7, 3, 0, "Team two");
    // Built here rather than through openController() so that the listener is attached before
    // either record arrives; otherwise the first of the two names could be missed.
    auto& again = framework::Registry::instance().put(std::make_unique<GroupPCManagerController>(QStringLiteral("42")));
    QStringList names;
    again.nameController.listen(&again, [&names](const QString& name) { names << name; });
    ASSERT_TRUE(waitUntil([&] { return again.groupModel && again.groupModel->chatGroupName == QStringLiteral("Team two"); }));
    drain();
    // Exactly two changes in this order: a stored copy arriving after the server's record would
    // put the old name back and show up as a third entry.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Team"), QStringLiteral("Team two")})) << "the stored copy first";
    EXPECT_EQ(again.nameController.value(), QStringLiteral("Team two"));
    EXPECT_EQ(openChat->currentMemberType, 1) << "the open chat learns the user's role";
    // The members are asked for in pages of 200 counted from 0. The fallback values 0 and -1
    // differ from the expected ones, so a missing field fails the check.
    const Json asked = server.requestsTo(kMemberListPath).back().json();
    EXPECT_EQ(asked.value("pageSize", 0), 200);
    EXPECT_EQ(asked.value("pageNum", -1), 0);
}

TEST_F(GroupPanelTest, EnterThenLeavingTheFieldRenamesOnceAndAnUnchangedOrEmptyNameSendsNothing) {
    openPanel();
    QLineEdit* name = panel->nameField();
    name->setFocus();
    // Selects the old name, so the typing replaces it instead of adding to it.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, QStringLiteral("Engine room"));
    // Return starts the rename and losing focus would start it too. The second trigger comes while
    // the first is still under way, and the single request below shows that it is ignored.
    QTest::keyClick(name, Qt::Key_Return);
    name->clearFocus(); // leaving the field while the rename runs
    ASSERT_TRUE(waitUntil([&] { return !notices(kGroupChannel, "groupNameModify").empty(); }));
    drain();
    ASSERT_EQ(server.requestsTo(kGroupUpdatePath).size(), 1);
    EXPECT_EQ(bodiesTo(kGroupUpdatePath).front(), (Json{{"userId", 7}, {"groupId", 42}, {"groupName", "Engine room"}}));
    const Json notice = notices(kGroupChannel, "groupNameModify").front();
    EXPECT_EQ(keysOf(notice), (std::vector<std::string>{"mType", "text", "groupId", "nickName", "uuid", "device",
                                                        "groupName"}));
    // Comparing the dumped text also fixes the key order and the value types: the group's id is a
    // string here, the device a number.
    EXPECT_EQ(notice.dump(), Json({{"mType", "notification"},
                                   {"text", "groupNameModify"},
                                   {"groupId", "42"},
                                   {"nickName", "Mia"},
                                   {"uuid", kOwnUuid.toStdString()},
                                   {"device", 3},
                                   {"groupName", "Engine room"}})
                                 .dump());
    EXPECT_EQ(panel->controller()->groupModel->chatGroupName, QStringLiteral("Engine room"));

    // Unchanged, then emptied: nothing goes out and the field shows the name again.
    name->setFocus();
    // Leaving the field untouched is the first of two attempts. The second empties it and presses
    // Return, and the request count must stay at the 1 from the rename.
    name->clearFocus();
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::keyClick(name, Qt::Key_Return);
    drain();
    EXPECT_EQ(server.requestsTo(kGroupUpdatePath).size(), 1);
    EXPECT_EQ(name->text(), QStringLiteral("Engine room"));
}

TEST_F(GroupPanelTest, AnIntroductionOfAHundredCharactersIsSavedAndOneMoreIsRefusedHere) {
    GroupPCManagerController* owner = openController();
    // 101 characters, one over the limit. The text is refused before anything is sent, so the
    // toast comes from the client and not from a server reply.
    owner->descController.setValue(QString(101, QLatin1Char('x')));
    testing_support::await(owner->modifyDescription());
    EXPECT_TRUE(server.requestsTo(kGroupUpdatePath).isEmpty());
    EXPECT_TRUE(toasts.contains(QStringLiteral("Update failed The content is too long！"))) << toasts.join('|').toStdString();

    owner->descController.setValue(QString(100, QLatin1Char('x')));
    testing_support::await(owner->modifyDescription());
    ASSERT_EQ(server.requestsTo(kGroupUpdatePath).size(), 1);
    EXPECT_EQ(bodiesTo(kGroupUpdatePath).front().value("desc", std::string()), std::string(100, 'x'));
    EXPECT_EQ(owner->groupModel->description, QString(100, QLatin1Char('x')));
    EXPECT_TRUE(toasts.contains(QStringLiteral("Request sent")));
}

TEST_F(GroupPanelTest, MutingAndUnmutingTellTheServerTheStoresAndTheUsersOtherClients) {
    GroupPCManagerController* owner = openController();
    // The argument says "mute", so true turns isVoiceOn to false. The task is kept without
    // awaiting it, because the switch must already have moved by the time the call hands back
    // control.
    auto muting = owner->modifyGroupVoice(true);
    EXPECT_FALSE(owner->isVoiceOn.value()) << "the switch moves before the reply";
    testing_support::await(std::move(muting));
    // On the wire 2 stands for muted and 1 for sound on, while the stored conversation and the
    // notice below use a boolean.
    EXPECT_EQ(bodiesTo(kGroupUpdatePath).back(), (Json{{"userId", 7}, {"groupId", 42}, {"is_voice", 2}}));
    ASSERT_FALSE(panelContacts.updatedGroups.empty());
    EXPECT_EQ(panelContacts.updatedGroups.back().isVoice, 2);
    EXPECT_EQ(group->groupVoice, false);
    ASSERT_TRUE(waitUntil([&] { return notices(kOwnChannel, "changeGroupVoice").size() == 1; }));
    // This goes to the user's own channel, not the group's, since muting concerns one user's
    // clients. Its "value" is the sound's state, so muting sends false, and the group's id is a
    // number here.
    EXPECT_EQ(notices(kOwnChannel, "changeGroupVoice").front().dump(),
              Json({{"mType", "extension"}, {"device", 3}, {"text", "changeGroupVoice"}, {"value", false}, {"groupId", 42}})
                  .dump());

    testing_support::await(owner->modifyGroupVoice(false));
    EXPECT_TRUE(owner->isVoiceOn.value());
    EXPECT_EQ(bodiesTo(kGroupUpdatePath).back().value("is_voice", 0), 1);
    EXPECT_EQ(group->groupVoice, true);
    ASSERT_TRUE(waitUntil([&] { return notices(kOwnChannel, "changeGroupVoice").size() == 2; }));
    EXPECT_EQ(notices(kOwnChannel, "changeGroupVoice").back().value("value", false), true);

    // A refused change: the switch goes back and nothing is told.
    server.on(kGroupUpdatePath, ApiAnswer::failure(1001, QStringLiteral("Try again later")));
    // The sound was on before this call, so the switch has to be put back to true once the refusal
    // arrives.
    testing_support::await(owner->modifyGroupVoice(true));
    EXPECT_TRUE(owner->isVoiceOn.value());
    EXPECT_EQ(owner->errorMessage().value(), QStringLiteral("Try again later"));
    drain();
    // The counts are still those of the two successful changes. Pending events were run first, so
    // a late notice would have been seen.
    EXPECT_EQ(notices(kOwnChannel, "changeGroupVoice").size(), 2u);
    EXPECT_EQ(panelContacts.updatedGroups.size(), 2u);
}

TEST_F(GroupPanelTest, APickedPhotoGoesUpInLowerCaseAndAFailedUploadLeavesTheGroupsAvatar) {
    QTemporaryDir pictures;
    // The capitals matter, since the upload is expected to carry the name in lower case. The
    // content is plain text: nothing on this path needs to read it as an image.
    const QString picked = pictures.filePath(QStringLiteral("Photo.PNG"));
    QFile file(picked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not really a picture");
    file.close();
    app::ClientFileUploadApi uploads(*client);
    app::FileManagerOptions managerOptions;
    // The manager points at uploads, which is declared first and so is destroyed after it.
    managerOptions.api = &uploads;
    app::FileManager files(managerOptions);
    openPanel();
    GroupPCManagerController* owner = panel->controller();
    owner->pickImage = [picked] { return std::optional<QString>(picked); };
    // Joins the controller's upload hook to the real file manager, so that the request is the one
    // the app would build and not a stub's.
    owner->uploadImage = [&files](QString user, QString channel, QString path, QString name) {
        return files.uploadFile(user, channel, path, 1, name, false);
    };
    server.on(kImageUploadPath, ApiAnswer::success(Json{{"fileUrl", "https://cdn.example/photo.png"},
                                                        {"smfileUrl", "https://cdn.example/photo_s.png"}}));
    testing_support::await(owner->modifyGroupAvatar());
    ASSERT_EQ(server.requestsTo(kImageUploadPath).size(), 1);
    EXPECT_TRUE(server.requestsTo(kImageUploadPath).front().body.contains("filename=\"photo.png\""));
    EXPECT_EQ(bodiesTo(kGroupUpdatePath).back(),
              (Json{{"userId", 7}, {"groupId", 42}, {"groupAvatar", "https://cdn.example/photo_s.png"}}));
    EXPECT_EQ(owner->avatarPath.value(), QStringLiteral("https://cdn.example/photo_s.png"));
    EXPECT_EQ(group->avatar, QStringLiteral("https://cdn.example/photo_s.png"));
    EXPECT_EQ(panel->avatarShown(), QStringLiteral("https://cdn.example/photo_s.png"));

    // Without a small picture the server changed nothing: the row shows the group's own avatar again.
    server.clearRequests();
    // Again no "smfileUrl". Requests were cleared before this, so the missing update below refers
    // to this second attempt only.
    server.on(kImageUploadPath, ApiAnswer::success(Json{{"fileUrl", "https://cdn.example/other.png"}}));
    testing_support::await(owner->modifyGroupAvatar());
    // The first round had left photo_s.png in this value, so the failure has to empty it and not
    // merely leave it alone.
    EXPECT_TRUE(owner->avatarPath.value().isEmpty());
    EXPECT_TRUE(server.requestsTo(kGroupUpdatePath).isEmpty());
    EXPECT_TRUE(toasts.contains(QStringLiteral("Update failed")));
    EXPECT_EQ(panel->avatarShown(), QStringLiteral("https://")) << "the default group picture";
}

TEST_F(GroupPanelTest, LeavingTellsTheGroupRemovesItAndClosesThePanel) {
    // Role 2 in a group created by user 99, so the button reads as leaving and the notice says
    // "isCreator" false.
    answerGroup(2, 99, 3, 1);
    openPanel();
    std::vector<qint64> removed;
    // Records the id in place of the real removal, so the test can see that it was asked for once
    // and for group 42.
    panel->controller()->removeGroupById = [&removed](qint64 id) -> QCoro::Task<> {
        removed.push_back(id);
        co_return;
    };
    server.on(kQuitPath, ApiAnswer::success());
    // The panel starts out visible; otherwise the check that leaving closes it would prove
    // nothing.
    openChat->isInfoPanelVisible.setValue(true);
    EXPECT_EQ(panel->leaveLabel()->text(), QStringLiteral("Leave the group"));
    QTest::mouseClick(panel->leaveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return popUp() != nullptr; }));
    // Leaving needs the pop-up's confirmation. Its flow then runs on its own, so the test waits
    // for the removal before it reads the quit request.
    QTest::mouseClick(popUp()->okButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !removed.empty(); }));
    EXPECT_EQ(removed, std::vector<qint64>{42});
    EXPECT_EQ(bodiesTo(kQuitPath).front(), (Json{{"userId", 7}, {"groupId", 42}}));
    EXPECT_FALSE(openChat->isInfoPanelVisible.value());
    ASSERT_TRUE(waitUntil([&] { return !notices(kGroupChannel, "initiativeDeleteGroup").empty(); }));
    // Both ids travel as strings in this notice, whereas the quit request above sends them as
    // numbers.
    EXPECT_EQ(notices(kGroupChannel, "initiativeDeleteGroup").front().dump(),
              Json({{"mType", "extension"},
                    {"text", "initiativeDeleteGroup"},
                    {"groupId", "42"},
                    {"isCreator", false},
                    {"nickName", "Mia"},
                    {"uuid", kOwnUuid.toStdString()},
                    {"userId", "7"},
                    {"device", 3}})
                  .dump());
}

TEST_F(GroupPanelTest, TheAddTileOfAFullGroupShowsTheLimitAndOpensNoPicker) {
    // The record's member count alone makes the group full; the list behind it still holds just
    // three members.
    answerGroup(1, 7, app::AppConfig::maxGroupMembers());
    GroupPCManagerController* owner = openController();
    QStringList messages;
    std::vector<app::ShowGroupMembersViewEvent> pickers;
    // Passes the index on with callbacks that collect what comes back. With three members shown,
    // indexes 0 to 2 are theirs, 3 is the add tile and 4 the remove tile.
    const auto tap = [&](int index) {
        owner->membersOperation(
            index, [](app::ShowPCUserInfoWidgetEvent) {},
            [&pickers](app::ShowGroupMembersViewEvent event) { pickers.push_back(std::move(event)); },
            [&messages](QString message) { messages << message; });
    };
    // Stands for a picker left over from an earlier opening. It must be gone even though the full
    // group stops the tap before a new one opens.
    framework::Registry::instance().put(std::make_unique<app::GroupMembersController>(*repository, std::nullopt, app::GroupMembersMode::addFriendToGroup, std::nullopt, app::GroupMembersController::Options{}));
    tap(3);
    EXPECT_EQ(messages, QStringList{QStringLiteral("The group has reached its member limit")});
    EXPECT_TRUE(pickers.empty());
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::GroupMembersController>())
        << "the picker's old controller goes first";

    // One below the limit is enough to add again, so the same tap now opens the picker.
    owner->groupModel->memberCount = app::AppConfig::maxGroupMembers() - 1;
    tap(3);
    tap(4);
    ASSERT_EQ(pickers.size(), 2u);
    EXPECT_EQ(pickers[0].mode, app::GroupMembersMode::addFriendToGroup);
    // The picker is handed the ids of those already in the group along with the group's id.
    EXPECT_EQ(pickers[0].uuids, (QStringList{QStringLiteral("member-0"), QStringLiteral("member-1"),
                                             QStringLiteral("member-2")}));
    EXPECT_EQ(pickers[0].groupId, QStringLiteral("42"));
    EXPECT_EQ(pickers[1].mode, app::GroupMembersMode::deleteGroupNumber);
}

} // namespace
