// The database file, its version and the widening of older tables.
#include "database_fixture.h"

#include "app/service/database/row_forms.h"

#include <QFile>

namespace database_test {
namespace {

using app::FriendRow;
using app::GroupRow;
using app::MessageRow;

// The list comes in by value, so erasing changes a private copy and the remaining names keep their
// order. A name in removed that the list does not hold is simply ignored.
std::vector<std::string> without(std::vector<std::string> names, const std::vector<std::string>& removed) {
    std::erase_if(names, [&](const std::string& n) {
        return std::find(removed.begin(), removed.end(), n) != removed.end();
    });
    return names;
}

// A CREATE TABLE column list of the given columns with their message-table types.
std::string messageColumnsSql(const std::vector<std::string>& names) {
    // The loop runs over the table's own fields and not over names, so the columns come out in
    // declared order whatever the order of names, and a name that the message table lacks drops
    // out without an error.
    std::string sql;
    for (const auto& field : MessageRow::tableFields()) {
        if (std::find(names.begin(), names.end(), field.name) != names.end()) {
            // The comma goes before a piece, and the first piece gets none: two fields a and b
            // give "a" TYPE,"b" TYPE. The second pair of parentheses makes a std::string first;
            // without it the line would add two character pointers and not compile.
            sql += (sql.empty() ? "" : ",") + ("\"" + field.name + "\" " + field.type);
        }
    }
    return sql;
}

using SchemaTest = DatabaseFixture;

// SQLite reports user_version 0 for a file that never had one set, hence old_version == 0 in the
// expected log line. The layout is then read through a second connection, so it is what the file
// holds and not what the tool remembers.
TEST_F(SchemaTest, NewUserGetsFileAtVersion18WithTheFixedTables) {
    open();

    ASSERT_TRUE(db.isDataBaseOpen());
    ASSERT_TRUE(QFile::exists(filePath()));
    EXPECT_TRUE(logged(QStringLiteral("数据库升级 old_version == 0  new_version == 18")));
    EXPECT_TRUE(logged(QStringLiteral("打开数据库成功")));

    auto file = rawFile(filePath());
    EXPECT_EQ(userVersion(file), 18);
    // The whole list is compared, so an additional table fails the test as well: opening makes
    // these three and no message table. tablesOf gives the names in alphabetical order, not in
    // order of creation.
    EXPECT_EQ(tablesOf(file),
              (std::vector<std::string>{"friend_contacts", "group_contacts", "request_cache"}));
    EXPECT_EQ(columnsOf(file, "friend_contacts"), namesOf(FriendRow::tableFields()));
    EXPECT_EQ(columnsOf(file, "group_contacts"), namesOf(GroupRow::tableFields()));
    EXPECT_EQ(columnsOf(file, "request_cache"),
              (std::vector<std::string>{"cacheKey", "userId", "responseString", "timeSpace"}));
}

// synchronous and busy_timeout belong to a connection, so they have to be asked on the tool's own
// one through useConnectionAndWait; a raw connection would answer with its own values.
TEST_F(SchemaTest, OpenSetsWriteAheadLogNormalSyncAndABusyTimeout) {
    open();
    std::string mode;
    int synchronous = -1;
    int busyTimeout = 0;
    ASSERT_TRUE(db.useConnectionAndWait([&](SQLite::Database& c) {
        mode = c.execAndGet("PRAGMA journal_mode").getString();
        synchronous = c.execAndGet("PRAGMA synchronous").getInt();
        busyTimeout = c.execAndGet("PRAGMA busy_timeout").getInt();
    }));
    EXPECT_EQ(mode, "wal");
    EXPECT_EQ(synchronous, 1) << "NORMAL";
    EXPECT_GT(busyTimeout, 0);
    // The log mode is the file's own: another connection finds it too.
    auto file = rawFile(filePath());
    EXPECT_EQ(file.execAndGet("PRAGMA journal_mode").getString(), "wal");
}

// Versions 12 and 17 lie below 18 and must log an upgrade; 18 is equal and 20 is newer, so neither
// may log one. The stored number still ends at 18 in each case, which means that 20 is lowered.
TEST_F(SchemaTest, StoredVersionDecidesTheUpgradeAndEndsAt18) {
    struct Case {
        int stored;
        bool upgradeLine;
    };
    for (const Case c : {Case{12, true}, Case{17, true}, Case{18, false}, Case{20, false}}) {
        SCOPED_TRACE(c.stored);
        // Each case works on a channel of its own, chv12 for instance, and so on a file of its
        // own; the version written by one case cannot reach the next.
        const QString channel = QStringLiteral("chv%1").arg(c.stored);
        {
            // The raw connection lives only in this block, so the prepared file is closed again
            // before the tool opens it.
            auto file = rawFile(filePath(channel));
            file.exec("CREATE TABLE keep_me (a TEXT)");
            file.exec("INSERT INTO keep_me VALUES ('kept')");
            file.exec("PRAGMA user_version = " + std::to_string(c.stored));
        }
        logLines.clear();
        open(channel);

        const QString line = QStringLiteral("数据库升级 old_version == %1  new_version == 18").arg(c.stored);
        EXPECT_EQ(logged(line), c.upgradeLine);
        auto file = rawFile(filePath(channel));
        EXPECT_EQ(userVersion(file), 18);
        // No version, newer ones included, loses content.
        EXPECT_EQ(file.execAndGet("SELECT a FROM keep_me").getString(), "kept");
        EXPECT_EQ(columnsOf(file, "keep_me"), (std::vector<std::string>{"a"}));
    }
}

// Three steps are told apart here: opening raises the version, checkTable leaves an existing table
// alone, and createTable adds what is missing. Version 12 makes the upgrade run on opening, and
// the check in the middle shows that it does not widen message tables.
TEST_F(SchemaTest, OlderMessageTableGainsExactlyTheMissingColumnsWhenCreated) {
    const auto all = namesOf(MessageRow::tableFields());
    const auto older = without(all, {"deleteStatue", "extraInfo"});
    {
        auto file = rawFile(filePath());
        file.exec("CREATE TABLE chfriend (" + messageColumnsSql(older) + ")");
        file.exec(
            "INSERT INTO chfriend (timeToken, text, mType) VALUES ('17000000000000001', 'old', 'text')");
        file.exec("PRAGMA user_version = 12");
    }
    open();

    // Ensuring an existing table leaves it as it is.
    await(db.checkTable(QStringLiteral("chfriend")));
    {
        // The block ends this connection before createTable changes the table's layout.
        auto file = rawFile(filePath());
        EXPECT_EQ(userVersion(file), 18);
        EXPECT_EQ(columnsOf(file, "chfriend"), older);
    }

    await(db.createTable(QStringLiteral("chfriend")));
    auto file = rawFile(filePath());
    // SQLite puts an added column at the end of the table. The expected order is therefore the old
    // columns followed by the two new ones, and not the declared order of tableFields.
    auto expected = older;
    expected.push_back("deleteStatue");
    expected.push_back("extraInfo");
    EXPECT_EQ(columnsOf(file, "chfriend"), expected);
    EXPECT_EQ(file.execAndGet("SELECT text FROM chfriend").getString(), "old");
    EXPECT_TRUE(
        loggedStartingWith(QStringLiteral("数据库升级->当前本地数据已有字段： [timeToken, channel,")));
}

// No createTable call comes before the insert, so the insert itself has to cope with a table that
// lacks extraInfo. Leaving the column out would not do either, because its value is read back.
TEST_F(SchemaTest, MessageToAStaleTableIsStoredNotLost) {
    {
        auto file = rawFile(filePath());
        file.exec("CREATE TABLE chstale (" +
                  messageColumnsSql(without(namesOf(MessageRow::tableFields()), {"extraInfo"})) + ")");
        file.exec("PRAGMA user_version = 15");
    }
    open();

    const Row row = {{"timeToken", "17000000000000005"}, {"mType", "voiceCall"}, {"extraInfo", "{\"a\":1}"}};
    // The insert answers a positive number when the row was stored; the tests below expect 0 for a
    // refused name and for a closed database.
    EXPECT_GT(await(db.insertDataToDataBase(QStringLiteral("chstale"), row)), 0);
    const Rows stored =
        await(db.selectMessageWithTimeToken(QStringLiteral("chstale"), QStringLiteral("17000000000000005")));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].at("extraInfo"), "{\"a\":1}");
}

