/*
 * Pins down how a text with mentions is encoded for sending and read back. The encoder cuts the
 * mentioned ranges out of the text, joins what is left with a two-character separator, and
 * describes the mentions in a second string of compact JSON objects joined by "~". The reader
 * takes both strings and returns the text segments and the entries. An entry's index ties the two
 * together by counting the segments in front of the mention.
 */
#include "app/core/file_utils.h"
#include "app/ui_kit/mention_text.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using app::AtMention;

TEST(MentionText, EncodesSegmentsAndCompactEntries) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // outside the BMP: two UTF-16 units
    struct Case {
        const char* name;
        QString text;
        std::vector<AtMention> mentions;
        QString wireText;
        QString userList;
    };
    // A mention is given as start, end (exclusive), user id and name. In "a @Ann b @Bob c" the
    // ranges 2 to 6 and 9 to 13 leave "a ", " b " and " c", so the indexes are 1 and 2. Mentions
    // at the very start add no empty segment and share index 0, while one at the end leaves a
    // closing separator. Two emoji take four units and the space a fifth, which puts "@Ann" at 5.
    const Case cases[] = {
        {"adjacent mentions at the start",
         QStringLiteral("@Ann@Bob hello"),
         {{0, 4, QStringLiteral("1"), QStringLiteral("Ann")},
          {4, 8, QStringLiteral("2"), QStringLiteral("Bob")}},
         QStringLiteral(" hello"),
         QStringLiteral(
             R"({"index":"0","userId":"1","name":"Ann"}~{"index":"0","userId":"2","name":"Bob"})")},
        {"a trailing mention leaves an empty last segment",
         QStringLiteral("hi @Ann"),
         {{3, 7, QStringLiteral("1"), QStringLiteral("Ann")}},
         QStringLiteral("hi ~`"),
         QStringLiteral(R"({"index":"1","userId":"1","name":"Ann"})")},
        {"offsets count UTF-16 units",
         emoji + emoji + QStringLiteral(" @Ann!"),
         {{5, 9, QStringLiteral("1"), QStringLiteral("Ann")}},
         emoji + emoji + QStringLiteral(" ~`!"),
         QStringLiteral(R"({"index":"1","userId":"1","name":"Ann"})")},
        {"mentions between texts",
         QStringLiteral("a @Ann b @Bob c"),
         {{2, 6, QStringLiteral("1"), QStringLiteral("Ann")},
          {9, 13, QStringLiteral("2"), QStringLiteral("Bob")}},
         QStringLiteral("a ~` b ~` c"),
         QStringLiteral(
             R"({"index":"1","userId":"1","name":"Ann"}~{"index":"2","userId":"2","name":"Bob"})")},
        {"no mention", QStringLiteral("plain"), {}, QStringLiteral("plain"), QString()},
    };
    for (const Case& item : cases) {
        const app::MentionText encoded = app::encodeMentionText(item.text, item.mentions);
        EXPECT_EQ(encoded.text, item.wireText) << item.name;
        EXPECT_EQ(encoded.userList, item.userList) << item.name;
    }
}

// The name comes from the mention, not from the "@x" in the text. Its "~" must not appear as such
// in the user list, or splitting there would break one entry into several; reading it back has to
// restore the name unchanged.
TEST(MentionText, ANameHoldingASeparatorStaysOneEntryAndReadsBack) {
    const QString name = QStringLiteral("a~`b~c");
    const app::MentionText encoded =
        app::encodeMentionText(QStringLiteral("@x hi"), {{0, 2, QStringLiteral("9"), name}});
    // Peers look for themselves in the raw text.
    EXPECT_TRUE(encoded.userList.contains(QStringLiteral(R"("userId":"9")")));
    EXPECT_EQ(encoded.userList.split(QStringLiteral("~")).size(), 1);
    const app::MentionSegments read = app::readMentionText(encoded.text, encoded.userList);
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries.front().name, name);
    EXPECT_EQ(read.entries.front().userId, QStringLiteral("9"));
    EXPECT_EQ(read.segments, QStringList{QStringLiteral(" hi")});
}

TEST(MentionText, TheReaderSkipsEntriesThatAreNotObjects) {
    QStringList logged;
    // The store's callback refers to a local list, so it is replaced again right after the read,
    // before any assertion can leave the test.
    app::FileUtils::setStore({[&](const QString& text) { logged << text; }, [] {}});
    const app::MentionSegments read = app::readMentionText(
        QStringLiteral("a~`b~`"),
        QStringLiteral(R"({"index":"1","userId":"5","name":"Ann"}~not json~{"index":2,"userId":6})"));
    app::FileUtils::setStore({});
    EXPECT_EQ(read.segments, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()}));
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.entries[0].index, QStringLiteral("1"));
    // The last entry holds its index and user id as JSON numbers, and the reader returns them as
    // strings. Its missing name stays without a value rather than becoming an empty string.
    EXPECT_EQ(read.entries[1].index, QStringLiteral("2"));
    EXPECT_EQ(read.entries[1].userId, QStringLiteral("6"));
    EXPECT_FALSE(read.entries[1].name.has_value());
    ASSERT_EQ(logged.size(), 1);
    // The skipped entry is logged once, without its content.
    EXPECT_FALSE(logged.front().contains(QStringLiteral("not json")));
    EXPECT_TRUE(app::readMentionText(QStringLiteral("x"), QString()).entries.empty());
}

} // namespace
