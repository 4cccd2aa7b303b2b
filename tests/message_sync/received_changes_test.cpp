#include "sync_fixture.h"

#include "app/messaging/extension_message.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/time_labels.h"

#include <optional>

namespace sync_test {
namespace {

using app::message_values::decimalOf;
using app::message_values::isOne;

const QString kPeerChannel = QStringLiteral("chpeer0001");
const QString kGroupChannel = QStringLiteral("chgp0042");
const QString kForger = QStringLiteral("uuid-9999");
const qint64 kBaseToken = 17000000000001000;

// Who publishes a change in a row of a table: the partner (or a member), the user's own client, or someone
// else who only names the rightful sender in the payload.
enum class From { partner, ownClient, forger };

QString publisherOf(From from) {
    switch (from) {
    case From::partner:
        return kPeerUuid;
    case From::ownClient:
        return kOwnUuid;
    case From::forger:
        break;
    }
    return kForger;
}

class ReceivedChangesTest : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        conversation = friendConversation(kPeerChannel, 2001);
    }
    // A control command as the dispatcher receives it, naming the rightful sender in "uuid".
    void command(qint64 timeToken, Json map, From from, const QString& channel = kPeerChannel) {
        if (!map.contains("uuid")) {
            map["uuid"] = (from == From::ownClient ? kOwnUuid : kPeerUuid).toStdString();
        }
        ChatMessagePtr message = live(timeToken, std::move(map), channel, publisherOf(from));
        const QString kind = QString::fromStdString(message->map->value("mType", std::string()));
        if (kind == QLatin1String("extension")) {
            await(dispatcher.handleExtensionMessage(message, channel));
        } else {
            await(dispatcher.handleNotificationMessage(message, channel));
        }
        settle();
    }

    MessageBodyPtr conversation;
    app::ExtensionMessage dispatcher;
};

TEST_F(ReceivedChangesTest, AnEditIsAppliedOnceAnOlderOneIsDroppedAndOnlyTheSenderMayEdit) {
    struct Case {
        const char* name;
        From from;
        bool applied;
    };
    for (const Case& c : {Case{"the sender", From::partner, true}, Case{"a forger", From::forger, false}}) {
        const qint64 target = kBaseToken + (c.applied ? 0 : 500);
        listed(conversation, target,
               Json{{"mType", "text"}, {"text", "before"}, {"uuid", kPeerUuid.toStdString()}});
        const auto edit = [&](qint64 at, const char* text) {
            Json map{{"mType", "edit"},
                     {"timeToken", std::to_string(target)},
                     {"replyType", "text"},
                     {"text", text},
                     {"descriptionText", ""}};
            await(changes->handleEditMessage(live(at, map, kPeerChannel, publisherOf(c.from)), kPeerChannel));
            settle();
        };
        edit(target + 20, "second");
        edit(target + 20, "again");
        edit(target + 10, "older");
        const ChatMessagePtr message = app::MessageModelExt::getChatMessageByTimeToken(*conversation, target);
        const std::string expected = c.applied ? "second" : "before";
        EXPECT_EQ((*message->map)["text"], expected) << c.name;
        EXPECT_EQ(message->editTime, c.applied ? target + 20 : 0) << c.name;
        EXPECT_EQ(decimalOf(row(kPeerChannel, target)["editTime"]).value_or(0), c.applied ? target + 20 : 0)
            << c.name;
    }
}

TEST_F(ReceivedChangesTest, AnEditOfARowNotListedUpdatesTheRowOnly) {
    listed(conversation, kBaseToken,
           Json{{"mType", "text"}, {"text", "before"}, {"uuid", kPeerUuid.toStdString()}});
    conversation->messages.remove(kBaseToken);
    Json map{{"mType", "edit"},
             {"timeToken", std::to_string(kBaseToken)},
             {"replyType", "text"},
             {"text", "after"}};
    await(changes->handleEditMessage(live(kBaseToken + 5, map, kPeerChannel, kPeerUuid), kPeerChannel));
    settle();
    EXPECT_FALSE(conversation->messages.containsKey(kBaseToken));
    EXPECT_NE(row(kPeerChannel, kBaseToken).dump().find("after"), std::string::npos);
}

