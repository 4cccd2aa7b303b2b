// A conversation's counters, removals, keep notices, names and times, and the messaging events.
#include "conversation_fixture.h"

#include "app/messaging/local_entries.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/notification_name.h"

namespace conversation_test {
namespace {

class CountersTest : public ConversationTest {
protected:
    void setCounters(int unread, int fresh, int total) {
        conversation->unReadNumber.setValue(unread);
        conversation->newMsgCount.setValue(fresh);
        store.total = total;
    }
    std::tuple<int, int, int> counters() const {
        return {conversation->unReadNumber.value(), conversation->newMsgCount.value(), store.total};
    }
};

TEST_F(CountersTest, CountersNeverGoBelowZero) {
    struct Case {
        const char* name;
        std::tuple<int, int, int> before;
        int lowered;
        std::tuple<int, int, int> after;
    };
    const Case cases[] = {
        {"by one", {3, 2, 5}, 1, {2, 1, 4}},
        {"by zero", {3, 2, 5}, 0, {3, 2, 5}},
        {"below zero", {1, 0, 2}, 4, {0, 0, 0}},
        {"nothing to lower", {0, 0, 7}, 1, {0, 0, 7}},
        {"the badge was already below", {2, 0, -3}, 1, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        setCounters(std::get<0>(c.before), std::get<1>(c.before), std::get<2>(c.before));
        conversation->minusUnReadNumber(c.lowered);
        EXPECT_EQ(counters(), c.after) << c.name;
    }

    setCounters(4, -2, -1);
    conversation->addUnReadNumber();
    EXPECT_EQ(counters(), std::make_tuple(4, 0, 0)) << "only the open conversation's count rises";
    conversation->addUnReadNumber();
    EXPECT_EQ(counters(), std::make_tuple(4, 1, 0));

    setCounters(3, 3, 9);
    insert(text(at(2024, 3, 7, 10)));
    ext::messagesClear(*conversation);
    EXPECT_EQ(counters(), std::make_tuple(0, 0, 6));
    EXPECT_FALSE(conversation->messages.isNotEmpty());
    EXPECT_TRUE(conversation->unReadChatList.empty());
}

TEST_F(CountersTest, RemovingAMessageTakesItsSeparatorsAndCountsOnlyWhatWasUnread) {
    const qint64 dayOne = at(2024, 3, 7, 10);
    const qint64 dayTwo = at(2024, 3, 8, 10);
    const auto own = text(dayOne, "mine", true);
    const auto read = message(dayOne + 10, {{"mType", "text"}, {"text", "seen"}}, false, true);
    const auto unread = text(dayTwo, "new");
    const auto newest = text(dayTwo + 10, "newest");
    for (const auto& item : {own, read, unread, newest}) {
        insert(item);
    }
    insert(app::createUnReadMessage(*newest));
    ASSERT_TRUE(waitUntil([&] { return stored(newest->timetoken); }));
    const std::string line = "line";
    EXPECT_EQ(listed(),
              (std::vector<std::string>{std::to_string(dayTwo + 10), line, std::to_string(dayTwo), "day",
                                        std::to_string(dayOne + 10), std::to_string(dayOne), "day"}));
    setCounters(5, 2, 8);

    // The user's own and an already read message leave the counters alone.
    ext::removeMessageByTimeToken(conversation, own->timetoken);
    ext::removeMessageByTimeToken(conversation, read->timetoken);
    EXPECT_EQ(counters(), std::make_tuple(5, 2, 8));
    // The day they leave empty loses its separator.
    EXPECT_EQ(listed(),
              (std::vector<std::string>{std::to_string(dayTwo + 10), line, std::to_string(dayTwo), "day"}));

    // The newest message takes the unread line directly behind it.
    ext::removeMessageByTimeToken(conversation, newest->timetoken);
    EXPECT_EQ(listed(), (std::vector<std::string>{std::to_string(dayTwo), "day"}));
    EXPECT_FALSE(conversation->unReadLineTimeToken);
    EXPECT_EQ(counters(), std::make_tuple(4, 1, 7));

    ext::removeMessageByTimeToken(conversation, unread->timetoken);
    EXPECT_EQ(listed(), std::vector<std::string>{});
    EXPECT_EQ(counters(), std::make_tuple(3, 0, 6));
    EXPECT_TRUE(conversation->unReadChatList.empty());

    // The rows stay, marked deleted on this machine.
    ASSERT_TRUE(waitUntil([&] { return rowsOf(unread->timetoken)[0]["deleteStatue"] == 2; }));
    EXPECT_EQ(rowsOf(own->timetoken)[0]["deleteStatue"], 2);
}

TEST_F(CountersTest, ReadingUpToAMessageSendsOneReceiptAndLogsNoContent) {
    qint64 token = at(2024, 3, 7, 10);
    std::vector<ChatMessagePtr> unread;
    for (const char* body : {"private one", "private two", "private three"}) {
        unread.push_back(text(++token, body));
        insert(unread.back());
    }
    setCounters(3, 3, 3);
    logLines.clear();
    conversation->setReadChat(*unread[1]);
    EXPECT_TRUE(unread[0]->isRead);
    EXPECT_TRUE(unread[1]->isRead);
    EXPECT_FALSE(unread[2]->isRead);
    EXPECT_EQ(conversation->unReadChatList.size(), 1u);
    EXPECT_EQ(counters(), std::make_tuple(1, 1, 1));
    ASSERT_EQ(sender.receipts.size(), 1u);
    EXPECT_EQ(sender.receipts[0], std::make_tuple(kChannel, unread[1]->timetoken, 2));
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines[0].contains(QString::number(unread[1]->timetoken)));
    EXPECT_TRUE(logLines[0].endsWith(QStringLiteral("count2")));
    EXPECT_FALSE(logLines[0].contains(QStringLiteral("private")));

    conversation->setReadChat(*unread[0]);
    ASSERT_EQ(sender.receipts.size(), 2u);
    EXPECT_EQ(std::get<2>(sender.receipts[1]), 0) << "a receipt also for nothing newly read";
}

class KeepNoticeTest : public ConversationTest {
protected:
    ChatMessagePtr keepNotice(qint64 token, qint64 kept, int isKeep, const QString& keeper) {
        return message(token, {{"mType", "notification"},
                               {"text", "keepMessage"},
                               {"keepMessageToken", std::to_string(kept)},
                               {"isKeep", Json{{"is_keep", isKeep}}.dump()},
                               {"uuid", keeper.toStdString()}});
    }
    Json keepStateOf(const ChatMessagePtr& kept) {
        return Json::parse((*kept->map)["isKeep"].get<std::string>());
    }
};

TEST_F(KeepNoticeTest, ANoticeIsAppliedOnceAndShownOnlyWhenAnotherUserKeepsTheUsersMessage) {
    const qint64 base = at(2024, 3, 7, 10);
    const auto mine = text(base, "mine", true);
    const auto theirs = text(base + 1, "theirs");
    insert(mine);
    insert(theirs);
    ASSERT_TRUE(waitUntil([&] { return stored(mine->timetoken) && stored(theirs->timetoken); }));

    // Another user keeps the user's message: applied and shown.
    const auto kept = keepNotice(base + 100, mine->timetoken, 1, QStringLiteral("peer-uuid"));
    insert(kept);
    EXPECT_TRUE(conversation->messages.containsKey(kept->timetoken));
    EXPECT_EQ(keepStateOf(mine), (Json{{"is_keep", 1}, {"notifyTimeToken", base + 100}}));
    EXPECT_TRUE(mine->isKeep());
    ASSERT_TRUE(waitUntil([&] { return rowsOf(mine->timetoken)[0]["isKeep"] == R"({"is_keep":1})"; }));

    // The same or an older notice changes nothing.
    ext::updateMessageKeepStatus(conversation,
                                 keepNotice(base + 100, mine->timetoken, 0, QStringLiteral("peer-uuid")));
    ext::updateMessageKeepStatus(conversation,
                                 keepNotice(base + 50, mine->timetoken, 0, QStringLiteral("peer-uuid")));
    EXPECT_TRUE(mine->isKeep());
    settle();
    EXPECT_EQ(rowsOf(mine->timetoken)[0]["isKeep"], R"({"is_keep":1})");

    struct Case {
        const char* name;
        qint64 offset;
        qint64 target;
        int isKeep;
        QString keeper;
        bool keptAfter;
    };
    const Case cases[] = {
        {"the user keeps it himself", 200, mine->timetoken, 1, kOwnUuid, true},
        {"released by the other user", 300, mine->timetoken, 0, QStringLiteral("peer-uuid"), false},
        {"another user's message kept", 400, theirs->timetoken, 1, QStringLiteral("third-uuid"), true},
    };
    for (const Case& c : cases) {
        const auto notice = keepNotice(base + c.offset, c.target, c.isKeep, c.keeper);
        insert(notice);
        EXPECT_FALSE(conversation->messages.containsKey(notice->timetoken)) << c.name << ": not shown";
        const ChatMessagePtr target = ext::getChatMessageByTimeToken(*conversation, c.target);
        EXPECT_EQ(target->isKeep(), c.keptAfter) << c.name << ": applied all the same";
        EXPECT_EQ(keepStateOf(target)["notifyTimeToken"], base + c.offset) << c.name;
    }
    EXPECT_FALSE(await(ext::isNeedIgnoreKeepMessageNotification(conversation, text(base + 500))))
        << "other messages are never left out";
}

class NamesTest : public ConversationTest {
protected:
    static app::FriendList friendOf(const char* uuid, std::optional<QString> remark,
                                    std::optional<QString> nick) {
        app::FriendList contact;
        contact.userUUid = QString::fromUtf8(uuid);
        contact.friendRemark = std::move(remark);
        contact.nickName = std::move(nick);
        contact.userId = 77;
        contact.randomUid = 555;
        return contact;
    }
};

TEST_F(NamesTest, NotificationNamesForOwnFriendsAndStrangers) {
    contacts.friends[QStringLiteral("friend-r")] =
        friendOf("friend-r", QStringLiteral("Remark"), QStringLiteral("Nick"));
    contacts.friends[QStringLiteral("friend-n")] = friendOf("friend-n", QString(), QStringLiteral("Nick"));
    contacts.friends[QStringLiteral("friend-0")] = friendOf("friend-0", std::nullopt, std::nullopt);
    struct Case {
        const char* name;
        Json map;
        bool own;
        QString shown;
    };
    const Case cases[] = {
        {"own by position", {{"uuid", "whoever"}, {"nickName", "Me"}}, true, QStringLiteral("you")},
        {"own by uuid", {{"uuid", kOwnUuid.toStdString()}, {"nickName", "Me"}}, false, QStringLiteral("you")},
        {"friend with a remark",
         {{"uuid", "friend-r"}, {"nickName", "Sent"}},
         false,
         QStringLiteral("Remark")},
        {"friend without a remark",
         {{"uuid", "friend-n"}, {"nickName", "Sent"}},
         false,
         QStringLiteral("Nick")},
        {"friend without names", {{"uuid", "friend-0"}, {"nickName", "Sent"}}, false, QString()},
        {"stranger", {{"uuid", "stranger"}, {"nickName", "Sent"}}, false, QStringLiteral("Sent")},
        {"stranger without a name", {{"uuid", "stranger"}}, false, QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::chatNotificationName(*message(1, c.map, c.own)), c.shown) << c.name;
    }
}

TEST_F(NamesTest, DisplayNamesIdsAndTimes) {
    conversation->nickName = QStringLiteral("Partner");
    EXPECT_EQ(conversation->messageBodyName(), QStringLiteral("Partner"));
    conversation->remarkName = QStringLiteral("Best");
    EXPECT_EQ(conversation->messageBodyName(), QStringLiteral("Best"));
    EXPECT_TRUE(conversation->isContainRemarkName());

    // A group without a name is named by its members, through the user's remarks of his friends.
    auto group = MessageBody::create(0, QStringLiteral("chgp42"));
    group->isGroup = true;
    EXPECT_EQ(group->messageBodyName(), QString()) << "an unknown group";
    app::GroupModel model;
    model.groupChannelName = QStringLiteral("chgp42");
    app::Members known;
    known.userUUid = QStringLiteral("friend-r");
    known.nickName = QStringLiteral("Ignored");
    app::Members stranger;
    stranger.userUUid = QStringLiteral("someone");
    stranger.nickName = QStringLiteral("Zed");
    app::Members remarked;
    remarked.friendRemark = QStringLiteral("Boss");
    model.list = std::vector<app::Members>{known, stranger, remarked};
    contacts.groups[QStringLiteral("chgp42")] = model;
    contacts.friends[QStringLiteral("friend-r")] =
        friendOf("friend-r", QStringLiteral("Remark"), QStringLiteral("Nick"));
    EXPECT_EQ(group->messageBodyName(), QStringLiteral("Remark、Zed、Boss"));
    contacts.groups[QStringLiteral("chgp42")].chatGroupName = QStringLiteral("Team");
    EXPECT_EQ(group->messageBodyName(), QStringLiteral("Team"));

    // Ids: the record's own, else the friend's.
    auto partner =
        MessageBody::create(0, QStringLiteral("chpeer0002"), QString(), QStringLiteral("friend-r"));
    EXPECT_EQ(partner->id(), QStringLiteral("77"));
    EXPECT_EQ(partner->shareScreenId(), 555);
    auto withIds =
        MessageBody::create(9, QStringLiteral("chpeer0003"), QStringLiteral("12"), QStringLiteral("nobody"));
    EXPECT_EQ(withIds->id(), QStringLiteral("12"));
    EXPECT_EQ(withIds->shareScreenId(), 9);
    auto unknown = MessageBody::create(0, QStringLiteral("chpeer0004"), QString(), QStringLiteral("nobody"));
    EXPECT_EQ(unknown->id(), QStringLiteral("null"));
    EXPECT_FALSE(unknown->shareScreenId());
}

TEST_F(NamesTest, LastActivityOnlyRisesAndADraftCanBeNewer) {
    EXPECT_FALSE(conversation->updateTime());
    EXPECT_FALSE(conversation->selfMessageIsRead());
    EXPECT_EQ(conversation->lastMessage(), QString());
    EXPECT_EQ(conversation->lastTime(), QString()) << "no activity yet has no time (not 1/1/1970)";
    const qint64 token = at(2024, 3, 7, 10);
    insert(text(token, "mine", true));
    EXPECT_EQ(conversation->updateTime(), token) << "the newest entry when none was set";
    EXPECT_EQ(conversation->selfMessageIsRead(), false);
    EXPECT_EQ(conversation->lastMessage(), QStringLiteral("preview of %1").arg(token));

    conversation->setUpdateTime(token + 10);
    EXPECT_EQ(conversation->updateTime(), token + 10);
    ASSERT_EQ(contacts.lastTimeUpdates.size(), 1u);
    EXPECT_EQ(contacts.lastTimeUpdates[0], conversation);
    conversation->setUpdateTime(token + 5);
    conversation->setUpdateTime(token + 10);
    conversation->setUpdateTime(std::nullopt);
    EXPECT_EQ(conversation->updateTime(), token + 10);
    EXPECT_EQ(contacts.lastTimeUpdates.size(), 1u);

    EXPECT_EQ(conversation->lastTime(), app::getMessageTimeStamp(token + 10));
    const qint64 draftMs = QDateTime(QDate(2024, 3, 9), QTime(8, 0)).toMSecsSinceEpoch();
    conversation->draftTime = draftMs;
    EXPECT_EQ(conversation->lastTime(), app::getMessageTimeStamp(token + 10)) << "no draft text";
    conversation->draft = QStringLiteral("unsent");
    EXPECT_EQ(conversation->lastTime(), app::getMessageTimeStamp(draftMs * 10000));

    insert(message(token + 20, {{"mType", "text"}, {"text", "theirs"}}));
    EXPECT_FALSE(conversation->selfMessageIsRead()) << "a received newest entry shows no read state";
    auto notice = message(token + 30, {{"mType", "notification"}, {"text", "x"}});
    notice->isNotifyMessage = true;
    insert(notice);
    EXPECT_EQ(conversation->selfMessageIsRead(), true);
}

TEST_F(NamesTest, RemovingTheNewestMessageTakesTheTimeBackToTheNewestLeft) {
    const qint64 early = at(2024, 3, 7, 18);
    const qint64 middle = early + 60 * 10'000'000LL;
    const qint64 late = early + 46 * 60 * 10'000'000LL;
    for (const qint64 token : {early, middle, late}) {
        insert(text(token));
    }
    settle();
    conversation->setUpdateTime(late);
    contacts.lastTimeUpdates.clear();
    std::vector<MessageBodyPtr> refreshed;
    auto subscription = app::IMEventBus::instance().on<app::ChatListEvent>(
        [&](const app::ChatListEvent& event) { refreshed.push_back(event.messageBody); });

    ext::removeMessageByTimeToken(conversation, middle);
    EXPECT_EQ(conversation->updateTime(), late) << "an older message leaves the time alone";

    ext::removeMessageByTimeToken(conversation, late);
    EXPECT_EQ(conversation->updateTime(), early);
    EXPECT_EQ(conversation->lastTime(), app::getMessageTimeStamp(early));
    ASSERT_EQ(contacts.lastTimeUpdates.size(), 1u) << "the contact's time follows";
    EXPECT_EQ(contacts.lastTimeUpdates[0], conversation);
    ASSERT_TRUE(waitUntil([&] { return refreshed.size() == 1; })) << "the list sorts and shows it anew";

    // A last activity later than every listed message (told by the server) stays while older ones go.
    insert(text(middle));
    conversation->setUpdateTime(late + 10);
    ext::removeMessageByTimeToken(conversation, early);
    EXPECT_EQ(conversation->updateTime(), late + 10);
}

static_assert(static_cast<int>(app::ChatListEventType::updateView) == 0);
static_assert(static_cast<int>(app::ChatListEventType::toNextUnreadItem) == 2);
static_assert(static_cast<int>(app::ChatListEventType::goChatView) == 3);
static_assert(static_cast<int>(app::ContactsEventType::updateSearchBarView) == 2);
static_assert(static_cast<int>(app::ContactsEventType::updateFrientData) == 3);
static_assert(static_cast<int>(app::ContactsEventType::updateNewFrientData) == 4);
static_assert(static_cast<int>(app::ContactsEventType::addFriendComplete) == 5);

TEST(MessagingEvents, DeliveredOnALaterTurnWithTheirConversation) {
    auto conversation = MessageBody::create(0, QStringLiteral("chgp7"));
    std::vector<int> kinds;
    MessageBodyPtr carried;
    auto subscription =
        app::IMEventBus::instance().on<app::ChatListEvent>([&](const app::ChatListEvent& event) {
            kinds.push_back(static_cast<int>(event.type));
            carried = event.messageBody;
        });
    app::ChatListEvent open;
    open.type = app::ChatListEventType::goChatView;
    open.messageBody = conversation;
    app::IMEventBus::instance().fire(std::move(open));
    EXPECT_TRUE(kinds.empty()) << "not inside fire";
    ASSERT_TRUE(waitUntil([&] { return !kinds.empty(); }));
    EXPECT_EQ(kinds, std::vector<int>{3});
    EXPECT_EQ(carried, conversation);
}

} // namespace
} // namespace conversation_test
