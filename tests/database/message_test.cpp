// Storing, paging, lists, searches and state changes of a conversation's messages.
#include "database_fixture.h"

#include <functional>
#include <map>

namespace database_test {
namespace {

using app::PageDirection;

// Raw SQL in NewestPagesOfManyTablesHoldEveryValueAPageReadHolds spells this name out, so a new
// name has to be changed there as well.
const QString kPeerTable = QStringLiteral("chpeer00000001");

// Gives decimal text, the form in which a token is stored: token(7) is "17000000000000007". The
// offsets used here all give 17 digits, so sorting the texts gives the same order as sorting the
// numbers, which the media list test relies on.
std::string token(int offset) {
    return std::to_string(kBaseToken + offset);
}

// The defaults describe a received, unread, visible text message; deleteStatue is not among them,
// so it is stored as NULL. Entries of extra are applied last: they replace a default of the same
// key or add a further one, so {"mType", "image"} changes just the kind and nullptr stores a NULL.
Row peerMessage(int offset, Row extra = Row::object()) {
    Row row = {{"timeToken", token(offset)},
               {"channel", kPeerTable.toStdString()},
               {"position", 0},
               {"mType", "text"},
               {"text", "hello"},
               {"isRead", false}};
    for (const auto& [key, value] : extra.items()) {
        row[key] = value;
    }
    return row;
}

class MessageTest : public DatabaseFixture {
protected:
    void SetUp() override { open(); }

