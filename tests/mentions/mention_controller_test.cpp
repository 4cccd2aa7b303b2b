// The mention controller on its own, as the chat input drives it: each case sets the value the input had at
// its last redraw, applies one change of the user's and redraws.
#include "app/ui_kit/text_span_controllers.h"
#include "app/ui_kit/ui_timers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using app::AtMention;
using app::AtTextSpanController;
using app::TextSpanPart;
using Style = TextSpanPart::Style;

// The end is exclusive and counts the "@" in front of the name: mention(3, "Bob") covers 3..7. The
// blank after a mention is not part of its range.
AtMention mention(int start, const char* name) {
    const QString text = QString::fromUtf8(name);
    return {start, start + static_cast<int>(text.size()) + 1, QStringLiteral("id-") + text, text};
}

// The state after a redraw of text with the caret at caret and these mentions.
void prepare(AtTextSpanController& controller, const QString& text, int caret,
             std::vector<AtMention> mentions, bool mentionMode = true) {
    // The previous text and caret are set to the same values as the current ones, so the redraw
    // below finds no edit and leaves the controller at rest. Without that, the first redraw would
    // compare with what the preceding case left behind.
    controller.isAtEnabled = mentionMode;
    controller.cachedText = text;
    controller.oldIndex = caret;
    controller.atList = std::move(mentions);
    controller.setEditingValue(text, caret);
    (void)controller.buildTextSpan();
}

// "name@start..end" for each mention, in list order.
std::vector<std::string> ranges(const AtTextSpanController& controller) {
    std::vector<std::string> out;
    for (const AtMention& m : controller.atList) {
        out.push_back(m.name.toStdString() + "@" + std::to_string(m.start) + ".." + std::to_string(m.end));
    }
    return out;
}

// Every range lies inside the text and covers "@" and the whole name.
void expectWholeMentions(const AtTextSpanController& controller) {
    const QString text = controller.text.value();
    for (const AtMention& m : controller.atList) {
        // A failed ASSERT leaves only this helper, before text.mid could work on a range outside
        // the text; the calling test goes on.
        ASSERT_GE(m.start, 0);
        ASSERT_LE(m.end, text.size());
        EXPECT_EQ(text.mid(m.start, m.end - m.start), QLatin1Char('@') + m.name) << m.name.toStdString();
    }
}

// Drives the controller without a widget. The two counters record its callbacks, and the manual
// timers hold back the caret moves it puts off until after a redraw.
class MentionControllerTest : public ::testing::Test {
protected:
    app::ManualUiTimers timers;
    app::ScopedUiTimers scope{&timers};
    AtTextSpanController controller;
    int atTyped = 0;
    int shortened = 0;

    void SetUp() override {
        controller.onAtTyped = [this] { ++atTyped; };
        controller.onShortened = [this] { ++shortened; };
    }

    // Stands for one edit of the user: the new value is set first, and the redraw then compares it
    // with the cached text and caret and applies the rules. The returned parts are what that
    // redraw draws.
    std::vector<TextSpanPart> type(const QString& text, int caret) {
        controller.setEditingValue(text, caret);
        return controller.buildTextSpan();
    }
};

TEST_F(MentionControllerTest, WithMentionModeOffNothingChangesAndOneStyleIsDrawn) {
    prepare(controller, QStringLiteral("ab @Bob "), 8, {mention(3, "Bob")}, false);
    // Values that match neither the old nor the new text, so any write to them by the redraw would
    // be noticed.
    controller.cachedText = QStringLiteral("before");
    controller.oldIndex = 2;
    // An "@" typed at the old end of the text, which would call the handler if mention mode were
    // on.
    const auto spans = type(QStringLiteral("ab @Bob @"), 9);
    EXPECT_EQ(atTyped, 0);
    EXPECT_EQ(shortened, 0);
    EXPECT_EQ(controller.cachedText, QStringLiteral("before"));
    EXPECT_EQ(controller.oldIndex, 2);
    EXPECT_EQ(ranges(controller), std::vector<std::string>{"Bob@3..7"});
    // The mention is still in the list, yet the whole text comes out as one part in the base
    // style.
    EXPECT_EQ(spans, (std::vector<TextSpanPart>{{QStringLiteral("ab @Bob @"), Style::base}}));
}