TEST_F(ReceivedChangesTest, AnEditThatDropsTheUsersMentionRecomputesTheMentionFlag) {
    const std::string mentionsMe =
        R"({"index":"0","userId":")" + kOwnUserId.toStdString() + R"(","name":"Me"})";
    struct Case {
        const char* name;
        bool anotherUnreadMention;
    };
    for (const Case& c : {Case{"the only mention", false}, Case{"another unread mention remains", true}}) {
        app::MessageModelExt::messagesClear(*conversation);
        const qint64 base = kBaseToken + (c.anotherUnreadMention ? 1000 : 0);
        if (c.anotherUnreadMention) {
            ChatMessagePtr other = listed(conversation, base - 100,
                                          Json{{"mType", "@"},
                                               {"text", "~`x"},
                                               {"userList", mentionsMe},
                                               {"uuid", kPeerUuid.toStdString()}});
            other->isAtMe = true;
        }
        ChatMessagePtr target = listed(conversation, base,
                                       Json{{"mType", "@"},
                                            {"text", "~`hi"},
                                            {"userList", mentionsMe},
                                            {"uuid", kPeerUuid.toStdString()}});
        target->isAtMe = true;
        conversation->hasAtMe = true;
        Json map{{"mType", "edit"},
                 {"timeToken", std::to_string(base)},
                 {"replyType", "@"},
                 {"text", "~`hi"},
                 {"userList", R"({"index":"0","userId":"55","name":"Other"})"}};
        await(changes->handleEditMessage(live(base + 5, map, kPeerChannel, kPeerUuid), kPeerChannel));
        EXPECT_FALSE(target->isAtMe) << c.name;
        EXPECT_EQ(conversation->hasAtMe, c.anotherUnreadMention) << c.name;
    }
}

TEST_F(ReceivedChangesTest, ATopUpOrWithdrawStateFollowsItsTransactionMessage) {
    struct Case {
        const char* name;
        int status;
        From from;
        std::string text;
    };
    const std::string original = R"({"members":[{"id":1,"handle_status":1},{"id":2,"handle_status":1}]})";
    const std::vector<Case> cases{
        {"status 3 marks every member handled", 3, From::partner,
         R"({"members":[{"id":1,"handle_status":2},{"id":2,"handle_status":2}]})"},
        {"status 2 replaces the text", 2, From::partner, "replacement"},
        {"a forger changes nothing", 2, From::forger, original},
    };
    qint64 target = kBaseToken;
    for (const Case& c : cases) {
        target += 100;
        ChatMessagePtr message = listed(conversation, target,
                                        Json{{"mType", "topUpWithdraw"},
                                             {"text", original},
                                             {"trade_status", 1},
                                             {"uuid", kPeerUuid.toStdString()}});
        message->textJson = Json::object();
        Json map{{"mType", "handleTransaction"},
                 {"timeToken", std::to_string(target)},
                 {"trade_status", c.status},
                 {"text", "replacement"}};
        await(changes->handleTransactionMessage(live(target + 5, map, kPeerChannel, publisherOf(c.from)),
                                                kPeerChannel));
        settle();
        EXPECT_EQ((*message->map)["text"], c.text) << c.name;
        EXPECT_EQ(message->textJson.has_value(), c.from == From::forger) << c.name;
        EXPECT_EQ((*message->map)["trade_status"], c.from == From::forger ? 1 : c.status) << c.name;
    }
}

TEST_F(ReceivedChangesTest, ABurntMessageGoesAwayByWhoReadIt) {
    struct Case {
        const char* name;
        From from;
        int device;
        bool sentByUser; // the burnt message was the user's (the partner read it)
        bool removed;
    };
    const std::vector<Case> cases{
        {"read on the user's own desktop", From::ownClient, 3, false, false},
        {"read on the user's phone", From::ownClient, 1, false, true},
        {"the partner read the user's message", From::partner, 1, true, true},
        {"a forger", From::forger, 1, true, false},
        {"the partner names a message he sent himself", From::partner, 1, false, false},
    };
    qint64 target = kBaseToken;
    for (const Case& c : cases) {
        target += 100;
        const QString author = c.sentByUser ? kOwnUuid : kPeerUuid;
        listed(conversation, target,
               Json{{"mType", "burning"},
                    {"replyType", "text"},
                    {"text", "secret"},
                    {"uuid", author.toStdString()}});
        command(target + 5,
                Json{{"mType", "extension"},
                     {"text", "delete_burning"},
                     {"ts", std::to_string(target)},
                     {"device", c.device}},
                c.from);
        EXPECT_EQ(!conversation->messages.containsKey(target), c.removed) << c.name;
    }
}