TEST_F(SchemaTest, ReadsAfterWideningShowTheNewColumns) {
    {
        auto file = rawFile(filePath());
        file.exec("CREATE TABLE chwiden (" +
                  messageColumnsSql(without(namesOf(MessageRow::tableFields()), {"extraInfo", "isKeep"})) +
                  ")");
        file.exec("INSERT INTO chwiden (timeToken, text) VALUES ('17000000000000001', 'old')");
        file.exec("PRAGMA user_version = 16");
    }
    open();
    const QString token = QStringLiteral("17000000000000001");
    // Read once before: the statement kept for this read knows the old columns.
    ASSERT_EQ(await(db.selectMessageWithTimeToken(QStringLiteral("chwiden"), token)).at(0).size(),
              MessageRow::tableFields().size() - 2);

    await(db.createTable(QStringLiteral("chwiden")));
    // The write goes to one of the two columns just added, while extraInfo is never written. The
    // next read must therefore show isKeep as "1" and extraInfo as a key with a null value. The
    // token is passed as a number here and as text in the reads.
    await(db.modifyKeepStatue(QStringLiteral("chwiden"), 17000000000000001, QStringLiteral("1")));
    const Row row = await(db.selectMessageWithTimeToken(QStringLiteral("chwiden"), token)).at(0);
    EXPECT_EQ(row.size(), MessageRow::tableFields().size());
    EXPECT_EQ(row.at("isKeep"), "1");
    EXPECT_TRUE(row.at("extraInfo").is_null());
    EXPECT_EQ(row.at("text"), "old");
}

