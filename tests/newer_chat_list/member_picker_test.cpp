// The desktop member picker against the API and real-time fakes: its candidates, picks and the three jobs
// of its confirm button, each ending in the server's answer and then the control messages; and the wire
// texts of every message the two pickers send.
#include "picker_fixture.h"

#include "app/core/config.h"
#include "app/core/im_event_bus.h"
#include "app/groups/group_members_view.h"
#include "app/messaging/control_messages.h"
#include "app/messaging/group_picker_steps.h"
#include "app/messaging/messaging_events.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/throttle_button.h"

#include <QPushButton>

namespace newer_list_test {
namespace {

using app::FriendList;
using app::GroupMembersController;
using app::GroupMembersMode;
using app::GroupMembersView;
namespace control = app::ControlMessages;


TEST(PickerMessages, EachControlMessageHasItsKeysInOrderAndItsTypes) {
    const QStringList names{QStringLiteral("Ann"), QString()};
    const QStringList avatars{QStringLiteral("a.png"), QString()};
    const QStringList ids{QStringLiteral("11"), QStringLiteral("12")};
    struct Case {
        const char* what;
        app::MessageMap map;
        const char* text;
    };
    const Case cases[] = {
        {"createGroup of the desktop picker",
         control::createGroupNamed(42, QStringLiteral("u1"), 3, QStringLiteral("Me"), QStringLiteral("ch1"), names,
                                   avatars, ids),
         R"({"mType":"extension","text":"createGroup","groupId":42,"uuid":"u1","device":3,"nickName":"Me",)"
         R"("userChannel":"ch1","nikeNames":["Ann",""],"avatars":"a.png,","userIds":"11,12"})"},
        {"createMembers",
         control::createMembers(QStringLiteral("u1"), 3, QStringLiteral("Me"), names, avatars, ids),
         R"({"mType":"notification","text":"createMembers","groupId":null,"uuid":"u1","device":3,)"
         R"("nickName":"Me","nikeNames":"Ann,","avatars":"a.png,","userIds":"11,12"})"},
        {"joinGroup of the desktop picker", control::joinGroup(42, QStringLiteral("u1"), 3),
         R"({"mType":"extension","text":"joinGroup","groupId":42,"uuid":"u1","device":3})"},
        {"joinGroup of the friend picker", control::joinGroupWithChannel(0, QStringLiteral("u1"), QStringLiteral("ch1")),
         R"({"mType":"extension","text":"joinGroup","groupId":0,"uuid":"u1","userChannel":"ch1"})"},
        {"joinMembers",
         control::memberNotice(control::Command::joinMembers, QStringLiteral("42"), QStringLiteral("u1"), 3,
                               QStringLiteral("Me"), names, avatars, ids),
         R"({"mType":"notification","text":"joinMembers","groupId":"42","uuid":"u1","device":3,)"
         R"("nickName":"Me","nikeNames":"Ann,","avatars":"a.png,","userIds":"11,12"})"},
        {"removeMembers",
         control::memberNotice(control::Command::removeMembers, QStringLiteral("42"), QStringLiteral("u1"), 3,
                               QStringLiteral("Me"), names, avatars, ids),
         R"({"mType":"notification","text":"removeMembers","groupId":"42","uuid":"u1","device":3,)"
         R"("nickName":"Me","nikeNames":"Ann,","avatars":"a.png,","userIds":"11,12"})"},
        {"removeGroup of the desktop picker", control::removeGroupWithDevice(42, QStringLiteral("u1"), 3),
         R"({"text":"removeGroup","groupId":42,"uuid":"u1","device":3,"mType":"extension"})"},
        {"removeGroup of the friend picker", control::removeGroup(42, QStringLiteral("u1"), QStringLiteral("ch1")),
         R"({"mType":"extension","text":"removeGroup","groupId":42,"uuid":"u1","userChannel":"ch1"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.map.dump(), c.text);
    }
}

std::vector<std::string> keysOf(const Json& map) {
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

Json memberEntry(qint64 userId, int type, const QString& nickName = {}) {
    return Json{{"userId", userId},
                {"userUUid", QStringLiteral("uuid-%1").arg(userId).toStdString()},
                {"nickName", (nickName.isEmpty() ? QStringLiteral("Member %1").arg(userId) : nickName).toStdString()},
                {"selfChannelName", QStringLiteral("chmember%1").arg(userId).toStdString()},
                {"memberType", type}};
}

class MemberPickerTest : public PickerTest {
protected:
    void SetUp() override {
        PickerTest::SetUp();
        window->resize(900, 700);
        app::GroupModel group;
        group.id = 42;
        group.groupChannelName = kGroupChannel;
        conversations->contacts().groups.add(42, group);
    }

    void TearDown() override {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
        QCoreApplication::processEvents();
        framework::Registry::instance().remove<GroupMembersController>({}, true);
        PickerTest::TearDown();
    }

    GroupMembersView* open(GroupMembersMode mode, std::optional<QString> groupId = std::nullopt,
                           std::optional<QStringList> members = std::nullopt) {
        GroupMembersController::Options options;
        options.store = conversations.get();
        auto controller = std::make_unique<GroupMembersController>(*repository, groupId, mode, members, options);
        GroupMembersView* view = GroupMembersView::show(groupId, mode, members, std::move(controller));
        QCoreApplication::processEvents();
        return view;
    }

    static app::CommonFriendItemPC* rowOf(GroupMembersView* view, const QString& name) {
        for (app::CommonFriendItemPC* row : view->rows()) {
            if (row->nameLabel()->text() == name) {
                return row;
            }
        }
        return nullptr;
    }
    void tap(GroupMembersView* view, const QString& name) {
        app::CommonFriendItemPC* row = rowOf(view, name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        QTest::mouseClick(row->checkBox(), Qt::LeftButton);
        clock.advance(400);
        QCoreApplication::processEvents();
    }

    // The texts of the control messages on the channels in the order they were sent.
    QStringList sentInOrder(const QStringList& channels, const QString& word) {
        std::vector<std::pair<qint64, QString>> sent;
        for (const QString& channel : channels) {
            for (const Json& map : publishedOn(channel)) {
                if (map.value("text", std::string()) == word.toStdString()) {
                    const Json stamp = map.value("sendTimeToken", Json());
                    sent.emplace_back(stamp.is_number() ? stamp.get<qint64>()
                                                        : QString::fromStdString(stamp.get<std::string>()).toLongLong(),
                                      channel);
                }
            }
        }
        std::stable_sort(sent.begin(), sent.end());
        QStringList ordered;
        for (const auto& [stamp, channel] : sent) {
            ordered << channel;
        }
        return ordered;
    }
    bool published(const QString& channel, const char* word, std::size_t count = 1) {
        return waitUntil([&] {
            scheduler.advance(std::chrono::milliseconds(50));
            std::size_t found = 0;
            for (const Json& map : publishedOn(channel)) {
                found += map.value("text", std::string()) == word ? 1 : 0;
            }
            return found >= count;
        });
    }
    Json first(const QString& channel, const char* word) {
        for (Json map : publishedOn(channel)) {
            if (map.value("text", std::string()) == word) {
                map.erase("sendTimeToken");
                map.erase("messageId");
                return map;
            }
        }
        return Json();
    }
};

TEST_F(MemberPickerTest, CreatingIsRefusedWithoutTwoPicksAndAtTheLimitWithoutARequest) {
    GroupMembersView* view = open(GroupMembersMode::createGroup);
    GroupMembersController* picker = view->controller();
    EXPECT_EQ(view->title()->text(), app::text("group_chat_created"));
    EXPECT_EQ(view->confirmButton()->text(), app::text("create"));
    QStringList limits;
    const auto onLimit = [&limits](const QString& text) { limits << text; };
    testing_support::await(picker->createGroupChat(onLimit));
    EXPECT_EQ(toasts.last(), app::text("please_select_a_friend"));
    picker->selectedMembers.assign({FriendList()});
    testing_support::await(picker->createGroupChat(onLimit));
    EXPECT_EQ(toasts.last(), app::text("least_two_friends"));
    QList<FriendList> many;
    for (int id = 0; id < app::AppConfig::maxGroupMembers(); ++id) {
        FriendList contact;
        contact.userId = 1000 + id;
        many.append(contact);
    }
    picker->selectedMembers.assign(many);
    testing_support::await(picker->createGroupChat(onLimit));
    EXPECT_EQ(limits, QStringList{app::text("max_group_members")});
    // The view's limit callback: the text alone, without a cancel button.
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    QWidget* box = app::OverlayHost::current()->topContent();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->findChildren<QLabel*>().size() > 0);
    EXPECT_EQ(box->findChild<QWidget*>(QStringLiteral("cancel")), nullptr);
    EXPECT_TRUE(server.requestsTo(kCreatePath).isEmpty());
}

TEST_F(MemberPickerTest, TwoPicksMakeAGroupThatIsNamedAnnouncedAndOpenedOnTheNextTurn) {
    addFriend(11, QStringLiteral("bob"), QStringLiteral("Bobby"));
    addFriend(12, QStringLiteral("Cleo"));
    addFriend(13, QStringLiteral("Gone"), {}, true);
    server.on(kCreatePath, ApiAnswer::success(Json{{"id", 42},
                                                   {"groupChannelName", kGroupChannel.toStdString()},
                                                   {"chatGroupName", "server name"}}));
    server.on(kRenamePath, ApiAnswer::success());
    QPointer<GroupMembersView> view = open(GroupMembersMode::createGroup);
    EXPECT_EQ(rowOf(view, QStringLiteral("Gone")), nullptr) << "closed accounts are not offered";
    EXPECT_FALSE(view->confirmHighlighted());
    tap(view, QStringLiteral("Cleo"));
    tap(view, QStringLiteral("Bobby"));
    EXPECT_TRUE(view->confirmHighlighted());
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("2 ") + app::text("contacts"));
    ASSERT_EQ(view->pickedTiles().size(), 2);
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.isNull(); })) << "the picker closes";
    EXPECT_FALSE(framework::Registry::instance().isRegistered<GroupMembersController>());
    ASSERT_TRUE(waitUntil([&] { return pane.opened.contains(kGroupChannel); }));
    EXPECT_EQ(conversations->currentChannelId, kGroupChannel);

