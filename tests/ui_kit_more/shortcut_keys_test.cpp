/*
 * Checks how ShortcutHandler turns text into key sets and back, compares sets, and recognises
 * reserved ones. Small helpers build the keys, parameterised fixtures run the tables for parsing,
 * equality and conflicts, and plain tests cover the rest. Read together, the cases show where the
 * side of a modifier counts: equality and the written text ignore it, while the conflict check
 * takes the keys as they come.
 */
#include "app/core/shortcut_keys.h"

#include <gtest/gtest.h>

using app::ShortcutHandler;
using app::ShortcutKey;
using app::ShortcutKeySet;
using Kind = app::ShortcutKey::Kind;

namespace {

ShortcutKey mod(Kind kind) { return ShortcutKey::modifier(kind); }
// The label is used as given. The parser produces upper-case letters, so a set expected from it
// has to be spelled with "K" even when the text says "k".
ShortcutKey key(const char* label) { return ShortcutKey::labelled(QString::fromLatin1(label)); }

struct ParseCase {
    const char* text;
    ShortcutKeySet expected;
    const char* written;
};

class ShortcutParsing : public testing::TestWithParam<ParseCase> {};

// Each case runs both ways: text to keys, then those keys to text. The second text is the tidy
// form, not necessarily the one that was typed.
TEST_P(ShortcutParsing, ParsesToKeysAndWritesBack)
{
    const ParseCase& c = GetParam();
    const ShortcutKeySet keys = ShortcutHandler::parseShortcutString(QString::fromUtf8(c.text));
    EXPECT_EQ(keys, c.expected) << c.text;
    EXPECT_EQ(ShortcutHandler::shortcutText(keys), QString::fromLatin1(c.written)) << c.text;
}

// Parts that name no supported key are dropped and the rest survives: "Ctrl+F4" leaves only
// Control, and in "Ctrl++%+é+ab" the empty part, the sign, the accented letter and the two-letter
// part all vanish. "cmd" and "meta" are both Meta, and a repeated key counts once, so
// "cmd+meta+Alt+9" holds three keys and is written "Win+Alt+9".
INSTANTIATE_TEST_SUITE_P(
    Texts, ShortcutParsing,
    testing::Values(ParseCase{"ctrl+shift+k", {mod(Kind::Control), mod(Kind::Shift), key("K")}, "Ctrl+Shift+K"},
                    ParseCase{"Ctrl+Shift+K", {mod(Kind::Control), mod(Kind::Shift), key("K")}, "Ctrl+Shift+K"},
                    ParseCase{"CTRL+SHIFT+K", {mod(Kind::Control), mod(Kind::Shift), key("K")}, "Ctrl+Shift+K"},
                    // Keys keep the order they were named in.
                    ParseCase{"Shift+Ctrl+k", {mod(Kind::Shift), mod(Kind::Control), key("K")}, "Shift+Ctrl+K"},
                    ParseCase{"Ctrl+F4", {mod(Kind::Control)}, "Ctrl"},
                    ParseCase{"Win+1", {mod(Kind::Meta), key("1")}, "Win+1"},
                    ParseCase{"cmd+meta+Alt+9", {mod(Kind::Meta), mod(Kind::Alt), key("9")}, "Win+Alt+9"},
                    ParseCase{"ctrl+ctrl+a+A", {mod(Kind::Control), key("A")}, "Ctrl+A"},
                    ParseCase{"Ctrl++%+é+ab", {mod(Kind::Control)}, "Ctrl"},
                    ParseCase{"", {}, ""}));

TEST(ShortcutText, SidedModifiersWriteAsGenericNamesThatParseBack)
{
    const ShortcutKeySet keys{mod(Kind::ShiftRight), mod(Kind::ControlLeft), mod(Kind::MetaRight), mod(Kind::AltLeft),
                              key("K")};
    const QString text = ShortcutHandler::shortcutText(keys);
    EXPECT_EQ(text, "Shift+Ctrl+Win+Alt+K");
    // Writing loses the side, so the parsed set is compared with the normalised keys and not with
    // the original ones.
    EXPECT_EQ(ShortcutHandler::parseShortcutString(text), ShortcutHandler::normalizeKeys(keys));
}

struct EqualCase {
    ShortcutKeySet a;
    ShortcutKeySet b;
    bool equal;
};

class ShortcutEquality : public testing::TestWithParam<EqualCase> {};

// Asking in both directions catches a comparison that only tests whether one set is contained in
// the other.
TEST_P(ShortcutEquality, ComparesRegardlessOfSideAndOrder)
{
    EXPECT_EQ(ShortcutHandler::areShortcutSetsEqual(GetParam().a, GetParam().b), GetParam().equal);
    EXPECT_EQ(ShortcutHandler::areShortcutSetsEqual(GetParam().b, GetParam().a), GetParam().equal);
}

// Ctrl+K against Ctrl+Shift+K must be false in both directions, since a subset is not enough. Two
// empty sets are equal.
INSTANTIATE_TEST_SUITE_P(
    Sets, ShortcutEquality,
    testing::Values(EqualCase{{mod(Kind::ControlLeft), key("K")}, ShortcutHandler::parseShortcutString("Ctrl+K"), true},
                    EqualCase{{key("K"), mod(Kind::ShiftRight)}, {mod(Kind::ShiftLeft), key("K")}, true},
                    // Both sides of Control collapse into one key, so this is Ctrl+K, not a third key.
                    EqualCase{{mod(Kind::ControlLeft), mod(Kind::ControlRight), key("K")},
                              {mod(Kind::Control), key("K")}, true},
                    EqualCase{{mod(Kind::Control), key("K")}, {mod(Kind::Control), mod(Kind::Shift), key("K")}, false},
                    EqualCase{{mod(Kind::Control), key("K")}, {mod(Kind::Alt), key("K")}, false},
                    EqualCase{{mod(Kind::Control), key("K")}, {mod(Kind::Control), key("J")}, false},
                    EqualCase{{}, {}, true}));

struct ConflictCase {
    ShortcutKeySet keys;
    bool conflicts;
};

class ShortcutConflicts : public testing::TestWithParam<ConflictCase> {};

TEST_P(ShortcutConflicts, MatchesReservedSetsExactly)
{
    EXPECT_EQ(ShortcutHandler::hasSystemConflict(GetParam().keys), GetParam().conflicts)
        << ShortcutHandler::shortcutText(GetParam().keys).toStdString();
}

// A reserved set must match as a whole: Ctrl+C conflicts in either order and with a left or right
// Control, but one more key (Ctrl+Shift+C) or one fewer (Control alone) makes it free.
INSTANTIATE_TEST_SUITE_P(
    Sets, ShortcutConflicts,
    testing::Values(ConflictCase{{mod(Kind::ControlLeft), key("C")}, true},
                    ConflictCase{{key("C"), mod(Kind::Control)}, true},
                    ConflictCase{{mod(Kind::ControlRight), key("C")}, true},
                    ConflictCase{{mod(Kind::Control), key("P")}, true},
                    ConflictCase{{mod(Kind::Alt), key("F4")}, true},
                    ConflictCase{{mod(Kind::Alt), key("Tab")}, true},
                    // Alt+F4 is reserved with the generic Alt only, and the keys are not normalised.
                    ConflictCase{{mod(Kind::AltLeft), key("F4")}, false},
                    ConflictCase{{mod(Kind::Control), mod(Kind::Shift), key("C")}, false},
                    ConflictCase{{mod(Kind::Control), key("K")}, false},
                    ConflictCase{{mod(Kind::Control)}, false},
                    ConflictCase{{mod(Kind::Shift), key("C")}, false}));

// A lower-case label counts as a letter too. "F4" does not count although it holds a letter and a
// digit, and an empty set has no such key.
TEST(ShortcutLetters, FindsALetterOrDigitKey)
{
    EXPECT_TRUE(ShortcutHandler::hasLetterOrDigitKey({mod(Kind::Control), key("k")}));
    EXPECT_TRUE(ShortcutHandler::hasLetterOrDigitKey({mod(Kind::Meta), key("7")}));
    EXPECT_FALSE(ShortcutHandler::hasLetterOrDigitKey({mod(Kind::Control), mod(Kind::Shift)}));
    EXPECT_FALSE(ShortcutHandler::hasLetterOrDigitKey({mod(Kind::Alt), key("F4")}));
    EXPECT_FALSE(ShortcutHandler::hasLetterOrDigitKey({}));
}

} // namespace
