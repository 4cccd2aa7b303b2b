/*
 * Exercises the conversation list of MessageManagementService: how conversations get listed, found
 * by channel, sorted, pinned, cleared and removed, and what is announced on the way. A test
 * usually adds contacts through the store's contact part, which lists a conversation for each,
 * then compares the list, conversationOf and the fakes' records. Coroutines run to their end
 * through await or run, while background effects are polled with waitUntil. Tests that look at
 * publications or subscriptions call startRealtime first, because the real-time client doesn't
 * exist until then.
 */
#include "tests/conversation_store/store_fixture.h"

#include "app/messaging/message_model_ext.h"

#include <QTest>

#include <algorithm>
#include <random>

namespace store_test {
namespace {

class ConversationStore : public StoreTest {
protected:
    // Adds a friend and waits for the result. A failed ASSERT_TRUE leaves only this helper, and
    // the calling test goes on without the contact.
    void addFriend(qint64 userId, const QString& channel, Json extra = Json::object()) {
        Json map = friendMap(userId, channel);
        map.update(extra);
        ASSERT_TRUE(run(contacts().addFriend(app::FriendList::fromJson(map), false)));
    }
    app::MessageBodyPtr getOrCreate(const QString& channel) {
        return run(store->getOrCreateMessageBody(channel));
    }
};

TEST_F(ConversationStore, ChannelsWithoutAContactGetNoConversation) {
    addFriend(1, QStringLiteral("chfriend1"));
    ASSERT_TRUE(
        run(contacts().addGroup(app::GroupModel::fromJson(groupMap(2, QStringLiteral("chgpknown"))), false)));
    const std::size_t listed = store->messageBodyList.size();
    // Neither contact has one of these channels. chgpunknown begins like the known group, so
    // judging by the prefix alone would accept it, and the last name holds a quote that would
    // break SQL joined from strings.
    for (const char* channel : {"", "chsfabc", "chgpunknown", "chstranger", "xyz", "ch'; DROP TABLE x"}) {
        SCOPED_TRACE(channel);
        EXPECT_FALSE(getOrCreate(QString::fromUtf8(channel)));
    }
    EXPECT_EQ(store->messageBodyList.size(), listed);
}

TEST_F(ConversationStore, AKnownFriendTwiceGivesOneRecordWithFreshFlags) {
    // The values are 1 and 2, not booleans: is_voice 2 gives groupVoice false and is_friend 1
    // gives isNotFriend false. The update below sends 1 and 2 instead, which turns both to true.
    addFriend(1, QStringLiteral("chfriend1"), Json{{"is_voice", 2}, {"is_friend", 1}});
    const app::MessageBodyPtr first = getOrCreate(QStringLiteral("chfriend1"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->groupVoice, false);
    EXPECT_FALSE(first->isNotFriend);
    Json changed = friendMap(1, QStringLiteral("chfriend1"));
    changed.update(Json{{"friendRemark", "Pal"}, {"is_voice", 1}, {"is_friend", 2}});
    contacts().updateFriend(app::FriendList::fromJson(changed));
    const app::MessageBodyPtr second = getOrCreate(QStringLiteral("chfriend1"));
    // Compares pointers: the second call must return the record already listed, with its fields
    // refreshed, so that holders of the first one see the changes too.
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->remarkName, QStringLiteral("Pal"));
    EXPECT_EQ(second->groupVoice, true);
    EXPECT_TRUE(second->isNotFriend);
    EXPECT_EQ(store->messageBodyList.size(), 1u);
}

TEST_F(ConversationStore, TwoCallersRacingForANewChannelListOneRecord) {
    addFriend(1, QStringLiteral("chfriend1"));
    // Adding the friend has already listed a conversation. Without the clear both calls would just
    // find it and nothing would be created.
    store->messageBodyList.clear();
    app::MessageBodyPtr one;
    app::MessageBodyPtr two;
    // The lambda object is a temporary that may be gone before its coroutine ends, so the store
    // and result pointer come in as parameters, which the coroutine frame keeps. startTask isn't
    // awaited, so the second call can begin while the first is suspended.
    framework::startTask([](app::MessageManagementService* s, app::MessageBodyPtr* out) -> QCoro::Task<> {
        *out = co_await s->getOrCreateMessageBody(QStringLiteral("chfriend1"));
    }(store.get(), &one));
    framework::startTask([](app::MessageManagementService* s, app::MessageBodyPtr* out) -> QCoro::Task<> {
        *out = co_await s->getOrCreateMessageBody(QStringLiteral("chfriend1"));
    }(store.get(), &two));
    ASSERT_TRUE(waitUntil([&] { return one && two; }));
    EXPECT_EQ(one, two);
    EXPECT_EQ(store->messageBodyList.size(), 1u);
}

TEST_F(ConversationStore, ConversationsAreFoundByChannelWhateverChangedTheList) {
    addFriend(1, QStringLiteral("chfriend1"));
    addFriend(2, QStringLiteral("chfriend2"));
    const app::MessageBodyPtr one = getOrCreate(QStringLiteral("chfriend1"));
    const app::MessageBodyPtr two = getOrCreate(QStringLiteral("chfriend2"));
    ASSERT_TRUE(one && two);
    const auto found = [this](const char* channel) {
        return store->conversationOf(QString::fromUtf8(channel));
    };
    EXPECT_EQ(found("chfriend1"), one);
    EXPECT_EQ(found("chfriend2"), two);
    // Newer activity moves the second ahead of the first.
    two->setUpdateTime(app::nowTimeToken());
    store->updateChatListSort();
    ASSERT_EQ(store->messageBodyList.front(), two);
    EXPECT_EQ(found("chfriend1"), one);
    EXPECT_EQ(found("chfriend2"), two);
    // Lists changed from outside the store: a conversation pushed, the order reversed, everything cleared.
    const app::MessageBodyPtr pushed = app::MessageBody::create(0, QStringLiteral("chpushed1"));
    // The store isn't told of edits made straight on its vector, so a look-up may rely on a
    // remembered position only after checking it against the list.
    store->messageBodyList.push_back(pushed);
    EXPECT_EQ(found("chpushed1"), pushed);
    std::reverse(store->messageBodyList.begin(), store->messageBodyList.end());
    EXPECT_EQ(found("chfriend1"), one);
    EXPECT_EQ(found("chfriend2"), two);
    EXPECT_EQ(found("chpushed1"), pushed);
    store->messageBodyList.clear();
    // The records are still alive through one and pushed, so a look-up that trusted pointers of
    // its own would find them. It has to follow the list.
    EXPECT_FALSE(found("chfriend1"));
    EXPECT_FALSE(found("chpushed1"));
    // A channel that was listed and left is built again, and found again.
    const app::MessageBodyPtr again = getOrCreate(QStringLiteral("chfriend1"));
    ASSERT_TRUE(again);
    EXPECT_EQ(found("chfriend1"), again);
    EXPECT_EQ(store->messageBodyList.size(), 1u);
}

TEST_F(ConversationStore, AChannelLeftAndListedAgainIsSubscribedAgain) {
    startRealtime();
    addFriend(1, QStringLiteral("chfriend1"));
    ASSERT_TRUE(pub->subscribedChannels().contains(QStringLiteral("chfriend1")));
    await(store->deleteFriend(1));
    ASSERT_FALSE(pub->subscribedChannels().contains(QStringLiteral("chfriend1")));
    addFriend(1, QStringLiteral("chfriend1"));
    EXPECT_TRUE(pub->subscribedChannels().contains(QStringLiteral("chfriend1")));
    // contains would also accept a channel that was subscribed twice, so the exact count is
    // checked too.
    EXPECT_EQ(pub->subscribedChannels().count(QStringLiteral("chfriend1")), 1);
}

TEST_F(ConversationStore, TheSortPutsPinnedFirstThenTheLatestActivityKeepingEqualsInOrder) {
    struct Entry {
        const char* name;
        qint64 activity;
        bool pinned;
    };
    struct Case {
        const char* what;
        std::vector<Entry> before;
        QStringList after;
    };
    // Pinned entries come first, then higher activity, and equals keep their earlier order. In the
    // tie case a and c both have 30 and a was listed first, which gives a, c, b. In the last case
    // b leads with only 3 because it is pinned, followed by d with 4, c with 2 and a with 1.
    const std::vector<Case> cases = {
        {"already in order", {{"a", 30, false}, {"b", 20, false}, {"c", 10, false}}, {"a", "b", "c"}},
        {"the last moved to the top",
         {{"a", 30, false}, {"b", 20, false}, {"c", 40, false}},
         {"c", "a", "b"}},
        {"one moved up to the middle",
         {{"a", 50, false}, {"b", 20, false}, {"c", 10, false}, {"d", 30, false}},
         {"a", "d", "b", "c"}},
        {"one moved to a tie keeps behind the equal",
         {{"a", 30, false}, {"b", 20, false}, {"c", 30, false}},
         {"a", "c", "b"}},
        {"pinned stay first", {{"a", 30, true}, {"b", 20, false}, {"c", 40, false}}, {"a", "c", "b"}},
        {"one moved down", {{"a", 5, false}, {"b", 20, false}, {"c", 10, false}}, {"b", "c", "a"}},
        {"all out of order",
         {{"a", 1, false}, {"b", 3, true}, {"c", 2, false}, {"d", 4, false}},
         {"b", "d", "c", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases reuse the same channels, so entries left from the previous case would mix with
        // the new ones.
        store->messageBodyList.clear();
        for (const Entry& entry : c.before) {
            const app::MessageBodyPtr conversation =
                app::MessageBody::create(0, QStringLiteral("ch") + QString::fromLatin1(entry.name));
            conversation->nickName = QString::fromLatin1(entry.name);
            conversation->setUpdateTime(entry.activity);
            conversation->isTop = entry.pinned;
            store->messageBodyList.push_back(conversation);
        }
        store->updateChatListSort();
        QStringList order;
        for (const app::MessageBodyPtr& conversation : store->messageBodyList) {
            order << conversation->nickName.value_or(QString());
            EXPECT_EQ(store->conversationOf(conversation->sendChannel), conversation);
        }
        EXPECT_EQ(order, c.after);
    }
}

// The index of conversations by channel follows the moves of new messages without reading the list again;
// every look-up must still give the first listed conversation of the channel, through long runs of moves
// with few look-ups between them, second conversations of a channel and changes made from outside.
TEST_F(ConversationStore, TheChannelIndexFollowsMovesAndChangesFromOutside) {
    std::vector<app::MessageBodyPtr>& list = store->messageBodyList;
    list.clear();
    qint64 newest = 1000;
    for (int index = 0; index < 120; ++index) {
        const app::MessageBodyPtr conversation =
            app::MessageBody::create(0, QStringLiteral("chindex%1").arg(index));
        conversation->setUpdateTime(newest - index);
        store->addMessageBodyList(conversation);
    }
    // The expected answer, from a plain scan that uses no index; an unlisted channel gives a null
    // pointer.
    const auto firstListed = [&](const QString& channel) {
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const app::MessageBodyPtr& conversation) {
                return conversation->sendChannel == channel;
            });
        return found == list.end() ? app::MessageBodyPtr() : *found;
    };
    // The fixed seed repeats the same sequence on each run, so a failing step named by the trace
    // can be reproduced.
    std::mt19937 pick(7);
    const auto any = [&] { return std::size_t(pick() % list.size()); };
    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE(step);
        // Of the 20 values, 0 to 13 move a conversation up and 14 and 15 look one up. 16 lists a
        // duplicate, 17 removes, 18 swaps and 19 replaces, so moves make up about 70 percent of
        // the steps.
        const unsigned kind = pick() % 20;
        if (kind < 14) {
            // A new message: the conversation moves to the top, the ones it passed one place down.
            list[any()]->setUpdateTime(++newest);
            store->updateChatListSort();
        } else if (kind < 16) {
            // One look-up only, so that the other places grow old over the moves.
            const app::MessageBodyPtr wanted = list[any()];
            EXPECT_EQ(store->conversationOf(wanted->sendChannel), firstListed(wanted->sendChannel));
            // Skips the full check below even on a 25th step, so that this step really makes one
            // look-up.
            continue;
        } else if (kind == 16) {
            // A second conversation of a listed channel, newer than the first.
            const app::MessageBodyPtr second = app::MessageBody::create(0, list[any()]->sendChannel);
            // With the newest time, the second is due to pass the first in the sort, and the right
            // answer for the channel changes with it.
            second->setUpdateTime(++newest);
            store->addMessageBodyList(second);
            store->updateChatListSort();
        } else if (kind == 17) {
            list.erase(list.begin() + std::ptrdiff_t(any()));
        } else if (kind == 18) {
            // Changes the order but not the length, so the size can't reveal the edit. Both picks
            // may be the same place, which changes nothing.
            std::swap(list[any()], list[any()]);
        } else {
            // Removed from outside and another listed by the store: the length is the same again.
            list.erase(list.begin() + std::ptrdiff_t(any()));
            const app::MessageBodyPtr added =
                app::MessageBody::create(0, QStringLiteral("chadded%1").arg(step));
            added->setUpdateTime(0);
            store->addMessageBodyList(added);
        }
        // The full check is due on steps 0, 25, 50 and so on up to 375. Looking up the whole list
        // after each step would leave no long runs of moves with few look-ups.
        if (step % 25 != 0) {
            continue;
        }
        for (const app::MessageBodyPtr& conversation : std::vector<app::MessageBodyPtr>(list)) {
            // Compared with the first listed conversation and not with the loop variable, because
            // a channel may be listed twice by now.
            EXPECT_EQ(store->conversationOf(conversation->sendChannel),
                      firstListed(conversation->sendChannel))
                << conversation->sendChannel.toStdString();
        }
    }
}

TEST_F(ConversationStore, ANewConversationReadsItsNewestRowsAndPins) {
    const QString channel = QStringLiteral("chfriend1");
    await(database->checkTable(channel));
    // Carries the channel for the inserts only. It isn't in the store's list, so the conversation
    // examined later is a different record.
    const app::MessageBodyPtr scratch = app::MessageBody::create(0, channel);
    // Real time tokens have 17 digits; the table compares them as text.
    const qint64 base = app::nowTimeToken() - 100000000000;
    // Rows are 10,000,000 apart, so the last lies at base + 250,000,000. That is still in the
    // past, as base is 100,000,000,000 back.
    for (qint64 index = 1; index <= 25; ++index) {
        auto map = std::make_shared<app::MessageMap>(
            app::MessageMap{{"mType", "text"}, {"text", "hi"}, {"uuid", "peer"}});
        // Only the newest row is a mention, and its userId 1001 is the signed-in user's, as isAtMe
        // and hasAtMe require.
        if (index == 25) {
            (*map)["mType"] = "@";
            (*map)["userList"] = R"({"index":"0","userId":"1001","name":"Me"})";
        }
        await(app::MessageModelExt::insertMessageDataBase(
            scratch,
            std::make_shared<app::ChatMessage>(base + index * 10000000, map, QString(), QString(), 0)));
    }
    settle();
    // Filled before the friend is added, so that the conversation can take its pinned state from
    // the list when it is created.
    store->topList = QStringList{channel};
    addFriend(1, channel);
    const app::MessageBodyPtr conversation = store->conversationOf(channel);
    ASSERT_TRUE(conversation);
    EXPECT_TRUE(conversation->isTop);
    EXPECT_TRUE(conversation->hasAtMe);
    const auto newest = app::MessageModelExt::firstChatMessage(*conversation);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->timetoken, base + 250000000);
    EXPECT_TRUE(newest->isAtMe);
    EXPECT_EQ(conversation->updateTime(), base + 250000000);
    // The list mixes time entries with real messages, so the former are left out of the count. 25
    // rows are stored and 20 are expected, so only the newest part is loaded.
    int messages = 0;
    for (const auto& entry : app::MessageModelExt::getChatMessageList(*conversation)) {
        messages += entry->isTimeMessage ? 0 : 1;
    }
    EXPECT_EQ(messages, 20);
}

