/*
 * Drives the repository's message calls against a scripted server and checks what leaves the
 * client and what comes back. A table pairs each call with its path and its exact body, and the
 * remaining tests cover the content type, rejected arguments and stored phrase pages. A repository
 * call returns a coroutine task, which a test either runs to its end or keeps pending to look at
 * the state before the reply arrives.
 */
#include "operations_fixture.h"

namespace {

using namespace operations_one;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class MessageOperations : public OperationsTest {};

TEST_F(MessageOperations, SendEveryMessageRequestWithTheApiPathAndKeyOrder)
{
    auto& r = *repository;
    // The expected body is the dump of this same value, so the repository may neither add, drop
    // nor reorder a key.
    const Json history = Json::parse(R"({"user_id":7,"chat_channel_name":"chgp1","start_time":17000000000000001,)"
                                     R"("m_type_list":["text"],"up_down":"up","pageSize":20,)"
                                     R"("isNeedShowStartTime":false,"status":1,"chat_type":2,"group_id":""})");
    // Ids passed as text, such as "88", are expected as JSON numbers. The token 17000000000000001
    // is odd and above 2^53, so a conversion through double would change it and fail the
    // comparison. A deletion carries either time_token or time_token_list, with null in the list's
    // place when neither is given, and a device left out is sent as 0.
    const std::vector<WireCase> cases = {
        {"history: the caller's map as given", op([&] { return r.getHistoryMessage(history); }),
         "manage/chatfile/get/history/message/list/by/time", QByteArray::fromStdString(history.dump())},
        {"latest one", op([&] { return r.latestOneMessage(Json{{"user_id", 7}, {"chat_channel_name", {"a", "b"}}}); }),
         "manage/chatfile/get/history/latest/one/message", R"({"user_id":7,"chat_channel_name":["a","b"]})"},
        {"server copy", op([&] { return r.asyncMessageSave(Json{{"text", "c2VjcmV0"}}); }),
         "manage/chatfile/save/message", R"({"text":"c2VjcmV0"})"},
        {"deletion up to a time token",
         op([&] { return r.deleteMessageId(1, "ch1", "u-2", 2, "88", 3, QStringLiteral("17000000000000001")); }),
         "manage/chatfile/delete/message",
         R"({"user_id":7,"description":"description","uuid":"u-2","chat_type":1,"chat_channel_name":"ch1",)"
         R"("delete_type":2,"message_id":88,"device":3,"time_token":17000000000000001})"},
        {"deletion of chosen messages",
         op([&] { return r.deleteMessageId(2, "chgp1", "u-2", 1, "88", std::nullopt, std::nullopt, Json{"1", "2"}); }),
         "manage/chatfile/delete/message",
         R"({"user_id":7,"description":"description","uuid":"u-2","chat_type":2,"chat_channel_name":"chgp1",)"
         R"("delete_type":1,"message_id":88,"device":0,"time_token_list":["1","2"]})"},
        {"deletion with neither sends a null list",
         op([&] { return r.deleteMessageId(1, "ch1", "u-2", 1, "88"); }), "manage/chatfile/delete/message",
         R"({"user_id":7,"description":"description","uuid":"u-2","chat_type":1,"chat_channel_name":"ch1",)"
         R"("delete_type":1,"message_id":88,"device":0,"time_token_list":null})"},
        {"pin", op([&] { return r.inTopMessage("chgp1", "2", "17000000000000001", "7"); }),
         "manage/chatfile/save/top_message",
         R"({"user_id":7,"chat_type":2,"time_token":17000000000000001,"chat_channel_name":"chgp1"})"},
        {"unpin", op([&] { return r.cancelTopMessage("chgp1", "2", "17000000000000001", "7"); }),
         "manage/chatfile/cancel/top_message",
         R"({"user_id":7,"chat_type":2,"time_token":17000000000000001,"chat_channel_name":"chgp1"})"},
        {"pinned list", op([&] { return r.getTopMessages("ch1", "1", 30, "7"); }), "manage/chatfile/top_message_list",
         R"({"user_id":7,"chat_type":1,"chat_channel_name":"ch1","pageNum":0,"pageSize":30})"},
        {"complaint", op([&] { return r.accountComplaint("spam", "ch1", 1, "9", Json{1, 3}); }),
         "manage/chatfile/app/complaint",
         R"({"user_id":7,"plain_user_id":9,"chat_type":1,"channel_name":"ch1","plain_type":[1,3],)"
         R"("description":"spam"})"},
        {"feedback", op([&] { return r.feedback("log text", "slow-Platform = windows", "7"); }),
         "manage/chatfile/app/report",
         R"({"user_id":7,"description":"slow-Platform = windows","log_url":"fileUrl","content":"log text"})"},
        {"phrases page", op([&] { return r.requestUsefulExpressionsList(2); }), "manage/chat/often/message/list",
         R"({"pageNum":2,"pageSize":50})"},
        {"phrase add", op([&] { return r.requestAddUsefulExpressions("hello"); }), "manage/chat/add/often/message",
         R"({"often_message":"hello"})"},
        {"phrase edit with only an id", op([&] { return r.requestEditUsefulExpressions("5"); }),
         "manage/chat/update/often/message", R"({"often_message_id":5,"status":1})"},
        {"heartbeat", op([&] { return r.pushHeartbeatRecord("pt"); }), "manage/heartbeat/record",
         R"({"device_type":3,"push_token":"pt","user_id":7})"},
    };
    // The answer carries an empty object because some calls, such as the pinned list, throw when a
    // successful reply has no data.
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(Json::object()); });
    expectWire(cases);
}