    // Each insert is awaited before the next, so rows go in one by one in list order. A failed
    // ASSERT leaves this helper alone; the calling test goes on with the rows stored so far.
    void insertAll(const std::vector<Row>& rows) {
        for (const auto& row : rows) {
            ASSERT_GT(await(db.insertDataToDataBase(kPeerTable, row)), 0) << row.dump();
        }
    }
    // Any count of matches other than one gives a null Row, so is_null() on the result is how the
    // tests check that a message is gone. The lookup does not filter on deleteStatue, so softly
    // deleted rows are still returned.
    Row stored(int offset) {
        const Rows rows =
            await(db.selectMessageWithTimeToken(kPeerTable, QString::fromStdString(token(offset))));
        return rows.size() == 1 ? rows[0] : Row();
    }
    std::vector<std::string> tokens(std::initializer_list<int> offsets) {
        std::vector<std::string> out;
        for (int offset : offsets) {
            out.push_back(token(offset));
        }
        return out;
    }
};

TEST_F(MessageTest, ExistingTimeTokenLeavesTheStoredRowUnchanged) {
    const qint64 first = await(db.insertDataToDataBase(kPeerTable, peerMessage(1, {{"text", "original"}})));
    EXPECT_GT(first, 0);
    // A repeated token is not an error: the insert answers 0, where a stored row gives a positive
    // id, and the first text stays.
    EXPECT_EQ(await(db.insertDataToDataBase(kPeerTable, peerMessage(1, {{"text", "replacement"}}))), 0);
    EXPECT_EQ(stored(1).at("text"), "original");

    // Neighbouring tokens above 2^53 stay apart and exact, as do large integer columns.
    EXPECT_GT(await(db.insertDataToDataBase(kPeerTable, peerMessage(2, {{"messageId", 9007199254740993LL}}))),
              first);
    // Between 2^53 and 2^54 doubles lie 2 apart, so an odd token such as 17000000000000001 has no
    // double of its own. Likewise 9007199254740993 is 2^53 + 1, the first integer a double misses.
    // A detour through a double anywhere on the way would show here.
    EXPECT_EQ(stored(2).at("timeToken"), "17000000000000002");
    EXPECT_EQ(stored(2).at("messageId").get<std::int64_t>(), 9007199254740993LL);
    // A token given as a number is stored as its decimal text all the same.
    EXPECT_GT(await(db.insertDataToDataBase(kPeerTable, Row{{"timeToken", kBaseToken + 3}, {"isTop", true}})),
              0);
    EXPECT_EQ(stored(3).at("timeToken"), "17000000000000003");
    // SQLite has no boolean type: true goes in and the integer 1 comes back, so reads have to be
    // compared with numbers.
    EXPECT_EQ(stored(3).at("isTop"), 1);
}

TEST_F(MessageTest, InsertKeepsOnlyTheTablesColumnsAndNeedsAToken) {
    // An unknown key costs only itself: the insert still succeeds and the known columns of the
    // same row are kept.
    EXPECT_GT(await(db.insertDataToDataBase(kPeerTable,
                                            peerMessage(1, {{"notAColumn", 1}, {"sendProgress", 0.5}}))),
              0);
    EXPECT_EQ(stored(1).at("text"), "hello");
    EXPECT_FALSE(stored(1).contains("notAColumn"));

    // Starts the log afresh, so the lines checked below can only come from the refused insert that
    // follows.
    logLines.clear();
    EXPECT_EQ(await(db.insertDataToDataBase(kPeerTable, Row{{"text", "no token"}})), 0);
    // The prefix is compared literally with the tool's log line, so rewording that line means
    // changing it here and in the batch test.
    EXPECT_TRUE(loggedStartingWith(QStringLiteral("消息表 插入有报错")));
    EXPECT_TRUE(logLines.filter(QStringLiteral("no token")).isEmpty()) << "a message's text is never logged";
}

TEST_F(MessageTest, LookupByTimeTokenNeedsATokenAndATable) {
    insertAll({peerMessage(1)});
    EXPECT_TRUE(await(db.selectMessageWithTimeToken(kPeerTable, QString())).empty());
    EXPECT_TRUE(
        await(db.selectMessageWithTimeToken(QStringLiteral("chnothere"), QString::fromStdString(token(1))))
            .empty());
    // The lookup before this must not have made the table as a side effect. selectNewestPages
    // differs: it does create a table it is asked for and cannot find.
    EXPECT_FALSE(await(db.isTableExists(QStringLiteral("chnothere"))));
    EXPECT_EQ(await(db.selectMessageWithTimeToken(kPeerTable, QString::fromStdString(token(1)))).size(), 1u);
}

TEST_F(MessageTest, PagesFollowDirectionOrderLimitAndVisibility) {
    // Between them the rows cover the values of deleteStatue: NULL (1, 3, 4, 6, 8), 0 (7) and 3
    // (9) stay visible, while 1 (2) and 2 (5) hide a row. The control kinds are extension, edit
    // and delete.
    insertAll({
        peerMessage(1),
        peerMessage(2, {{"deleteStatue", 1}}),
        peerMessage(3, {{"mType", "extension"}}),
        peerMessage(4, {{"deleteStatue", nullptr}}),
        peerMessage(5, {{"deleteStatue", 2}}),
        peerMessage(6, {{"mType", "edit"}}),
        peerMessage(7, {{"deleteStatue", 0}}),
        peerMessage(8, {{"mType", "delete"}}),
        peerMessage(9, {{"deleteStatue", 3}}),
    });
    // The anchor itself is never part of a page. A true order means oldest first, and a true
    // showMessage leaves the control rows out.
    struct Case {
        const char* what;
        int limit;
        qint64 anchor;
        PageDirection direction;
        bool order;
        bool showMessage;
        std::vector<int> expected;
    };
    // The limit is applied after the filters. With limit 2 from now, 9 is taken, the control row 8
    // is passed over and 7 fills the page; cutting to two rows first would have left just 9. Older
    // than 7 gives 6, 4, 3, 1, because 5 is hidden.
    const std::vector<Case> cases{
        {"newest first from now", 20, kNowToken, PageDirection::down, false, false, {9, 8, 7, 6, 4, 3, 1}},
        {"without control rows", 20, kNowToken, PageDirection::down, false, true, {9, 7, 4, 1}},
        {"limit counts visible rows", 2, kNowToken, PageDirection::down, false, true, {9, 7}},
        {"older than the anchor", 20, kBaseToken + 7, PageDirection::down, false, false, {6, 4, 3, 1}},
        {"newer than the anchor, ascending",
         20,
         kBaseToken + 3,
         PageDirection::up,
         true,
         false,
         {4, 6, 7, 8, 9}},
        {"newer than the anchor, descending", 3, kBaseToken + 3, PageDirection::up, false, true, {9, 7, 4}},
        {"the one neighbour below", 1, kBaseToken + 4, PageDirection::down, false, false, {3}},
        {"nothing beyond the newest", 20, kBaseToken + 9, PageDirection::up, false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Rows page = await(
            db.selectLoadMoreMessage(kPeerTable, c.limit, c.anchor, c.direction, c.order, c.showMessage));
        std::vector<std::string> expected;
        for (int offset : c.expected) {
            expected.push_back(token(offset));
        }
        EXPECT_EQ(tokensOf(page), expected);
    }
}

TEST_F(MessageTest, NewestPagesOfManyTablesHoldEveryValueAPageReadHolds) {
    // Values of each kind SQLite keeps: an integer past 2^53, text beyond ASCII, a real, a blob, NULLs;
    // a control row and a deleted one, which no page shows.
    insertAll({peerMessage(1, {{"size", 9007199254740993}, {"text", "grüße 你好"}}),
               peerMessage(2, {{"timeLength", 0.1}, {"mType", "voice"}}),
               peerMessage(3, {{"mType", "extension"}}), peerMessage(4, {{"deleteStatue", 2}}),
               peerMessage(5)});
    // The tool lets go of the file before it is edited through a connection of its own, and reads
    // the result only after opening it again.
    await(db.closeDataBase());
    {
        // The enclosing block ends this connection before open() runs, so the two never hold the
        // file at the same time.
        auto file = rawFile(filePath());
        // The blob begins with a zero byte, so reading it as zero-terminated text would lose all
        // of it.
        file.exec("UPDATE \"chpeer00000001\" SET url = x'00ff10' WHERE timeToken = '" + token(1) + "'");
        // A table of an older version, without most of today's columns.
        file.exec("CREATE TABLE \"chold0001\" (\"timeToken\" TEXT PRIMARY KEY, \"text\" TEXT, \"mType\" TEXT, "
                  "\"deleteStatue\" INT)");
        file.exec("INSERT INTO \"chold0001\" VALUES ('" + token(7) + "', 'old', 'text', NULL)");
    }
    open();
    const QString oldTable = QStringLiteral("chold0001");
    // One page comes back for each table asked for, in the order asked, so pages[2] belongs to the
    // table that does not exist yet.
    const std::vector<Rows> pages =
        await(db.selectNewestPages({kPeerTable, oldTable, QStringLiteral("chnone0001")}, 2, kNowToken));
    ASSERT_EQ(pages.size(), 3U);
    // From the top: 5 is taken, 4 is deleted, 3 is a control row, and 2 fills the limit of two.
    EXPECT_EQ(tokensOf(pages[0]), tokens({5, 2}));
    EXPECT_EQ(pages[0],
              await(db.selectLoadMoreMessage(kPeerTable, 2, kNowToken, PageDirection::down, false, true)));
    // Row 1, with the large integer, the non-ASCII text and the blob, lies beyond the limit of 2
    // above. Only this read with room for 20 rows brings it into the comparison.
    EXPECT_EQ(await(db.selectNewestPages({kPeerTable}, 20, kNowToken))[0],
              await(db.selectLoadMoreMessage(kPeerTable, 20, kNowToken, PageDirection::down, false, true)));
    // The old table has four columns, yet its page has to equal the one from the ordinary page
    // read, whatever that gives for the columns the table was made without.
    EXPECT_EQ(pages[1],
              await(db.selectLoadMoreMessage(oldTable, 2, kNowToken, PageDirection::down, false, true)));
    EXPECT_EQ(pages[1].size(), 1U);
    // A conversation without a table gets one, and no rows.
    EXPECT_TRUE(pages[2].empty());
    EXPECT_TRUE(await(db.isTableExists(QStringLiteral("chnone0001"))));
}

TEST_F(MessageTest, AllAndUnreadListsHideDeletedAndControlRows) {
    insertAll({
        peerMessage(1, {{"isRead", true}}),
        peerMessage(2),
        peerMessage(3, {{"position", 1}}),
        peerMessage(4, {{"deleteStatue", 2}}),
        peerMessage(5, {{"mType", "extension"}}),
    });
    // The full list runs newest first and drops the deleted 4 and the extension row 5. Read state
    // and position play no part in it, so the read 1 and the sent 3 both stay.
    EXPECT_EQ(tokensOf(await(db.selectAllMessage(kPeerTable))), tokens({3, 2, 1}));
    // The unread list runs oldest first. It leaves out 1 (read), 3 (position 1, a sent message)
    // and 4 (deleted), but the unread extension row 5 does count.
    EXPECT_EQ(tokensOf(await(db.selectUnreadMessages(kPeerTable))), tokens({2, 5}));
}

TEST_F(MessageTest, ClearingHidesEveryListButKeepsRowsForLookup) {
    insertAll({peerMessage(1), peerMessage(2, {{"mType", "image"}}), peerMessage(3, {{"mType", "file"}}),
               peerMessage(4, {{"mType", "video"}})});
    await(db.clearAllMessage(kPeerTable));

    EXPECT_TRUE(await(db.selectLoadMoreMessage(kPeerTable, 20, kNowToken, PageDirection::down)).empty());
    EXPECT_TRUE(await(db.selectAllMessage(kPeerTable)).empty());
    EXPECT_TRUE(await(db.selectUnreadMessages(kPeerTable)).empty());
    // Rows 2, 3 and 4 were given media kinds so that this list and the file list would have
    // something to show had clearing missed them. All four rows carry the default text "hello" for
    // the same reason in the search below.
    EXPECT_TRUE(await(db.selectImageAndVideoMessage(kPeerTable)).empty());
    EXPECT_TRUE(await(db.selectFileMessage(kPeerTable)).empty());
    EXPECT_TRUE(await(db.selectTextMessage(kPeerTable, QStringLiteral("hello"), {})).empty());
    // Clearing marks rows with deleteStatue 1, unlike the deletion of a single message, which
    // marks with 2. Both values hide a row from the lists.
    for (int offset : {1, 2, 3, 4}) {
        EXPECT_EQ(stored(offset).value("deleteStatue", 0), 1);
    }
}

TEST_F(MessageTest, ReadMarksTouchOnlyReceivedRowsUpToTheToken) {
    insertAll({peerMessage(1), peerMessage(2, {{"position", 1}}), peerMessage(3), peerMessage(4),
               peerMessage(5, {{"position", 1}})});
    // The bound is inclusive: row 3 carries exactly this token and becomes read, while 4 lies just
    // past it.
    await(db.modifyMessageRead(kPeerTable, kBaseToken + 3));

    // Rows 2 and 5 have position 1 and keep isRead 0 on either side of the bound, so position
    // decides as well as the token.
    const std::map<int, int> expected{{1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 0}};
    for (const auto& [offset, isRead] : expected) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(stored(offset).at("isRead"), isRead);
    }
    // Rows 2 and 5 also have isRead 0 but were sent, so they do not count as unread; only the
    // received row 4 is left.
    EXPECT_EQ(tokensOf(await(db.selectUnreadMessages(kPeerTable))), tokens({4}));
}

TEST_F(MessageTest, MediaListsFollowTheOwnKindOfReplies) {
    struct Kind {
        int offset;
        const char* mType;
        const char* replyType;
    };
    // For "reply" and "@" rows the replyType decides which list they join; for other kinds it is
    // ignored, so the text row 10 is no image. The "@" row 7 counts as a video, but the "@" row 8
    // is not in the file list, which takes "file" rows and "reply" rows only.
    const std::vector<Kind> kinds{
        {1, "image", ""},      {2, "video", ""},      {3, "file", ""},   {4, "reply", "image"},
        {5, "reply", "video"}, {6, "reply", "file"},  {7, "@", "video"}, {8, "@", "file"},
        {9, "reply", "text"},  {10, "text", "image"},
    };
    for (const auto& kind : kinds) {
        insertAll({peerMessage(kind.offset, {{"mType", kind.mType}, {"replyType", kind.replyType}})});
    }
    insertAll({peerMessage(11, {{"mType", "image"}, {"deleteStatue", 2}})});

    // Sorting takes the order of these lists out of the comparison, so this test fixes which rows
    // they hold and not how they are arranged.
    const auto sorted = [](Rows rows) {
        auto t = tokensOf(rows);
        std::sort(t.begin(), t.end());
        return t;
    };
    EXPECT_EQ(sorted(await(db.selectImageAndVideoMessage(kPeerTable))), tokens({1, 2, 4, 5, 7}));
    EXPECT_EQ(sorted(await(db.selectImageMessage(kPeerTable))), tokens({1, 4}));
    EXPECT_EQ(sorted(await(db.selectVideoMessage(kPeerTable))), tokens({2, 5, 7}));
    EXPECT_EQ(sorted(await(db.selectFileMessage(kPeerTable))), tokens({3, 6}));
}

TEST_F(MessageTest, TextSearchMatchesTheTextAsShown) {
    // A mention shows the friend's remark, else the nickname, else the name in the mention itself.
    // So 501 is shown as Boss, 502 as Carl because the remark is empty, and 777, who is no friend
    // here, as Dora. The ids are a number and a string on purpose: both forms must match the
    // numeric userId of a mention.
    const Rows friends{
        {{"userId", 501}, {"nickName", "Annie"}, {"friendRemark", "Boss"}},
        {{"userId", "502"}, {"nickName", "Carl"}, {"friendRemark", ""}},
    };
    insertAll({
        peerMessage(1, {{"text", "lunch at noon"}}),
        peerMessage(2, {{"mType", "link"}, {"text", "lunch https://x"}}),
        peerMessage(3, {{"mType", "reply"}, {"replyType", "text"}, {"text", "lunch too"}}),
        peerMessage(4, {{"mType", "reply"}, {"replyType", "image"}, {"text", "lunch picture"}}),
        // "@Boss please ~`@Carl and @Dora" once the mentions are put back.
        peerMessage(
            5, {{"mType", "@"},
                {"text", "please ~`and "},
                {"userList", R"({"index":0,"userId":501,"name":"Ann"}~{"index":"1","userId":502,"name":"C"}~)"
                             R"({"index":2,"userId":777,"name":"Dora"})"}}),
        peerMessage(6, {{"mType", "reply"},
                        {"replyType", "@"},
                        {"text", "see"},
                        {"userList", R"(not json~{"index":1,"userId":502})"}}),
        peerMessage(7, {{"text", "lunch hidden"}, {"deleteStatue", 2}}),
        // Two mentions at one position stand together: "Hi@Boss@Dora see".
        peerMessage(8, {{"mType", "@"},
                        {"text", "Hi~`see"},
                        {"userList", R"({"index":"1","userId":501,"name":"A"}~{"index":1,"userId":777,"name":"Dora"})"}}),
    });
    struct Case {
        const char* search;
        std::vector<int> expected;
    };
    // "Annie" finds nothing because the remark Boss replaces that nickname. Row 6 reads
    // "see@Carl": its unreadable first entry is skipped and the second still applies. "@Boss
    // @Dora" fails on the space, as the two names touch in row 8. An empty search matches every
    // searchable row, which shows that the link 2, the image reply 4 and the deleted 7 are never
    // candidates.
    const std::vector<Case> cases{
        {"lunch", {1, 3}}, {"@Boss please", {5}}, {"@Carl and", {5}},
        {"@Dora", {5, 8}}, {"Annie", {}},      {"see@Carl", {6}},     {"nothing like this", {}},
        {"Hi@Boss@Dora see", {8}}, {"@Boss @Dora", {}}, {"", {1, 3, 5, 6, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        std::vector<std::string> expected;
        for (int offset : c.expected) {
            expected.push_back(token(offset));
        }
        // The lists are compared unsorted, so the search must also return its matches oldest
        // first.
        EXPECT_EQ(tokensOf(await(db.selectTextMessage(kPeerTable, QString::fromUtf8(c.search), friends))),
                  expected);
    }
}

TEST_F(MessageTest, StateChangesTouchOnlyTheGivenRow) {
    struct Case {
        const char* column;
        std::function<QCoro::Task<>(DataBaseTool&, qint64)> change;
        Row expected;
    };
    // The expected values also fix the stored type: isKeep is kept as the text "1", whereas isTop
    // and isRead come back as the integer 1.
    const std::vector<Case> cases{
        {"isSendType", [](DataBaseTool& d, qint64 t) { return d.modifySendType(kPeerTable, t, 2); }, 2},
        {"continuousStatue",
         [](DataBaseTool& d, qint64 t) { return d.modifyContinuousStatue(kPeerTable, t, 1); }, 1},
        {"isKeep",
         [](DataBaseTool& d, qint64 t) { return d.modifyKeepStatue(kPeerTable, t, QStringLiteral("1")); },
         "1"},
        {"isTop", [](DataBaseTool& d, qint64 t) { return d.modifyMessageTop(kPeerTable, t, true); }, 1},
        {"isRead", [](DataBaseTool& d, qint64 t) { return d.modifyMessageReadWithTimeToken(kPeerTable, t); },
         1},
        {"deleteStatue", [](DataBaseTool& d, qint64 t) { return d.virtualDeleteOnlyMessage(t, kPeerTable); },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        // Every case starts from a new table. Otherwise the inserts would meet existing tokens and
        // answer 0, and row 2 would still carry the change of the case before.
        await(db.deleteTable(kPeerTable));
        insertAll({peerMessage(1, {{"isTop", false}}), peerMessage(2, {{"isTop", true}}),
                   peerMessage(3, {{"isTop", false}})});
        // Whole rows are kept, not just the changed column, so a write that strays to a neighbour
        // is noticed in whichever column it lands.
        const Row before1 = stored(1);
        const Row before3 = stored(3);
        // Not awaited, as callers do: the next read still sees the change.
        (void)c.change(db, kBaseToken + 2);
        EXPECT_EQ(stored(2).at(c.column), c.expected);
        EXPECT_EQ(stored(1), before1);
        EXPECT_EQ(stored(3), before3);
    }

    (void)db.modifyMessageTop(kPeerTable, kBaseToken + 2, false);
    // Row 2 of the last case was inserted with isTop true, so this is where the write is seen to
    // turn a value over, from 1 to 0.
    EXPECT_EQ(stored(2).at("isTop"), 0);
}

TEST_F(MessageTest, EditWritesEveryColumnOfTheRowMap) {
    insertAll({peerMessage(1), peerMessage(2)});
    // The token in the map picks the row and the other keys are written to it. Columns the map
    // does not name, such as text, keep their value.
    await(db.updateMessageEditWStatus(kPeerTable, Row{{"timeToken", token(1)},
                                                      {"descriptionText", "edited"},
                                                      {"isEdit", 1},
                                                      {"editTime", 17100000000000000LL}}));
    const Row row = stored(1);
    EXPECT_EQ(row.at("descriptionText"), "edited");
    EXPECT_EQ(row.at("isEdit"), 1);
    EXPECT_EQ(row.at("editTime").get<std::int64_t>(), 17100000000000000LL);
    EXPECT_EQ(row.at("text"), "hello");
    EXPECT_TRUE(stored(2).at("descriptionText").is_null());
}

TEST_F(MessageTest, DeletionsSoftAndHard) {
    insertAll({peerMessage(1), peerMessage(2), peerMessage(3), peerMessage(4)});
    // The bound is exclusive here, unlike in modifyMessageRead: 1 and 2 are hidden, and 3, which
    // carries the given token, stays.
    await(db.virtualDeleteMessagesOnLastTime(kPeerTable, kBaseToken + 3));
    EXPECT_EQ(tokensOf(await(db.selectLoadMoreMessage(kPeerTable, 20, kNowToken, PageDirection::down))),
              tokens({4, 3}));

    // This removes the row itself, so even the lookup by token, which still finds softly deleted
    // rows, comes back empty.
    await(db.deleteOnlyMessage(kPeerTable, kBaseToken + 4));
    EXPECT_TRUE(stored(4).is_null());
    EXPECT_FALSE(stored(3).is_null());

    await(db.deleteTable(kPeerTable));
    EXPECT_FALSE(await(db.isTableExists(kPeerTable)));
}

TEST_F(MessageTest, WithoutAnOpenDatabaseWritesDoNothingAndListsFail) {
    insertAll({peerMessage(1)});
    await(db.closeDataBase());

    (void)db.modifySendType(kPeerTable, kBaseToken + 1, 3);
    (void)db.clearAllMessage(kPeerTable);
    await(db.modifyMessageRead(kPeerTable, kNowToken));
    // Without a database, single inserts answer 0 and lookups answer an empty list, while the two
    // lists below throw DatabaseError. A caller of those lists therefore has to expect an
    // exception.
    EXPECT_EQ(await(db.insertDataToDataBase(kPeerTable, peerMessage(2))), 0);
    EXPECT_TRUE(await(db.selectMessageWithTimeToken(kPeerTable, QString::fromStdString(token(1)))).empty());
    EXPECT_TRUE(failsWith<app::DatabaseError>(db.selectAllMessage(kPeerTable)));
    EXPECT_TRUE(failsWith<app::DatabaseError>(db.selectTextMessage(kPeerTable, QStringLiteral("x"), {})));

    // Opening again shows that the writes were dropped and not kept for later: row 1 still has its
    // inserted values and row 2 does not exist.
    open();
    const Row row = stored(1);
    EXPECT_EQ(row.at("isSendType"), nullptr);
    EXPECT_EQ(row.at("deleteStatue"), nullptr);
    EXPECT_EQ(row.at("isRead"), 0);
    EXPECT_TRUE(stored(2).is_null());
}

TEST_F(MessageTest, BatchStoresEachRowAsASingleInsertWould) {
    insertAll({peerMessage(2, {{"text", "stored before"}})});
    logLines.clear();
    const Rows batch{
        peerMessage(1),
        peerMessage(2, {{"text", "replacement"}}), // already stored: left as it was
        Row{{"text", "no token"}},                 // refused on its own, the others still go in
        peerMessage(3, {{"notAColumn", 1}}),
        peerMessage(1, {{"text", "twice in one batch"}}),
    };
    const std::vector<qint64> ids = await(db.insertMessagesToDataBase(kPeerTable, batch));
    // The answer has one id per row at the same index, with 0 for a row not stored. Callers index
    // it by row, so refused rows must not shorten it.
    ASSERT_EQ(ids.size(), batch.size());
    EXPECT_GT(ids[0], 0);
    EXPECT_EQ(ids[1], 0);
    EXPECT_EQ(ids[2], 0);
    EXPECT_GT(ids[3], ids[0]);
    // A token repeated inside the batch is treated like one already in the table: the first copy
    // is stored, and the later one gets 0 and changes nothing.
    EXPECT_EQ(ids[4], 0);
    EXPECT_EQ(stored(1).at("text"), "hello");
    EXPECT_EQ(stored(2).at("text"), "stored before");
    EXPECT_FALSE(stored(3).contains("notAColumn"));
    // Only the row without a token is logged; the two repeated tokens are ordinary outcomes and
    // leave no line.
    EXPECT_EQ(logLines.filter(QStringLiteral("消息表 插入有报错")).size(), 1);

    // A conversation without a table gets one; a stale table is widened.
    const QString other = QStringLiteral("chbatchnew");
    EXPECT_GT(await(db.insertMessagesToDataBase(other, {peerMessage(1, {{"extraInfo", "{}"}})})).at(0), 0);
    EXPECT_EQ(
        await(db.selectMessageWithTimeToken(other, QString::fromStdString(token(1)))).at(0).at("extraInfo"),
        "{}");

    // Nothing without a database or with a refused name.
    EXPECT_EQ(await(db.insertMessagesToDataBase(QStringLiteral("ch\"x"), {peerMessage(9)})),
              std::vector<qint64>{0});
    await(db.closeDataBase());
    EXPECT_EQ(await(db.insertMessagesToDataBase(kPeerTable, {peerMessage(8), peerMessage(9)})),
              (std::vector<qint64>{0, 0}));
}

TEST_F(MessageTest, ShortAndLongResultsComeBackAlike) {
    // A short result is made into row maps by the asking thread, a long one on the database thread.
    Rows rows;
    // The values change type from row to row: row 5 has size 5.5 and a NULL fileName, row 6 has
    // the integer 6 and "file 6". Every messageId is above 2^53. The halves are exact in binary,
    // so comparing them for equality is sound.
    for (int i = 1; i <= 250; ++i) {
        rows.push_back(
            peerMessage(i, {{"size", i % 2 ? Row(i + 0.5) : Row(i)},
                            {"messageId", 9007199254740993LL + i},
                            {"fileName", i % 3 ? Row(nullptr) : Row("file " + std::to_string(i))}}));
    }
    const auto ids = await(db.insertMessagesToDataBase(kPeerTable, rows));
    ASSERT_EQ(std::count(ids.begin(), ids.end(), 0), 0);

    // The same checks run for each limit, so it makes no difference to them which thread built the
    // rows.
    for (const int limit : {20, 100, 101, 250}) {
        SCOPED_TRACE(limit);
        const Rows page = await(db.selectLoadMoreMessage(kPeerTable, limit, kNowToken, PageDirection::down));
        ASSERT_EQ(page.size(), static_cast<std::size_t>(limit));
        for (std::size_t k = 0; k < page.size(); ++k) {
            // Pages run newest first: k = 0 is row 250, and with limit 20 the last one, k = 19, is
            // row 231.
            const int i = 250 - static_cast<int>(k);
            const Row& row = page[k];
            ASSERT_EQ(row.at("timeToken"), token(i));
            // A row map has an entry for every column of the table, NULL ones included, so callers
            // can use at() on any of them.
            EXPECT_EQ(row.size(), app::MessageRow::tableFields().size());
            EXPECT_EQ(row.at("size"), i % 2 ? Row(i + 0.5) : Row(i));
            EXPECT_EQ(row.at("messageId").get<std::int64_t>(), 9007199254740993LL + i);
            EXPECT_EQ(row.at("fileName"), i % 3 ? Row(nullptr) : Row("file " + std::to_string(i)));
            EXPECT_EQ(row.at("text"), "hello");
        }
    }
    EXPECT_EQ(await(db.selectAllMessage(kPeerTable)).size(), 250u);
}

TEST_F(MessageTest, KeptStatementsFollowTheTableAsItIsDroppedAndMadeAgain) {
    insertAll({peerMessage(1), peerMessage(2)});
    EXPECT_EQ(tokensOf(await(db.selectLoadMoreMessage(kPeerTable, 20, kNowToken, PageDirection::down))),
              tokens({2, 1}));
    await(db.deleteTable(kPeerTable));
    // Once its table is dropped, a lookup that could be answered before gives an empty list and
    // not an error.
    EXPECT_TRUE(await(db.selectMessageWithTimeToken(kPeerTable, QString::fromStdString(token(1)))).empty());

    // The next message makes the table again, and the same reads now read the new one.
    insertAll({peerMessage(3)});
    // This is the same call with the same arguments as before the drop. Rows 1 and 2 must not come
    // back with the new table.
    EXPECT_EQ(tokensOf(await(db.selectLoadMoreMessage(kPeerTable, 20, kNowToken, PageDirection::down))),
              tokens({3}));
    EXPECT_EQ(stored(3).at("text"), "hello");
}

TEST_F(MessageTest, AMissingTableFailsTheListsThatNeedIt) {
    // failureOf only shows that some exception was thrown, not which one. The page read below
    // differs from this list: for a missing table it answers with no rows.
    EXPECT_NE(failureOf(db.selectAllMessage(QStringLiteral("chnotable"))), nullptr);
    EXPECT_TRUE(
        await(db.selectLoadMoreMessage(QStringLiteral("chnotable"), 20, kNowToken, PageDirection::down))
            .empty());
}

} // namespace
} // namespace database_test
