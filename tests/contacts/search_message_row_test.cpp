#include "app/contacts/search_message_row.h"
#include "app/messaging/chat_pane_link.h"
#include "app/ui_kit/main_destination.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

TEST(SearchHitSnippet, ShowsTheLineAroundTheKey) {
    const QString forty = QStringLiteral("0123456789abcdMATCHfghijklmnopqrstuvwxyz");
    ASSERT_EQ(forty.size(), 40);
    const QString tenAtTen = QStringLiteral("0123456789TENLETTERSabcdefghijklmnopqrst");
    ASSERT_EQ(tenAtTen.size(), 40);
    const struct {
        const char* name;
        QString text;
        QString key;
        QString snippet;
    } cases[] = {
        {"eighteen characters stay whole", QStringLiteral("abcdefghijklmnopqr"), QStringLiteral("pq"),
         QStringLiteral("abcdefghijklmnopqr")},
        {"thirty with the match in the first eighteen", QStringLiteral("hello world, this is a long one"),
         QStringLiteral("world"), QStringLiteral("hello world, this ")},
        {"forty with a match at fourteen", forty, QStringLiteral("MATCH"), forty.mid(12)},
        {"forty with ten characters at ten", tenAtTen, QStringLiteral("TENLETTERS"), tenAtTen},
        {"the first line that holds it", QStringLiteral("nothing here\nthe key is here\nkey again"),
         QStringLiteral("key"), QStringLiteral("the key is here")},
        {"no line holds it", QStringLiteral("one\ntwo"), QStringLiteral("e\nt"), QStringLiteral("one\ntwo")},
        {"case counts", QStringLiteral("Apple\napple"), QStringLiteral("apple"), QStringLiteral("apple")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::searchHitSnippet(c.text, c.key), c.snippet) << c.name;
    }
}

TEST(SearchHitMentionText, FillsInTheNamesOfFriendsElseTheStoredOnes) {
    app::FriendList boss;
    boss.userId = 11;
    boss.nickName = QStringLiteral("Anna");
    boss.friendRemark = QStringLiteral("Boss");
    app::FriendList zed;
    zed.userId = 12;
    zed.nickName = QStringLiteral("zed");
    zed.friendRemark = QString();
    const std::vector<app::FriendList> friends{boss, zed};
    const auto entry = [](const char* index, const char* userId, const char* name) {
        return QString::fromStdString(Json{{"index", index}, {"userId", userId}, {"name", name}}.dump());
    };
    const struct {
        const char* name;
        QString text;
        QString userList;
        QString shown;
    } cases[] = {
        {"a friend with a remark", QStringLiteral("hi ~` there"), entry("1", "11", "A"),
         QStringLiteral("hi @Boss  there")},
        {"a friend with an empty remark", QStringLiteral("hi ~` there"), entry("1", "12", "Z"),
         QStringLiteral("hi @zed  there")},
        {"a stranger", QStringLiteral("~`look"), entry("0", "99", "Max"), QStringLiteral("@Max look")},
        {"a mention after the last segment", QStringLiteral("hello"), entry("1", "11", "A"),
         QStringLiteral("hello@Boss ")},
        {"two at one place", QStringLiteral("x"), entry("0", "11", "A") + QLatin1Char('~') + entry("0", "99", "Max"),
         QStringLiteral("@Boss@Max x")},
        {"a piece that is not JSON", QStringLiteral("x"), QStringLiteral("garbage~") + entry("0", "12", "Z"),
         QStringLiteral("@zed x")},
        {"the index is compared as text", QStringLiteral("x"), QStringLiteral(R"({"index":"00","userId":"11"})"),
         QStringLiteral("x")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::searchHitMentionText(c.text, c.userList, friends), c.shown) << c.name;
    }
}

app::SearchChatMessage hitOf(Json map, qint64 timeToken = 17000000000000000) {
    auto conversation = app::MessageBody::create(0, QStringLiteral("chpeer0001"));
    conversation->nickName = QStringLiteral("Grace");
    return {conversation, std::make_shared<app::ChatMessage>(timeToken, std::make_shared<Json>(std::move(map)),
                                                             QString(), QString(), 0)};
}

TEST(SearchHitText, MentionsAndRepliesToMentionsShowTheirNames) {
    const QString list = QStringLiteral(R"({"index":"0","userId":"5","name":"Kim"})");
    const struct {
        Json map;
        const char* shown;
    } cases[] = {
        {{{"mType", "text"}, {"text", "a much longer line that holds the key somewhere"}}, "r line that holds the key somewhere"},
        {{{"mType", "@"}, {"text", "see you"}, {"userList", list.toStdString()}}, "@Kim see you"},
        {{{"mType", "reply"}, {"replyType", "@"}, {"text", "see you"}, {"userList", list.toStdString()}},
         "@Kim see you"},
        {{{"mType", "reply"}, {"replyType", "text"}, {"text", "see you"}, {"userList", list.toStdString()}},
         "see you"},
    };
    for (const auto& c : cases) {
        const app::SearchChatMessage hit = hitOf(c.map);
        EXPECT_EQ(app::searchHitText(*hit.message, QStringLiteral("key"), {}), QString::fromUtf8(c.shown))
            << c.map.dump();
    }
}

// The default tap leaves the contacts for the conversations and jumps 300 ms after the conversation
// opened; a tap of the row's own replaces all of it.
TEST(SearchMessageRow, ItsTapOpensAndJumpsUnlessItHasOneOfItsOwn) {
    app::ManualUiTimers timers;
    app::ScopedUiTimers scope{&timers};
    app::MainDestination shown = app::MainDestination::contacts;
    app::installMainDestinationSwitch([&](app::MainDestination to) { shown = to; });
    app::installMainDestinationReader([&] { return shown; });
    std::vector<qint64> jumps;
    app::chatAreaHooks().jumpToMessage = [&](qint64 token) { jumps.push_back(token); };

    const app::SearchChatMessage hit = hitOf({{"mType", "text"}, {"text", "key"}}, 17000000000000123);
    int ownTaps = 0;
    app::SearchMessageRow own(hit, QStringLiteral("key"), [&] { ++ownTaps; });
    QTest::mouseClick(&own, Qt::LeftButton);
    EXPECT_EQ(ownTaps, 1);
    timers.advance(1000);
    EXPECT_EQ(shown, app::MainDestination::contacts);
    EXPECT_TRUE(jumps.empty());

    // Without the conversation list's controller only the destination changes.
    app::SearchMessageRow plain(hit, QStringLiteral("key"));
    EXPECT_EQ(plain.title(), QStringLiteral("Grace"));
    EXPECT_EQ(plain.snippet(), QStringLiteral("key"));
    ASSERT_TRUE(plain.tap());
    EXPECT_EQ(shown, app::MainDestination::conversations);
    timers.advance(1000);
    EXPECT_TRUE(jumps.empty());

    app::installMainDestinationSwitch({});
    app::installMainDestinationReader({});
    app::chatAreaHooks().jumpToMessage = {};
}

} // namespace