TEST_F(SchemaTest, OlderContactTableGainsItsNewColumnEmptyOrNot) {
    // Read from the table's own column list, so an empty table is widened too.
    for (const bool withRow : {false, true}) {
        SCOPED_TRACE(withRow);
        const QString channel = withRow ? QStringLiteral("chfilled") : QStringLiteral("chempty");
        {
            auto file = rawFile(filePath(channel));
            std::string columns;
            // The loop rebuilds the contact table as it was without open_wallet, with the other
            // columns in their declared order and types.
            for (const auto& field : FriendRow::tableFields()) {
                if (field.name != "open_wallet") {
                    columns += (columns.empty() ? "" : ",") + ("\"" + field.name + "\" " + field.type);
                }
            }
            file.exec("CREATE TABLE friend_contacts (" + columns + ")");
            if (withRow) {
                file.exec("INSERT INTO friend_contacts (userId, nickName) VALUES (7, 'Ann')");
            }
            file.exec("PRAGMA user_version = 16");
        }
        // Opening is enough to widen a contact table, unlike a message table, which waits for
        // createTable. The stored version 16 is below 18, so the upgrade runs.
        open(channel);

        auto file = rawFile(filePath(channel));
        const auto columns = columnsOf(file, "friend_contacts");
        // The added column stands last, and together with the size check it shows that exactly one
        // column was added. The insert that follows writes to it through the tool, in the empty
        // table too.
        EXPECT_EQ(columns.back(), "open_wallet");
        EXPECT_EQ(columns.size(), FriendRow::tableFields().size());
        EXPECT_TRUE(
            await(db.insertData(QStringLiteral("friend_contacts"), Row{{"userId", 8}, {"open_wallet", 1}})));
    }
}

