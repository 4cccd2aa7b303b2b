/*
 * Checks how a chosen emoji changes the recently used list, and when the picker shell builds its
 * view. Each table row gives a list and a choice, and the result is compared as text, so order and
 * counters are checked together. A full list is tested apart, with generated entries in place of
 * real glyphs.
 */
#include "app/ui_kit/small_views.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace app;

namespace {

Emoji emoji(const char* glyph, bool skinTone = false) {
    return Emoji{QString::fromUtf8(glyph), glyph, skinTone};
}

// Joins glyph and counter, so an entry used twice reads "😀2" and one string list shows both order
// and counts.
QStringList glyphs(const QList<RecentEmoji>& list) {
    QStringList out;
    for (const RecentEmoji& entry : list) {
        out << entry.emoji.emoji + QString::number(entry.counter);
    }
    return out;
}

struct RecentCase {
    const char* name;
    QList<RecentEmoji> before;
    Emoji chosen;
    QStringList after;
};

class RecentEmojis : public testing::TestWithParam<RecentCase> {};

TEST_P(RecentEmojis, CountsSortsAndCuts) {
    const RecentCase& c = GetParam();
    EXPECT_EQ(glyphs(addEmojiToRecentlyUsed(c.before, c.chosen)), c.after);
}

// Letters repeat after 26 entries, so the index is added to keep them distinct: entry 1 is "b1"
// and entry 27 is "b27".
QList<RecentEmoji> full() {
    QList<RecentEmoji> list;
    for (int i = 0; i < kRecentEmojiLimit; ++i) {
        list.append(RecentEmoji{Emoji{QString(QChar('a' + i % 26)) + QString::number(i), {}, false}, 1});
    }
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    Choices, RecentEmojis,
    testing::Values(
        RecentCase{"NewIsAppendedWithOne", {{emoji("😀"), 2}}, emoji("😃"), {"😀2", "😃1"}},
        RecentCase{"ChosenAgainMovesAhead", {{emoji("😀"), 1}, {emoji("😃"), 1}}, emoji("😃"), {"😃2", "😀1"}},
        RecentCase{"EqualCountsKeepTheirOrder",
                   {{emoji("😀"), 3}, {emoji("😃"), 1}, {emoji("😄"), 1}},
                   emoji("😁"),
                   {"😀3", "😃1", "😄1", "😁1"}},
        RecentCase{"SkinToneIsDroppedBeforeMatching", {{emoji("👍"), 1}}, emoji("👍🏽", true), {"👍2"}},
        RecentCase{"AModifierCountsWhenTheEmojiTakesNoTone", {}, emoji("👍🏽"), {"👍🏽1"}}),
    [](const testing::TestParamInfo<RecentCase>& param) { return std::string(param.param.name); });

TEST(RecentEmojisFull, AFullListTakesNoNewEmojiButRaisesKnownOnes) {
    const QList<RecentEmoji> list = full();
    const QList<RecentEmoji> unchanged = addEmojiToRecentlyUsed(list, emoji("😀"));
    EXPECT_EQ(unchanged, list);
    // All counters start at 1, so raising entry 27 to 2 must bring it to the front while the size
    // stays at the limit.
    const QList<RecentEmoji> raised = addEmojiToRecentlyUsed(list, list[27].emoji);
    ASSERT_EQ(raised.size(), kRecentEmojiLimit);
    EXPECT_EQ(raised.first().emoji, list[27].emoji);
    EXPECT_EQ(raised.first().counter, 2);
}

TEST(EmojiPickerShell, ShowsNothingUntilLoadedThenTheBuildersView) {
    int builds = 0;
    EmojiPicker picker([&](QWidget* parent) {
        ++builds;
        return new QLabel("grid", parent);
    });
    EXPECT_EQ(picker.view(), nullptr);
    EXPECT_EQ(builds, 0);
    picker.setLoaded(true);
    ASSERT_NE(picker.view(), nullptr);
    EXPECT_EQ(picker.view()->parentWidget(), &picker);
    picker.rebuild();
    EXPECT_EQ(builds, 2);
    // No events run between the rebuild and this search, so the old label must already be gone,
    // not just scheduled for deletion.
    EXPECT_EQ(picker.findChildren<QLabel*>().size(), 1) << "a rebuild replaces the view";
    picker.setLoaded(false);
    EXPECT_EQ(picker.view(), nullptr);
}

} // namespace