TEST_F(ConversationStore, PinningPublishesTheChangeAndStoresTheOrder) {
    startRealtime();
    addFriend(1, QStringLiteral("chfriend1"));
    addFriend(2, QStringLiteral("chfriend2"));
    const app::MessageBodyPtr older = store->conversationOf(QStringLiteral("chfriend1"));
    const app::MessageBodyPtr newer = store->conversationOf(QStringLiteral("chfriend2"));
    older->setUpdateTime(100);
    newer->setUpdateTime(200);
    store->updateChatListSort();
    ASSERT_EQ(store->messageBodyList.front(), newer);

    await(store->topMessageListOperation(older));
    EXPECT_EQ(store->messageBodyList.front(), older);
    EXPECT_EQ(store->topList, QStringList{QStringLiteral("chfriend1")});
    EXPECT_EQ(documents.get(QStringLiteral("IMTopList") + kOwnUuid), Json::array({"chfriend1"}));
    // The two announcements leave one after the other.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Both effects of the pin must be out before the unpin starts, or the order checked at
            // the end, pin first and unpin second, would not be certain.
            return realtime.published(kOwnChannel).size() >= 1 &&
                   api.requestsTo(QStringLiteral("manage/group/add_top")).size() == 1;
        },
        std::chrono::seconds(20)));
    // The same call on a pinned conversation takes the pin off, and the times decide again: 200
    // comes before 100.
    await(store->topMessageListOperation(older));
    EXPECT_EQ(store->messageBodyList.front(), newer);
    EXPECT_TRUE(store->topList.isEmpty());
    EXPECT_EQ(documents.get(QStringLiteral("IMTopList") + kOwnUuid), Json::array());

    ASSERT_TRUE(
        waitUntil([&] { return realtime.published(kOwnChannel).size() >= 2; }, std::chrono::seconds(20)));
    std::vector<qint64> doTypes;
    // Other messages may share the own channel, so only topMessageChange counts. Its doType is 1
    // for the pin and 2 for the unpin.
    for (const Json& map : publishedOn(kOwnChannel)) {
        if (map.value("text", "") == "topMessageChange") {
            EXPECT_EQ(map["channel"], "chfriend1");
            EXPECT_EQ(map["device"], 3);
            doTypes.push_back(map["doType"].get<qint64>());
        }
    }
    EXPECT_EQ(doTypes, (std::vector<qint64>{1, 2}));
    ASSERT_TRUE(
        waitUntil([&] { return api.requestsTo(QStringLiteral("manage/group/add_top")).size() == 2; }));
    EXPECT_EQ(api.requestsTo(QStringLiteral("manage/group/add_top"))[0].json()["do_type"], 1);
    EXPECT_EQ(api.requestsTo(QStringLiteral("manage/group/add_top"))[1].json()["do_type"], 2);
}