    const Json created = server.requestsTo(kCreatePath).at(0).json();
    EXPECT_EQ(created["userIdArray"], Json::array({12, 11}));
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kRenamePath).size() == 1; }));
    EXPECT_EQ(server.requestsTo(kRenamePath).at(0).json()["groupName"],
              app::buildgroupNameParams({QStringLiteral("Cleo"), QStringLiteral("Bobby"), QStringLiteral("Me")})
                  .toStdString());

    const QStringList owners{QStringLiteral("chself12"), QStringLiteral("chself11"), kOwnChannel};
    for (const QString& channel : owners) {
        ASSERT_TRUE(published(channel, "createGroup")) << channel.toStdString();
    }
    EXPECT_EQ(sentInOrder(owners, QStringLiteral("createGroup")), owners) << "each pick, then the own channel";
    EXPECT_EQ(first(kOwnChannel, "createGroup").dump(),
              Json({{"mType", "extension"},
                    {"text", "createGroup"},
                    {"groupId", 42},
                    {"uuid", kOwnUuid.toStdString()},
                    {"device", 3},
                    {"nickName", "Me"},
                    {"userChannel", kOwnChannel.toStdString()},
                    {"nikeNames", Json::array({"Cleo", "Bobby"})},
                    {"avatars", "https://pics.example/12.png,https://pics.example/11.png"},
                    {"userIds", "12,11"}})
                  .dump());
    ASSERT_TRUE(published(kGroupChannel, "createMembers"));
    const Json notice = first(kGroupChannel, "createMembers");
    EXPECT_TRUE(notice["groupId"].is_null());
    EXPECT_EQ(notice["nikeNames"], "Cleo,Bobby");
}

