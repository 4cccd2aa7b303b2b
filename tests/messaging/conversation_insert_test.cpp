// Inserting messages into a conversation: de-duplication, day separators, the unread line, storing and
// counting, over a real conversation table.
#include "conversation_fixture.h"

#include "app/messaging/local_entries.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace conversation_test {
namespace {

class InsertTest : public ConversationTest {};

TEST_F(InsertTest, DuplicatesAreDroppedBeforeTheyAreListedOrStored) {
    const qint64 base = at(2024, 3, 7, 10);
    const Json hello{{"mType", "text"}, {"text", "hello"}};
    struct Case {
        const char* name;
        Json listed;
        qint64 offset;
        Json candidate;
        bool kept;
    };
    const Case cases[] = {
        {"same message id",
         {{"mType", "text"}, {"text", "a"}, {"messageId", 500}},
         50,
         {{"mType", "text"}, {"text", "b"}, {"messageId", 500}},
         false},
        {"same send time token",
         {{"mType", "text"}, {"text", "a"}, {"sendTimeToken", "600"}},
         60,
         {{"mType", "text"}, {"text", "b"}, {"sendTimeToken", "600"}},
         false},
        {"one unit later, same kind and text", hello, 1, hello, false},
        {"one unit earlier, same kind and text", hello, -1, hello, false},
        {"two units later, same kind and text", hello, 2, hello, true},
        {"one unit later, another text", hello, 1, {{"mType", "text"}, {"text", "hello!"}}, true},
        {"one unit later, another kind", hello, 1, {{"mType", "link"}, {"text", "hello"}}, true},
        {"message ids 0",
         {{"mType", "text"}, {"text", "a"}, {"messageId", 0}},
         70,
         {{"mType", "text"}, {"text", "b"}, {"messageId", 0}},
         true},
        // Ids and send tokens are each sender's own: two people's clients can make the same one.
        {"same message id from another sender",
         {{"mType", "text"}, {"text", "a"}, {"uuid", "u-a"}, {"messageId", 510}},
         55,
         {{"mType", "text"}, {"text", "b"}, {"uuid", "u-b"}, {"messageId", 510}},
         true},
        {"same send time token from another sender",
         {{"mType", "text"}, {"text", "a"}, {"uuid", "u-a"}, {"sendTimeToken", "610"}},
         65,
         {{"mType", "text"}, {"text", "b"}, {"uuid", "u-b"}, {"sendTimeToken", "610"}},
         true},
        {"same send time token from the same sender",
         {{"mType", "text"}, {"text", "a"}, {"uuid", "u-a"}, {"sendTimeToken", "620"}},
         66,
         {{"mType", "text"}, {"text", "b"}, {"uuid", "u-a"}, {"sendTimeToken", "620"}},
         false},
        {"same send time token, one naming no sender",
         {{"mType", "text"}, {"text", "a"}, {"uuid", "u-a"}, {"sendTimeToken", "630"}},
         67,
         {{"mType", "text"}, {"text", "b"}, {"uuid", nullptr}, {"sendTimeToken", "630"}},
         false},
        {"send time tokens 0",
         {{"mType", "text"}, {"text", "a"}, {"sendTimeToken", "0"}},
         80,
         {{"mType", "text"}, {"text", "b"}, {"sendTimeToken", "0"}},
         true},
    };
    int index = 0;
    for (const Case& c : cases) {
        conversation = MessageBody::create(0, QStringLiteral("chdup%1").arg(++index));
        insert(message(base, c.listed));
        const auto candidate = message(base + c.offset, c.candidate);
        insert(candidate);
        EXPECT_EQ(conversation->messages.containsKey(candidate->timetoken), c.kept) << c.name;
        settle();
        const app::Rows rows = await(database->selectMessageWithTimeToken(
            conversation->sendChannel, QString::number(candidate->timetoken)));
        EXPECT_EQ(!rows.empty(), c.kept) << c.name;
    }
}

TEST_F(InsertTest, OneSeparatorPerLocalDayAndNoneForAClearedHistory) {
    const qint64 morning = at(2024, 3, 7, 9);
    const qint64 evening = at(2024, 3, 7, 21);
    const qint64 nextDay = at(2024, 3, 8, 0, 5);
    insert(text(evening));
    insert(text(morning, "earlier"));
    insert(text(nextDay, "tomorrow"));
    EXPECT_EQ(listed(), (std::vector<std::string>{std::to_string(nextDay), "day", std::to_string(evening),
                                                  std::to_string(morning), "day"}));
    const ChatMessagePtr separator = ext::getChatMessageByIndex(*conversation, 1);
    ASSERT_TRUE(separator && separator->isTimeMessage);
    EXPECT_EQ(separator->timetoken, at(2024, 3, 8, 0));
    EXPECT_TRUE(separator->map->empty());
    EXPECT_FALSE(stored(separator->timetoken)) << "separators are never stored";

    const qint64 cleared = at(2024, 3, 9, 12);
    insert(message(cleared, {{"mType", "clearHistory"}}));
    EXPECT_EQ(listed().front(), std::to_string(cleared));
    EXPECT_EQ(listed().size(), 6u);
}

TEST_F(InsertTest, ControlKindsAreStoredButNotListed) {
    qint64 token = at(2024, 3, 7, 10);
    for (const char* kind : {"extension", "delete", "edit", "handleTransaction"}) {
        const auto control = message(++token, {{"mType", kind}, {"text", "x"}});
        insert(control);
        EXPECT_FALSE(conversation->messages.containsKey(control->timetoken)) << kind;
        EXPECT_TRUE(waitUntil([&] { return stored(control->timetoken); })) << kind;
        // Of these only an unread transaction update is counted unread.
        EXPECT_EQ(conversation->unReadChatList.count(control->timetoken),
                  std::string(kind) == "handleTransaction" ? 1u : 0u)
            << kind;
    }
    EXPECT_TRUE(listed().empty());

    // Not saved when asked not to; nothing at all without a kind or when deleted.
    const auto unsaved = text(++token);
    insert(unsaved, false);
    EXPECT_TRUE(conversation->messages.containsKey(unsaved->timetoken));
    EXPECT_FALSE(stored(unsaved->timetoken));
    for (const Json& map : {Json{{"text", "no kind"}}, Json{{"mType", ""}}, Json{{"mType", 3}}}) {
        const auto kindless = message(++token, map);
        insert(kindless);
        EXPECT_FALSE(conversation->messages.containsKey(kindless->timetoken)) << map.dump();
    }
    auto deleted = text(++token);
    deleted->deleteStatue = 2;
    insert(deleted);
    EXPECT_FALSE(conversation->messages.containsKey(deleted->timetoken));
    settle();
    EXPECT_FALSE(stored(deleted->timetoken));
}

TEST_F(InsertTest, ASecondUnreadLineReplacesTheFirst) {
    const qint64 token = at(2024, 3, 7, 10);
    const auto first = text(token);
    const auto second = text(token + 100, "later");
    insert(first);
    insert(second);
    insert(app::createUnReadMessage(*first));
    EXPECT_EQ(conversation->unReadLineTimeToken, token - 1);
    insert(app::createUnReadMessage(*second));
    EXPECT_EQ(conversation->unReadLineTimeToken, token + 99);
    EXPECT_EQ(listed(),
              (std::vector<std::string>{std::to_string(token + 100), "line", std::to_string(token), "day"}));
    EXPECT_FALSE(stored(token + 99)) << "the unread line is never stored";
    EXPECT_EQ(conversation->unReadChatList.count(token + 99), 0u);

    ext::removeUnReadMessage(*conversation);
    EXPECT_FALSE(conversation->unReadLineTimeToken);
    EXPECT_EQ(listed(),
              (std::vector<std::string>{std::to_string(token + 100), std::to_string(token), "day"}));
}

TEST_F(InsertTest, UnreadReceivedMessagesAreCountedAndTheOpenConversationReadsThem) {
    qint64 token = at(2024, 3, 7, 10);
    const auto own = text(++token, "mine", true);
    const auto read = message(++token, {{"mType", "text"}, {"text", "seen"}}, false, true);
    const auto unread = text(++token, "new");
    for (const auto& item : {own, read, unread}) {
        insert(item);
    }
    EXPECT_EQ(conversation->unReadChatList.size(), 1u);
    EXPECT_EQ(conversation->unReadChatList.count(unread->timetoken), 1u);
    EXPECT_EQ(open.readMarks, 0);
    ASSERT_TRUE(waitUntil([&] { return notices.shown.size() == 3; })) << "a new row is announced";

    // The open conversation marks what it shows read at once.
    store.current = kChannel;
    open.registered = true;
    insert(text(++token, "while open"));
    EXPECT_EQ(open.readMarks, 1);
    open.registered = false;
    insert(text(++token, "no controller"));
    EXPECT_EQ(open.readMarks, 1);
    ASSERT_TRUE(waitUntil([&] { return notices.shown.size() == 5u; })) << notices.shown.size();

    // A muted conversation stores without announcing.
    conversation->groupVoice = false;
    const auto muted = text(++token, "muted");
    insert(muted);
    ASSERT_TRUE(waitUntil([&] { return stored(muted->timetoken); }));
    settle();
    EXPECT_EQ(notices.shown.size(), 5u);
}

TEST_F(InsertTest, TheStoredRowOnlyGainsContinuityAndTakesTheSendState) {
    const qint64 token = at(2024, 3, 7, 10);
    const auto sent = text(token, "hi", true);
    insert(sent);
    ASSERT_TRUE(waitUntil([&] { return stored(token); }));
    EXPECT_EQ(rowsOf(token)[0]["isSendType"], 0);

    sent->continuousStatue = 3;
    sent->sendType.setValue(app::SendType::sendFailed);
    await(ext::insertMessageDataBase(conversation, sent));
    ASSERT_TRUE(waitUntil([&] { return rowsOf(token)[0]["continuousStatue"] == 3; }));
    EXPECT_EQ(rowsOf(token)[0]["isSendType"], 3);

    sent->continuousStatue = 1;
    await(ext::insertMessageDataBase(conversation, sent));
    settle();
    EXPECT_EQ(rowsOf(token)[0]["continuousStatue"], 3) << "never lowered";
    EXPECT_EQ(notices.shown, std::vector<qint64>{token}) << "announced once, for the new row";

    EXPECT_TRUE(await(ext::containsMessageOrLocal(conversation, token)));
    conversation->messages.clear();
    EXPECT_TRUE(await(ext::containsMessageOrLocal(conversation, token))) << "found in the table";
    EXPECT_FALSE(await(ext::containsMessageOrLocal(conversation, token + 1)));
}

TEST_F(InsertTest, ReKeyingMovesTheMessageAndItsRow) {
    const qint64 local = at(2024, 3, 7, 10);
    const qint64 service = local + 12345;
    const auto sent = text(local, "hi", true);
    insert(sent);
    ASSERT_TRUE(waitUntil([&] { return stored(local); }));
    EXPECT_EQ(ext::updateTimeToken(conversation, local, service), sent);
    EXPECT_EQ(sent->timetoken, service);
    ASSERT_TRUE(waitUntil([&] { return conversation->messages.containsKey(service) && stored(service); }));
    EXPECT_FALSE(conversation->messages.containsKey(local));
    EXPECT_TRUE(waitUntil([&] { return !stored(local); }));
    EXPECT_FALSE(ext::updateTimeToken(conversation, local, service + 1));
}

TEST_F(InsertTest, AChannelThatCannotNameATableGetsNoConversation) {
    for (const QString& channel :
         {QStringLiteral("ch'; DROP TABLE x; --"), QStringLiteral("ch/../x"), QStringLiteral("ch\"x")}) {
        logLines.clear();
        EXPECT_FALSE(MessageBody::create(0, channel)) << channel.toStdString();
        ASSERT_EQ(logLines.size(), 1);
        EXPECT_FALSE(logLines[0].contains(channel));

        // A record made by hand lists and stores nothing either.
        auto unlisted = std::make_shared<MessageBody>(0, channel);
        const auto item = text(at(2024, 3, 7, 10), "hello");
        await(ext::insertMessage(unlisted, item));
        await(ext::insertMessageDataBase(unlisted, item));
        EXPECT_FALSE(unlisted->messages.isNotEmpty());
        EXPECT_TRUE(unlisted->unReadChatList.empty());
    }
    settle();
    SQLite::Database file(dir.filePath(QStringLiteral("db/chself0001.db")).toStdString(),
                          SQLite::OPEN_READONLY);
    SQLite::Statement tables(file, "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'ch%'");
    EXPECT_FALSE(tables.executeStep()) << tables.getColumn(0).getString();
}

TEST(LocalEntries, SeparatorsAndUnreadLinesAroundATimeToken) {
    const qint64 token = at(2024, 3, 7, 15, 30) + 7;
    const auto day = app::createDayMessage(token);
    EXPECT_EQ(day->timetoken, at(2024, 3, 7, 0));
    EXPECT_TRUE(day->isTimeMessage);
    EXPECT_EQ(day->sendType.value(), app::SendType::sendSuccess);
    EXPECT_TRUE(day->map->empty());

    const auto message = std::make_shared<ChatMessage>(token, nullptr, QString(), QString(), 0);
    for (const auto& [line, expected] : {std::pair{app::createUnReadMessage(*message), token - 1},
                                         std::pair{app::createNextUnReadMessage(token), token + 1}}) {
        EXPECT_EQ(line->timetoken, expected);
        EXPECT_TRUE(line->isUnReadLine);
        EXPECT_TRUE(line->isRead);
        EXPECT_EQ(line->sendType.value(), app::SendType::planSend);
        EXPECT_EQ(*line->map, Json({{"mType", "read"}}));
    }
}

} // namespace
} // namespace conversation_test