TEST_F(ConversationStore, ThePinnedListComesFromTheServerAndIsKept) {
    addFriend(1, QStringLiteral("chfriend1"));
    // Differs from the server's answer on purpose: chold must be absent afterwards, so the
    // server's list replaces the stored one and isn't merged with it.
    documents.put(QStringLiteral("IMTopList") + kOwnUuid, Json::array({"chold"}));
    api.on(QStringLiteral("manage/group/get_top_list"),
           ApiAnswer::success(
               Json{{"list", Json::array({Json{{"chat_channel_name", "chfriend1"}, {"chat_type", 1}}})}}));
    await(store->getTopMessageListMethod());
    EXPECT_EQ(store->topList, QStringList{QStringLiteral("chfriend1")});
    EXPECT_TRUE(store->conversationOf(QStringLiteral("chfriend1"))->isTop);
}

TEST_F(ConversationStore, ClearingAnEmptyConversationSendsNothingButSaysDone) {
    addFriend(1, QStringLiteral("chfriend1"));
    const app::MessageBodyPtr conversation = store->conversationOf(QStringLiteral("chfriend1"));
    api.clearRequests();
    await(store->clearMessages(conversation));
    EXPECT_TRUE(api.requests().isEmpty());
    // Both counters run from SetUp, so these values also mean that adding the friend brought no
    // toast or dismissal.
    EXPECT_EQ(toasts.size(), 1);
    EXPECT_EQ(dismissals, 1);
}

