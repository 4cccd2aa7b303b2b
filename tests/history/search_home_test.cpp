// The search home over a real conversation table: the text search by its rules, the newest search winning,
// the context actions one second after the menu closed.
#include "history_fixture.h"

#include "app/messaging/task_without_result.h"
#include "platform/clipboard_files.h"

#include <QSemaphore>

namespace {

using namespace history_test;
using app::ChatMenu;
using app::SearchHistoryHomeController;

// Runs a search home for the fixture's peer on top of the base history setup. Each test gets a
// started controller of its own, and results are compared by message token.
class SearchHomeTest : public HistoryTest {
protected:
    void SetUp() override {
        HistoryTest::SetUp();
        home = std::make_unique<SearchHistoryHomeController>(QVariant::fromValue(peer));
        // The home works with the fixture's chat controller, and gets it before start() runs.
        home->chatController = controller.get();
        home->start();
    }
    void TearDown() override {
        // The home holds a plain pointer to the fixture's controller, so it goes away before the
        // base class tears down.
        home.reset();
        HistoryTest::TearDown();
    }
    // Waits for the search to finish, then reads the tokens from the list the home shows. The
    // tokens keep the list's order, so a comparison checks the order as well as the matches.
    std::vector<qint64> search(const QString& key) {
        testing_support::await(home->searchTextHistoryMessage(key));
        return tokensOf(home->searchResults.value());
    }
    std::unique_ptr<SearchHistoryHomeController> home;
};

TEST_F(SearchHomeTest, TheTextSearchFindsTheMessagesAsTheyAreShownInTheTablesOrder) {
    app::FriendList bob;
    bob.userId = 7;
    bob.nickName = QStringLiteral("Robert");
    bob.friendRemark = QStringLiteral("Bob");
    // Contact 7 has both a nickname and a remark. A mention is searchable under the remark:
    // "Hi@Bob see" matches, while "Robert" finds nothing.
    app::MessageManagementService::instance().contacts().friends.add(7, bob);
    // Written newest first, so that the table's order differs from the time order.
    const qint64 base = 17'100'000'000'000'000;
    row({{"mType", "text"}, {"text", "xxabcxx"}}, base + 9);
    // Case counts in the match: "ABC" finds this row alone, and "abc" passes over it.
    row({{"mType", "text"}, {"text", "ABC"}}, base + 8);
    // A plain link is left out of the text search, so neither "abc" nor "https" finds it, while
    // the reply to a link in the next row is found.
    row({{"mType", "link"}, {"text", "abc https://example.org"}}, base + 7);
    row({{"mType", "reply"}, {"replyType", "link"}, {"text", "re abc"}}, base + 6);
    row({{"mType", "reply"}, {"replyType", "image"}, {"text", "abc picture"}}, base + 5);
    // Rows with deleteStatue 1 or 2 both stay out of the results, though their text contains
    // "abc".
    row({{"mType", "text"}, {"text", "abc gone"}, {"deleteStatue", 1}}, base + 4);
    row({{"mType", "text"}, {"text", "abc hidden"}, {"deleteStatue", 2}}, base + 3);
    // The marker ~` stands where the mention goes, and the search runs on the text with the name
    // filled in: "Hi~`see" becomes "Hi@Bob see". The index is a string here and a number in the
    // next row's first entry; both are accepted.
    row({{"mType", "@"}, {"text", "Hi~`see"}, {"userList", R"({"index":"1","userId":7,"name":"B"})"}}, base + 2);
    // Several mentions are separated by ~, and the entry that is not JSON is skipped without
    // losing its neighbours. User 99 has no contact added here, so the entry's own name is used,
    // giving "Yo@Bob@Eve look".
    row({{"mType", "@"},
         {"text", "Yo~`look"},
         {"userList", R"({"index":1,"userId":7,"name":"B"}~not json~{"index":"1","userId":99,"name":"Eve"})"}},
        base + 1);
    // The latest time but the last row written, so "abc" must list it last: base + 9, base + 6,
    // base + 10.
    row({{"mType", "text"}, {"text", "abc first"}}, base + 10);

    struct Case {
        const char* key;
        std::vector<qint64> found;
    };
    const std::vector<Case> cases{
        {"abc", {base + 9, base + 6, base + 10}},
        {"ABC", {base + 8}},
        {"https", {}},
        {"Hi@Bob see", {base + 2}},
        {"Hi @Bob", {}},
        {"Yo@Bob@Eve look", {base + 1}},
        {"@Bob @Eve", {}},
        {"Robert", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(search(QString::fromUtf8(c.key)), c.found);
    }

    // Typing goes through the value handler: the flag and the text change at once, while the three
    // matches arrive later and have to be waited for.
    home->searchValueChanged(QStringLiteral("abc"));
    EXPECT_TRUE(home->isSearching.value());
    EXPECT_EQ(home->searchText.value(), QStringLiteral("abc"));
    ASSERT_TRUE(waitUntil([&] { return home->searchResults.size() == 3; }));
    home->searchValueChanged(QString());
    EXPECT_FALSE(home->isSearching.value());
    ASSERT_TRUE(waitUntil([&] { return home->searchResults.isEmpty(); }));
}

TEST_F(SearchHomeTest, OnlyTheNewestSearchShowsItsResults) {
    const qint64 base = 17'100'000'000'000'000;
    row({{"mType", "text"}, {"text", "older key"}}, base + 1);
    row({{"mType", "text"}, {"text", "newer"}}, base + 2);
    std::vector<std::vector<qint64>> shown;
    // Records every list that is shown, so a brief appearance of the older result would be caught
    // too.
    home->searchResults.listen(home.get(), [&](const QList<ChatMessagePtr>& list) { shown.push_back(tokensOf(list)); });
    // The database is held until both searches wait for it: the older one's answer comes after the newer
    // search started.
    QSemaphore held;
    framework::startTask(app::withoutResult(messages->useConnection([&held](SQLite::Database&) { held.acquire(); })));
    auto older = home->searchTextHistoryMessage(QStringLiteral("older"));
    auto newer = home->searchTextHistoryMessage(QStringLiteral("newer"));
    // Both searches are queued behind the held job, so the release has to come before either
    // await.
    held.release();
    testing_support::await(std::move(older));
    testing_support::await(std::move(newer));
    // Exactly one list was shown: the older search ran to its end without publishing its match,
    // base + 1.
    EXPECT_EQ(shown, (std::vector<std::vector<qint64>>{{base + 2}}));
    EXPECT_EQ(tokensOf(home->searchResults.value()), std::vector<qint64>{base + 2});
}

TEST_F(SearchHomeTest, CopyRunsASecondAfterTheMenuClosedAndCopiesByKind) {
    const qint64 base = 17'200'000'000'000'000;
    // The user's own file by its local path, a received file only by its copy in the file folder.
    const QString ownFile = writePng(folder.filePath(QStringLiteral("picked/own.png")));
    // The copy's path is derived from the file name and the token base + 5, so the received
    // message below must carry that same token to find it.
    const QString copied = writePng(app::LocalFiles::getLocalPathByFileName(QStringLiteral("report.pdf"),
                                                                            QString::number(base + 5)));
    const QString elsewhere = writePng(folder.filePath(QStringLiteral("elsewhere/secret.png")));
    struct Case {
        const char* name;
        std::string map;
        bool own;
        QString text;
        QString file;
    };
    const Json ownPicture{{"mType", "image"}, {"path", ownFile.toStdString()}};
    std::vector<Case> cases;
    cases.push_back({"text", R"({"mType":"text","text":"hello"})", false, QStringLiteral("hello"), {}});
    // A card copies its id, not its text.
    cases.push_back({"card", R"({"mType":"card","id":"4711","text":"x"})", false, QStringLiteral("4711"), {}});
    cases.push_back({"mention", R"({"mType":"@","text":"Hi ~`see","userList":"{\"index\":1,\"userId\":99,\"name\":\"Eve\"}"})",
                     false, QStringLiteral("Hi @Eve see"), {}});
    cases.push_back({"own picture", ownPicture.dump(), true, {}, ownFile});
    cases.push_back({"received file with a copy",
                     R"({"mType":"file","fileName":"report.pdf","path":"https://cdn.example/report.pdf"})", false, {},
                     copied});
    cases.push_back({"voice", R"({"mType":"voice","path":"https://cdn.example/v.aac"})", false,
                     QStringLiteral("https://cdn.example/v.aac"), {}});
    qint64 token = base;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++token;
        // Clipboard and toasts start empty in each round, so a result left by the previous case
        // cannot satisfy this one.
        QGuiApplication::clipboard()->clear();
        toasts.clear();
        ChatMessagePtr message =
            unstored(Json::parse(c.map), c.name == std::string("received file with a copy") ? base + 5 : token, c.own);
        bool hidden = false;
        home->menuController.isOpen.setValue(true);
        home->menuController.hide = [&hidden] { hidden = true; };
        home->clickMenu(ChatMenu::copy, message);
        EXPECT_TRUE(hidden);
        EXPECT_FALSE(home->menuController.isOpen.value());
        // The two steps pin the delay: nothing at 999 ms, the copy and its toast at 1000 ms.
        timers.advance(999);
        EXPECT_TRUE(toasts.isEmpty());
        timers.advance(1);
        EXPECT_EQ(toasts, QStringList{QStringLiteral("Copied")});
        // Text kinds must leave no files on the clipboard. A voice message counts as one of them,
        // since its address is copied as text.
        EXPECT_EQ(platform::clipboardFiles(), c.file.isEmpty() ? QStringList() : QStringList{c.file});
        if (!c.text.isEmpty()) {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text);
        }
    }

    // A received message's path names no file of this machine: nothing is copied.
    QGuiApplication::clipboard()->clear();
    toasts.clear();
    const std::string elsewherePath = elsewhere.toStdString();
    home->clickMenu(ChatMenu::copy, unstored(Json{{"mType", "file"}, {"path", elsewherePath}}, base + 50));
    timers.advance(1000);
    EXPECT_TRUE(platform::clipboardFiles().isEmpty());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("operation failed")});
}

TEST_F(SearchHomeTest, ADeleteLeavesBothListsOnlyAfterItSucceeded) {
    ChatMessagePtr found = stored(peer, {{"mType", "text"}, {"text", "delete me"}, {"messageId", "m-1"}}, 17'300'000'000'000'001);
    home->start();
    // The message is put in both lists by hand, so that its removal can be checked in each.
    home->allMessages.assign({found});
    home->searchResults.assign({found});

    // Cancelled: nothing changes.
    home->clickMenu(ChatMenu::delete_, found);
    // The confirmation dialog appears only once the menu's one-second delay has passed, so the
    // clock moves before it is answered.
    timers.advance(1000);
    ASSERT_TRUE(answerDeleteDialog(false));
    EXPECT_EQ(home->searchResults.size(), 1);
    EXPECT_EQ(home->allMessages.size(), 1);

    home->clickMenu(ChatMenu::delete_, found);
    timers.advance(1000);
    // Counted just before confirming, so that only a request sent by this confirmation can raise
    // the number.
    const std::size_t before = server.requestsTo(kDeletePath).size();
    ASSERT_TRUE(answerDeleteDialog(true));
    ASSERT_TRUE(waitUntil([&] { return home->refreshCount.value() == 1; }));
    EXPECT_GT(server.requestsTo(kDeletePath).size(), before);
    EXPECT_TRUE(home->searchResults.isEmpty());
    EXPECT_TRUE(home->allMessages.isEmpty());
}

} // namespace
