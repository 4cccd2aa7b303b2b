/*
 * Checks how a conversation's pins are requested, shown, kept on its record and dropped. The tests
 * script the answer for the top list, reset the record's topMessages so that opening has to ask
 * the server, open the conversation and read the controller's model. A record that still holds a
 * page is shown without a request, so leaving out the reset would leave the scripted answer
 * unused. Replies arrive after the opening, so a test waits for the getTopMessages task before it
 * judges their effect.
 */
#include "chat_actions_fixture.h"

#include "app/conversation/chat_top_pins.h"

namespace {

using namespace chat_actions_test;
using app::ChatTopController;

// Carries userList and th_path on purpose: a later test checks that both are absent from the page
// kept on the record.
Json pin(qint64 timeToken) {
    return Json{{"id", timeToken % 1000}, {"time_token", timeToken}, {"chat_channel_name", "chpeer0001"},
                {"nick_name", "Peer"},    {"avatar", "a"},           {"m_type", "text"},
                {"text", "pinned"},       {"userList", "[]"},        {"th_path", "t.png"}};
}

// Without a total the key is left out, not written as null. The list is written even when empty,
// so a reply lacking one has to be built by hand.
Json page(std::vector<qint64> timeTokens, std::optional<qint64> total) {
    Json list = Json::array();
    for (qint64 token : timeTokens) {
        list.push_back(pin(token));
    }
    Json data{{"pageNum", 0}, {"pageSize", 100}, {"list", list}};
    if (total) {
        data["total"] = *total;
    }
    return data;
}

class PinsTest : public ChatActionsTest {
protected:
    // Opens the conversation and waits until its pins are in: from its record at once, else once the
    // server's answer was handled.
    void open(const MessageBodyPtr& conversation) {
        controller->openConversation(conversation);
        EXPECT_TRUE(pinsAnswered());
    }
    bool pinsAnswered() const { return tasksEnded("getTopMessages"); }
    // A missing list and an empty one both come out as an empty vector; a test that must tell them
    // apart has to look at the model's list itself.
    std::vector<qint64> shownPins() const {
        std::vector<qint64> tokens;
        const app::TopMessagesModel model = ChatTopController::model(*controller);
        for (const app::TopMessage& entry : model.list.value_or(std::vector<app::TopMessage>())) {
            tokens.push_back(entry.timeToken.value_or(0));
        }
        return tokens;
    }
};

TEST_F(PinsTest, TheRequestNamesTheConversationsKindWithPagesOfAHundred) {
    const MessageBodyPtr service = conversation(QStringLiteral("chsn0009"));
    service->isServiceNumber = true;
    // A service account's channel names its kind also when the record lacks the flag.
    const MessageBodyPtr unflagged = conversation(QStringLiteral("chsn0010"));
    struct Case {
        MessageBodyPtr conversation;
        qint64 chatType;
    };
    // The last record has no service flag, so its kind 3 can only come from its channel's name,
    // which starts like that of the flagged one.
    const std::vector<Case> cases = {{peer, 1}, {group, 2}, {service, 3}, {unflagged, 3}};
    server.on(kTopListPath, ApiAnswer::success(page({}, 0)));
    for (const Case& c : cases) {
        // Resetting the record forces a request, and clearing the log makes the count of one
        // belong to this opening alone.
        c.conversation->topMessages.reset();
        server.clearRequests();
        open(c.conversation);
        const QList<fakes::ApiRequest> asked = server.requestsTo(kTopListPath);
        ASSERT_EQ(asked.size(), 1) << c.chatType;
        const Json body = asked.front().json();
        EXPECT_EQ(body.at("chat_type"), c.chatType);
        EXPECT_EQ(body.at("pageSize"), 100);
        EXPECT_EQ(body.at("chat_channel_name"), c.conversation->sendChannel.toStdString());
        EXPECT_EQ(body.at("user_id"), 7);
    }
}

TEST_F(PinsTest, ALoadedPinMarksItsMessageAndTheRecordKeepsThePageForTheNextOpening) {
    const ChatMessagePtr loaded = listedMessage(peer, Json{{"mType", "text"}, {"text", "keep me"}});
    // The pin carries the time token of a message already in the list; that match is what sets
    // isTop on it.
    server.on(kTopListPath, ApiAnswer::success(page({loaded->timetoken}, 1)));
    peer->topMessages.reset();
    open(peer);
    EXPECT_TRUE(loaded->isTop);
    EXPECT_EQ(shownPins(), std::vector<qint64>{loaded->timetoken});
    EXPECT_EQ(controller->currentTopIndex, 0);
    ASSERT_TRUE(peer->topMessages);
    const Json stored = (*peer->topMessages)["list"][0];
    EXPECT_FALSE(stored.contains("userList")) << "not written back";
    EXPECT_FALSE(stored.contains("th_path"));

    // Leaving for the group makes the return to the peer a real opening. The log is cleared in
    // between, so the group's own request is not counted.
    open(group);
    server.clearRequests();
    open(peer);
    EXPECT_TRUE(server.requestsTo(kTopListPath).isEmpty()) << "the record's page is shown";
    EXPECT_EQ(shownPins(), std::vector<qint64>{loaded->timetoken});
}

TEST_F(PinsTest, DroppingMessagesLowersTheTotalByThePinsAmongThem) {
    server.on(kTopListPath, ApiAnswer::success(page({101, 102}, 2)));
    peer->topMessages.reset();
    open(peer);
    const int refreshes = controller->viewRefreshCounter.value();
    // Only 101 is a pin, so the total goes from 2 to 1; subtracting the number of tokens passed
    // would give -1.
    controller->deleteTopMessage({101, 555, 556});
    EXPECT_EQ(shownPins(), std::vector<qint64>{102});
    EXPECT_EQ(ChatTopController::model(*controller).total, 1);
    controller->deleteTopMessage({777});
    EXPECT_EQ(ChatTopController::model(*controller).total, 1) << "no pin among them";
    // Both drops refresh the view, also the one that removed nothing.
    EXPECT_EQ(controller->viewRefreshCounter.value(), refreshes + 2);
}

// A missing list must not turn into an empty one when pins are dropped, neither in the model nor
// in the stored JSON. The missing total counts as 0 and stays there, as no pin was removed.
TEST_F(PinsTest, AReplyWithoutAListStaysWithoutOneAndADropCountsFromNothing) {
    server.on(kTopListPath, ApiAnswer::success(Json{{"pageNum", 0}}));
    peer->topMessages.reset();
    open(peer);
    EXPECT_FALSE(ChatTopController::model(*controller).list.has_value());
    controller->deleteTopMessage({1});
    const app::TopMessagesModel model = ChatTopController::model(*controller);
    EXPECT_FALSE(model.list.has_value());
    EXPECT_FALSE(controller->topMessages.value().contains("list"));
    EXPECT_EQ(model.total, 0);
}

TEST_F(PinsTest, ASecondConversationNeverShowsTheFirstOnesPins) {
    server.on(kTopListPath, ApiAnswer::success(page({101}, 1)));
    peer->topMessages.reset();
    open(peer);
    ASSERT_EQ(shownPins(), std::vector<qint64>{101});

    struct Case {
        const char* name;
        ApiAnswer answer;
    };
    const std::vector<Case> cases = {{"held", ApiAnswer::hold()},
                                     {"failed", ApiAnswer::failure(500, QStringLiteral("no"))}};
    for (const Case& c : cases) {
        group->topMessages.reset();
        server.on(kTopListPath, c.answer);
        controller->openConversation(group);
        // Read before the server's answer can be handled, so the old pins have to be cleared by
        // the opening itself, not by the reply.
        EXPECT_TRUE(shownPins().empty()) << c.name << ": at once";
        EXPECT_FALSE(controller->currentTopIndex.has_value()) << c.name;
        // Held at the server, or answered and handled.
        ASSERT_TRUE(waitUntil([&] {
            return server.heldCount() > 0 || tasksRunning("getTopMessages") == 0;
        })) << c.name;
        EXPECT_TRUE(shownPins().empty()) << c.name << ": after the reply";
        // The held request has to be answered, or its task would still be running when
        // pinsAnswered() waits for it to end.
        if (server.heldCount() > 0) {
            server.releaseHeld(ApiAnswer::success(page({}, 0)));
        }
        EXPECT_TRUE(pinsAnswered()) << c.name;
        // The peer's record still holds its page, so the pin is shown again without using the
        // scripted answer, and the next case also starts from a conversation with pins.
        open(peer);
    }
}

TEST_F(PinsTest, ALateReplyForTheConversationShownBeforeChangesNothing) {
    peer->topMessages.reset();
    server.on(kTopListPath, ApiAnswer::hold());
    controller->openConversation(peer);
    // The peer's request must have reached the server before the switch, otherwise there would be
    // no late reply to release.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    // With a page on its record the group sends no request, which leaves the peer's as the only
    // one held.
    group->topMessages = page({}, 0);
    controller->openConversation(group);
    server.releaseHeld(ApiAnswer::success(page({101}, 1)));
    ASSERT_TRUE(pinsAnswered()) << "the late reply was handled";
    EXPECT_TRUE(shownPins().empty());
    // The late page is not stored on the peer's record either.
    EXPECT_FALSE(peer->topMessages.has_value());
}

} // namespace
