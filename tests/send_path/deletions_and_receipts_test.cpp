#include "send_path_fixture.h"

namespace {

using namespace send_path_test;

ChatMessagePtr received(qint64 timetoken, const char* text) {
    return std::make_shared<ChatMessage>(
        timetoken,
        std::make_shared<Json>(Json{{"mType", "text"}, {"text", text}, {"uuid", "peer-uuid"}, {"device", 1}}),
        QStringLiteral("face"), QStringLiteral("Peer"), 0);
}

TEST_F(SendPathTest, MultipleDeletionAsksTheServerFirst) {
    // An empty list asks nothing.
    EXPECT_FALSE(testing_support::await(sender->sendDeleteMultipleMessage(kPeerChannel, {})));
    EXPECT_TRUE(server.requestsTo(kDeletePath).isEmpty());

    const MessageBodyPtr group = conversation(kGroupChannel);
    const ChatMessagePtr first = listedMessage(group, Json{{"mType", "text"}, {"text", "one"}});
    (*first->map)["messageId"] = first->timetoken;
    const ChatMessagePtr second = listedMessage(group, Json{{"mType", "text"}, {"text", "two"}});

    // A server failure: nothing published, nothing removed.
    server.on(kDeletePath, ApiAnswer::failure(500, QStringLiteral("no")));
    EXPECT_FALSE(testing_support::await(sender->sendDeleteMultipleMessage(kGroupChannel, {first, second})));
    settle();
    EXPECT_TRUE(realtimeServer->published(kGroupChannel).empty());
    EXPECT_TRUE(extensions.removals.empty());

    server.clearRequests();
    server.on(kDeletePath, ApiAnswer::success());
    EXPECT_TRUE(testing_support::await(sender->sendDeleteMultipleMessage(kGroupChannel, {first, second})));
    ASSERT_EQ(server.requestsTo(kDeletePath).size(), 1);
    const Json asked = server.requestsTo(kDeletePath).front().json();
    EXPECT_EQ(asked.at("chat_type"), 2);
    EXPECT_EQ(asked.at("chat_channel_name"), kGroupChannel.toStdString());
    EXPECT_EQ(asked.at("uuid"), kOwnUuid.toStdString());
    EXPECT_EQ(asked.at("delete_type"), 1);
    EXPECT_EQ(asked.at("message_id"), first->timetoken);
    EXPECT_EQ(asked.at("device"), 3);
    EXPECT_EQ(asked.at("time_token_list"), (Json{first->timetoken, second->timetoken}));
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->published(kGroupChannel).size() == 1; }));
    const Json notice = publishedOn(kGroupChannel).front();
    EXPECT_EQ(notice.at("mType"), "delete");
    EXPECT_EQ(notice.at("text"), "delete_only");
    EXPECT_EQ(notice.at("ts"), (Json{first->timetoken, second->timetoken}));
    ASSERT_EQ(extensions.removals.size(), 1u);
    EXPECT_EQ(extensions.removals.front().first, (std::vector<qint64>{first->timetoken, second->timetoken}));
    EXPECT_EQ(extensions.removals.front().second, kGroupChannel);

    // One-to-one channels ask with chat type 1; a message without a device counts as device 1.
    server.clearRequests();
    const ChatMessagePtr plain = received(scheduler.nowUs() * 10 - 77, "x");
    plain->map->erase("device");
    EXPECT_TRUE(testing_support::await(sender->sendDeleteMultipleMessage(kPeerChannel, {plain})));
    const Json single = server.requestsTo(kDeletePath).front().json();
    EXPECT_EQ(single.at("chat_type"), 1);
    EXPECT_EQ(single.at("device"), 1);
    EXPECT_EQ(single.at("message_id"), 0);
}