TEST_F(ReceivedChangesTest, ClearingBeforeANoticeKeepsTheNoticeAndNewerEntriesAndReadsUpToIt) {
    struct Case {
        const char* name;
        From from;
        bool cleared;
    };
    for (const Case& c : {Case{"the partner", From::partner, true}, Case{"a forger", From::forger, false}}) {
        app::MessageModelExt::messagesClear(*conversation);
        receipts.sent.clear();
        const qint64 base = kBaseToken + (c.cleared ? 0 : 10000);
        listed(conversation, base + 1,
               Json{{"mType", "text"}, {"text", "old"}, {"uuid", kPeerUuid.toStdString()}});
        listed(conversation, base + 2,
               Json{{"mType", "text"}, {"text", "old"}, {"uuid", kPeerUuid.toStdString()}});
        listed(conversation, base + 9,
               Json{{"mType", "text"}, {"text", "newer"}, {"uuid", kPeerUuid.toStdString()}});
        command(base + 5, Json{{"mType", "delete"}, {"text", "delete_all"}}, c.from);
        EXPECT_EQ(!conversation->messages.containsKey(base + 1) &&
                      !conversation->messages.containsKey(base + 2),
                  c.cleared)
            << c.name;
        EXPECT_TRUE(conversation->messages.containsKey(base + 9)) << c.name;
        EXPECT_EQ(decimalOf(row(kPeerChannel, base + 1)["deleteStatue"]) == 2, c.cleared) << c.name;
        EXPECT_EQ(receipts.sent.size(), c.cleared ? 1u : 0u) << c.name;
        if (c.cleared) {
            EXPECT_FALSE(row(kPeerChannel, base + 5).is_null()) << "the notice is stored, hidden";
            EXPECT_EQ(receipts.sent[0], std::make_pair(kPeerChannel, base + 5));
        }
    }
}

TEST_F(ReceivedChangesTest, APartnersReceiptMarksTheUsersOwnMessagesUpToIt) {
    struct Case {
        const char* name;
        From from;
        bool marked;
    };
    for (const Case& c : {Case{"the partner", From::partner, true}, Case{"a forger", From::forger, false}}) {
        const qint64 base = kBaseToken + (c.marked ? 0 : 10000);
        ChatMessagePtr early = listed(
            conversation, base + 1, Json{{"mType", "text"}, {"text", "a"}, {"uuid", kOwnUuid.toStdString()}});
        ChatMessagePtr late = listed(
            conversation, base + 9, Json{{"mType", "text"}, {"text", "b"}, {"uuid", kOwnUuid.toStdString()}});
        ChatMessagePtr theirs =
            listed(conversation, base + 2,
                   Json{{"mType", "text"}, {"text", "c"}, {"uuid", kPeerUuid.toStdString()}});
        for (const ChatMessagePtr& message : {early, late}) {
            message->isRead = false;
        }
        command(base + 20,
                Json{{"mType", "extension"},
                     {"text", "read"},
                     {"fName", std::to_string(base + 5)},
                     {"channel", kPeerChannel.toStdString()}},
                c.from);
        EXPECT_EQ(early->isRead, c.marked) << c.name;
        EXPECT_FALSE(late->isRead) << c.name;
        EXPECT_EQ(isOne(row(kPeerChannel, base + 1)["isRead"]), c.marked) << c.name;
    }
}

