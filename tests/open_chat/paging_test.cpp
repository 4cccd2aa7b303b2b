#include "open_chat_fixture.h"

namespace {

using namespace open_chat_test;

constexpr qint64 kBase = 17'100'000'000'000'000;

class PagingTest : public OpenChatTest {
protected:
    // Stored rows of a conversation, one every 10 units from kBase, with their continuity marks.
    void storeRows(const QString& channel, const std::vector<int>& marks) {
        app::Rows rows;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            auto message = std::make_shared<ChatMessage>(
                kBase + qint64(i) * 10,
                std::make_shared<Json>(
                    Json{{"mType", "text"}, {"text", "row " + std::to_string(i)}, {"uuid", "peer"}}),
                QString(), QString(), 0);
            message->continuousStatue = marks[i];
            rows.push_back(message->toJson());
        }
        testing_support::await(messages->checkTable(channel));
        testing_support::await(messages->insertMessagesToDataBase(channel, rows));
    }

    // A server page of count entries older than the reference; invisible ones are deleted on the server.
    static Json serverPage(int count, bool invisible = false, qint64 newest = kBase + 5000) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i) {
            Json entry{{"time_token", std::to_string(newest - i * 10)},
                       {"m_type", "text"},
                       {"text", "secret words " + std::to_string(i)},
                       {"uuid", "peer"},
                       {"nick_name", "Pia"},
                       {"avatar", "a"}};
            if (invisible) {
                entry["status"] = 2;
            }
            list.push_back(entry);
        }
        return Json{{"list", list}, {"total", count}};
    }

    void load(const MessageBodyPtr& where, Direction direction, std::optional<qint64> reference) {
        testing_support::await(controller->getNewMessage(where, direction, reference));
        drain();
    }
};

TEST_F(PagingTest, AContinuousLocalPageIsUsedWithoutARequest) {
    storeRows(kPeerChannel, std::vector<int>(25, 3));
    load(peer, Direction::down, kBase + 1000);
    EXPECT_TRUE(server.requestsTo(kHistoryPath).isEmpty());
    ASSERT_EQ(merge.localPages.size(), 1u);
    const Json& list = merge.localPages.front()["list"];
    ASSERT_EQ(list.size(), 20u) << "one page of 20";
    EXPECT_EQ(list.front()["timeToken"], std::to_string(kBase + 240)) << "newest first going down";
    EXPECT_EQ(controller->lastLoadTime, 0) << "a local page lifts the guard at once";

    load(peer, Direction::up, kBase + 100);
    ASSERT_EQ(merge.localPages.size(), 2u) << "accepted right after the local page";
    EXPECT_EQ(merge.localPages.back()["list"].front()["timeToken"], std::to_string(kBase + 110))
        << "oldest first going up";
}

