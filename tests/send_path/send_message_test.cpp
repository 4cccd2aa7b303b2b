#include "send_path_fixture.h"

namespace {

using namespace send_path_test;

TEST_F(SendPathTest, ASentMessageMovesToTheServiceTokenWithOneRowAndAnEncryptedCopy) {
    app::GroupModel group;
    group.id = 42;
    group.groupChannelName = kGroupChannel;
    contacts.groups[kGroupChannel] = group;
    struct Case {
        const char* name;
        QString channel;
        int chatType;
        std::optional<int> groupId;
    };
    const Case cases[] = {
        {"one-to-one", kPeerChannel, 1, std::nullopt},
        {"group", kGroupChannel, 2, 42},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        server.clearRequests();
        const MessageBodyPtr where = store.conversations.count(item.channel)
                                         ? store.conversations[item.channel]
                                         : conversation(item.channel);
        const ChatMessagePtr message = listedMessage(where, Json{{"mType", "text"}, {"text", "hello"}});
        const qint64 local = message->timetoken;
        ASSERT_EQ(rowsOf(item.channel, local).size(), 1u);

        const app::MessageResult result =
            testing_support::await(sender->sendChatMessage(item.channel, message));
        settle();
        ASSERT_FALSE(result.isError) << result.description.toStdString();
        const auto published = realtimeServer->published(item.channel);
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(result.timetoken, published.back().timetoken);
        EXPECT_NE(result.timetoken, local);

        EXPECT_EQ(message->sendType(), SendType::sendSuccess);
        EXPECT_EQ(message->timetoken, result.timetoken);
        EXPECT_FALSE(where->messages.containsKey(local));
        EXPECT_TRUE(where->messages.containsKey(result.timetoken));
        EXPECT_TRUE(rowsOf(item.channel, local).empty()) << "the row under the local token is gone";
        const app::Rows rows = rowsOf(item.channel, result.timetoken);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().at("isSendType"), 0);
        EXPECT_EQ(allRows(item.channel).size(), 1u);

        ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kSavePath).size() == 1; }));
        EXPECT_EQ(server.requestsTo(kSavePath).front().json().size(), 1u) << "only the cipher text";
        const Json copy = copies().front();
        EXPECT_EQ(copy.at("chatChannelName"), item.channel.toStdString());
        EXPECT_EQ(copy.at("chat_type"), item.chatType);
        if (item.groupId) {
            EXPECT_EQ(copy.at("group_id"), *item.groupId);
        } else {
            EXPECT_FALSE(copy.contains("group_id"));
        }
        EXPECT_EQ(copy.at("text"), "hello");
    }
}

TEST_F(SendPathTest, MomentaryControlTextsArePublishedWithoutRowOrCopy) {
    for (const char* text : {"input_status", "PCLive", "mobileCheckPCLive"}) {
        SCOPED_TRACE(text);
        server.clearRequests();
        const auto before = realtimeServer->published(kPeerChannel).size();
        auto message = std::make_shared<ChatMessage>(
            scheduler.nowUs() * 10 - 100,
            std::make_shared<Json>(Json{{"mType", "extension"}, {"text", text}}), QString(), QString(),
            static_cast<int>(SendType::planSend));
        const app::MessageResult result =
            testing_support::await(sender->sendChatMessage(kPeerChannel, message));
        settle();
        EXPECT_FALSE(result.isError);
        EXPECT_EQ(realtimeServer->published(kPeerChannel).size(), before + 1);
        EXPECT_EQ(message->sendType(), SendType::sending);
        EXPECT_TRUE(rowsOf(kPeerChannel, message->timetoken).empty());
        EXPECT_TRUE(server.requestsTo(kSavePath).isEmpty());
    }
}

TEST_F(SendPathTest, ControlMessagesKeepTheirTokenAndNoticesAreListedUnderTheServiceToken) {
    // A control message is no list entry: it keeps its local token, with a row and a server copy.
    const ChatMessagePtr control = testing_support::await(sender->sendMessage(
        kPeerChannel, Json{{"mType", "extension"}, {"text", "deleteFriend"}, {"userId", "7"}}));
    ASSERT_TRUE(control);
    settle();
    EXPECT_EQ(control->timetoken, std::stoll(control->map->at("sendTimeToken").get<std::string>()));
    EXPECT_EQ(rowsOf(kPeerChannel, control->timetoken).size(), 1u);
    EXPECT_FALSE(peer->messages.containsKey(control->timetoken));
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kSavePath).size() == 1; }));

    // A notice takes the service's token and is listed.
    const ChatMessagePtr notice = testing_support::await(
        sender->sendMessage(kPeerChannel, Json{{"mType", "notification"}, {"text", "hello"}}));
    ASSERT_TRUE(notice);
    settle();
    EXPECT_EQ(notice->timetoken, realtimeServer->published(kPeerChannel).back().timetoken);
    EXPECT_TRUE(peer->messages.containsKey(notice->timetoken));
    EXPECT_EQ(rowsOf(kPeerChannel, notice->timetoken).size(), 1u);
}