// The answers must follow three sources: tables already in the file when a connection starts,
// tables the tool creates, and tables it drops. checkTable creates a table that does not exist
// yet, which is how chpeer0001 and later chnever0001 come about.
TEST_F(SchemaTest, TablesAreKnownOnANewConnectionAndFollowCreatesAndDrops) {
    open();
    await(db.checkTable(QStringLiteral("chpeer0001")));
    await(db.closeDataBase());
    // A table made by another program while the tool was closed.
    {
        auto file = rawFile(filePath());
        file.exec("CREATE TABLE \"chother0001\" (" + messageColumnsSql(namesOf(MessageRow::tableFields())) +
                  ")");
    }
    open();
    // chother0001 was made through a raw connection while the tool was closed, so a list kept from
    // the earlier connection would miss it. The list has to be read anew from the file.
    EXPECT_TRUE(await(db.isTableExists(QStringLiteral("chpeer0001"))));
    EXPECT_TRUE(await(db.isTableExists(QStringLiteral("chother0001"))));
    EXPECT_FALSE(await(db.isTableExists(QStringLiteral("chnever0001"))));
    await(db.deleteTable(QStringLiteral("chpeer0001")));
    EXPECT_FALSE(await(db.isTableExists(QStringLiteral("chpeer0001"))));
    await(db.checkTable(QStringLiteral("chnever0001")));
    EXPECT_TRUE(await(db.isTableExists(QStringLiteral("chnever0001"))));
    auto file = rawFile(filePath());
    EXPECT_EQ(tablesOf(file), (std::vector<std::string>{"chnever0001", "chother0001", "friend_contacts",
                                                        "group_contacts", "request_cache"}));
}

TEST_F(SchemaTest, AFileReadAheadShowsNothingUntilItsUserSignsIn) {
    open();
    // The insert makes the message table itself when it is missing; nothing created chpeer0001
    // before.
    await(db.insertDataToDataBase(QStringLiteral("chpeer0001"), Row{{"timeToken", "17000000000000001"}}));
    await(db.closeDataBase());

    // A channel never signed in here gets no file; the last user's file is read ahead and still closed.
    await(db.warmUp(QStringLiteral("chstranger01")));
    EXPECT_FALSE(QFile::exists(filePath(QStringLiteral("chstranger01"))));
    await(db.warmUp(QString::fromLatin1(kChannel)));
    EXPECT_FALSE(db.isDataBaseOpen());
    // The table is in the file and holds a row, yet the answers are false and empty: reading ahead
    // must not count as signing in. The same two questions get true and one row after open below.
    EXPECT_FALSE(await(db.isTableExists(QStringLiteral("chpeer0001"))));
    EXPECT_TRUE(
        await(db.selectLoadMoreMessage(QStringLiteral("chpeer0001"), 20, kNowToken, app::PageDirection::down))
            .empty());

    // A table another program made meanwhile is known once the user signs in.
    {
        auto file = rawFile(filePath());
        file.exec("CREATE TABLE \"chother0001\" (" + messageColumnsSql(namesOf(MessageRow::tableFields())) +
                  ")");
    }
    open();
    EXPECT_TRUE(db.isDataBaseOpen());
    EXPECT_TRUE(await(db.isTableExists(QStringLiteral("chpeer0001"))));
    EXPECT_TRUE(await(db.isTableExists(QStringLiteral("chother0001"))));
    EXPECT_FALSE(await(db.isTableExists(QStringLiteral("chnever0001"))));
    EXPECT_EQ(
        await(db.selectLoadMoreMessage(QStringLiteral("chpeer0001"), 20, kNowToken, app::PageDirection::down))
            .size(),
        1U);
}

TEST_F(SchemaTest, ASignInOfAnotherUserOpensHisOwnFile) {
    open();
    await(db.insertDataToDataBase(QStringLiteral("chpeer0001"), Row{{"timeToken", "17000000000000001"}}));
    await(db.closeDataBase());
    // The first user's file is held read ahead at the moment another user signs in, which is the
    // case under test.
    await(db.warmUp(QString::fromLatin1(kChannel)));

    open(QStringLiteral("chuser0002"));
    EXPECT_TRUE(db.isDataBaseOpen());
    EXPECT_TRUE(QFile::exists(filePath(QStringLiteral("chuser0002"))));
    // chpeer0001 exists only in the first user's file. Finding it here would mean that the second
    // user had been given the connection read ahead for the first.
    EXPECT_FALSE(await(db.isTableExists(QStringLiteral("chpeer0001"))));
    await(db.closeDataBase());
    // The first user's file read ahead was let go: his own sign-in still finds his rows.
    open();
    EXPECT_TRUE(await(db.isTableExists(QStringLiteral("chpeer0001"))));
}