TEST_F(PagingTest, AGapSendsTheSameReferenceToTheServerWithTheChatTypeOfTheChannel) {
    struct Case {
        const char* name;
        QString channel;
        std::vector<std::string> tail; // the keys after "status"
        Json chatType;
        Json groupId;
    };
    const std::vector<Case> cases = {
        {"group", kGroupChannel, {"chat_type", "group_id"}, 2, "42"},
        {"service number", QStringLiteral("chsn0007"), {"chat_type"}, 3, nullptr},
        {"one-to-one", kPeerChannel, {"chat_type"}, 1, nullptr},
    };
    server.on(kHistoryPath, ApiAnswer::success(serverPage(20)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBodyPtr where = c.channel == kPeerChannel    ? peer
                               : c.channel == kGroupChannel ? group
                                                            : conversation(c.channel);
        std::vector<int> marks(25, 3);
        marks[20] = 2; // one row of the page at a page edge
        storeRows(c.channel, marks);
        controller->openConversation(where);
        const auto before = server.requestsTo(kHistoryPath).size();
        load(where, Direction::down, kBase + 1000);
        const auto requests = server.requestsTo(kHistoryPath);
        ASSERT_EQ(requests.size(), before + 1);
        const Json body = requests.back().json();
        std::vector<std::string> expected = {
            "user_id", "chat_channel_name", "start_time",          "m_type_list",
            "up_down", "pageSize",          "isNeedShowStartTime", "status"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(keysOf(body), expected);
        EXPECT_EQ(body["user_id"], 7);
        EXPECT_EQ(body["chat_channel_name"], c.channel.toStdString());
        EXPECT_EQ(body["start_time"], kBase + 1000) << "the same reference";
        EXPECT_EQ(body["m_type_list"], Json::array({"extension"}));
        EXPECT_EQ(body["up_down"], "down");
        EXPECT_EQ(body["pageSize"], 20);
        EXPECT_EQ(body["isNeedShowStartTime"], true);
        EXPECT_EQ(body["status"], 1);
        EXPECT_EQ(body["chat_type"], c.chatType);
        if (!c.groupId.is_null()) {
            EXPECT_EQ(body["group_id"], c.groupId);
        }
        ASSERT_FALSE(merge.netPages.empty());
        EXPECT_EQ(merge.netPages.back().size(), 20u);
        EXPECT_EQ(merge.marks.back(), 3) << "server pages merge as continuous";
    }
    EXPECT_TRUE(merge.localPages.empty());
}

TEST_F(PagingTest, ASecondLoadWithinTheGuardIsDroppedAndOneAfterADeliveredPageIsTaken) {
    server.on(kHistoryPath, ApiAnswer::success(serverPage(20)).after(std::chrono::milliseconds(200)));
    framework::startTask(controller->getNewMessage(peer, Direction::down, kBase));
    testing_support::await(controller->getNewMessage(peer, Direction::down, kBase - 100));
    timers.advance(2999);
    testing_support::await(controller->getNewMessage(peer, Direction::up, kBase - 200));
    ASSERT_TRUE(waitUntil([&] { return merge.netPages.size() == 1; }));
    drain();
    EXPECT_EQ(server.requestsTo(kHistoryPath).size(), 1) << "both calls inside 3000 ms were dropped";
    EXPECT_EQ(controller->lastLoadTime, 0) << "the request's end lifts the guard";

    load(peer, Direction::down, kBase - 300);
    EXPECT_EQ(server.requestsTo(kHistoryPath).size(), 2) << "taken right after the delivered page";
}

TEST_F(PagingTest, APageOfInvisibleMessagesAsksForTheNextFromItsOutermostTimeToken) {
    const qint64 newest = kBase + 5000;
    int asked = 0;
    server.on(kHistoryPath, [&](const fakes::ApiRequest&) {
        ++asked;
        return ApiAnswer::success(serverPage(20, asked == 1, newest - (asked - 1) * 1000));
    });
    load(peer, Direction::down, kBase + 9000);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kHistoryPath).size() == 2; }));
    drain();
    const Json second = server.requestsTo(kHistoryPath).at(1).json();
    EXPECT_EQ(second["start_time"], newest - 190) << "the oldest of the page going down";
    EXPECT_EQ(second["up_down"], "down");
    EXPECT_EQ(server.requestsTo(kHistoryPath).size(), 2) << "a visible page stops the skipping";
}

TEST_F(PagingTest, AShortPageEndsTheOlderHistoryOnlyGoingDown) {
    struct Case {
        Direction direction;
        bool ends;
    };
    for (const Case c : {Case{Direction::up, false}, Case{Direction::down, true}}) {
        SCOPED_TRACE(app::directionText(c.direction).toStdString());
        controller->openConversation(peer);
        server.on(kHistoryPath, ApiAnswer::success(serverPage(7)));
        load(peer, c.direction, kBase);
        ASSERT_EQ(server.requestsTo(kHistoryPath).isEmpty(), false);
        EXPECT_EQ(controller->isHistoryEnd, c.ends);
    }
}

TEST_F(PagingTest, AReplyForAConversationNoLongerOpenIsIgnoredAndThePageIsNotLogged) {
    server.on(kHistoryPath, ApiAnswer::success(serverPage(20)).after(std::chrono::milliseconds(100)));
    framework::startTask(controller->getNewMessage(peer, Direction::down, kBase));
    controller->openConversation(group);
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kHistoryPath).size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return controller->pageState().value() == app::PageState::DEFAULT; }))
        << "the reply has been handled";
    drain();
    EXPECT_TRUE(merge.netPages.empty()) << "the page belonged to the conversation shown before";

    controller->openConversation(peer);
    load(peer, Direction::down, kBase);
    ASSERT_EQ(merge.netPages.size(), 1u);
    for (const QString& line : appLog) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret words"))) << line.toStdString();
    }
    EXPECT_TRUE(std::any_of(appLog.begin(), appLog.end(), [](const QString& line) {
        return line.contains(QStringLiteral("chpeer0001 down 20 messages"));
    }));
}

