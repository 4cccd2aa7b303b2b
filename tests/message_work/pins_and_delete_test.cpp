/*
 * Drives pinning, unpinning, the walk through the pins, multi-select and bulk delete through
 * ChatTopController's static functions against a fake server. The checks follow one action through
 * its stages: the request body, the notice published on the channel, and the state left in the
 * message, the controller and the open pin list. Where the server can refuse, the failure is
 * stubbed first and the same action is then repeated with success, which also shows that a refusal
 * leaves nothing behind that blocks a retry.
 */
#include "message_work_fixture.h"

namespace {

using namespace message_work_test;

class PinsAndDeleteTest : public MessageWorkTest {
protected:
    // The "text" key of a published map carries the command word, such as "modifyTop" or
    // "delete_only", and ordinary messages are filtered out by it. The order given by publishedOn
    // is kept.
    std::vector<Json> noticesOn(const QString& channel, const char* word) {
        std::vector<Json> found;
        for (const Json& map : publishedOn(channel)) {
            if (map.value("text", "") == word) {
                found.push_back(map);
            }
        }
        return found;
    }
};

TEST_F(PinsAndDeleteTest, ATextIsPinnedUpToAThousandCharactersAndRefusedBeyondWithoutARequest) {
    server.on(kPinPath, ApiAnswer::success());
    // A successful pin reloads the pinned list, so the list path needs an answer as well as the
    // pin path.
    server.on(kTopListPath, ApiAnswer::success(pinPage({}, 0)));
    struct Case {
        int length;
        bool asked;
    };
    for (const Case& c : std::vector<Case>{{1000, true}, {1001, false}}) {
        // Requests and toasts are emptied per case, so the counts below belong to this length
        // alone.
        server.clearRequests();
        toasts.clear();
        const ChatMessagePtr message =
            listedMessage(peer, Json{{"mType", "text"}, {"text", std::string(static_cast<std::size_t>(c.length), 'x')}});
        run(ChatTopController::inTopMessage(*controller, message));
        drain();
        EXPECT_EQ(server.requestsTo(kPinPath).size(), c.asked ? 1 : 0) << c.length;
        EXPECT_EQ(message->isTop, c.asked) << c.length;
        // A toast is the sign of the refusal: 1000 characters pin silently, 1001 leave a toast and
        // no request.
        EXPECT_EQ(toasts.isEmpty(), c.asked) << c.length;
    }
}

TEST_F(PinsAndDeleteTest, APinIsKeptOnlyAfterTheServerAgreedAndItsNoticeKeepsItsKeysInOrder) {
    const ChatMessagePtr message = listedMessage(peer, Json{{"mType", "text"}, {"text", "pin me"}});
    server.on(kPinPath, ApiAnswer::failure(1, QStringLiteral("no")));
    run(ChatTopController::inTopMessage(*controller, message));
    drain();
    EXPECT_FALSE(message->isTop) << "a failed pin changes nothing";
    EXPECT_TRUE(noticesOn(kPeerChannel, "modifyTop").empty());
    // The pinned list is reloaded after a success and not after a failure, so no list request may
    // exist yet.
    EXPECT_TRUE(server.requestsTo(kTopListPath).empty());

    server.on(kPinPath, ApiAnswer::success());
    server.on(kTopListPath, ApiAnswer::success(pinPage({message->timetoken}, 1)));
    run(ChatTopController::inTopMessage(*controller, message));
    const std::vector<Json> sent = published(kPeerChannel, 1);
    drain();
    EXPECT_TRUE(message->isTop);
    // The refused attempt is still recorded in front of this one, hence the last request and not
    // the first.
    const Json body = server.requestsTo(kPinPath).back().json();
    EXPECT_EQ(body.at("time_token"), message->timetoken) << "a number on the wire";
    EXPECT_EQ(body.at("chat_type"), 1);
    const std::vector<Json> notices = noticesOn(kPeerChannel, "modifyTop");
    ASSERT_EQ(notices.size(), 1u);
    // The messaging core adds its own keys after them.
    std::vector<std::string> keys = keysOf(notices[0]);
    // Cuts off whatever follows the first seven keys. Taking the smaller size keeps resize from
    // padding a shorter list with empty strings, so a missing key shows as a missing key in the
    // comparison.
    keys.resize(std::min<std::size_t>(keys.size(), 7));
    EXPECT_EQ(keys, (std::vector<std::string>{"timeToken", "isTop", "channel", "userId", "device", "mType", "text"}));
    EXPECT_EQ(notices[0].at("timeToken"), std::to_string(message->timetoken)) << "decimal text";
    EXPECT_EQ(notices[0].at("isTop"), 1);
    EXPECT_EQ(heldPins(), std::vector<qint64>{message->timetoken}) << "the pins were reloaded";
    const app::Rows rows = rowsOf(kPeerChannel, message->timetoken);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().at("isTop"), 1) << "the row follows";
}

