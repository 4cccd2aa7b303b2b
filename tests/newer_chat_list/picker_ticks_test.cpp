// The friend picker's ticks and the jobs of its page: the avatar strip on a fake clock, the send-card
// question in card mode, and adding friends to a group against the API and real-time fakes.
#include "picker_fixture.h"

#include "app/core/translation_service.h"
#include "app/ui_kit/avatar_views.h"

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

#include <vector>

namespace newer_list_test {
namespace {

using app::FriendList;
using app::FriendsListController;


// The page's strip as the controller drives it.
struct RecordingStrip final : app::FriendsListStrip {
    std::vector<int> inserted;
    std::vector<std::pair<int, int>> removed;
    int scrolls = 0;
    void insertAvatar(int index, const FriendList&) override { inserted.push_back(index); }
    void removeAvatar(int index, const FriendList&, int durationMs) override { removed.emplace_back(index, durationMs); }
    void scrollToEnd(int durationMs) override {
        EXPECT_EQ(durationMs, 200);
        ++scrolls;
    }
};

class TicksTest : public PickerTest {
protected:
    FriendsListController* openWithFriends(const QMap<QString, QString>& parameters, int count = 6) {
        for (int id = 11; id < 11 + count; ++id) {
            addFriend(id, QStringLiteral("Friend %1").arg(id));
        }
        FriendsListController* picker = openPicker(parameters);
        EXPECT_NE(picker, nullptr);
        if (picker) {
            picker->strip = &strip;
        }
        return picker;
    }
    static QString uuid(int id) { return QStringLiteral("uuid-%1").arg(id); }
    // Runs a job without waiting; the flag turns true when it ended.
    static std::shared_ptr<bool> running(QCoro::Task<> job) {
        auto ended = std::make_shared<bool>(false);
        framework::startTask([](QCoro::Task<> inner, std::shared_ptr<bool> flag) -> QCoro::Task<> {
            co_await std::move(inner);
            *flag = true;
        }(std::move(job), ended));
        return ended;
    }
    RecordingStrip strip;
};

TEST_F(TicksTest, TheStripGrowsScrollsFromTheFifthTickAndLetsTheLastAvatarCollapseFirst) {
    FriendsListController* picker = openWithFriends({{QStringLiteral("type"), QStringLiteral("createGroup")}});
    for (int id = 11; id <= 14; ++id) {
        picker->addCheckItem(uuid(id));
    }
    clock.advance(0);
    EXPECT_EQ(strip.inserted, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(strip.scrolls, 0) << "four fit";
    picker->addCheckItem(uuid(15));
    EXPECT_EQ(strip.scrolls, 0) << "after the next frame";
    clock.advance(0);
    EXPECT_EQ(strip.scrolls, 1);
    picker->addCheckItem(uuid(16));
    clock.advance(0);
    EXPECT_EQ(strip.scrolls, 2);

    // A middle one leaves at once (the next turn), collapsing in 300 ms.
    picker->addCheckItem(uuid(12));
    EXPECT_EQ(strip.removed.back(), (std::pair<int, int>{1, 300}));
    clock.advance(0);
    EXPECT_FALSE(uuidsOf(picker->selectedList.value()).contains(uuid(12)));
    // The last one stays until its avatar collapsed.
    picker->addCheckItem(uuid(16));
    EXPECT_EQ(strip.removed.back(), (std::pair<int, int>{4, 300}));
    clock.advance(299);
    EXPECT_TRUE(uuidsOf(picker->selectedList.value()).contains(uuid(16)));
    clock.advance(1);
    EXPECT_EQ(uuidsOf(picker->selectedList.value()),
              (QStringList{uuid(11), uuid(13), uuid(14), uuid(15)}));
    // Ticked again while collapsing: the new tick stays.
    picker->addCheckItem(uuid(15));
    picker->addCheckItem(uuid(15));
    clock.advance(300);
    EXPECT_EQ(uuidsOf(picker->selectedList.value()), (QStringList{uuid(11), uuid(13), uuid(14), uuid(15)}));
    EXPECT_TRUE(picker->getCheckStatus(uuid(15)));
}

TEST(StripAvatars, TheInsertedOneFadesInAndTheRemovedOneCollapsesWithItsAnimation) {
    FriendList contact;
    contact.avatar = QStringLiteral("https://pics.example/1.png");
    QVariantAnimation fade;
    fade.setStartValue(0.0);
    fade.setEndValue(1.0);
    fade.setDuration(300);
    std::unique_ptr<QWidget> inserted(FriendsListController::buildFadeInAvatar(contact, &fade));
    EXPECT_EQ(inserted->size(), QSize(50, 50));
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(inserted->graphicsEffect());
    ASSERT_NE(opacity, nullptr);
    fade.setCurrentTime(150);
    EXPECT_NEAR(opacity->opacity(), 0.5, 0.01);
    auto* avatar = inserted->findChild<app::ImageLoad*>();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->width(), 48);

    QVariantAnimation collapse;
    collapse.setStartValue(1.0);
    collapse.setEndValue(0.0);
    collapse.setDuration(300);
    std::unique_ptr<QWidget> removed(FriendsListController::buildSizeTransitionAvatar(contact, &collapse));
    collapse.setCurrentTime(150);
    EXPECT_EQ(removed->width(), 25);
    collapse.setCurrentTime(300);
    EXPECT_EQ(removed->width(), 0);
}

TEST_F(TicksTest, CardModeAsksOnceConfirmAnswersTheFriendAndCancelUnticks) {
    FriendsListController* picker = openWithFriends({{QStringLiteral("type"), QStringLiteral("card")},
                                                     {QStringLiteral("name"), QStringLiteral("Chat with Ann")},
                                                     {QStringLiteral("path"), QStringLiteral("https://pics/ann.png")}},
                                                    3);
    std::vector<app::ShowSendCardWidgetEvent> asked;
    const auto ask = [&asked](app::ShowSendCardWidgetEvent event) { asked.push_back(std::move(event)); };
    picker->addCheckItem(uuid(11), ask);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Chat with Ann"));
    EXPECT_EQ(asked[0].avatarPath, QStringLiteral("https://pics/ann.png"));
    EXPECT_FALSE(asked[0].memberAvatars.has_value());
    EXPECT_EQ(asked[0].chosen.userUUid, uuid(11));
    EXPECT_TRUE(picker->isShowingCard.value());
    EXPECT_TRUE(strip.inserted.empty()) << "no strip in card mode";
    // A second tap while the question is open only ticks.
    picker->addCheckItem(uuid(12), ask);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(picker->getCheckStatus(uuid(12)));

    asked[0].cancel();
    EXPECT_FALSE(picker->getCheckStatus(uuid(11)));
    EXPECT_FALSE(picker->isShowingCard.value());
    EXPECT_TRUE(navigator->currentName().startsWith(QStringLiteral("/friends-list")));

    picker->addCheckItem(uuid(13), ask);
    ASSERT_EQ(asked.size(), 2u);
    app::FriendsListOutcome::instance().finish(std::nullopt, std::nullopt);
    asked[1].confirm();
    ASSERT_TRUE(app::FriendsListOutcome::instance().card().has_value());
    EXPECT_EQ(app::FriendsListOutcome::instance().card()->userUUid, uuid(13));
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
}

class AddingTest : public TicksTest {
protected:
    FriendsListController* openAdding() {
        app::GroupModel group;
        group.id = 42;
        group.groupChannelName = kGroupChannel;
        conversations->contacts().groups.add(42, group);
        FriendsListController* picker =
            openWithFriends({{QStringLiteral("type"), QStringLiteral("addFriendToGroup")},
                             {QStringLiteral("groupId"), QStringLiteral("42")},
                             {QStringLiteral("fUuids"), uuid(13)}},
                            3);
        picker->addCheckItem(uuid(13));
        EXPECT_FALSE(picker->getCheckStatus(uuid(13))) << "a current member is locked";
        picker->addCheckItem(uuid(11));
        picker->addCheckItem(uuid(12));
        return picker;
    }
    bool published(const QString& channel, const char* word) {
        for (const Json& map : publishedOn(channel)) {
            if (map.value("text", std::string()) == word) {
                return true;
            }
        }
        return false;
    }
};

TEST_F(AddingTest, EachFriendIsToldThenTheGroup200msLaterAndThePickerClosesWithOne) {
    server.on(kJoinPath, ApiAnswer::success().after(std::chrono::milliseconds(300)));
    FriendsListController* picker = openAdding();
    app::FriendsListOutcome::instance().finish(std::nullopt, std::nullopt);
    auto first = running(picker->addFriendToGroupMethod());
    auto second = running(picker->addFriendToGroupMethod());
    EXPECT_TRUE(*second) << "the busy flag turns the second confirm away";
    ASSERT_TRUE(waitUntil([&] {
        scheduler.advance(std::chrono::milliseconds(50));
        return published(QStringLiteral("chself11"), "joinGroup") && published(QStringLiteral("chself12"), "joinGroup");
    }));
    EXPECT_EQ(server.requestsTo(kJoinPath).size(), 1);
    EXPECT_EQ(server.requestsTo(kJoinPath).at(0).json()["userIdArray"], Json::array({11, 12}));
    EXPECT_TRUE(toasts.contains(app::text("add_success")));
    Json told = publishedOn(QStringLiteral("chself11")).front();
    EXPECT_EQ(told["groupId"], 42);
    EXPECT_EQ(told["userChannel"], kOwnChannel.toStdString());
    EXPECT_FALSE(told.contains("device"));
    EXPECT_TRUE(appLog.join(QLatin1Char('\n')).contains(QStringLiteral("给用户Friend 11发送joinGroup消息 channel为chself11")));

    scheduler.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(published(kGroupChannel, "joinMembers")) << "the pause runs on the UI clock";
    clock.advance(199);
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_FALSE(published(kGroupChannel, "joinMembers"));
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] {
        scheduler.advance(std::chrono::milliseconds(50));
        return published(kGroupChannel, "joinMembers");
    }));
    ASSERT_TRUE(*first);
    EXPECT_EQ(app::FriendsListOutcome::instance().result(), 1);
    EXPECT_EQ(navigator->currentName(), QStringLiteral("/home"));
    EXPECT_TRUE(appLog.join(QLatin1Char('\n')).contains(QStringLiteral("给群发送joinMembers消息 channel为") + kGroupChannel));
}

TEST_F(AddingTest, AFailedRequestClearsTheBusyFlagAndThePickerStays) {
    server.on(kJoinPath, ApiAnswer::failure(40001, QStringLiteral("The group is full")));
    FriendsListController* picker = openAdding();
    testing_support::await(picker->addFriendToGroupMethod());
    EXPECT_FALSE(picker->isAdding);
    EXPECT_TRUE(navigator->currentName().startsWith(QStringLiteral("/friends-list")));
    testing_support::await(picker->addFriendToGroupMethod());
    EXPECT_EQ(server.requestsTo(kJoinPath).size(), 2);
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(publishedOn(QStringLiteral("chself11")).empty());
    // Nothing ticked: the toast alone.
    picker->selectedList.clear();
    testing_support::await(picker->addFriendToGroupMethod());
    EXPECT_EQ(toasts.last(), app::text("please_select_friend"));
    EXPECT_EQ(server.requestsTo(kJoinPath).size(), 2);
}

} // namespace
} // namespace newer_list_test
