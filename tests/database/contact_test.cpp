// The friend and group tables: writes by key and the page-by-page load at start.
#include "database_fixture.h"

namespace database_test {
namespace {

using app::KeyCondition;

const QString kFriends = QStringLiteral("friend_contacts");
const QString kGroups = QStringLiteral("group_contacts");

Row friendRow(int userId, qint64 latest, const char* nickName = "friend") {
    return {{"userId", userId}, {"nickName", nickName}, {"latestTimeToken", latest}, {"friendRemark", ""}};
}

class ContactTest : public DatabaseFixture {
protected:
    void SetUp() override { open(); }

    // The contact store's start-up load: pages of 10 until a page is not full.
    std::vector<std::size_t> loadPages(const QString& table, Rows& loaded) {
        std::vector<std::size_t> sizes;
        for (;;) {
            const Rows page = await(db.getLimitDataList(table, static_cast<int>(loaded.size())));
            sizes.push_back(page.size());
            loaded.insert(loaded.end(), page.begin(), page.end());
            if (page.size() != static_cast<std::size_t>(DataBaseTool::kContactPageSize)) {
                return sizes;
            }
        }
    }
};

TEST_F(ContactTest, FriendsLoadInPagesOfTenMostRecentFirst) {
    struct Case {
        int friends;
        std::vector<std::size_t> pages;
    };
    for (const Case& c : {Case{23, {10, 10, 3}}, Case{20, {10, 10, 0}}, Case{0, {0}}}) {
        SCOPED_TRACE(c.friends);
        open(QStringLiteral("chload%1").arg(c.friends));
        for (int i = 0; i < c.friends; ++i) {
            // Equal activity for some, so the order between pages must not depend on chance.
            ASSERT_TRUE(await(db.insertData(kFriends, friendRow(100 + i, 17000000000000000 + (i / 3)))));
        }
        EXPECT_EQ(await(db.getTableCount()), c.friends);

        Rows loaded;
        EXPECT_EQ(loadPages(kFriends, loaded), c.pages);
        std::set<std::int64_t> ids;
        for (const auto& row : loaded) {
            ids.insert(row.at("userId").get<std::int64_t>());
        }
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(c.friends)) << "no friend repeats or goes missing";
        for (std::size_t i = 1; i < loaded.size(); ++i) {
            EXPECT_GE(loaded[i - 1].at("latestTimeToken").get<std::int64_t>(),
                      loaded[i].at("latestTimeToken").get<std::int64_t>());
        }
        if (!loaded.empty()) {
            EXPECT_EQ(loaded.front().at("latestTimeToken").get<std::int64_t>(),
                      17000000000000000 + (c.friends - 1) / 3);
        }
    }
}

TEST_F(ContactTest, AllContactsComeInOneQueryInThePagesOrderThroughTheIndex) {
    for (int i = 0; i < 23; ++i) {
        ASSERT_TRUE(await(db.insertData(kFriends, friendRow(100 + i, 17000000000000000 + (i / 3)))));
    }
    Rows paged;
    loadPages(kFriends, paged);
    EXPECT_EQ(await(db.getAllContactRows(kFriends)), paged);
    EXPECT_TRUE(await(db.getAllContactRows(kGroups)).empty());
    for (const auto& [table, key] :
         {std::pair{"friend_contacts", "userId"}, std::pair{"group_contacts", "id"}}) {
        SCOPED_TRACE(table);
        std::string plan;
        ASSERT_TRUE(db.useConnectionAndWait([&](SQLite::Database& c) {
            SQLite::Statement query(c, std::string("EXPLAIN QUERY PLAN SELECT * FROM ") + table +
                                           " ORDER BY latestTimeToken DESC, " + key + " LIMIT -1 OFFSET 0");
            while (query.executeStep()) {
                plan += query.getColumn(3).getString() + "; ";
            }
            return false;
        }));
        EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
        EXPECT_NE(plan.find("_activity"), std::string::npos) << plan;
    }
}

TEST_F(ContactTest, WritesByKeyReportWhetherARowChanged) {
    ASSERT_TRUE(await(db.insertData(kFriends, friendRow(7, 1, "Ann"))));
    EXPECT_FALSE(await(db.insertData(kFriends, friendRow(7, 2, "Changed"))));
    Rows rows = await(db.getLimitDataList(kFriends, 0));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("nickName"), "Ann");

    logLines.clear();
    EXPECT_FALSE(await(db.update(kFriends, Row{{"nickName", "Nobody"}}, KeyCondition{"userId", 8})));
    EXPECT_EQ(logLines, QStringList{QStringLiteral("表friend_contacts 更新")});