TEST_F(PinsAndDeleteTest, AServiceAccountPinsWithTypeThreeAndItsPinnedListAsksWithTypeOne) {
    const MessageBodyPtr service = conversation(QStringLiteral("chsn0009"));
    // Set before the conversation opens and before the pin, since the chat type of the pin request
    // depends on this flag.
    service->isServiceNumber = true;
    openWithPins(service, {});
    const ChatMessagePtr message = listedMessage(service, Json{{"mType", "text"}, {"text", "hi"}});
    server.on(kPinPath, ApiAnswer::success());
    run(ChatTopController::inTopMessage(*controller, message));
    drain();
    ASSERT_EQ(server.requestsTo(kPinPath).size(), 1);
    EXPECT_EQ(server.requestsTo(kPinPath).front().json().at("chat_type"), 3);

    // Opening the conversation may already have asked for the top list, so the record is emptied
    // to leave the request of the list page by itself.
    server.clearRequests();
    ChatTopController::gotoPinMessageListPage(*controller);
    drain();
    const QList<fakes::ApiRequest> asked = server.requestsTo(kTopListPath);
    ASSERT_EQ(asked.size(), 1);
    // The same conversation was pinned with type 3 just above. The two requests differ on purpose
    // here, so sharing one chat type between them would break one of the two expectations.
    EXPECT_EQ(asked.front().json().at("chat_type"), 1);
    EXPECT_EQ(asked.front().json().at("pageSize"), 200);
    EXPECT_TRUE(controller->isPinListOpen.value());
}

TEST_F(PinsAndDeleteTest, UnpinningDropsThePinFromTheBarAndTheOpenListWhoseTotalFollows) {
    const ChatMessagePtr first = listedMessage(peer, Json{{"mType", "text"}, {"text", "one"}});
    const ChatMessagePtr second = listedMessage(peer, Json{{"mType", "text"}, {"text", "two"}});
    // The tokens belong to messages already listed in the conversation, which is how opening it
    // can mark them as pinned. Unpinning needs that mark, so the next line stops the test if it is
    // missing.
    openWithPins(peer, {first->timetoken, second->timetoken});
    ASSERT_TRUE(second->isTop);
    ChatTopController::gotoPinMessageListPage(*controller);
    drain();
    // The list controller is registered by opening the list page and is looked up here, so that
    // the unpin below can be watched from the list's side too.
    auto* list = framework::Registry::instance().tryFind<app::ChatTopPinMessageController>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pinCount.value(), 2);
    EXPECT_EQ(list->chatMessages.size(), 2);

    server.on(kUnpinPath, ApiAnswer::success());
    run(ChatTopController::cancelToMessage(*controller, second));
    drain();
    EXPECT_FALSE(second->isTop);
    // The fake would still answer the top list with both pins. One pin left therefore means that
    // the unpinned one was taken out of the held list, not that a reload brought a shorter one.
    EXPECT_EQ(heldPins(), std::vector<qint64>{first->timetoken});
    EXPECT_EQ(list->pinCount.value(), 1);
    ASSERT_EQ(list->chatMessages.size(), 1);
    EXPECT_EQ(list->chatMessages.at(0)->timetoken, first->timetoken);
    const std::vector<Json> notices = noticesOn(kPeerChannel, "modifyTop");
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().at("isTop"), 0);

    server.clearRequests();
    // The first call cleared isTop, so this one ends before any request is made.
    run(ChatTopController::cancelToMessage(*controller, second));
    EXPECT_TRUE(server.requestsTo(kUnpinPath).empty()) << "a message that is not pinned is left alone";
}