TEST_F(MemberPickerTest, ACreatedGroupTheStoreCannotTakeClosesThePickerAndIsNotCreatedTwice) {
    addFriend(11, QStringLiteral("Bob"));
    addFriend(12, QStringLiteral("Cleo"));
    // No channel: the store can make no conversation of it.
    server.on(kCreatePath, ApiAnswer::success(Json{{"id", 43}, {"chatGroupName", "server name"}}));
    QPointer<GroupMembersView> view = open(GroupMembersMode::createGroup);
    tap(view, QStringLiteral("Bob"));
    tap(view, QStringLiteral("Cleo"));
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.isNull(); }));
    EXPECT_EQ(server.requestsTo(kCreatePath).size(), 1);
    EXPECT_TRUE(appLog.join(QLatin1Char('\n')).contains(QStringLiteral("not stored yet: 43")));
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(publishedOn(kOwnChannel).empty());
    EXPECT_TRUE(server.requestsTo(kRenamePath).isEmpty());
}

TEST_F(MemberPickerTest, AddingTellsEachFriendThenTheGroupWithoutAToastAndFiresTheGroupEvent) {
    addFriend(11, QStringLiteral("Bob"));
    addFriend(12, QStringLiteral("Cleo"));
    addFriend(13, QStringLiteral("Dana"));
    addFriend(14, QStringLiteral("Gone"), {}, true);
    server.on(kJoinPath, ApiAnswer::success());
    int groupEvents = 0;
    QObject watcher;
    const app::IMEventSubscription subscription = app::IMEventBus::instance().on<app::GroupEvent>(
        [&groupEvents](const app::GroupEvent& event) { groupEvents += event.changed ? 1 : 0; }, &watcher);
    QPointer<GroupMembersView> view =
        open(GroupMembersMode::addFriendToGroup, QStringLiteral("42"), QStringList{QStringLiteral("uuid-13")});
    EXPECT_EQ(view->title()->text(), app::text("add_members"));
    EXPECT_EQ(view->confirmButton()->text(), app::text("complete"));
    EXPECT_EQ(rowOf(view, QStringLiteral("Gone")), nullptr);
    // A current member shows ticked, stays out of the picks and does not react.
    EXPECT_TRUE(rowOf(view, QStringLiteral("Dana"))->showsTicked());
    tap(view, QStringLiteral("Dana"));
    EXPECT_TRUE(view->controller()->selectedMembers.isEmpty());
    EXPECT_FALSE(view->controller()->getCheckStatus(QStringLiteral("uuid-13")));
    tap(view, QStringLiteral("Bob"));
    tap(view, QStringLiteral("Cleo"));
    const qsizetype toastsBefore = toasts.size();
    QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.isNull(); }));
    const Json asked = server.requestsTo(kJoinPath).at(0).json();
    EXPECT_EQ(asked["groupId"], 42);
    EXPECT_EQ(asked["userIdArray"], Json::array({11, 12}));
    ASSERT_TRUE(published(QStringLiteral("chself11"), "joinGroup"));
    ASSERT_TRUE(published(QStringLiteral("chself12"), "joinGroup"));
    ASSERT_TRUE(published(kGroupChannel, "joinMembers"));
    EXPECT_EQ(first(QStringLiteral("chself11"), "joinGroup").dump(),
              Json({{"mType", "extension"}, {"text", "joinGroup"}, {"groupId", 42}, {"uuid", kOwnUuid.toStdString()},
                    {"device", 3}})
                  .dump());
    const Json notice = first(kGroupChannel, "joinMembers");
    EXPECT_EQ(notice["groupId"], "42");
    EXPECT_EQ(notice["nikeNames"], "Bob,Cleo");
    EXPECT_EQ(sentInOrder({QStringLiteral("chself11"), QStringLiteral("chself12"), kGroupChannel},
                          QStringLiteral("joinGroup")) +
                  sentInOrder({kGroupChannel}, QStringLiteral("joinMembers")),
              (QStringList{QStringLiteral("chself11"), QStringLiteral("chself12"), kGroupChannel}));
    EXPECT_EQ(toasts.size(), toastsBefore) << "no toast on success";
    ASSERT_TRUE(waitUntil([&] { return groupEvents == 1; }));
}