TEST_F(ReceivedChangesTest, TheUsersOwnReceiptFromThePhoneActsOnlyForTheOpenChatAndAsksAgainLater) {
    struct Case {
        const char* name;
        bool open;
        From from;
        std::optional<int> device;
        bool readHere; // the message was read on this client before the receipt came
        bool acts;
    };
    const std::vector<Case> cases{
        {"open, from the phone", true, From::ownClient, 1, false, true},
        {"not open", false, From::ownClient, 1, false, false},
        {"open, from this desktop", true, From::ownClient, 3, false, false},
        {"open, forged", true, From::forger, 1, false, false},
        // This client's receipts carry no platform code: the one coming back reads nothing new.
        {"open, this client's own coming back", true, From::ownClient, std::nullopt, true, false},
    };
    qint64 base = kBaseToken;
    for (const Case& c : cases) {
        base += 1000;
        refreshes.clear();
        store->currentChannelId = c.open ? kPeerChannel : QString();
        ChatMessagePtr unread = listed(
            conversation, base, Json{{"mType", "text"}, {"text", "x"}, {"uuid", kPeerUuid.toStdString()}});
        unread->isRead = c.readHere;
        if (c.readHere) {
            conversation->unReadChatList.erase(base);
        } else {
            conversation->unReadChatList[base] = unread;
        }
        Json map{{"mType", "extension"},
                 {"text", "read"},
                 {"fName", std::to_string(base)},
                 {"uuid", kOwnUuid.toStdString()}};
        if (c.device) {
            map["device"] = *c.device;
        }
        command(base + 5, map, c.from);
        EXPECT_EQ(unread->isRead, c.acts || c.readHere) << c.name;
        clock.advance(std::chrono::milliseconds(4900));
        EXPECT_TRUE(refreshes.empty()) << c.name;
        clock.advance(std::chrono::milliseconds(200));
        EXPECT_EQ(refreshes.size(), c.acts ? 1u : 0u) << c.name;
        if (c.acts) {
            EXPECT_EQ(refreshes[0], QStringList{kPeerChannel});
        }
        conversation->unReadChatList.clear();
    }

    // Two receipts of the phone within the delay: one refresh.
    refreshes.clear();
    store->currentChannelId = kPeerChannel;
    for (int step = 1; step <= 2; ++step) {
        const qint64 token = base + step * 100;
        ChatMessagePtr unread = listed(
            conversation, token, Json{{"mType", "text"}, {"text", "y"}, {"uuid", kPeerUuid.toStdString()}});
        unread->isRead = false;
        conversation->unReadChatList[token] = unread;
        command(token + 5,
                Json{{"mType", "extension"},
                     {"text", "read"},
                     {"fName", std::to_string(token)},
                     {"device", 1},
                     {"uuid", kOwnUuid.toStdString()}},
                From::ownClient);
        clock.advance(std::chrono::seconds(1));
    }
    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(refreshes.size(), 1u);
}

TEST_F(ReceivedChangesTest, APinNoticeTwiceAndOneUnpinLeaveTheConversationUnpinnedAndStoredSo) {
    const auto change = [&](int doType, From from) {
        command(app::nowTimeToken(),
                Json{{"mType", "extension"},
                     {"text", "topMessageChange"},
                     {"channel", kPeerChannel.toStdString()},
                     {"doType", doType},
                     {"device", 1}},
                from, kOwnChannel);
    };
    change(1, From::ownClient);
    change(1, From::ownClient);
    EXPECT_EQ(store->topList, QStringList{kPeerChannel});
    change(2, From::forger);
    EXPECT_TRUE(conversation->isTop) << "a forger changes nothing";
    change(2, From::ownClient);
    EXPECT_FALSE(conversation->isTop);
    EXPECT_TRUE(store->topList.isEmpty());
    EXPECT_EQ(documents.get(QStringLiteral("IMTopList") + kOwnUuid), Json::array());
}

TEST_F(ReceivedChangesTest, APinnedMessageFollowsThePartnerButNotAForger) {
    store->currentChannelId = kPeerChannel;
    ChatMessagePtr message = listed(
        conversation, kBaseToken, Json{{"mType", "text"}, {"text", "x"}, {"uuid", kPeerUuid.toStdString()}});
    const auto pin = [&](int isTop, From from) {
        command(app::nowTimeToken(),
                Json{{"mType", "extension"},
                     {"text", "modifyTop"},
                     {"timeToken", std::to_string(kBaseToken)},
                     {"isTop", isTop},
                     {"channel", kPeerChannel.toStdString()},
                     {"userId", "2001"},
                     {"device", 1}},
                from);
    };
    pin(1, From::forger);
    EXPECT_FALSE(message->isTop);
    pin(1, From::partner);
    EXPECT_TRUE(message->isTop);
    EXPECT_EQ(pinReloads, 1);
    pin(0, From::partner);
    EXPECT_FALSE(message->isTop);
    EXPECT_EQ(pinRemovals, std::vector<qint64>{kBaseToken});
}