TEST_F(PinsAndDeleteTest, ThreePinsAreVisitedInOrderAndTheFourthClickReturnsToTheFirst) {
    std::vector<ChatMessagePtr> pinned;
    for (const char* text : {"a", "b", "c"}) {
        pinned.push_back(listedMessage(peer, Json{{"mType", "text"}, {"text", text}}));
    }
    openWithPins(peer, {pinned[0]->timetoken, pinned[1]->timetoken, pinned[2]->timetoken});
    std::vector<qint64> highlighted;
    for (int click = 0; click < 4; ++click) {
        ASSERT_TRUE(controller->currentTopIndex);
        // Read before the jump, because the jump highlights the pin at the current index and then
        // moves the index on. Over four clicks the values are 0, 1, 2 and 0.
        const int index = *controller->currentTopIndex;
        run(ChatTopController::jumpToNextTopMessage(*controller));
        highlighted.push_back(pinned[static_cast<std::size_t>(index)]->timetoken);
        EXPECT_TRUE(pinned[static_cast<std::size_t>(index)]->isHighlight.value());
        // Moves the fake timers on between clicks, so that delays of up to 1000 started by this
        // click have come due before the next.
        timers.advance(1000);
    }
    EXPECT_EQ(highlighted, (std::vector<qint64>{pinned[0]->timetoken, pinned[1]->timetoken, pinned[2]->timetoken,
                                                pinned[0]->timetoken}));
}

TEST_F(PinsAndDeleteTest, RemovingThePinsAtAndAfterTheIndexLeavesAnIndexInsideTheList) {
    struct Case {
        int index;
        std::vector<std::size_t> removed;
        int expected;
    };
    // The index survives when it is still inside the shortened list and otherwise falls back to 0.
    // With index 2 and the first pin removed, two pins remain and 2 is outside, so it becomes 0
    // although the pin it stood on is still there. With index 1 and the last pin removed, 1 is
    // still inside and stays. Removing all three gives 0, not an empty index.
    const std::vector<Case> cases = {{2, {2}, 0}, {1, {1, 2}, 0}, {2, {0}, 0}, {1, {0, 1, 2}, 0}, {0, {2}, 0}, {1, {2}, 1}};
    for (const Case& c : cases) {
        const std::vector<qint64> tokens = {101, 102, 103};
        // Opening again for each case restores all three pins, which the case before has
        // shortened.
        openWithPins(peer, tokens);
        controller->currentTopIndex = c.index;
        std::vector<qint64> gone;
        for (std::size_t i : c.removed) {
            gone.push_back(tokens[i]);
        }
        ChatTopController::deleteTopMessage(*controller, gone);
        ASSERT_TRUE(controller->currentTopIndex);
        EXPECT_EQ(*controller->currentTopIndex, c.expected) << c.index;
        // The fallback of -1 cannot equal an expected total, which runs from 0 to 2 here, so a
        // missing total fails the check.
        EXPECT_EQ(ChatTopController::model(*controller).total.value_or(-1), static_cast<qint64>(3 - gone.size()));
        // The bar's walk never reads past the end.
        run(ChatTopController::jumpToNextTopMessage(*controller));
    }
}

TEST_F(PinsAndDeleteTest, MultiSelectHoldsNineAndCancellingEmptiesIt) {
    ChatTopController::moreSelectMessage(*controller);
    std::vector<ChatMessagePtr> messages;
    for (int i = 0; i < 10; ++i) {
        messages.push_back(listedMessage(peer, Json{{"mType", "text"}, {"text", "m"}}));
    }
    for (int i = 0; i < 9; ++i) {
        ChatTopController::addMessageCheckItem(*controller, messages[static_cast<std::size_t>(i)]);
    }
    // Nine are ticked already, so the tenth is turned away with a toast and the selection stays as
    // it was.
    ChatTopController::addMessageCheckItem(*controller, messages[9]);
    EXPECT_EQ(controller->selectedMessages.size(), 9u);
    EXPECT_FALSE(ChatTopController::getMessageCheckStatus(*controller, *messages[9]));
    EXPECT_EQ(toasts.back(), QStringLiteral("Select up to 9 messages"));
    // Adding a message that is ticked takes the tick away. That leaves eight, so the message
    // refused before now fits and goes to the end of the selection.
    ChatTopController::addMessageCheckItem(*controller, messages[3]);
    EXPECT_FALSE(ChatTopController::getMessageCheckStatus(*controller, *messages[3]));
    ChatTopController::addMessageCheckItem(*controller, messages[9]);
    EXPECT_EQ(controller->selectedMessages.back(), messages[9]);
    ChatTopController::cancelMultipleSelect(*controller);
    EXPECT_FALSE(controller->isMultiSelect.value());
    EXPECT_TRUE(controller->selectedMessages.empty());
    // The tick marks are kept apart from the selected messages, so cancelling has to empty both.
    EXPECT_TRUE(controller->checkMarks.value().isEmpty());
}