// Who may be removed: an administrator ordinary members only, the owner everybody but himself, an ordinary
// member (or one missing from the page) as an ordinary member; nobody himself; only the first 50.
TEST_F(MemberPickerTest, TheMembersOfferedForRemovalFollowTheUsersRole) {
    struct Case {
        const char* who;
        int ownType;
        bool ownListed;
        QStringList expected;
    };
    const Case cases[] = {
        {"the owner", 1, true, {QStringLiteral("uuid-21"), QStringLiteral("uuid-22"), QStringLiteral("uuid-23")}},
        {"an administrator", 3, true, {QStringLiteral("uuid-22"), QStringLiteral("uuid-23")}},
        {"not on the page", 2, false, {QStringLiteral("uuid-21"), QStringLiteral("uuid-22"), QStringLiteral("uuid-23")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        Json list = Json::array();
        if (c.ownListed) {
            list.push_back(memberEntry(7, c.ownType, QStringLiteral("Me")));
        }
        list.push_back(memberEntry(21, c.ownType == 1 ? 3 : 1));
        list.push_back(memberEntry(22, 2));
        list.push_back(memberEntry(23, 2));
        server.on(kMembersPath, ApiAnswer::success(Json{{"list", list}}));
        QPointer<GroupMembersView> view = open(GroupMembersMode::deleteGroupNumber, QStringLiteral("42"),
                                               QStringList{QStringLiteral("uuid-22")});
        GroupMembersController* picker = view->controller();
        QStringList uuids;
        EXPECT_TRUE(waitUntil([&] {
            uuids = uuidsOf(picker->allList.value());
            uuids.sort();
            return uuids == c.expected;
        })) << uuids.join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(picker->isCurrentFriend(QStringLiteral("uuid-22"))) << "removal asks nobody's membership";
        EXPECT_EQ(view->title()->text(), app::text("delete_members"));
        app::OverlayHost::current()->dismissAll();
        ASSERT_TRUE(waitUntil([&] { return view.isNull(); }));
    }
    Json many = Json::array();
    for (int id = 100; id < 160; ++id) {
        many.push_back(memberEntry(id, 2));
    }
    server.on(kMembersPath, ApiAnswer::success(Json{{"list", many}}));
    GroupMembersView* view = open(GroupMembersMode::deleteGroupNumber, QStringLiteral("42"), QStringList{});
    EXPECT_TRUE(waitUntil([&] { return view->controller()->allList.size() == 50; }));
    EXPECT_EQ(server.requestsTo(kMembersPath).back().json()["pageSize"], 50);
}

TEST_F(MemberPickerTest, UnpickingThroughThePickedGridClearsTheRowsTick) {
    addFriend(11, QStringLiteral("Bob"));
    addFriend(12, QStringLiteral("Cleo"));
    GroupMembersView* view = open(GroupMembersMode::createGroup);
    tap(view, QStringLiteral("Bob"));
    tap(view, QStringLiteral("Cleo"));
    ASSERT_EQ(view->pickedTiles().size(), 2);
    QTest::mouseClick(view->pickedTiles().at(0)->cancelMark(), Qt::LeftButton);
    clock.advance(400);
    QCoreApplication::processEvents();
    EXPECT_EQ(uuidsOf(view->controller()->selectedMembers.value()), QStringList{QStringLiteral("uuid-12")});
    EXPECT_FALSE(rowOf(view, QStringLiteral("Bob"))->showsTicked());
    EXPECT_TRUE(rowOf(view, QStringLiteral("Cleo"))->showsTicked());
}

class RemovingTest : public MemberPickerTest {
protected:
    GroupMembersView* openRemoval() {
        server.on(kMembersPath,
                  ApiAnswer::success(Json{{"list", Json::array({memberEntry(7, 1, QStringLiteral("Me")),
                                                                memberEntry(21, 2, QStringLiteral("Rita")),
                                                                memberEntry(22, 2, QStringLiteral("Sam"))})}}));
        GroupMembersView* view = open(GroupMembersMode::deleteGroupNumber, QStringLiteral("42"), QStringList{});
        EXPECT_TRUE(waitUntil([&] { return view->rows().size() == 2; }));
        tap(view, QStringLiteral("Rita"));
        tap(view, QStringLiteral("Sam"));
        return view;
    }
    // The controller's own question (no app function strategy in the test): its "sure".
    void confirmRemoval(GroupMembersView* view) {
        QTest::mouseClick(view->confirmButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        auto* question = qobject_cast<app::PCCommonAlterDialog*>(app::OverlayHost::current()->topContent());
        ASSERT_NE(question, nullptr);
        QTest::mouseClick(question->sureButton(), Qt::LeftButton);
        clock.advance(400);
        QCoreApplication::processEvents();
    }
};

TEST_F(RemovingTest, RemovingToastsTwiceAndAnnouncesTheGroupBeforeTellingTheRemoved) {
    server.on(kKickPath, ApiAnswer::success());
    QPointer<GroupMembersView> view = openRemoval();
    confirmRemoval(view);
    ASSERT_TRUE(waitUntil([&] { return view.isNull(); }));
    EXPECT_TRUE(toasts.contains(app::text("remove_ing")));
    EXPECT_EQ(toasts.last(), app::text("operation_success"));
    EXPECT_EQ(server.requestsTo(kKickPath).at(0).json()["userIdArray"], Json::array({21, 22}));
    ASSERT_TRUE(published(kGroupChannel, "removeMembers"));
    ASSERT_TRUE(published(QStringLiteral("chmember21"), "removeGroup"));
    ASSERT_TRUE(published(QStringLiteral("chmember22"), "removeGroup"));
    std::vector<std::pair<qint64, std::string>> order;
    for (const QString& channel : {kGroupChannel, QStringLiteral("chmember21"), QStringLiteral("chmember22")}) {
        for (const Json& map : publishedOn(channel)) {
            const Json stamp = map.value("sendTimeToken", Json());
            order.emplace_back(stamp.is_number() ? stamp.get<qint64>()
                                                 : QString::fromStdString(stamp.get<std::string>()).toLongLong(),
                               map.value("text", std::string()));
        }
    }
    std::stable_sort(order.begin(), order.end());
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order.front().second, "removeMembers");
    EXPECT_EQ(keysOf(first(QStringLiteral("chmember21"), "removeGroup")),
              (std::vector<std::string>{"text", "groupId", "uuid", "device", "mType"}));
    EXPECT_EQ(first(kGroupChannel, "removeMembers")["nikeNames"], "Rita,Sam");
}

TEST_F(RemovingTest, AFailingKickPublishesNothingAndKeepsThePicks) {
    server.on(kKickPath, ApiAnswer::failure(40003, QStringLiteral("Only the owner may remove members")));
    QPointer<GroupMembersView> view = openRemoval();
    confirmRemoval(view);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kKickPath).size() == 1; }));
    for (int turn = 0; turn < 10; ++turn) {
        clock.advance(50);
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view->controller()->selectedMembers.size(), 2);
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(publishedOn(kGroupChannel).empty());
    EXPECT_TRUE(publishedOn(QStringLiteral("chmember21")).empty());
}

} // namespace
} // namespace newer_list_test