TEST_F(SendPathTest, AnErrorAnswerMarksTheMessageFailedAndNotifiesOnlyVisibleKinds) {
    struct Case {
        const char* name;
        Json map;
        bool notified;
    };
    const Case cases[] = {
        {"text", Json{{"mType", "text"}, {"text", "hello"}}, true},
        {"file", Json{{"mType", "file"}, {"text", "{}"}, {"path", "/tmp/a.pdf"}}, false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        failures.notified.clear();
        appLog.clear();
        const ChatMessagePtr message = listedMessage(peer, item.map);
        const qint64 local = message->timetoken;
        realtimeServer->failNext(FakeRealtimeServer::Endpoint::publish, 2,
                                 FakeRealtimeServer::Fault::errorAnswer);
        auto result = start(sender->sendChatMessageAndNotification(kPeerChannel, message->pushTitle,
                                                                   message->pushBody, message));
        passWait(std::chrono::seconds(1));  // the resubscribe after the reconnect
        passWait(std::chrono::seconds(20)); // the wait before the second attempt
        ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
        settle();
        EXPECT_TRUE((*result)->isError);
        EXPECT_EQ(message->sendType(), SendType::sendFailed);
        EXPECT_EQ(message->timetoken, local);
        EXPECT_TRUE(peer->messages.containsKey(local));
        const app::Rows rows = rowsOf(kPeerChannel, local);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows.front().at("isSendType"), static_cast<int>(SendType::sendFailed));
        EXPECT_EQ(failures.notified.size(), item.notified ? 1u : 0u);
        EXPECT_TRUE(server.requestsTo(kSavePath).isEmpty());
        // The failure line carries the description, never the message.
        bool logged = false;
        for (const QString& line : appLog) {
            logged = logged || line.startsWith(QStringLiteral("sendChatMessage isError "));
            EXPECT_FALSE(line.contains(QStringLiteral("sendChatMessage isError")) &&
                         line.contains(QStringLiteral("hello")));
        }
        EXPECT_TRUE(logged);
    }
}

TEST_F(SendPathTest, APublishThatGoesOutAfterItsFailureEndsSentUnderTheServiceToken) {
    const ChatMessagePtr message = listedMessage(peer, Json{{"mType", "text"}, {"text", "late"}});
    const qint64 local = message->timetoken;
    // Both attempts are swallowed: neither stored nor answered, so each runs into its time limit.
    realtimeServer->failNext(FakeRealtimeServer::Endpoint::publish, 2,
                             FakeRealtimeServer::Fault::holdUnstored);
    auto result = start(sender->sendChatMessage(kPeerChannel, message));
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->publishRequests() == 1; }));
    passWait(std::chrono::seconds(10)); // the first attempt's limit
    passWait(std::chrono::seconds(1));  // the resubscribe after the reconnect
    passWait(std::chrono::seconds(20)); // the wait before the second attempt
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->publishRequests() == 2; }));
    passWait(std::chrono::seconds(20)); // the second attempt's limit
    ASSERT_TRUE(waitUntil([&] { return result->has_value(); }));
    settle();
    EXPECT_TRUE((*result)->isError);
    EXPECT_EQ(message->sendType(), SendType::sendFailed);
    EXPECT_EQ(pub->pendingCount(), 1) << "parked for the connection's return";
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
    ASSERT_EQ(rowsOf(kPeerChannel, local).size(), 1u);
    realtimeServer->releaseHeld();

    // The connection returns: the probe succeeds, the parked message goes out once.
    pub->mayNeedToReconnect();
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->published(kPeerChannel).size() == 1; }))
        << realtimeServer->published(kOwnChannel).size() << " probes, waits "
        << scheduler.pendingDelays().size() << " pending " << pub->pendingCount() << " requests "
        << realtimeServer->publishRequests() << " held " << realtimeServer->heldPublishes() << " status "
        << int(pub->status()());
    const qint64 service = realtimeServer->published(kPeerChannel).front().timetoken;
    ASSERT_TRUE(waitUntil([&] { return message->sendType() == SendType::sendSuccess; }));
    settle();
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kSavePath).size() == 1; }));
    settle();
    EXPECT_EQ(message->timetoken, service);
    EXPECT_FALSE(peer->messages.containsKey(local));
    EXPECT_TRUE(peer->messages.containsKey(service));
    EXPECT_TRUE(rowsOf(kPeerChannel, local).empty());
    const app::Rows rows = rowsOf(kPeerChannel, service);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().at("isSendType"), 0);
    EXPECT_EQ(allRows(kPeerChannel).size(), 1u);
    EXPECT_EQ(copies().size(), 1u);
    EXPECT_EQ(pub->pendingCount(), 0);
    EXPECT_EQ(realtimeServer->published(kPeerChannel).size(), 1u);
}

} // namespace