TEST_F(ConversationStore, RemovingAFriendOrAGroupLowersTheBadgeNeverBelowZero) {
    startRealtime();
    addFriend(1, QStringLiteral("chfriend1"));
    ASSERT_TRUE(run(
        contacts().addGroup(app::GroupModel::fromJson(groupMap(2, QStringLiteral("chgpgroup2"))), false)));
    const app::MessageBodyPtr friendChat = store->conversationOf(QStringLiteral("chfriend1"));
    const app::MessageBodyPtr groupChat = store->conversationOf(QStringLiteral("chgpgroup2"));
    friendChat->unReadNumber.setValue(3);
    groupChat->unReadNumber.setValue(4);
    // The conversations hold 3 and 4. Removing the friend gives 5 - 3 = 2, and removing the group
    // would give 2 - 4 = -2, which has to stop at 0.
    store->allUnReadNumber.setValue(5); // less than the two together
    store->currentChannelId = QStringLiteral("chgpgroup2");

    await(store->deleteFriend(1));
    EXPECT_EQ(store->allUnReadNumber.value(), 2);
    EXPECT_FALSE(store->conversationOf(QStringLiteral("chfriend1")));
    await(store->removeGroupById(2));
    EXPECT_EQ(store->allUnReadNumber.value(), 0);
    EXPECT_TRUE(store->currentChannelId.isEmpty());
    EXPECT_TRUE(store->messageBodyList.empty());
    EXPECT_FALSE(pub->subscribedChannels().contains(QStringLiteral("chgpgroup2")));
}

