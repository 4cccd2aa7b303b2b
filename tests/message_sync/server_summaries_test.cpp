#include "sync_fixture.h"

#include <algorithm>

namespace sync_test {
namespace {

QStringList channelsOf(const ApiRequest& request) {
    QStringList channels;
    const Json body = request.json();
    for (const auto& channel : body.value("chat_channel_name", Json::array())) {
        channels << QString::fromStdString(channel.get<std::string>());
    }
    return channels;
}

QString channelNumber(int number) {
    return QStringLiteral("chfr%1").arg(number, 4, 10, QLatin1Char('0'));
}

Json entry(qint64 timeToken, const QString& uuid, const QString& text, int isRead = 1) {
    return Json{{"time_token", std::to_string(timeToken)},
                {"m_type", "text"},
                {"text", text.toStdString()},
                {"uuid", uuid.toStdString()},
                {"nick_name", "Friend"},
                {"is_read", isRead}};
}

class ServerSummaries : public SyncTest {
protected:
    std::vector<MessageBodyPtr> conversations(int count) {
        std::vector<MessageBodyPtr> made;
        for (int number = 1; number <= count; ++number) {
            made.push_back(friendConversation(channelNumber(number), 3000 + number));
        }
        return made;
    }
    // The latest-message pieces of one fetch, ordered by their first channel.
    std::vector<ApiRequest> fetchPieces() {
        api.clearRequests();
        net->getLastOneMessage();
        waitUntil([&] { return pool.inFlight() == 0 && pool.waiting() == 0; });
        settle();
        QList<ApiRequest> requests = api.requestsTo(kLatestPath);
        std::vector<ApiRequest> pieces(requests.begin(), requests.end());
        std::sort(pieces.begin(), pieces.end(), [](const ApiRequest& a, const ApiRequest& b) {
            return channelsOf(a).value(0) < channelsOf(b).value(0);
        });
        return pieces;
    }
};

TEST_F(ServerSummaries, TheLatestMessageWindowGrowsByFortyAndStartsAgainOnceItCoversTheList) {
    conversations(45);
    const auto channelRange = [](int first, int last) {
        QStringList channels;
        for (int number = first; number <= last; ++number) {
            channels << channelNumber(number);
        }
        return channels;
    };

    const std::vector<ApiRequest> first = fetchPieces();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(channelsOf(first[0]), channelRange(1, 20));
    EXPECT_EQ(channelsOf(first[1]), channelRange(21, 40));
    EXPECT_EQ(net->latestPageRound(), 2);

    const std::vector<ApiRequest> second = fetchPieces();
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(channelsOf(second[0]), channelRange(1, 20));
    EXPECT_EQ(channelsOf(second[1]), channelRange(21, 40));
    EXPECT_EQ(channelsOf(second[2]), channelRange(41, 45));
    EXPECT_EQ(net->latestPageRound(), 0) << "the window covered the list and starts again";

    for (const std::vector<ApiRequest>* fetch : {&first, &second}) {
        for (std::size_t piece = 0; piece < fetch->size(); ++piece) {
            const Json body = (*fetch)[piece].json();
            EXPECT_EQ(body.contains("self_channel_name"), piece == 0) << piece;
            EXPECT_EQ(body.contains("start_time"), piece == 0) << piece;
            EXPECT_EQ(body["user_id"], kOwnUserId.toLongLong());
        }
        EXPECT_EQ((*fetch)[0].json()["self_channel_name"], kOwnChannel.toStdString());
    }
}

TEST_F(ServerSummaries, OwnChannelControlMessagesGoToTheDispatcherAndMoveTheStartTimePastThem) {
    conversations(1);
    const qint64 t1 = 17000000000000100;
    const qint64 t2 = 17000000000000200;
    api.on(kLatestPath, [&](const ApiRequest&) {
        // Out of order on purpose: they are handled oldest first.
        Json self =
            Json::array({Json{{"time_token", std::to_string(t2)}, {"m_type", "extension"}, {"text", "b"}},
                         Json{{"time_token", std::to_string(t1)}, {"m_type", "extension"}, {"text", "a"}}});
        return ApiAnswer::success(Json{{"list", Json::array()}, {"self_list", self}});
    });
    fetchPieces();
    waitUntil([&] { return controls.handled.size() == 2; });
    ASSERT_EQ(controls.handled.size(), 2u);
    EXPECT_EQ(controls.handled[0], std::make_pair(t1, kOwnChannel));
    EXPECT_EQ(controls.handled[1], std::make_pair(t2, kOwnChannel));

    api.clearRequests();
    net->getUnReadCount();
    waitUntil([&] { return !api.requestsTo(kUnreadPath).isEmpty(); });
    const Json body = api.requestsTo(kUnreadPath).front().json();
    EXPECT_EQ(body["start_time"], t2 + 1);
    EXPECT_EQ(body["self_channel_name"], kOwnChannel.toStdString());
    EXPECT_TRUE(body["current_time"].is_null()) << "no answer yet";
}

TEST_F(ServerSummaries, TheLatestMessagesAreMergedOnceAndOneBadEntryDoesNotStopTheOthers) {
    const MessageBodyPtr conversation = friendConversation(channelNumber(1), 3001);
    const qint64 newest = 17000000000000300;
    api.on(kLatestPath, [&](const ApiRequest&) {
        Json latest = Json::array({entry(newest - 100, QStringLiteral("uuid-3001"), QStringLiteral("one")),
                                   Json{{"time_token", "not a number"}, {"m_type", "text"}},
                                   entry(newest, QStringLiteral("uuid-3001"), QStringLiteral("two"))});
        Json summary{{"chat_channel_name", channelNumber(1).toStdString()},
                     {"unread", 2},
                     {"last_send_msg_time", newest},
                     {"is_at_msg_exist", true},
                     {"latest_message", latest}};
        return ApiAnswer::success(Json{{"list", Json::array({summary})}});
    });
    fetchPieces();
    waitUntil([&] { return conversation->messages.containsKey(newest); });
    settle();
    EXPECT_TRUE(conversation->messages.containsKey(newest - 100));
    EXPECT_TRUE(conversation->messages.containsKey(newest));
    EXPECT_FALSE(row(conversation->sendChannel, newest).is_null()) << "stored";
    EXPECT_EQ(conversation->lastSendMsgTime, newest);
    EXPECT_TRUE(conversation->hasAtMe);
    EXPECT_EQ(conversation->updateTime(), newest);
    EXPECT_EQ(conversation->unReadNumber.value(), 0) << "the counts come from the unread poll";
    clock.advance(std::chrono::milliseconds(800));
    EXPECT_TRUE(store->isConnected.value());
}

TEST_F(ServerSummaries, ThePollLeavesTheOpenConversationAloneAndTheRefreshDoesNot) {
    const MessageBodyPtr open = friendConversation(channelNumber(1), 3001);
    const MessageBodyPtr other = friendConversation(channelNumber(2), 3002);
    store->currentChannelId = open->sendChannel;
    const qint64 newest = 17000000000000400;
    api.on(kUnreadPath, [&](const ApiRequest&) {
        Json list =
            Json::array({Json{{"chat_channel_name", open->sendChannel.toStdString()}, {"unread", 4}},
                         Json{{"chat_channel_name", other->sendChannel.toStdString()}, {"unread", 3}}});
        return ApiAnswer::success(Json{{"current_time", 99}, {"list", list}});
    });
    net->getUnReadCount();
    waitUntil([&] { return !net->isUnreadPolling(); });
    settle();
    EXPECT_EQ(open->unReadNumber.value(), 0);
    EXPECT_EQ(other->unReadNumber.value(), 3);
    EXPECT_EQ(net->serverCurrentTime(), 99);

    api.on(kRefreshPath, [&](const ApiRequest&) {
        Json summary{{"chat_channel_name", open->sendChannel.toStdString()},
                     {"unread", 4},
                     {"latest_message", Json::array({entry(newest, QStringLiteral("uuid-3001"), "hi", 1)})}};
        return ApiAnswer::success(Json{{"list", Json::array({summary})}});
    });
    await(net->refreshUnread({open->sendChannel}));
    EXPECT_EQ(open->unReadNumber.value(), 4) << "the refresh counts the open conversation too";
    EXPECT_TRUE(open->messages.containsKey(newest));
    EXPECT_TRUE(receipts.sent.empty());
    for (const QString& line : logLines) {
        EXPECT_FALSE(line.contains(QLatin1String("\"hi\""))) << "no message bodies in the log";
    }
}

TEST_F(ServerSummaries, ARefreshWhoseNewestMessageIsTheUsersOwnReadsTheConversation) {
    const MessageBodyPtr conversation = friendConversation(channelNumber(1), 3001);
    const qint64 received = 17000000000000500;
    const qint64 own = 17000000000000600;
    api.on(kRefreshPath, [&](const ApiRequest&) {
        Json latest =
            Json::array({entry(received, QStringLiteral("uuid-3001"), "a"), entry(own, kOwnUuid, "b")});
        Json summary{{"chat_channel_name", conversation->sendChannel.toStdString()},
                     {"unread", 5},
                     {"latest_message", latest}};
        return ApiAnswer::success(Json{{"list", Json::array({summary})}});
    });
    await(net->refreshUnread({conversation->sendChannel}));
    settle();
    EXPECT_EQ(conversation->unReadNumber.value(), 0);
    ASSERT_EQ(receipts.sent.size(), 1u);
    EXPECT_EQ(receipts.sent[0], std::make_pair(conversation->sendChannel, own));
}

TEST_F(ServerSummaries, OnePollAtATimeAndAClearedPoolDoesNotStopPollingForGood) {
    conversations(1);
    api.on(kUnreadPath, ApiAnswer::hold());
    net->getUnReadCount();
    waitUntil([&] { return api.heldCount() == 1; });
    net->getUnReadCount();
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(api.requestsTo(kUnreadPath).size(), 1) << "a tick while a poll is on its way sends nothing";

    // A poll still waiting in the pool is dropped by a clear without a callback.
    api.releaseHeld(ApiAnswer::success(Json::object()));
    waitUntil([&] { return !net->isUnreadPolling(); });
    for (int i = 0; i < app::ConcurrentPool::kMaxInFlight; ++i) {
        pool.putDataServicePool(
            QStringLiteral("blocker%1").arg(i),
            [this](app::PoolData::Json params, app::CancelTokenPtr token) {
                return repository->getUnReadCount(std::move(params), std::move(token));
            },
            nullptr, {}, Json{{"i", i}});
    }
    waitUntil([&] { return api.heldCount() == app::ConcurrentPool::kMaxInFlight; });
    net->getUnReadCount();
    EXPECT_TRUE(net->isUnreadPolling());
    EXPECT_EQ(pool.waiting(), 1);
    pool.clear();
    EXPECT_FALSE(net->isUnreadPolling()) << "the dropped poll no longer blocks the ticks";
    api.on(kUnreadPath, ApiAnswer::success(Json::object()));
    api.releaseHeld(ApiAnswer::success(Json::object()));
    waitUntil([&] { return pool.inFlight() == 0; });
    api.clearRequests();
    net->getUnReadCount();
    waitUntil([&] { return !api.requestsTo(kUnreadPath).isEmpty(); });
    EXPECT_EQ(api.requestsTo(kUnreadPath).size(), 1);
}

TEST_F(ServerSummaries, AnUnreadAnswerThatIsNotAMapEndsThePollAndAStaleFlagIsDropped) {
    conversations(1);
    api.on(kUnreadPath, ApiAnswer::success(Json::array({1, 2})));
    net->getUnReadCount();
    waitUntil([&] { return !net->isUnreadPolling(); });
    EXPECT_FALSE(net->isUnreadPolling());

    api.on(kUnreadPath, ApiAnswer::hold());
    api.clearRequests();
    net->getUnReadCount();
    waitUntil([&] { return api.heldCount() == 1; });
    clock.advance(std::chrono::milliseconds(app::NetMessage::kPollStaleMs));
    net->getUnReadCount();
    waitUntil([&] { return api.heldCount() == 2; });
    EXPECT_EQ(api.requestsTo(kUnreadPath).size(), 2) << "a poll unanswered for 30 s counts as lost";
    api.releaseHeld(ApiAnswer::success(Json::object()));
}

TEST_F(ServerSummaries, LoweringTheTotalStopsAtZero) {
    store->allUnReadNumber.setValue(5);
    net->updateUnReadCount(0);
    EXPECT_EQ(store->allUnReadNumber.value(), 5);
    net->updateUnReadCount(3);
    EXPECT_EQ(store->allUnReadNumber.value(), 2);
    net->updateUnReadCount(3);
    EXPECT_EQ(store->allUnReadNumber.value(), 0);
}

} // namespace
} // namespace sync_test
