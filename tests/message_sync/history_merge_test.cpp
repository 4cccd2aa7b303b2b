/*
 * Merges lists of server messages into one conversation and checks what ends up in its list, its
 * table rows, the receipts sent and the control messages handled. A test first puts messages in
 * place, then builds the server's copies with the same time tokens and merges them as live
 * messages or as a history page. The token is what links a copy to the message already there.
 * settle is called where pending work has to finish before the next step or check.
 */
#include "sync_fixture.h"

#include "app/messaging/history_merge.h"
#include "app/service/records/message_values.h"

namespace sync_test {
namespace {

using app::message_values::decimalOf;
namespace Merge = app::MessageToolController;

const QString kChannel = QStringLiteral("chpeer0001");
const qint64 kBase = 17000000000002000;

// Only builds the message and neither lists nor stores it. position is left unset, so whether a
// message is own must be worked out from its uuid during the merge.
ChatMessagePtr server(qint64 timeToken, Json map, bool isRead = false, int deleteStatue = 0) {
    app::ChatMessage::Options flags;
    flags.isRead = isRead;
    flags.deleteStatue = deleteStatue;
    return std::make_shared<ChatMessage>(timeToken, std::make_shared<app::MessageMap>(std::move(map)),
                                         QString(), QString(), 0, flags);
}

Json text(const QString& uuid, const char* body = "x") {
    return Json{{"mType", "text"}, {"text", body}, {"uuid", uuid.toStdString()}};
}

class HistoryMerge : public SyncTest {
protected:
    void SetUp() override {
        SyncTest::SetUp();
        conversation = friendConversation(kChannel, 2001);
    }
    // Merges as live messages unless a test asks for a history page. An empty list gives false.
    bool merge(std::vector<ChatMessagePtr> list, int value = Merge::kLive) {
        return mergeNet(std::move(list), conversation, value);
    }
    // Reads the table and not the listed message. A column that holds no decimal number gives -1.
    int continuity(qint64 timeToken) {
        return int(decimalOf(row(kChannel, timeToken)["continuousStatue"]).value_or(-1));
    }
    MessageBodyPtr conversation;
};

// Sends one page with a message for each situation: held, stored only, deleted, new, a control
// message, and one without a kind.
TEST_F(HistoryMerge, APageIsListedStoredOrLeftAloneByWhatIsAlreadyThere) {
    EXPECT_FALSE(merge({}));
    ChatMessagePtr held = listed(conversation, kBase, text(kPeerUuid));
    held->isRead = false;
    // A stored row not listed, and a stored row deleted.
    listed(conversation, kBase + 1, text(kPeerUuid, "stored"));
    // Takes the message out of the list only. Its row stays, which is what the merge has to find.
    conversation->messages.remove(kBase + 1);
    listed(conversation, kBase + 2, text(kPeerUuid, "deleted"));
    app::MessageModelExt::removeMessageByTimeToken(conversation, kBase + 2);
    settle();

    EXPECT_TRUE(
        merge({server(kBase, text(kPeerUuid), true), server(kBase + 1, text(kPeerUuid, "stored")),
               server(kBase + 2, text(kPeerUuid, "deleted")), server(kBase + 3, text(kOwnUuid, "new")),
               server(kBase + 4, Json{{"mType", "extension"}, {"text", "read"}}),
               server(kBase + 5, Json{{"text", "no kind"}})}));
    EXPECT_FALSE(held->isRead) << "a held message is left alone by a live merge, read or not";
    EXPECT_TRUE(conversation->messages.containsKey(kBase + 1)) << "listed again from its row";
    EXPECT_FALSE(conversation->messages.containsKey(kBase + 2)) << "a deleted row stays deleted";
    const ChatMessagePtr fresh = app::MessageModelExt::getChatMessageByTimeToken(*conversation, kBase + 3);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->position);
    EXPECT_FALSE(row(kChannel, kBase + 3).is_null()) << "stored";
    EXPECT_FALSE(conversation->messages.containsKey(kBase + 4))
        << "a control message is executed, not listed";
    EXPECT_FALSE(conversation->messages.containsKey(kBase + 5));
    // The message without a kind must not be handed on as a control message either, so exactly one
    // is expected.
    ASSERT_EQ(controls.handled.size(), 1u);
    EXPECT_EQ(controls.handled[0], std::make_pair(kBase + 4, kChannel));
    // The newest listed message sets the time. The later tokens + 4 and + 5 were not listed and
    // must not count.
    EXPECT_EQ(conversation->updateTime(), kBase + 3);
}

TEST_F(HistoryMerge, AHistoryPageBringsTheServersStatesAndMarksItsEdges) {
    ChatMessagePtr theirs = listed(conversation, kBase + 10, text(kPeerUuid));
    theirs->isRead = false;
    // An unread message is known in two places, its own flag and this list, so both are set up.
    conversation->unReadChatList[theirs->timetoken] = theirs;
    ChatMessagePtr own = listed(conversation, kBase + 20, text(kOwnUuid));
    own->isRead = false;
    ChatMessagePtr gone = listed(conversation, kBase + 30, text(kPeerUuid));
    // Beyond the page's newer end lies a row of another page; beyond its older end, a live row.
    listed(conversation, kBase + 40, text(kPeerUuid, "other page"));
    // Marks the row as part of an earlier page, so the new page has a neighbour to join at its
    // newer end.
    await(database->modifyContinuousStatue(kChannel, kBase + 40, Merge::kHistoryPage));
    listed(conversation, kBase + 1, text(kPeerUuid, "live"));

    // Newest first, so + 30 is the upper edge and + 10 the lower one. The last argument of the
    // first message marks it deleted on the server.
    std::vector<ChatMessagePtr> page{server(kBase + 30, text(kPeerUuid), false, 1),
                                     server(kBase + 20, text(kOwnUuid), true),
                                     server(kBase + 10, text(kPeerUuid), true)};
    EXPECT_TRUE(merge(page, Merge::kHistoryPage));
    settle();
    EXPECT_TRUE(theirs->isRead) << "read up to the partner's message";
    ASSERT_FALSE(receipts.sent.empty());
    EXPECT_EQ(receipts.sent.back(), std::make_pair(kChannel, kBase + 10));
    EXPECT_TRUE(own->isRead);
    EXPECT_TRUE(app::message_values::isOne(row(kChannel, kBase + 20)["isRead"]));
    EXPECT_FALSE(conversation->messages.containsKey(kBase + 30)) << "deleted on the server";
    EXPECT_EQ(own->continuousStatue, Merge::kHistoryPage);
    // + 20 lies inside the page. + 30 meets the page row at + 40 and so counts as inside too,
    // though it is no longer listed. + 10 has only a live row below it and stays an edge.
    EXPECT_EQ(continuity(kBase + 20), Merge::kHistoryPage);
    EXPECT_EQ(continuity(kBase + 30), Merge::kHistoryPage) << "the up edge touches another page";
    EXPECT_EQ(continuity(kBase + 10), Merge::kPageDownEdge);
    EXPECT_EQ(theirs->continuousStatue, Merge::kPageDownEdge);
}

// The server's unread state must not undo a local read, nor cause new receipts.
TEST_F(HistoryMerge, AHistoryPageThatStillCountsReadMessagesUnreadReadsNothingAgain) {
    // Read here, still unread in the server's copies: the server has not taken in the receipt yet.
    std::vector<ChatMessagePtr> page;
    for (int step = 0; step < 3; ++step) {
        const qint64 token = kBase + 100 + step * 10;
        ChatMessagePtr held = listed(conversation, token, text(kPeerUuid));
        held->isRead = true;
        page.push_back(server(token, text(kPeerUuid), false));
    }
    // Starts from an empty unread list, so nothing but the merge could give a reason for a
    // receipt.
    conversation->unReadChatList.clear();
    EXPECT_TRUE(merge(page, Merge::kHistoryPage));
    settle();
    EXPECT_TRUE(receipts.sent.empty()) << "no receipt per message of the page";
    for (const ChatMessagePtr& message : page) {
        const ChatMessagePtr held =
            app::MessageModelExt::getChatMessageByTimeToken(*conversation, message->timetoken);
        ASSERT_TRUE(held);
        EXPECT_TRUE(held->isRead);
    }
}

TEST_F(HistoryMerge, LocalRowsAreListedWithoutBeingStoredAgain) {
    listed(conversation, kBase, text(kPeerUuid, "a"));
    listed(conversation, kBase + 1, text(kPeerUuid, "b"));
    // Empties the list while the rows stay in the table, as allRows reads them back next.
    app::MessageModelExt::messagesClear(*conversation);
    app::Rows rows = allRows(kChannel);
    // A row whose token cannot be read must not keep the two good ones from being listed.
    rows.push_back(app::Row{{"timeToken", "garbage"}});
    await(Merge::setLocalMessage(rows, conversation));
    EXPECT_TRUE(conversation->messages.containsKey(kBase));
    EXPECT_TRUE(conversation->messages.containsKey(kBase + 1));
}

} // namespace
} // namespace sync_test