// Hyphens and dots are not allowed in a bare SQL name, so these names work only if the tool quotes
// them. The comparison is exact, so a changed letter case or a replaced character fails too.
TEST_F(SchemaTest, ChannelNameIsTheTableNameExactly) {
    open();
    for (const char* name : {"chgp-group.01", "chsn_service", "CH9"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(await(db.insertDataToDataBase(QString::fromLatin1(name),
                                                Row{{"timeToken", "17000000000000001"}})),
                  0);
        auto file = rawFile(filePath());
        const auto tables = tablesOf(file);
        EXPECT_NE(std::find(tables.begin(), tables.end(), name), tables.end());
        EXPECT_EQ(columnsOf(file, name), namesOf(MessageRow::tableFields()));
    }
}

// The same names are tried twice: first as a channel whose file is to be opened, then as a table
// in an open database. Both ways must refuse with a log line and leave nothing behind.
TEST_F(SchemaTest, HostileChannelNameIsRefusedAsFileAndAsTable) {
    const std::vector<QString> hostile{
        QStringLiteral("ch\"x"),   QStringLiteral("a/b"),
        QStringLiteral(".."),      QStringLiteral("../outside"),
        QStringLiteral(".hidden"), QString(),
        QStringLiteral("ch x"),    QStringLiteral("ch\");DROP TABLE friend_contacts;--"),
        QStringLiteral("ch\\x"),   QStringLiteral("ché"),
        QString(129, u'c'),
    };
    QTemporaryDir other;
    for (const QString& name : hostile) {
        SCOPED_TRACE(name.toStdString());
        DataBaseTool refused(other.path(), [this](const QString& text) { logLines << text; });
        logLines.clear();
        await(refused.openDataBase(name, QStringLiteral("1")));
        EXPECT_FALSE(refused.isDataBaseOpen());
        // Hidden entries are listed as well, since ".hidden" would make a file that a plain
        // listing leaves out. The parent folder is searched next because "../outside" would end up
        // there as outside.db.
        EXPECT_TRUE(
            QDir(other.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        EXPECT_TRUE(
            QDir(QFileInfo(other.path()).absolutePath()).entryList({QStringLiteral("*.db")}).isEmpty());
        EXPECT_FALSE(logLines.isEmpty());
    }

    open();
    // The function is called on the spot, so the raw connection is closed as soon as the table
    // list has been taken and does not stay open during the calls below.
    const auto before = [&] {
        auto file = rawFile(filePath());
        return tablesOf(file);
    }();
    // Each operation has to return quietly: 0 for the insert, an empty page for the read. The
    // table list compared at the end also covers friend_contacts, which one of the names tries to
    // drop.
    for (const QString& name : hostile) {
        SCOPED_TRACE(name.toStdString());
        logLines.clear();
        EXPECT_EQ(await(db.insertDataToDataBase(name, Row{{"timeToken", "17000000000000001"}})), 0);
        await(db.createTable(name));
        await(db.clearAllMessage(name));
        await(db.deleteTable(name));
        EXPECT_TRUE(
            await(db.selectLoadMoreMessage(name, 20, 99999999999999999, app::PageDirection::down)).empty());
        EXPECT_TRUE(loggedStartingWith(QStringLiteral("refused table name")));
    }
    auto file = rawFile(filePath());
    EXPECT_EQ(tablesOf(file), before);
}

// The database was never opened, so the column lists in the log are empty. The folder check shows
// that the call does not make a file on its own.
TEST_F(SchemaTest, CreateTableWithoutDatabaseOnlyLogsTheColumnCheck) {
    await(db.createTable(QStringLiteral("chnobody")));

    const QStringList expected{
        QStringLiteral("数据库升级->当前本地数据已有字段： []"),
        QStringLiteral("Update amount_trensfered： []"),
        QStringLiteral("Update is_increase： []"),
        QStringLiteral("Update trade_status： []"),
        QStringLiteral("Update transaction_id： []"),
    };
    EXPECT_EQ(logLines, expected);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(SchemaTest, FailedOpenLeavesTheDatabaseAbsent) {
    struct Case {
        const char* what;
        std::function<void(const QString& path)> prepare;
    };
    const std::vector<Case> cases{
        {"damaged file",
         [](const QString& path) {
             // An ASSERT leaves only the function it stands in, here the lambda, and needs that
             // function to return void. The 4096 equal bytes do not begin with SQLite's file
             // header, so the file exists but is no database.
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, 'x'));
         }},
        {"folder in the file's place", [](const QString& path) { QDir().mkpath(path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        QStringList lines;
        DataBaseTool broken(folder.path(), [&](const QString& text) { lines << text; });
        c.prepare(folder.filePath(QStringLiteral("chuser.db")));

        await(broken.openDataBase(QStringLiteral("chuser"), QStringLiteral("1")));

        EXPECT_FALSE(broken.isDataBaseOpen());
        EXPECT_FALSE(lines.filter(QStringLiteral("打开数据库失败")).isEmpty());
        EXPECT_EQ(await(broken.insertDataToDataBase(QStringLiteral("chx"),
                                                    Row{{"timeToken", "17000000000000001"}})),
                  0);
        // The two calls report the missing database differently: the insert answers 0, while
        // selectAllMessage throws a DatabaseError. selectLoadMoreMessage, as the next test shows,
        // answers with an empty page.
        EXPECT_TRUE(failsWith<app::DatabaseError>(broken.selectAllMessage(QStringLiteral("chx"))));
    }
}

TEST_F(SchemaTest, ClosedDatabaseStaysClosedUntilOpenedAgain) {
    open();
    // A temporary table lives as long as its connection.
    ASSERT_TRUE(
        db.useConnectionAndWait([](SQLite::Database& c) { c.exec("CREATE TEMP TABLE opened_once (x)"); }));
    open();
    int kept = 0;
    ASSERT_TRUE(db.useConnectionAndWait([&](SQLite::Database& c) {
        kept = c.execAndGet("SELECT count(*) FROM sqlite_temp_master WHERE name = 'opened_once'").getInt();
    }));
    EXPECT_EQ(kept, 1) << "a second open of the same file keeps its connection";

    EXPECT_GT(
        await(db.insertDataToDataBase(QStringLiteral("chpeer"), Row{{"timeToken", "17000000000000001"}})), 0);
    await(db.closeDataBase());
    EXPECT_FALSE(db.isDataBaseOpen());
    // The insert is dropped, not kept for later: after the next open the table holds one row, the
    // one stored before closing.
    EXPECT_EQ(
        await(db.insertDataToDataBase(QStringLiteral("chpeer"), Row{{"timeToken", "17000000000000002"}})), 0);
    EXPECT_TRUE(await(db.selectLoadMoreMessage(QStringLiteral("chpeer"), 20, 99999999999999999,
                                               app::PageDirection::down))
                    .empty());
    EXPECT_FALSE(db.isDataBaseOpen()) << "reads after sign-out do not reopen the file";

    open();
    EXPECT_EQ(await(db.selectLoadMoreMessage(QStringLiteral("chpeer"), 20, 99999999999999999,
                                             app::PageDirection::down))
                  .size(),
              1u);
}

TEST_F(SchemaTest, NeverOpenedDatabaseOpensLazilyForTheLastUser) {
    // A failed first open (the folder could not be made) is retried by the next read.
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("databases"));
    // A plain file with the folder's name stands in the way, so the folder cannot be made and the
    // first open fails.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DataBaseTool lazy(folder, [](const QString&) {});
    await(lazy.openDataBase(QStringLiteral("chlazy"), QStringLiteral("1")));
    ASSERT_FALSE(lazy.isDataBaseOpen());

    ASSERT_TRUE(QFile::remove(folder));
    // The read itself opens the database, for the channel given to the failed openDataBase call.
    // That is the difference from a database closed by closeDataBase, which reads must leave
    // closed.
    EXPECT_EQ(await(lazy.getTableCount()), 0);
    EXPECT_TRUE(lazy.isDataBaseOpen());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/chlazy.db")));
}

} // namespace
} // namespace database_test
