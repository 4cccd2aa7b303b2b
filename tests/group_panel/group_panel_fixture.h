/*
 * Sets up a window, a contact store and scripted API answers around one group, so that tests can
 * open its controller or its whole panel. SetUp scripts a default record and three members; a test
 * calls answerGroup or answerMembers with other values before openController or openPanel, which
 * wait until that data has arrived. What the code under test does is then read back from the
 * stored groups, the published messages and the topmost overlay. TearDown takes the overlays,
 * panel, controllers and window down in that order, ahead of the base fixture.
 */
#pragma once

#include "app/chat_screen/group_pc_manager_view.h"
#include "app/groups/group_members_controller.h"
#include "app/groups/group_pc_manager_controller.h"
#include "app/groups/pc_group_chat_managers_controller.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "tests/chat_settings/chat_settings_fixture.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

namespace group_panel_test {

using namespace chat_settings_test;
using app::GroupPCManagerController;
using app::GroupPCManagerView;

inline const QString kMemberListPath = QStringLiteral("manage/group/member_list");
inline const QString kQuitPath = QStringLiteral("manage/group/quit_groups");
inline const QString kApplyPath = QStringLiteral("manage/friend/apply");
inline const QString kComplaintPath = QStringLiteral("manage/chatfile/app/complaint");
inline const QString kImageUploadPath = QStringLiteral("imoss/upload/image");

// The contact store as the panel reaches it: the group by its channel, and the groups stored anew.
struct PanelContacts final : app::ContactStoreLink {
    std::map<QString, app::GroupModel> groups;
    // Keeps each updateGroup call in order, while the map above holds only the latest state of a
    // channel.
    std::vector<app::GroupModel> updatedGroups;
    // Finds no friend for any uuid, so nothing in these tests can take a name or remark from a
    // stored friend.
    std::optional<app::FriendList> getfriendByUuid(const QString&) const override { return std::nullopt; }
    std::optional<app::GroupModel> groupByChannel(const QString& channel) const override {
        const auto found = groups.find(channel);
        return found == groups.end() ? std::nullopt : std::optional(found->second);
    }
    void updateModelLastTime(const MessageBodyPtr&) override {}
    // Also writes the group back into the map, so a later groupByChannel sees the change. A group
    // without a channel name is filed under the empty string.
    void updateGroup(const app::GroupModel& group) override {
        updatedGroups.push_back(group);
        groups[group.groupChannelName.value_or(QString())] = group;
    }
};

// The group 42 of the open conversation as the API fake answers it, with its members, over a window that shows
// the overlays.
class GroupPanelTest : public ChatSettingsTest {
protected:
    void SetUp() override {
        ChatSettingsTest::SetUp();
        // The stored copy holds only the id, the channel and the voice flag. The name, description
        // and role come from the API answer, so a test can tell the two sources apart.
        app::GroupModel stored;
        stored.id = 42;
        stored.groupChannelName = kGroupChannel;
        stored.isVoice = 1;
        panelContacts.groups[kGroupChannel] = stored;
        // Takes the parts already installed and changes only the contacts, which keeps the rest of
        // the base fixture's setup. The pointer refers to a member of this fixture, so it is valid
        // for the length of one test.
        app::MessagingParts parts = app::messagingParts();
        parts.contacts = &panelContacts;
        app::installMessagingParts(std::move(parts));
        window = std::make_unique<QWidget>();
        window->resize(1000, 760);
        // Needed before a panel opens: popUp reads the current host without a null check.
        app::OverlayHost::install(window.get());
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        answerGroup();
        answerMembers(3);
        server.on(kGroupUpdatePath, ApiAnswer::success());
    }

    // The order matters. Overlays go first, then the panel, then the controllers it works with,
    // and the window last.
    void TearDown() override {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
        // Null when the test opened no panel, which delete accepts. Deleting the panel here takes
        // it out of its parent window, so window.reset() does not delete it a second time.
        delete panel;
        framework::Registry::instance().remove<GroupPCManagerController>({}, true);
        framework::Registry::instance().remove<app::GroupMembersController>({}, true);
        framework::Registry::instance().remove<app::PCGroupChatManagersController>({}, true);
        window.reset();
        drain();
        ChatSettingsTest::TearDown();
    }

