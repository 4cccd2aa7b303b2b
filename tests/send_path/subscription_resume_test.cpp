#include "send_path_fixture.h"

namespace {

using namespace send_path_test;

// A subscription that takes another's place (more channels, a reconnect after a failed publish) goes on
// from the cursor of the one it replaces; starting from the service's present time instead lost what was
// published while they changed places.
TEST_F(SendPathTest, AMessagePublishedWhileTheSubscriptionChangesPlacesStillArrives) {
    // The replacing subscription's first request is cut off, so it waits out a back-off while the message
    // goes out.
    const qsizetype before = realtimeServer->subscribeCalls().size();
    realtimeServer->failNext(FakeRealtimeServer::Endpoint::subscribe, 1, FakeRealtimeServer::Fault::dropConnection);
    pub->addNewSubscribe({kPeerChannel});
    passWait(std::chrono::seconds(1)); // the subscribe debounce
    ASSERT_TRUE(waitUntil([&] { return realtimeServer->subscribeCalls().size() == before + 1; }));

    auto map = std::make_shared<Json>(Json{{"mType", "text"}, {"text", "in between"}, {"uuid", "peer-uuid"}});
    auto message = std::make_shared<ChatMessage>(scheduler.nowUs() * 10, map, QString(), QString(),
                                                 static_cast<int>(SendType::planSend));
    auto sent = start(pub->sendMessage(kPeerChannel, message));
    ASSERT_TRUE(waitUntil([&] { return sent->has_value(); }));
    ASSERT_FALSE((*sent)->isError);

    // Past any back-off: the retried subscribe brings the message.
    scheduler.advance(std::chrono::seconds(60));
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(host.arrived.begin(), host.arrived.end(), [](const auto& arrival) {
            return arrival.first == kPeerChannel && arrival.second->map->value("text", std::string()) == "in between";
        });
    }));
    EXPECT_EQ(realtimeServer->subscribeCalls().last().channels.size(), 2);
    EXPECT_GT(realtimeServer->subscribeCalls().last().timetoken, 0);
}

} // namespace