    EXPECT_TRUE(await(db.update(kFriends, Row{{"nickName", "Annie"}, {"friendRemark", "Boss"}},
                                KeyCondition{"userId", 7})));
    rows = await(db.getLimitDataList(kFriends, 0));
    EXPECT_EQ(rows[0].at("nickName"), "Annie");
    EXPECT_EQ(rows[0].at("friendRemark"), "Boss");
    EXPECT_EQ(rows[0].at("latestTimeToken"), 1);

    EXPECT_TRUE(await(db.deleteData(kFriends, KeyCondition{"userId", 7})));
    EXPECT_FALSE(await(db.deleteData(kFriends, KeyCondition{"userId", 7})));
    EXPECT_EQ(await(db.getTableCount()), 0);
}

TEST_F(ContactTest, GroupsKeyedByIdKeepTheirMembersAsTextButNotTheirPassword) {
    const Row group = {{"id", 42},
                       {"chatGroupName", "Team"},
                       {"groupPwd", "secret-join-code"},
                       {"groupPwdOn", 1},
                       {"groupChannelName", "chgp42"},
                       {"latestTimeToken", 17000000000000009},
                       {"list", Row::array({{{"userId", 1}}, {{"userId", 2}}})}};
    ASSERT_TRUE(await(db.insertData(kGroups, group)));
    EXPECT_TRUE(
        await(db.update(kGroups, Row{{"groupPwd", "other"}, {"memberCount", 2}}, KeyCondition{"id", 42})));

    const Rows rows = await(db.getLimitDataList(kGroups, 0));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("chatGroupName"), "Team");
    EXPECT_EQ(rows[0].at("memberCount"), 2);
    EXPECT_TRUE(rows[0].at("groupPwd").is_null());
    EXPECT_EQ(Row::parse(rows[0].at("list").get<std::string>()), group.at("list"));
    for (const auto& line : logLines) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret-join-code")));
    }
    EXPECT_TRUE(await(db.deleteData(kGroups, KeyCondition{"id", 42})));
}

TEST_F(ContactTest, KeysOutsideTheTableAreLeftOutOfTheRow) {
    Row row = friendRow(9, 1);
    row["is_voice"] = 1; // read from the server, not a column of the table
    EXPECT_TRUE(await(db.insertData(kFriends, row)));
    EXPECT_FALSE(await(db.getLimitDataList(kFriends, 0)).at(0).contains("is_voice"));
}

TEST_F(ContactTest, FailuresGiveFalseAndAreLogged) {
    struct Case {
        const char* what;
        std::function<QCoro::Task<bool>(DataBaseTool&)> write;
        QString logPrefix;
    };
    const std::vector<Case> cases{
        {"insert of no column",
         [](DataBaseTool& d) {
             return d.insertData(kFriends, Row{{"nope", 1}});
         },
         QStringLiteral("表friend_contacts插入有报错")},
        {"update by a column that is not the table's",
         [](DataBaseTool& d) {
             return d.update(kFriends, Row{{"nickName", "x"}}, KeyCondition{"userId = 1 OR 1", 1});
         },
         QStringLiteral("表friend_contacts 更新有报错")},
        {"delete by a column that is not the table's",
         [](DataBaseTool& d) {
             return d.deleteData(kGroups, KeyCondition{"1=1; --", 1});
         },
         QStringLiteral("表group_contacts 删除有报错")},
        {"a table that is not a contact table",
         [](DataBaseTool& d) {
             return d.insertData(QStringLiteral("request_cache"), Row{{"cacheKey", "k"}});
         },
         QStringLiteral("refused table name")},
    };
    ASSERT_TRUE(await(db.insertData(kFriends, friendRow(1, 1))));
    ASSERT_TRUE(await(db.insertData(kGroups, Row{{"id", 1}})));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        logLines.clear();
        EXPECT_FALSE(await(c.write(db)));
        EXPECT_TRUE(loggedStartingWith(c.logPrefix)) << logLines.join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_EQ(await(db.getTableCount()), 1);
    EXPECT_EQ(await(db.getLimitDataList(kGroups, 0)).size(), 1u);
}

TEST_F(ContactTest, WithoutAnOpenDatabase) {
    await(db.closeDataBase());
    logLines.clear();
    EXPECT_FALSE(await(db.insertData(kFriends, friendRow(1, 1))));
    EXPECT_FALSE(await(db.deleteData(kFriends, KeyCondition{"userId", 1})));
    EXPECT_TRUE(logLines.isEmpty());
    EXPECT_FALSE(await(db.update(kFriends, friendRow(1, 1), KeyCondition{"userId", 1})));
    EXPECT_EQ(logLines, QStringList{QStringLiteral("表friend_contacts 更新")});
    EXPECT_TRUE(failsWith<app::DatabaseError>(db.getLimitDataList(kFriends, 0)));
    EXPECT_TRUE(failsWith<app::DatabaseError>(db.getTableCount()));
}

} // namespace
} // namespace database_test