TEST_F(MentionControllerTest, OnlyAnAtTypedAtThePreviousCaretCallsTheHandler) {
    struct Case {
        const char* name;
        QString typed;
        int caret;
        int calls;
    };
    // Both at signs count when one character was added at the old caret 3. The paste also puts an
    // "@" there but adds two characters, so it opens nothing.
    const Case cases[] = {
        {"@ at the caret", QStringLiteral("abc@"), 4, 1},
        {"full-width at sign", QStringLiteral("abc") + QChar(0xFF20), 4, 1},
        {"another character", QStringLiteral("abcx"), 4, 0},
        {"a pasted @x", QStringLiteral("abc@x"), 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter belongs to the fixture and would otherwise carry over from the case before.
        atTyped = 0;
        prepare(controller, QStringLiteral("abc"), 3, {});
        type(c.typed, c.caret);
        EXPECT_EQ(atTyped, c.calls);
        EXPECT_EQ(controller.cachedText, c.typed) << "the previous text follows every redraw";
        EXPECT_EQ(controller.oldIndex, c.caret);
    }
}

TEST_F(MentionControllerTest, SingleCharacterEditsFollowTheMentionRules) {
    struct Case {
        const char* name;
        QString text;
        int caret;
        std::vector<AtMention> mentions;
        // The value as the edit itself leaves it, before the controller acts. The expected text
        // differs from it where the controller takes out the rest of a mention.
        QString typed;
        int typedCaret;
        QString expectedText;
        int expectedCaret;
        std::vector<std::string> expected;
    };
    // In the first case the backspace leaves "@Bo" of the mention at 3..7. The controller removes
    // that rest too, so the blanks on both sides meet and the caret goes to 3, where the mention
    // began. In the last case "@An" goes the same way: one character fell to the user and three to
    // the controller, so Bob moves by all four, from 5 to 1.
    const Case cases[] = {
        {"backspace into a mention removes it whole",
         QStringLiteral("ab @Bob "),
         7,
         {mention(3, "Bob")},
         QStringLiteral("ab @Bo "),
         6,
         QStringLiteral("ab  "),
         3,
         {}},
        {"deleting the blank between two mentions moves the second",
         QStringLiteral("@Ann @Bob "),
         5,
         {mention(0, "Ann"), mention(5, "Bob")},
         QStringLiteral("@Ann@Bob "),
         4,
         QStringLiteral("@Ann@Bob "),
         4,
         {"Ann@0..4", "Bob@4..8"}},
        {"a letter typed in front moves both",
         QStringLiteral("@Ann @Bob "),
         0,
         {mention(0, "Ann"), mention(5, "Bob")},
         QStringLiteral("x@Ann @Bob "),
         1,
         QStringLiteral("x@Ann @Bob "),
         1,
         {"Ann@1..5", "Bob@6..10"}},
        {"a letter typed between them moves the second",
         QStringLiteral("@Ann @Bob "),
         5,
         {mention(0, "Ann"), mention(5, "Bob")},
         QStringLiteral("@Ann x@Bob "),
         6,
         QStringLiteral("@Ann x@Bob "),
         6,
         {"Ann@0..4", "Bob@6..10"}},
        {"backspace into the second of two removes it and keeps the first",
         QStringLiteral("@Ann @Bob x"),
         9,
         {mention(0, "Ann"), mention(5, "Bob")},
         QStringLiteral("@Ann @Bo x"),
         8,
         QStringLiteral("@Ann  x"),
         5,
         {"Ann@0..4"}},
        {"backspace into the first of two moves the second by its length",
         QStringLiteral("@Ann @Bob "),
         4,
         {mention(0, "Ann"), mention(5, "Bob")},
         QStringLiteral("@An @Bob "),
         3,
         QStringLiteral(" @Bob "),
         0,
         {"Bob@1..5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shortened = 0;
        // Brings in the mentions of this case; the shortened counter must still be 0 after it,
        // since nothing is edited here.
        prepare(controller, c.text, c.caret, c.mentions);
        type(c.typed, c.typedCaret);
        EXPECT_EQ(controller.text.value(), c.expectedText);
        EXPECT_EQ(controller.selectionBase.value(), c.expectedCaret);
        EXPECT_EQ(ranges(controller), c.expected);
        EXPECT_EQ(controller.cachedText, c.expectedText) << "read after the removal";
        EXPECT_EQ(controller.oldIndex, c.expectedCaret);
        // One call for each edit that shortens the text, even when the controller removes more by
        // itself: "ab @Bob " shrinks from 8 to 7 to 4 characters and is reported once.
        EXPECT_EQ(shortened, c.typed.size() < c.text.size() ? 1 : 0);
        expectWholeMentions(controller);
    }
}

TEST_F(MentionControllerTest, TheCaretLeavesAMentionOnTheSideItMovedTowardsAfterTheRedraw) {
    struct Case {
        const char* name;
        int from;
        int to;
        int after;
    };
    // The mention covers 5..9. Both borders are allowed places for the caret, and only 6 to 8 lie
    // inside. From 5 to 6 the caret is moving right and goes on to 9; from 9 to 8 it is moving
    // left and goes back to 5.
    const Case cases[] = {
        {"moving right from its start", 5, 6, 9},
        {"moving left from its end", 9, 8, 5},
        {"resting at its start", 4, 5, 5},
        {"resting at its end", 10, 9, 9},
    };
    const QString text = QStringLiteral("abcde@Bob x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(controller, text, c.from, {mention(5, "Bob")});
        // The text stays the same, so this redraw sees a caret move and no edit.
        type(text, c.to);
        EXPECT_EQ(controller.selectionBase.value(), c.to) << "nothing moves during the redraw";
        // The correction waits on a timer without delay, so advancing by 0 is enough to run it.
        timers.advance(0);
        EXPECT_EQ(controller.selectionBase.value(), c.after);
        EXPECT_EQ(controller.text.value(), text);
        (void)controller.buildTextSpan();
        // The next redraw stores the corrected caret, which is the starting point for telling the
        // direction of the following move.
        EXPECT_EQ(controller.oldIndex, c.after);
    }
}

TEST_F(MentionControllerTest, EditsOfSeveralCharactersKeepEveryRangeOnAWholeMention) {
    struct Case {
        const char* name;
        QString text;
        int caret;
        QString edited;
        int editedCaret;
        std::vector<std::string> expected;
    };
    const QString two = QStringLiteral("@Ann @Bob ");
    // Mentions behind the edit move by the change in length, those in front stay, and those the
    // edit cuts into are dropped while their text remains. Removing the six characters "b @Ann"
    // moves Bob from 11 to 5. A selection that ends right at a mention's start does not touch it:
    // Bob goes from 4 to 1.
    const Case cases[] = {
        {"a five-character paste before the mentions",
         two,
         0,
         QStringLiteral("12345@Ann @Bob "),
         5,
         {"Ann@5..9", "Bob@10..14"}},
        {"a five-character paste between them",
         two,
         5,
         QStringLiteral("@Ann 12345@Bob "),
         10,
         {"Ann@0..4", "Bob@10..14"}},
        {"a paste inside a mention drops it", two, 7, QStringLiteral("@Ann @B12345ob "), 12, {"Ann@0..4"}},
        {"deleting a selection across a mention",
         QStringLiteral("ab @Ann cd @Bob"),
         1,
         QStringLiteral("a cd @Bob"),
         1,
         {"Bob@5..9"}},
        {"deleting a selection before a mention",
         QStringLiteral("abc @Bob"),
         0,
         QStringLiteral("c @Bob"),
         0,
         {"Bob@2..6"}},
        {"deleting a selection that ends on a mention's start",
         QStringLiteral("abc @Bob"),
         1,
         QStringLiteral("a@Bob"),
         1,
         {"Bob@1..5"}},
        {"replacing a selection across both", two, 2, QStringLiteral("@Axyzb "), 5, {}},
        {"replacing a selection by text of the same length",
         two,
         1,
         QStringLiteral("@xyz @Bob "),
         4,
         {"Bob@5..9"}},
        {"replacing the whole text", two, 10, QStringLiteral("hello"), 5, {}},
        {"emptying the text", two, 10, QString(), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ranges come from the text itself, so a case need not repeat them. A name that does
        // not occur is skipped, as Ann is in "abc @Bob". Ann stands before Bob wherever both
        // occur, so the list starts out sorted.
        std::vector<AtMention> mentions;
        for (const char* name : {"Ann", "Bob"}) {
            const int at = static_cast<int>(c.text.indexOf(QLatin1Char('@') + QLatin1String(name)));
            if (at >= 0) {
                mentions.push_back(mention(at, name));
            }
        }
        prepare(controller, c.text, c.caret, mentions);
        const auto spans = type(c.edited, c.editedCaret);
        EXPECT_EQ(ranges(controller), c.expected);
        expectWholeMentions(controller);
        // The mentions handed out for the text have to fit it as well, not only those kept in
        // atList.
        for (const AtMention& m : controller.mentionsInText()) {
            EXPECT_LE(m.end, c.edited.size());
        }
        // Joining the parts shows that none is lost, doubled or out of order. It is compared with
        // the edited text because the controller leaves the text of these edits alone.
        QString drawn;
        for (const TextSpanPart& part : spans) {
            drawn += part.text;
        }
        EXPECT_EQ(drawn, c.edited) << "the spans draw the text exactly";
    }
}

TEST_F(MentionControllerTest, TwoMentionsAreDrawnInTheMentionStyleBetweenPlainText) {
    // The list is given in reverse on purpose; the redraw sorts it before cutting the text into
    // parts.
    prepare(controller, QStringLiteral("hi @Ann @Bob !"), 14, {mention(8, "Bob"), mention(3, "Ann")});
    const auto spans = controller.buildTextSpan();
    EXPECT_EQ(ranges(controller), (std::vector<std::string>{"Ann@3..7", "Bob@8..12"})) << "sorted by start";
    // The blank between the two mentions is a plain part of its own, and no empty parts appear.
    EXPECT_EQ(spans, (std::vector<TextSpanPart>{{QStringLiteral("hi "), Style::plain},
                                                {QStringLiteral("@Ann"), Style::mention},
                                                {QStringLiteral(" "), Style::plain},
                                                {QStringLiteral("@Bob"), Style::mention},
                                                {QStringLiteral(" !"), Style::plain}}));
}

TEST_F(MentionControllerTest, AddAtFriendInsertsTheNamesAtTheTypedAt) {
    // Leaves the remark unset by default, in which case the nickname is the name put into the
    // text.
    const auto member = [](qint64 id, const char* nick, std::optional<QString> remark = std::nullopt) {
        app::FriendList f;
        f.userId = id;
        f.nickName = QString::fromUtf8(nick);
        f.friendRemark = std::move(remark);
        return f;
    };
    struct Case {
        const char* name;
        // Already contains the "@" the user typed, with the caret right behind it. That "@"
        // becomes the first character of the first inserted mention.
        QString typed;
        int caret;
        std::vector<AtMention> before;
        QList<app::FriendList> members;
        QString expectedText;
        int expectedCaret;
        std::vector<std::string> expected;
    };
    // In the second case "Ann " goes in at 2, which moves the caret to 6 and Bob from 5 to 9, and
    // a blank is added at the end of the text. New mentions are appended to the list, so Ann
    // stands behind Bob until the next redraw. In the third case the range 0..6 covers "@Annie",
    // the remark, while the mention keeps the nickname Ann.
    const Case cases[] = {
        {"at the end of the text",
         QStringLiteral("hi @"),
         4,
         {},
         {member(7, "Ann")},
         QStringLiteral("hi @Ann  "),
         9,
         {"Ann@3..7"}},
        {"inside the text, before a mention",
         QStringLiteral("a@ b @Bob"),
         2,
         {mention(5, "Bob")},
         {member(7, "Ann")},
         QStringLiteral("a@Ann  b @Bob "),
         6,
         {"Bob@9..13", "Ann@1..5"}},
        {"two members, the remark named",
         QStringLiteral("@"),
         1,
         {},
         {member(7, "Ann", QStringLiteral("Annie")), member(8, "Bob")},
         QStringLiteral("@Annie@Bob  "),
         12,
         {"Ann@0..6", "Bob@6..10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prepare(controller, c.typed, c.caret, c.before);
        controller.addAtFriend(c.members);
        // Marks the change as the controller's own. The next redraw clears the flag and must not
        // treat the longer text as an edit, which would move the ranges a second time.
        EXPECT_TRUE(controller.justInserted);
        EXPECT_EQ(controller.text.value(), c.expectedText);
        EXPECT_EQ(controller.selectionBase.value(), c.expectedCaret);
        EXPECT_EQ(ranges(controller), c.expected) << "the wire carries the nickname";
        (void)controller.buildTextSpan();
        EXPECT_FALSE(controller.justInserted);
        // The redraw puts the list in order of start, so the expected labels are sorted the same
        // way before comparing.
        std::vector<std::string> sorted = c.expected;
        std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
            // Reads the start out of a label: for "Ann@1..5" the number after the "@" is parsed up
            // to the first dot and gives 1.
            return std::stoi(a.substr(a.find('@') + 1)) < std::stoi(b.substr(b.find('@') + 1));
        });
        EXPECT_EQ(ranges(controller), sorted) << "the redraw after the insertion moves nothing";
        int inserted = 0;
        for (const AtMention& m : controller.atList) {
            // Only mentions made by addAtFriend carry a member; those a case puts in beforehand
            // have none and are passed over.
            if (m.member) {
                ++inserted;
                // Compared with the member's own name and not with m.name, since the two differ
                // when there is a remark: "@Annie" in the text, Ann in the mention.
                EXPECT_EQ(controller.text.value().mid(m.start, m.end - m.start),
                          QLatin1Char('@') + m.member->name());
            }
        }
        EXPECT_EQ(inserted, c.members.size()) << "each inserted mention keeps its member";
    }
}

TEST_F(MentionControllerTest, AnEmptiedTextFromOutsideLeavesNoCaretAndNoMention) {
    prepare(controller, QStringLiteral("@Ann "), 5, {mention(0, "Ann")});
    controller.text.setValue(QString()); // as the send path empties the box
    (void)controller.buildTextSpan();
    // The text was emptied without an edit by the user, yet the redraw still reports it as
    // shortened, once.
    EXPECT_EQ(shortened, 1);
    EXPECT_TRUE(controller.atList.empty());
    EXPECT_EQ(controller.oldIndex, 0) << "no caret is stored as 0";
}

} // namespace