TEST_F(ConversationStore, AnnouncingARemovedFriendSendsBothNoticesThenRemovesHim) {
    startRealtime();
    addFriend(1, QStringLiteral("chfriend1"));
    // This isn't awaited. Removal comes after the notices, so once the conversation is gone both
    // can be read without a further wait.
    store->sendDeleteMessageBody(QStringLiteral("chfriend1"), 1, 1001, QStringLiteral("chpeerself"));
    ASSERT_TRUE(waitUntil([&] { return !store->conversationOf(QStringLiteral("chfriend1")); },
                          std::chrono::seconds(20)));
    const std::vector<Json> toFriend = publishedOn(QStringLiteral("chpeerself"));
    ASSERT_EQ(toFriend.size(), 1u);
    EXPECT_EQ(toFriend[0]["text"], "delete_friend");
    EXPECT_EQ(toFriend[0]["userId"], 1);
    EXPECT_EQ(toFriend[0]["myUserId"], 1001);
    EXPECT_EQ(toFriend[0]["sendChannel"], "chfriend1");
    // The own notice has another shape: myUserId holds the friend's id 1, not 1001, and userId is
    // absent. The flag catches the case where no such notice was published.
    bool mine = false;
    for (const Json& map : publishedOn(kOwnChannel)) {
        if (map.value("text", "") == "delete_friend") {
            mine = true;
            EXPECT_EQ(map["myUserId"], 1);
            EXPECT_FALSE(map.contains("userId"));
        }
    }
    EXPECT_TRUE(mine);
}