TEST_F(ReceivedChangesTest, DeletionsTakeOnlyThePublishersMessagesUnlessAGroupManagerDeletes) {
    const MessageBodyPtr group =
        groupConversation(kGroupChannel, {{kOwnUuid, 2}, {kPeerUuid, 2}, {QStringLiteral("uuid-owner"), 1}});
    struct Case {
        const char* name;
        QString publisher;
        bool removesOwn;
        bool removesOther;
    };
    const std::vector<Case> cases{
        {"a member deletes his own and another's", kPeerUuid, true, false},
        {"the owner deletes any", QStringLiteral("uuid-owner"), true, true},
    };
    qint64 base = kBaseToken;
    for (const Case& c : cases) {
        base += 1000;
        listed(group, base + 1, Json{{"mType", "text"}, {"text", "a"}, {"uuid", c.publisher.toStdString()}});
        listed(group, base + 2, Json{{"mType", "text"}, {"text", "b"}, {"uuid", kOwnUuid.toStdString()}});
        ChatMessagePtr notice = live(base + 5,
                                     Json{{"mType", "delete"},
                                          {"text", "delete_only"},
                                          {"uuid", c.publisher.toStdString()},
                                          {"ts", Json::array({base + 1, base + 2})}},
                                     kGroupChannel, c.publisher);
        await(dispatcher.handleNotificationMessage(notice, kGroupChannel));
        settle();
        EXPECT_EQ(!group->messages.containsKey(base + 1), c.removesOwn) << c.name;
        EXPECT_EQ(!group->messages.containsKey(base + 2), c.removesOther) << c.name;
    }
}

// A deletion notice lists nothing: the row keeps the time of the newest message left, whether the notice
// does the deletion (the partner's) or comes back after this client did it (the user's own).
TEST_F(ReceivedChangesTest, ADeletionNoticeLeavesTheRowAtTheTimeOfTheNewestMessageLeft) {
    struct Case {
        const char* name;
        From from;
        bool deletedHere;
    };
    qint64 base = kBaseToken;
    for (const Case& c :
         {Case{"the partner's", From::partner, false}, Case{"the user's own", From::ownClient, true}}) {
        SCOPED_TRACE(c.name);
        base += 1000;
        const QString uuid = c.from == From::ownClient ? kOwnUuid : kPeerUuid;
        listed(conversation, base + 1,
               Json{{"mType", "text"}, {"text", "kept"}, {"uuid", uuid.toStdString()}});
        listed(conversation, base + 2,
               Json{{"mType", "text"}, {"text", "gone"}, {"uuid", uuid.toStdString()}});
        conversation->setUpdateTime(base + 2);
        if (c.deletedHere) {
            changes->deleteSingleMessageOperation({base + 2}, kPeerChannel);
        }
        command(base + 500,
                Json{{"mType", "delete"}, {"text", "delete_only"}, {"ts", Json::array({base + 2})}}, c.from);
        EXPECT_FALSE(conversation->messages.containsKey(base + 2));
        EXPECT_EQ(conversation->updateTime(), base + 1);
    }
}

TEST_F(ReceivedChangesTest, DeletingInTheOpenChatReloadsItsPinsTwoSecondsLater) {
    for (const bool open : {false, true}) {
        pinReloads = 0;
        store->currentChannelId = open ? kPeerChannel : QString();
        changes->deleteSingleMessageOperation({kBaseToken}, kPeerChannel);
        clock.advance(std::chrono::milliseconds(1900));
        EXPECT_EQ(pinReloads, 0);
        clock.advance(std::chrono::milliseconds(200));
        EXPECT_EQ(pinReloads, open ? 1 : 0) << open;
    }
}

} // namespace
} // namespace sync_test
