#include "send_path_fixture.h"

namespace {

using namespace send_path_test;

// A publish that the service stored but answered after the time limit is looked for before the second
// attempt; in a busy channel it lies more than a page of history back, and it must still be found there
// rather than published again.
TEST_F(SendPathTest, ALateAnsweredPublishIsFoundBehindAPageOfNewerMessagesAndNotSentTwice) {
    const ChatMessagePtr text = listedMessage(peer, Json{{"mType", "text"}, {"text", "only once"}});
    realtimeServer->failNext(FakeRealtimeServer::Endpoint::publish, 1, FakeRealtimeServer::Fault::holdStored);
    auto sending = start(sender->sendChatMessage(kPeerChannel, text));
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->published(kPeerChannel).size() == 1; }));
    // More than a page of others' messages follows it before the second attempt looks.
    for (int index = 0; index < 150; ++index) {
        realtimeServer->seedHistory(kPeerChannel, Json{{"mType", "text"}, {"text", "chatter"}});
    }
    passWait(std::chrono::seconds(10)); // the time limit of the first attempt
    passWait(std::chrono::seconds(1));  // the subscribe debounce of the reconnect
    passWait(std::chrono::seconds(20)); // the wait before the second attempt
    ASSERT_TRUE(waitUntil([&] { return sending->has_value(); }));
    EXPECT_FALSE((*sending)->isError);
    EXPECT_EQ((*sending)->timetoken, realtimeServer->published(kPeerChannel).front().timetoken);
    EXPECT_EQ(realtimeServer->publishRequests(), 1);
    EXPECT_EQ(realtimeServer->published(kPeerChannel).size(), 1u);
    EXPECT_EQ(text->sendType(), SendType::sendSuccess);
    realtimeServer->releaseHeld();
}

// Send tokens come from each sender's clock, so another client can publish one with the same token. The
// look for an earlier attempt must not take that message for this one: the message would never be sent.
TEST_F(SendPathTest, AnotherSendersMessageWithTheSameSendTokenIsNotTakenForAnEarlierAttempt) {
    const ChatMessagePtr text = listedMessage(peer, Json{{"mType", "text"}, {"text", "mine"}});
    const Json theirs{{"mType", "text"},
                      {"text", "theirs"},
                      {"uuid", "someone-else"},
                      {"sendTimeToken", std::to_string(text->timetoken)}};
    realtimeServer->seedHistory(kPeerChannel, Json(pub->encrypt(QString::fromStdString(theirs.dump())).toStdString()),
                                QStringLiteral("someone-else"));
    realtimeServer->failNext(FakeRealtimeServer::Endpoint::publish, 1, FakeRealtimeServer::Fault::errorAnswer);
    auto sending = start(sender->sendChatMessage(kPeerChannel, text));
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->publishRequests() == 1; }));
    passWait(std::chrono::seconds(1));  // the subscribe debounce of the reconnect
    passWait(std::chrono::seconds(20)); // the wait before the second attempt
    ASSERT_TRUE(waitUntil([&] { return sending->has_value(); }));
    EXPECT_FALSE((*sending)->isError);
    EXPECT_EQ(realtimeServer->publishRequests(), 2);
    ASSERT_EQ(publishedOn(kPeerChannel).size(), 1u);
    EXPECT_EQ(publishedOn(kPeerChannel).front().at("text"), "mine");
    EXPECT_EQ((*sending)->timetoken, realtimeServer->published(kPeerChannel).front().timetoken);
}

// A publish answered while a reconnect has dropped the old connection and not yet made the new one: the
// message still gets its server copy, sealed with the cipher, which does not depend on the connection.
TEST_F(SendPathTest, AMessageAnsweredWhileTheConnectionIsReplacedStillGetsItsServerCopy) {
    const ChatMessagePtr text = listedMessage(peer, Json{{"mType", "text"}, {"text", "in between"}});
    fakes::awaitTask(pub->close(true));
    fakes::awaitTask(sender->applyLateDelivery(kPeerChannel, text, {false, QString(), 17975196000000000}));
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo(kSavePath).size() == 1; }));
    EXPECT_EQ(copies().front().at("text"), "in between");
    EXPECT_EQ(text->sendType(), SendType::sendSuccess);
}

} // namespace