    // The group's record: the user's role, the creator, the member total and whether members may invite.
    void answerGroup(qint64 ownType = 1, qint64 creator = 7, qint64 memberCount = 3, qint64 allowInvite = 0,
                     const char* name = "Team") {
        // memberCount is independent of the list that answerMembers sends, so a test that needs
        // both to agree must set both. The default creator 7 is none of the listed members, whose
        // ids start at 100.
        server.on(kGroupInfoPath, ApiAnswer::success(Json{{"id", 42},
                                                          {"chatGroupName", name},
                                                          {"description", "Our notes"},
                                                          {"groupChannelName", kGroupChannel.toStdString()},
                                                          {"creatorId", creator},
                                                          {"memberCount", memberCount},
                                                          {"isAllowInvite", allowInvite},
                                                          {"is_voice", 1},
                                                          {"current_member_type", ownType}}));
    }

    // n members: the owner first, an administrator second, then ordinary ones; member i has uuid "member-i".
    static Json member(int i, Json extra = Json::object()) {
        Json entry{{"userId", 100 + i},
                   {"userUUid", "member-" + std::to_string(i)},
                   {"nickName", "Member " + std::to_string(i)},
                   {"memberType", i == 0 ? 1 : i == 1 ? 3 : 2}};
        // The keys of extra replace the defaults or add to them: member(2, {{"memberType", 3}}) is
        // still "member-2" but has type 3.
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            entry[it.key()] = it.value();
        }
        return entry;
    }
    void answerMembers(int n, std::vector<std::pair<int, Json>> changes = {}) {
        Json list = Json::array();
        for (int i = 0; i < n; ++i) {
            Json extra = Json::object();
            // Each change names a member by index. If an index occurs twice the last change wins
            // whole, without merging, and an index outside 0 to n - 1 has no effect.
            for (const auto& [index, change] : changes) {
                if (index == i) {
                    extra = change;
                }
            }
            list.push_back(member(i, extra));
        }
        // All n members go out in this one page, even when n is above the stated page size of 200.
        server.on(kMemberListPath,
                  ApiAnswer::success(Json{{"pageNum", 0}, {"pageSize", 200}, {"total", n}, {"list", list}}));
    }

    // A controller of the group, registered as the panel registers it, once its record and members arrived.
    GroupPCManagerController* openController() {
        // The registry owns the controller; the returned pointer is good until TearDown removes
        // it.
        auto& made = framework::Registry::instance().put(std::make_unique<GroupPCManagerController>(QStringLiteral("42")));
        // Waits for the role as well, because the group in panelContacts has none: a role shows
        // that the API record has arrived, not just the stored copy.
        EXPECT_TRUE(waitUntil([&] { return made.groupModel && made.membersModel && made.groupModel->currentMemberType; }));
        drain();
        return &made;
    }

    // The panel over the window, slid in, once the group arrived.
    GroupPCManagerView* openPanel() {
        panel = new GroupPCManagerView(window.get());
        panel->build(QStringLiteral("42"), group, true);
        GroupPCManagerController* owner = panel->controller();
        EXPECT_NE(owner, nullptr);
        // EXPECT_NE above does not stop the function, so the condition checks owner again before
        // using it.
        EXPECT_TRUE(waitUntil([&] { return owner && owner->groupModel && owner->membersModel; }));
        drain();
        EXPECT_TRUE(waitUntil([&] { return panel->isVisible(); })) << "slid in";
        return panel;
    }

    // The messages published on a channel whose text is word, without the client's stamps.
    std::vector<Json> notices(const QString& channel, const char* word) {
        std::vector<Json> found;
        for (const Json& map : publishedOn(channel)) {
            // A message without a text reads as the empty string here, so it is skipped for any
            // non-empty word.
            if (map.value("text", std::string()) == word) {
                found.push_back(unstamped(map));
            }
        }
        return found;
    }

    app::MyPopUpBox* popUp() const {
        // Null when no overlay is open or when the topmost one is of another type, so tests must
        // check it before use.
        return qobject_cast<app::MyPopUpBox*>(app::OverlayHost::current()->topContent());
    }

    PanelContacts panelContacts;
    std::unique_ptr<QWidget> window;
    GroupPCManagerView* panel = nullptr;
};

} // namespace group_panel_test
