/*
 * Checks the text helpers, the language choice and the link label against fixed examples. The pure
 * functions are called directly from tables of cases. The language tests instead work on two
 * process-wide singletons, PreferencesStore and Translations, so their fixture loads a store from
 * a temporary folder and puts both back afterwards. A chosen language passes through both:
 * chooseLanguage writes the keys and sets the locale, isCheck follows the locale, and
 * chooseStartLocale prefers the stored keys.
 */
#include "kit_fixture.h"

#include "app/core/text_utils.h"
#include "app/service/language_preferences.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/text_views.h"
#include "framework/translations.h"

#include <QTemporaryDir>

using namespace app;

namespace {

// Two rules must both hold: a length from 6 to 16, and a text that does not read as a number. The
// number test ignores white space at the ends but the length does not, so the 7 characters of "
// 12345 " pass the first rule and fail the second. "1e2345" is refused by its form, although its
// value is far beyond the range of a double.
TEST(TextHelpersTest, IsPwdAcceptsSixToSixteenCharactersThatAreNoNumber)
{
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"", false},
        {"abc123", true},
        {"123456", false},          // a number
        {"abcdefghij1234567", false}, // 17 characters
        {"abcdefghij123456", true},   // 16
        {"ab12c", false},             // 5
        {"1e2abc", true},             // not a number
        {"1e2345", false},            // a number with an exponent
        {" 12345 ", false},           // white space around a number
        {"-12.50", false},
        {"+.5e-3", false},
        {"NaN123", true},
        {"Infinity", false},
        {"-Infinity", false},
        {"  NaN  ", false},
        {"12.3.45", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IMStringUtils::isPwd(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

// The pieces joined together give the original text again, so nothing is lost between matches.
// Kinds that were not asked for stay inside the plain pieces.
TEST(TextHelpersTest, LinkedTextFindsWebLinksAndLeavesTheTrailingSpacePlain)
{
    using Pieces = QList<MatchedString>;
    const auto none = [](const char* text) { return MatchedString{MatchType::none, QString::fromUtf8(text)}; };
    const auto link = [](const char* text) { return MatchedString{MatchType::link, QString::fromUtf8(text)}; };
    struct Case {
        const char* name;
        QString text;
        QStringList kinds;
        Pieces expected;
    };
    // The phone pattern also takes the space after 555 12, so the space is moved to the next plain
    // piece, which becomes " now". In the last case the kinds list web before email, yet the mail
    // address is still found as a mail: the order of the list does not matter.
    const Case cases[] = {
        {"word, www link with a hyphen, word", QStringLiteral("see www.my-site.com now"), {QStringLiteral("web")},
         {none("see "), link("www.my-site.com"), none(" now")}},
        {"one link only", QStringLiteral("https://example.org/a?b=1"), {QStringLiteral("web")},
         {link("https://example.org/a?b=1")}},
        {"no match", QStringLiteral("nothing here"), {QStringLiteral("web")}, {none("nothing here")}},
        {"web only leaves phones and mails plain", QStringLiteral("call +1 555 or a@b.co"), {QStringLiteral("web")},
         {none("call +1 555 or a@b.co")}},
        {"a phone match gives its trailing space to the text after it", QStringLiteral("call 555 12 now"),
         {QStringLiteral("phone")},
         {none("call "), MatchedString{MatchType::phone, QStringLiteral("555 12")}, none(" now")}},
        {"phone first, then mail, then web", QStringLiteral("a@b.co www.abc.com"),
         {QStringLiteral("web"), QStringLiteral("email")},
         {MatchedString{MatchType::email, QStringLiteral("a@b.co")}, none(" "), link("www.abc.com")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(findMatchedStrings(c.text, c.kinds), c.expected);
    }
    EXPECT_EQ(matchTypeText(MatchType::link), QStringLiteral("_MatchType.link"));
}

// Pieces at odd positions are the keyword and those at even positions the text around it, which is
// why empty strings are kept where the keyword touches an end. The search goes on behind each
// match, so "aaa" with "aa" gives one match and a remaining "a". An empty keyword returns the
// whole text as one piece.
TEST(TextHelpersTest, LightTextSplitsAtEveryOccurrence)
{
    struct Case {
        const char* name;
        QString text;
        QString keyword;
        QStringList expected;
    };
    const Case cases[] = {
        {"keyword at both ends", QStringLiteral("abxab"), QStringLiteral("ab"),
         {QString(), QStringLiteral("ab"), QStringLiteral("x"), QStringLiteral("ab"), QString()}},
        {"empty keyword", QStringLiteral("abc"), QString(), {QStringLiteral("abc")}},
        {"no overlap", QStringLiteral("aaa"), QStringLiteral("aa"), {QString(), QStringLiteral("aa"), QStringLiteral("a")}},
        {"case-sensitive", QStringLiteral("Abab"), QStringLiteral("ab"),
         {QStringLiteral("Ab"), QStringLiteral("ab"), QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LightText::pieces(c.text, c.keyword), c.expected);
    }
}

TEST(TextHelpersTest, StringHelpers)
{
    // The limit counts the kept characters and not the ellipsis, so a limit of 3 gives a text of
    // length 4. A text exactly as long as the limit is returned unchanged.
    EXPECT_EQ(IMStringUtils::ellipsis(QStringLiteral("abcdef"), 3), QStringLiteral("abc") + QChar(0x2026));
    EXPECT_EQ(IMStringUtils::ellipsis(QStringLiteral("abcdef"), 6), QStringLiteral("abcdef"));
    // The emoji takes two units, so the text is 4 long. A limit of 2 keeps the a and the first
    // unit of the emoji, and the ellipsis makes 3.
    EXPECT_EQ(IMStringUtils::ellipsis(QStringLiteral("a😀b"), 2).size(), 3) << "UTF-16 units";
    EXPECT_TRUE(StringExt::isAlphanumeric(QStringLiteral("abc123")));
    EXPECT_FALSE(StringExt::isAlphanumeric(QString()));
    EXPECT_FALSE(StringExt::isAlphanumeric(QStringLiteral("ab_c")));
    // Empty text counts as English here, while isAlphanumeric refuses it.
    EXPECT_TRUE(isEnglishText(QString()));
    EXPECT_TRUE(isEnglishText(QStringLiteral("John Smith-Jones, Jr.")));
    EXPECT_FALSE(isEnglishText(QStringLiteral("Иван")));
    EXPECT_EQ(StringExt::boundingTextSize(QString(), QFont()), QSizeF(0, 0));
    // Font metrics differ between machines, so the sizes are compared with each other and not with
    // fixed numbers: a second equal line adds height and no width.
    const QSizeF one = StringExt::boundingTextSize(QStringLiteral("hello"), QFont());
    const QSizeF two = StringExt::boundingTextSize(QStringLiteral("hello\nhello"), QFont());
    EXPECT_GT(one.width(), 0);
    EXPECT_DOUBLE_EQ(two.width(), one.width());
    EXPECT_GT(two.height(), one.height());
}

// Gives each test an empty store in its own folder. ASSERT_TRUE in SetUp keeps the test body from
// running when the folder or the load fails.
class LanguageHelpersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(PreferencesStore::instance().load(folder.filePath(QStringLiteral("prefs.json"))));
        PreferencesStore::instance().clear();
    }
    void TearDown() override
    {
        // Translations lives as long as the process, so a locale left behind here would carry over
        // into later tests.
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        // TearDown runs before the members are destroyed, so the store lets go of its file while
        // the temporary folder still exists.
        PreferencesStore::instance().unload();
    }
    QTemporaryDir folder;
};

TEST_F(LanguageHelpersTest, ChoosingAnOptionStoresItsFourKeysAndSwitchesTheLocale)
{
    struct Case {
        int option;
        const char* language;
        const char* country;
    };
    // The last row uses an option outside 0 to 5, which falls back to English and is stored just
    // like a real choice.
    const Case cases[] = {{0, "zh", "CN"}, {1, "en", "US"}, {2, "zh", "TW"}, {3, "ru", "RU"},
                          {4, "vi", "VN"}, {5, "ko", "KR"}, {9, "en", "US"}};
    PreferencesStore& store = PreferencesStore::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        chooseLanguage(c.option);
        EXPECT_EQ(store.getString(QStringLiteral("language")), QLatin1String(c.language));
        EXPECT_EQ(store.getString(QStringLiteral("last_language")), QLatin1String(c.language));
        EXPECT_EQ(store.getString(QStringLiteral("country_code")), QLatin1String(c.country));
        EXPECT_EQ(store.getString(QStringLiteral("last_country_code")), QLatin1String(c.country));
        EXPECT_EQ(framework::Translations::instance().localeName(),
                  QLatin1String(c.language) + QLatin1Char('_') + QLatin1String(c.country));
        EXPECT_TRUE(isCheck(c.option));
    }
    // Options 0 and 2 share the language zh and differ by country, so isCheck has to compare both
    // parts.
    chooseLanguage(0);
    EXPECT_TRUE(isCheck(0));
    EXPECT_FALSE(isCheck(2));
    chooseLanguage(4);
    EXPECT_TRUE(isCheck(4));
    EXPECT_FALSE(isCheck(0));
    // The store still holds Vietnamese from the call above, yet option 1 is now the checked one:
    // isCheck reads the current locale and not the stored keys.
    framework::Translations::instance().setLocale(QString(), QString());
    EXPECT_TRUE(isCheck(1)) << "no locale counts as en_US";
}

TEST_F(LanguageHelpersTest, ASessionWithoutALanguageStartsInEnglish)
{
    // The C locale names no language, so English is used. A real system locale is taken as it is,
    // as long as nothing has been stored.
    EXPECT_EQ(app::chooseStartLocale(QLocale::c()).name(), QStringLiteral("en_US"));
    EXPECT_EQ(app::chooseStartLocale(QLocale(QLocale::Russian, QLocale::Russia)).name(), QStringLiteral("ru_RU"));
    chooseLanguage(4);
    EXPECT_EQ(app::chooseStartLocale(QLocale::c()).name(), QStringLiteral("vi_VN")) << "the stored choice wins";
}

class AutoLinkTextTest : public kit_tests::UiKitTest {};

TEST_F(AutoLinkTextTest, ATapOnALinkHandsItOverWithoutAScheme)
{
    QStringList tapped;
    AutoLinkText text(QStringLiteral("see www.my-site.com <b>now</b>"),
                      [&tapped](const QString& link) { tapped << link; }, {}, {});
    // Stops the test here on a wrong split, because the taps below address the pieces by index.
    ASSERT_EQ(text.pieces().size(), 3);
    text.tapPiece(0);
    text.tapPiece(1);
    EXPECT_EQ(tapped, QStringList{QStringLiteral("www.my-site.com")});
    EXPECT_FALSE(text.text().contains(QStringLiteral("<b>"))) << "outside text is escaped, never markup";
}

} // namespace