TEST_F(PagingTest, TheUnreadLineFollowsExactlyTheLastReadMessage) {
    server.on(kHistoryPath, ApiAnswer::success(serverPage(20)));
    struct Case {
        qint64 lastRead;
        bool line;
    };
    for (const Case c : {Case{kBase + 5000 - 30, true}, Case{kBase + 5000 - 31, false}}) {
        controller->openConversation(peer);
        controller->lastReadTimeToken = c.lastRead;
        load(peer, Direction::down, kBase + 9000);
        ASSERT_FALSE(merge.netPages.empty());
        const auto& page = merge.netPages.back();
        const bool hasLine = std::any_of(page.begin(), page.end(), [&](const ChatMessagePtr& m) {
            return m->isUnReadLine && m->timetoken == c.lastRead + 1;
        });
        EXPECT_EQ(hasLine, c.line) << c.lastRead;
    }
}

// Where the unread line of an opening goes: right after the last read message, or, when the server's mark
// names a message fewer received ones follow than were counted (its newest), above the received message that
// the unread count reaches from the newest, or above the oldest received one when the history ends first;
// nowhere while that message is not loaded, and once per opening.
TEST_F(PagingTest, TheUnreadLineStandsAboveTheFirstUnreadMessage) {
    const qint64 ownNewest = kBase + 6000;
    struct Case {
        const char* name;
        std::optional<qint64> lastRead;
        int unread;
        std::optional<qint64> line; // the line's time token; none when no line is placed
        int served = 20;            // the server's page: shorter than a page ends the history
    };
    const Case cases[] = {
        {"the mark is in the page", kBase + 5000 - 30, 3, kBase + 5000 - 30 + 1},
        {"the mark names the newest message, the user's own", ownNewest, 3, kBase + 5000 - 20 - 1},
        {"one unread", ownNewest, 1, kBase + 5000 - 1},
        {"the mark names the newest message when counted, one arrived since", kBase + 5000 - 10, 5,
         kBase + 5000 - 40 - 1},
        {"no mark", std::nullopt, 2, kBase + 5000 - 10 - 1},
        {"more unread than loaded", ownNewest, 25, std::nullopt},
        {"more unread than the whole history", ownNewest, 25, kBase + 5000 - 60 - 1, 7},
        {"the mark lies before the page", kBase + 5000 - 500, 30, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(kHistoryPath, ApiAnswer::success(serverPage(c.served)));
        controller->openConversation(peer);
        peer->messages.clear();
        auto own = std::make_shared<ChatMessage>(
            ownNewest,
            std::make_shared<Json>(
                Json{{"mType", "text"}, {"text", "mine"}, {"uuid", kOwnUuid.toStdString()}}),
            QString(), QString(), 0);
        own->position = true;
        peer->messages.add(ownNewest, own, app::Order::desc);
        controller->lastReadTimeToken = c.lastRead;
        controller->unreadAtOpen = c.unread;
        load(peer, Direction::down, kBase + 9000);
        ASSERT_FALSE(merge.netPages.empty());
        std::optional<qint64> placed;
        for (const ChatMessagePtr& m : merge.netPages.back()) {
            if (m->isUnReadLine) {
                placed = m->timetoken;
            }
        }
        EXPECT_EQ(placed, c.line);
        EXPECT_EQ(controller->unreadLineInserted, c.line.has_value());

        // A later page of the same opening leaves a placed line where it is.
        controller->lastLoadTime = 0;
        load(peer, Direction::down, kBase + 4000);
        const bool again = std::any_of(merge.netPages.back().begin(), merge.netPages.back().end(),
                                       [](const ChatMessagePtr& m) { return m->isUnReadLine; });
        EXPECT_TRUE(!c.line || !again);
    }
}

TEST_F(PagingTest, LoadMessagesToReadsOnlyTheStoredPageAroundTheMessage) {
    storeRows(kPeerChannel, std::vector<int>(250, 0));
    const std::optional<bool> found = testing_support::await(controller->loadMessagesTo(kBase + 1490));
    drain();
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(*found);
    ASSERT_EQ(merge.localPages.size(), 1u);
    const Json& list = merge.localPages.front()["list"];
    ASSERT_EQ(list.size(), 100u) << "half a jump page on each side of row 149, nothing between it and the newest";
    EXPECT_EQ(list.front()["timeToken"], std::to_string(kBase + 1990)) << "newest first";
    EXPECT_EQ(list.back()["timeToken"], std::to_string(kBase + 1000));
    EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                            [](const Json& row) { return row["timeToken"] == std::to_string(kBase + 1490); }));

    const std::optional<bool> missing = testing_support::await(controller->loadMessagesTo(kBase - 5));
    drain();
    ASSERT_TRUE(missing.has_value());
    EXPECT_FALSE(*missing) << "not stored: not found";
    EXPECT_EQ(merge.localPages.size(), 1u) << "and nothing merged";
}

} // namespace