TEST_F(MessageOperations, FeedbackTravelsAsJsonNotAForm)
{
    run(repository->feedback("c", "d", "7"));
    ASSERT_EQ(server.requests().size(), 1);
    // Only the beginning is compared, which leaves room for parameters such as a charset.
    EXPECT_TRUE(server.requests().first().header("content-type").startsWith("application/json"));
}

TEST_F(MessageOperations, PinnedListNeedsDataAndMalformedTokensSendNothing)
{
    // A successful status without data is the case under test: the pinned list must treat it as an
    // error.
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
    EXPECT_THROW(run(repository->getTopMessages("ch1", "1", 10, "7")), app::AppException);
    // Removes the pinned list request, so the final check for an empty list concerns the malformed
    // calls alone.
    server.clearRequests();
    // The values t-1, x and nine cannot be read as numbers. The calls are stored as functions so
    // that each one starts inside EXPECT_THROW, and the exception must come before any request is
    // sent.
    const std::function<QCoro::Task<>()> calls[] = {
        op([&] { return repository->cancelTopMessage("ch1", "1", "t-1", "7"); }),
        op([&] { return repository->deleteMessageId(1, "ch1", "u", 2, "88", std::nullopt, QStringLiteral("x")); }),
        op([&] { return repository->accountComplaint("d", "ch1", 1, "nine", Json::array()); }),
    };
    for (const auto& call : calls) {
        EXPECT_THROW(run(call()), app::IdFormatException);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MessageOperations, PhrasePagesHandTheStoredCopyToTheCallback)
{
    // The first call has no callback; it serves to store the page that the second call is expected
    // to hand over.
    server.on("manage/chat/often/message/list", ApiAnswer::success(Json{{"list", {"hi"}}}));
    run(repository->requestUsefulExpressionsList(1));

    std::optional<Json> stored;
    // Holding the reply proves where the copy comes from: the callback has to fire while the
    // server has not answered yet.
    server.on("manage/chat/often/message/list", ApiAnswer::hold());
    auto pending = repository->requestUsefulExpressionsList(1, [&](const Json& copy) { stored = copy; });
    // Waits for both events, because their order is not fixed and releasing a reply makes sense
    // only once a request is being held.
    ASSERT_TRUE(testing_support::waitUntil([&] { return stored.has_value() && server.heldCount() == 1; }));
    // The callback gets the stored reply with its data key, whereas the finished task below
    // exposes the data directly and holds the newer list.
    EXPECT_EQ((*stored)["data"], (Json{{"list", {"hi"}}}));
    server.releaseHeld(ApiAnswer::success(Json{{"list", {"hi", "yo"}}}));
    EXPECT_EQ(run(std::move(pending)).data, (Json{{"list", {"hi", "yo"}}}));

    // Another page is another entry: nothing stored for it yet.
    stored.reset();
    server.on("manage/chat/often/message/list", ApiAnswer::success(Json::object()));
    run(repository->requestUsefulExpressionsList(2, [&](const Json& copy) { stored = copy; }));
    // Gives a late callback the chance to run, since checking at once could miss one that is still
    // queued.
    testing_support::spin();
    EXPECT_FALSE(stored.has_value());
}

} // namespace