TEST_F(ConversationStore, TheSignInNoticeCarriesTheTokensDigestOnly) {
    startRealtime();
    await(store->singleLoginMessage());
    ASSERT_TRUE(
        waitUntil([&] { return !realtime.published(kOwnChannel).empty(); }, std::chrono::seconds(20)));
    bool found = false;
    for (const auto& entry : realtime.published(kOwnChannel)) {
        // Decrypts here and not through publishedOn, because the token is searched for in the raw
        // text, under whatever key it might stand.
        const QString raw = pub->decrypt(QString::fromStdString(entry.payload.get<std::string>()));
        const Json map = Json::parse(raw.toStdString());
        if (map.value("text", "") != "single_login") {
            continue;
        }
        found = true;
        EXPECT_FALSE(raw.contains(kToken));
        EXPECT_EQ(map["token"], app::MessageManagementService::tokenDigest(kToken).toStdString());
        EXPECT_EQ(map["token"].get<std::string>().size(), 64u);
        EXPECT_EQ(map["device"], "window");
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(logLines.join(QLatin1Char('\n')).contains(kToken));
}

TEST_F(ConversationStore, SignOutRunsOnceAndLeavesTheOldUserUnheard) {
    startRealtime();
    addFriend(1, QStringLiteral("chfriend1"));
    // The sign-out needs an open subscribe to end; without one, the zero count further down would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return realtime.heldSubscribes() >= 1; }, std::chrono::seconds(20)));
    api.clearRequests();
    store->isLoggingOut = false;
    // Not awaited, so that the next call meets a sign-out in progress. The page arguments checked
    // below, Mac and true, belong to this first call.
    framework::startTask(store->logout(QStringLiteral("Mac"), true));
    await(store->logout()); // the second one while the first runs
    ASSERT_TRUE(waitUntil([&] { return pages.size() == 1; }, std::chrono::seconds(20)));
    settle();
    EXPECT_EQ(pages, QStringList{QStringLiteral("/scanlogin")});
    EXPECT_EQ(pageArguments.value(QStringLiteral("offLogin")).toBool(), true);
    EXPECT_EQ(pageArguments.value(QStringLiteral("device")).toString(), QStringLiteral("Mac"));
    EXPECT_TRUE(store->messageBodyList.empty());
    EXPECT_EQ(contacts().friends.length(), 0);
    EXPECT_FALSE(database->isDataBaseOpen());
    EXPECT_TRUE(user.token().isEmpty());
    EXPECT_TRUE(pub->subscribedChannels().isEmpty());
    EXPECT_FALSE(pub->hasConnection());
    ASSERT_TRUE(waitUntil([&] { return realtime.heldSubscribes() == 0; }, std::chrono::seconds(20)));
    // Zero could be just a gap between two requests, so the event loop runs on for 300 ms to show
    // that no new subscribe follows.
    QTest::qWait(300);
    EXPECT_EQ(realtime.heldSubscribes(), 0);
    for (const ApiRequest& request : api.requests()) {
        EXPECT_NE(request.path, QStringLiteral("usercenter/user/init")) << "a push-token upload";
    }
    // After a sign-in a sign-out works again.
    store->isLoggingOut = false;
    // With the flag lowered, another sign-out goes through and replaces the page a second time.
    await(store->logout());
    EXPECT_EQ(pages.size(), 2);
}

} // namespace
} // namespace store_test