TEST_F(PinsAndDeleteTest, AnOrdinaryMemberCannotDeleteOthersMessagesTogether) {
    controller->openConversation(group, {{QStringLiteral("currentMemberType"), QStringLiteral("2")}});
    drain();
    // Set again after opening, so the role is 2 here whatever opening made of the parameter.
    controller->currentMemberType = 2;
    const ChatMessagePtr own = listedMessage(group, Json{{"mType", "text"}, {"text", "mine"}});
    const ChatMessagePtr others = othersMessage(group, Json{{"mType", "text"}, {"text", "theirs"}});
    ChatTopController::moreSelectMessage(*controller);
    // An own message is ticked along with the foreign one: a single message of another member
    // stops the whole delete, and the own one is not deleted alone.
    ChatTopController::addMessageCheckItem(*controller, own);
    ChatTopController::addMessageCheckItem(*controller, others);
    server.clearRequests();
    EXPECT_FALSE(testing_support::await(ChatTopController::sureDeleteMoreMessage(*controller)));
    EXPECT_TRUE(server.requestsTo(kDeletePath).empty());
    EXPECT_EQ(toasts.back(), QStringLiteral("Messages of other members cannot be deleted"));
}

TEST_F(PinsAndDeleteTest, ABulkDeletePublishesOnlyAfterTheServerDeletedTheTickedTokensInTickOrder) {
    const ChatMessagePtr a = listedMessage(peer, Json{{"mType", "text"}, {"text", "a"}});
    const ChatMessagePtr b = listedMessage(peer, Json{{"mType", "text"}, {"text", "b"}});
    ChatTopController::moreSelectMessage(*controller);
    // Ticked in the reverse of the listing order, so that tick order and list order can be told
    // apart in the request and in the notice.
    ChatTopController::addMessageCheckItem(*controller, b);
    ChatTopController::addMessageCheckItem(*controller, a);

    server.on(kDeletePath, ApiAnswer::failure(1, QStringLiteral("not deleted")));
    EXPECT_FALSE(testing_support::await(ChatTopController::sureDeleteMoreMessage(*controller)));
    drain();
    EXPECT_TRUE(noticesOn(kPeerChannel, "delete_only").empty()) << "nothing is published for a failure";
    EXPECT_EQ(controller->selectedMessages.size(), 2u) << "the messages stay ticked";
    EXPECT_NE(app::MessageModelExt::getChatMessageByTimeToken(*peer, a->timetoken), nullptr);
    EXPECT_TRUE(extensions.removals.empty());

    server.on(kDeletePath, ApiAnswer::success());
    // Nothing is ticked again in between: this attempt works on the selection that the failed one
    // left in place.
    EXPECT_TRUE(testing_support::await(ChatTopController::sureDeleteMoreMessage(*controller)));
    published(kPeerChannel, 1);
    const Json body = server.requestsTo(kDeletePath).back().json();
    EXPECT_EQ(body.at("time_token_list"), Json::array({b->timetoken, a->timetoken}));
    EXPECT_EQ(body.at("delete_type"), 1);
    EXPECT_EQ(body.at("message_id"), 0);
    EXPECT_EQ(body.at("chat_type"), 1);
    EXPECT_EQ(body.at("uuid"), kOwnUuid.toStdString());
    const std::vector<Json> notices = noticesOn(kPeerChannel, "delete_only");
    ASSERT_EQ(notices.size(), 1u);
    // Tokens travel here as numbers in an array, whereas the pin notice carries its single token
    // as decimal text.
    EXPECT_EQ(notices[0].at("ts"), Json::array({b->timetoken, a->timetoken})) << "integers";
    EXPECT_EQ(notices[0].at("mType"), "delete");
    // Success ends multi-select and empties the selection, the opposite of what the failure above
    // left.
    EXPECT_TRUE(controller->selectedMessages.empty());
    EXPECT_FALSE(controller->isMultiSelect.value());
}

} // namespace