TEST_F(SendPathTest, AReceiptMarksReceivedRowsReadUpToItsTokenAndRefreshesTheCount) {
    const qint64 base = scheduler.nowUs() * 10 - 100000;
    for (int step = 0; step < 3; ++step) {
        testing_support::await(app::MessageModelExt::insertMessage(peer, received(base + step * 10, "in")));
    }
    settle();
    auto readFlags = [&] {
        std::vector<int> flags;
        for (int step = 0; step < 3; ++step) {
            flags.push_back(rowsOf(kPeerChannel, base + step * 10).front().at("isRead").get<int>());
        }
        return flags;
    };
    ASSERT_EQ(readFlags(), (std::vector<int>{0, 0, 0}));

    // A receipt that does not go out changes nothing.
    realtimeServer->failNext(FakeRealtimeServer::Endpoint::publish, 2,
                             FakeRealtimeServer::Fault::errorAnswer);
    auto failed = start([](app::SendMessage* send, qint64 upTo) -> QCoro::Task<bool> {
        co_await send->sendReadMessage(kPeerChannel, upTo, 2);
        co_return true;
    }(sender.get(), base + 10));
    passWait(std::chrono::seconds(1));
    passWait(std::chrono::seconds(20));
    ASSERT_TRUE(waitUntil([&] { return failed->has_value(); }));
    settle();
    EXPECT_EQ(readFlags(), (std::vector<int>{0, 0, 0}));
    EXPECT_TRUE(extensions.unreadRequests.empty());

    testing_support::await(sender->sendReadMessage(kPeerChannel, base + 10, 2));
    settle();
    EXPECT_EQ(readFlags(), (std::vector<int>{1, 1, 0}));
    ASSERT_EQ(extensions.unreadRequests.size(), 1u);
    EXPECT_EQ(extensions.unreadRequests.front(), QStringList{kPeerChannel});
    const Json receipt = publishedOn(kPeerChannel).back();
    const Json expected{{"mType", "extension"},
                        {"text", "read"},
                        {"uuid", kOwnUuid.toStdString()},
                        {"fName", std::to_string(base + 10)},
                        {"channel", kOwnChannel.toStdString()},
                        {"size", 2},
                        {"channelName", kPeerChannel.toStdString()}};
    for (const auto& [key, value] : expected.items()) {
        EXPECT_EQ(receipt.at(key), value) << key;
    }

    // A receipt that adds nothing to the last one goes out no more: a server that still counts those messages
    // unread would otherwise get one at every poll.
    const size_t before = publishedOn(kPeerChannel).size();
    testing_support::await(sender->sendReadMessage(kPeerChannel, base + 10, 0));
    testing_support::await(sender->sendReadMessage(kPeerChannel, base + 20, 0));
    testing_support::await(sender->sendReadMessage(kPeerChannel, base + 20, 0));
    settle();
    EXPECT_EQ(publishedOn(kPeerChannel).size(), before + 1) << "only the receipt of a newer message";
}

TEST_F(SendPathTest, ReceiptsAskedForWhileOneIsOnItsWayGoOutAsOneAfterIt) {
    const qint64 base = scheduler.nowUs() * 10 - 100000;
    for (int step = 1; step <= 4; ++step) {
        testing_support::await(app::MessageModelExt::insertMessage(peer, received(base + step * 10, "in")));
    }
    settle();
    // The first receipt's publish is stored and delivered, its answer held.
    realtimeServer->failNext(FakeRealtimeServer::Endpoint::publish, 1, FakeRealtimeServer::Fault::holdStored);
    auto first = start([](app::SendMessage* send, qint64 upTo) -> QCoro::Task<bool> {
        co_await send->sendReadMessage(kPeerChannel, upTo, 2);
        co_return true;
    }(sender.get(), base + 10));
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->heldPublishes() == 1; }));
    // The marks of one look at a page: each newer message, and an older one that adds nothing.
    testing_support::await(sender->sendReadMessage(kPeerChannel, base + 20, 1));
    testing_support::await(sender->sendReadMessage(kPeerChannel, base + 30, 1));
    testing_support::await(sender->sendReadMessage(kPeerChannel, base + 15, 0));
    settle();
    EXPECT_EQ(publishedOn(kPeerChannel).size(), 1u) << "the others wait for the one on its way";

    realtimeServer->releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return first->has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return publishedOn(kPeerChannel).size() == 2; }));
    settle();
    const std::vector<Json> receipts = publishedOn(kPeerChannel);
    ASSERT_EQ(receipts.size(), 2u);
    EXPECT_EQ(receipts[0].at("fName"), std::to_string(base + 10));
    EXPECT_EQ(receipts[0].at("size"), 2);
    EXPECT_EQ(receipts[1].at("fName"), std::to_string(base + 30)) << "the newest of those that waited";
    EXPECT_EQ(receipts[1].at("size"), 2) << "the messages they marked together";
    EXPECT_EQ(extensions.unreadRequests.size(), 2u) << "one refresh per receipt sent";

    // Nothing new: not sent; a message newly read: sent.
    testing_support::await(sender->sendReadMessage(kPeerChannel, base + 20, 0));
    testing_support::await(sender->sendReadMessage(kPeerChannel, base + 40, 1));
    settle();
    ASSERT_EQ(publishedOn(kPeerChannel).size(), 3u);
    EXPECT_EQ(publishedOn(kPeerChannel).back().at("fName"), std::to_string(base + 40));
}

TEST_F(SendPathTest, ABurntMessageIsMarkedDeletedBeforeItsNoticeGoesOut) {
    const qint64 burnt = scheduler.nowUs() * 10 - 900;
    testing_support::await(app::MessageModelExt::insertMessage(peer, received(burnt, "secret")));
    settle();
    testing_support::await(sender->sendDeleteBurningMessage(kPeerChannel, burnt));
    EXPECT_EQ(rowsOf(kPeerChannel, burnt).front().at("deleteStatue"), 2);
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->published(kPeerChannel).size() == 1; }));
    const Json notice = publishedOn(kPeerChannel).front();
    EXPECT_EQ(notice.at("text"), "delete_burning");
    EXPECT_EQ(notice.at("ts"), std::to_string(burnt));
    EXPECT_EQ(notice.at("device"), 3);

    const ChatMessagePtr all = testing_support::await(sender->sendDeleteAllMessage(kPeerChannel));
    ASSERT_TRUE(all);
    EXPECT_EQ(publishedOn(kPeerChannel).back().at("text"), "delete_all");
}

} // namespace
