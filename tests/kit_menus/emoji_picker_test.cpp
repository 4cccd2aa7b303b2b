/*
 * Checks the emoji picker from its data records up to its widgets. The fixture builds pickers
 * whose callbacks write into its own fields, so a test can see how often the view was built, which
 * categories it got and what was chosen. A choice enters through state().onEmojiSelected, reaches
 * the embedder at once, and is counted in the stored recents by work that advance(0) lets run. The
 * recents live as JSON text in the PreferencesStore, which is how a second picker sees what the
 * first one counted.
 */
#include "app/core/file_utils.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/small_views.h"
#include "tests/kit_menus/kit_menus_fixture.h"

#include <QLabel>
#include <QSet>

namespace {

using app::Category;
using app::Emoji;
using app::EmojiPicker;
using kit_menus_test::KitMenusTest;

QString stored() {
    return app::PreferencesStore::instance().getString(QString::fromLatin1(app::prefs::kRecent));
}

// Looks an emoji up by its name. An unknown name throws, which GoogleTest reports as a failure, so
// a misspelt name cannot pass unnoticed.
const Emoji& smiley(const char* name) {
    for (const Emoji& emoji : app::builtInSmileys().emojis) {
        if (emoji.name == QLatin1String(name)) {
            return emoji;
        }
    }
    throw std::runtime_error(name);
}

class EmojiPickerTest : public KitMenusTest {
protected:
    // The callbacks capture the fixture, so a picker must not outlive the test that made it. Tests
    // hold it in a local unique_ptr, which ends before the fixture does.
    std::unique_ptr<EmojiPicker> picker(bool showRecents) {
        app::emoji::Config config;
        config.showRecents = showRecents;
        return std::make_unique<EmojiPicker>(
            [this](const app::emoji::Config&, const app::EmojiViewState& state, QWidget* parent) {
                ++builds;
                shownCategories = state.categories;
                return new QLabel(QStringLiteral("grid"), parent);
            },
            [this](Category category, const Emoji& emoji) { chosen << app::toString(category) + emoji.name; },
            [] {}, config);
    }

    // Counts the calls of the view builder. Since the builder is the place where a picker's view
    // is made, an unchanged count proves that nothing was redrawn.
    int builds = 0;
    // The categories passed to the latest build; each build replaces them.
    QList<app::CategoryEmoji> shownCategories;
    // Category and name joined without a separator, as in "Category.SMILEYSWinking Face".
    QStringList chosen;
};

TEST_F(EmojiPickerTest, TheBuiltInListHoldsTheSeventyOneFacesInOrder) {
    const app::CategoryEmoji& smileys = app::builtInSmileys();
    EXPECT_EQ(smileys.category, Category::SMILEYS);
    ASSERT_EQ(smileys.emojis.size(), 71);
    EXPECT_EQ(smileys.emojis.first().emoji, QString::fromUcs4(U"\U0001F600"));
    EXPECT_EQ(smileys.emojis.first().name, QStringLiteral("Grinning Face"));
    // This face and the one at 65 fit in a single QChar, and the comparison demands exactly that
    // character with no variation selector after it.
    EXPECT_EQ(smileys.emojis.at(18).emoji, QString(QChar(0x263A)));
    EXPECT_EQ(smileys.emojis.at(18).name, QStringLiteral("Smiling Face"));
    EXPECT_EQ(smileys.emojis.at(65).emoji, QString(QChar(0x2639)));
    EXPECT_EQ(smileys.emojis.last().name, QStringLiteral("Pleading Face"));
    // A set drops duplicates, so 71 entries at the end prove that no glyph is listed twice.
    QSet<QString> glyphs;
    for (const Emoji& emoji : smileys.emojis) {
        EXPECT_FALSE(emoji.hasSkinTone);
        glyphs.insert(emoji.emoji);
    }
    EXPECT_EQ(glyphs.size(), 71);
}

// Reading is lenient about one field and strict about another: a missing hasSkinTone counts as
// false, while a recent entry without its counter throws EmojiFormatError.
TEST_F(EmojiPickerTest, RecordsReadAndWriteTheirJsonAndTextForms) {
    const Emoji wave{QString::fromUcs4(U"\U0001F44B"), QStringLiteral("Waving Hand"), true};
    EXPECT_EQ(wave.toString(), QString::fromUcs4(U"Emoji: \U0001F44B, Name: Waving Hand, HasSkinTone: true"));
    EXPECT_EQ(Emoji::fromJson(wave.toJson()), wave);
    EXPECT_FALSE(Emoji::fromJson(nlohmann::ordered_json{{"emoji", "x"}, {"name", "y"}}).hasSkinTone);
    const app::RecentEmoji recent{wave, 4};
    EXPECT_EQ(app::RecentEmoji::fromJson(recent.toJson()), recent);
    EXPECT_THROW((void)app::RecentEmoji::fromJson(nlohmann::ordered_json{{"emoji", wave.toJson()}}),
                 app::EmojiFormatError);
    EXPECT_EQ(app::toString(Category::RECENT), QStringLiteral("Category.RECENT"));
    EXPECT_EQ(app::toString(app::ButtonMode::MATERIAL), QStringLiteral("ButtonMode.MATERIAL"));
    // The argument replaces the glyph alone, so the name must survive the copy.
    EXPECT_EQ(wave.copyWith(QStringLiteral("w")).name, wave.name);
}

TEST_F(EmojiPickerTest, ConfigurationsCompareAndHashByEveryField) {
    const app::emoji::Config base;
    EXPECT_EQ(base, app::emoji::Config());
    EXPECT_EQ(qHash(base), qHash(app::emoji::Config()));
    // Each function changes one field of a fresh configuration, some of them inside nested parts
    // such as the padding or the icons. A field left out of the comparison or the hash would make
    // its row fail.
    const std::function<void(app::emoji::Config&)> changes[] = {
        [](app::emoji::Config& c) { c.columns = 8; },
        [](app::emoji::Config& c) { c.indicatorColor = 0xFF000000; },
        [](app::emoji::Config& c) { c.categoryAnimationTime = std::chrono::milliseconds(101); },
        [](app::emoji::Config& c) { c.gridPadding.setTop(1); },
        [](app::emoji::Config& c) { c.noRecentsView.text = QStringLiteral("None"); },
        [](app::emoji::Config& c) { c.categoryIcons.flagIcon = QStringLiteral("outlined_flag"); },
        [](app::emoji::Config& c) { c.checkSupport = true; },
    };
    for (const auto& change : changes) {
        app::emoji::Config other;
        change(other);
        EXPECT_NE(other, base);
        // Different values may share a hash in general, so this holds for these chosen changes and
        // is no promise for every pair.
        EXPECT_NE(qHash(other), qHash(base));
    }
    // Takes 212 from the width and divides the rest by 9: 854 / 9 is about 94.9. At a width of 200
    // the rest is negative, and the result is 0.
    EXPECT_EQ(app::emoji::Config::columnSpacingFor(1066), (1066 - 212) / 9.0);
    EXPECT_EQ(app::emoji::Config::columnSpacingFor(200), 0);
}

TEST_F(EmojiPickerTest, WithoutRecentsTheSmileysShowAndChoicesStoreNothing) {
    auto shown = picker(false);
    ASSERT_TRUE(shown->isLoaded());
    ASSERT_EQ(shownCategories.size(), 1);
    EXPECT_EQ(shownCategories.first(), app::builtInSmileys());
    shown->state().onEmojiSelected(Category::SMILEYS, smiley("Winking Face"));
    // Lets work queued without delay run first, so that the check for an untouched store below
    // would catch a late write.
    advance(0);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Category.SMILEYSWinking Face")});
    EXPECT_FALSE(app::PreferencesStore::instance().contains(QString::fromLatin1(app::prefs::kRecent)));
    EXPECT_EQ(builds, 1);
    // A default configuration equals the picker's own only because showRecents is off by default,
    // so the view must not be built again.
    shown->setConfig(app::emoji::Config());
    EXPECT_EQ(builds, 1) << "an equal configuration changes nothing";
}

TEST_F(EmojiPickerTest, ChoicesAreCountedInTheStoredRecents) {
    auto shown = picker(true);
    ASSERT_EQ(shownCategories.size(), 2);
    EXPECT_EQ(shownCategories.at(0).category, Category::RECENT);
    EXPECT_TRUE(shownCategories.at(0).emojis.isEmpty());
    // Three choices of one face and one of the other, mixed, so that the result shows counting and
    // sorting and not just the order of arrival.
    for (const char* name : {"Grinning Face", "Winking Face", "Grinning Face", "Grinning Face"}) {
        shown->state().onEmojiSelected(Category::SMILEYS, smiley(name));
        EXPECT_EQ(chosen.size() > 0, true) << "the embedder hears of it before the recents change";
        advance(0);
    }
    // Compared as text, so the order of the keys and the missing spaces are part of the stored
    // format. The highest counter comes first.
    EXPECT_EQ(stored(),
              QString::fromUtf8(
                  R"([{"emoji":{"emoji":"😀","name":"Grinning Face","hasSkinTone":false},"counter":3},)"
                  R"({"emoji":{"emoji":"😉","name":"Winking Face","hasSkinTone":false},"counter":1}])"));
    // One build at the start and one for each of the four choices.
    EXPECT_EQ(builds, 5) << "each choice from the smileys redraws";
    ASSERT_EQ(shown->categories().at(0).emojis.size(), 2);
    EXPECT_EQ(shown->categories().at(0).emojis.at(0).name, QStringLiteral("Grinning Face"));

    // Equal counts keep the order in which they came.
    shown->state().onEmojiSelected(Category::RECENT, smiley("Winking Face"));
    advance(0);
    // Two choices before a single advance(0): both are counted and each one redraws, which takes
    // the builds from 5 to 7. Zany Face came first, so it stays ahead of Nerd Face at the same
    // count of 1.
    shown->state().onEmojiSelected(Category::SMILEYS, smiley("Zany Face"));
    shown->state().onEmojiSelected(Category::SMILEYS, smiley("Nerd Face"));
    advance(0);
    EXPECT_EQ(builds, 7) << "a choice among the recents does not redraw";
    QStringList order;
    for (const app::RecentEmoji& entry : shown->recents()) {
        order << entry.emoji.name + QString::number(entry.counter);
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("Grinning Face3"), QStringLiteral("Winking Face2"),
                                  QStringLiteral("Zany Face1"), QStringLiteral("Nerd Face1")}));

    // The second picker is built while the first still exists, so it can get the recents only from
    // the store.
    auto again = picker(true);
    EXPECT_EQ(again->recents(), shown->recents()) << "read back as stored";
}

// When the stored recents cannot be parsed, the picker stays on its loading view and the builder
// is never called. A choice still reaches the embedder, but the count fails as well and leaves the
// stored text as it was.
TEST_F(EmojiPickerTest, AnUnreadableStoreLeavesTheLoadingViewAndChoicesStillReachTheEmbedder) {
    app::PreferencesStore::instance().setString(QString::fromLatin1(app::prefs::kRecent),
                                                QStringLiteral("not json"));
    QStringList logged;
    // Sends log lines into the local list for the length of this test. The callback refers to that
    // list, so the store has to be reset before the list goes out of scope.
    app::FileUtils::setStore({[&](const QString& text) { logged << text; }, [] {}});
    auto shown = picker(true);
    EXPECT_FALSE(shown->isLoaded());
    EXPECT_EQ(shown->view(), nullptr);
    EXPECT_NE(shown->loadingView(), nullptr);
    EXPECT_EQ(builds, 0);
    shown->state().onEmojiSelected(Category::SMILEYS, smiley("Grinning Face"));
    advance(0);
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Category.SMILEYSGrinning Face")});
    EXPECT_EQ(stored(), QStringLiteral("not json"));
    EXPECT_FALSE(shown->isLoaded());
    app::FileUtils::setStore({});
    EXPECT_EQ(logged.size(), 2) << "the failed load and the failed count are logged";
}

// The cell is 44 pixels wide while its glyph stays at 28, so the two sizes are independent. A
// press held for 2000 ms counts as a long press, and its release must not be taken for a tap.
TEST_F(EmojiPickerTest, ACellReportsATapAndIgnoresALongPress) {
    QStringList tapped;
    app::EmojiCell cell(
        smiley("Nerd Face"), 44, app::builtInSmileys(), app::ButtonMode::MATERIAL, true, 0xFF9E9E9E,
        [&](Category category, const Emoji& emoji) { tapped << app::toString(category) + emoji.name; },
        window.get());
    cell.show();
    EXPECT_EQ(cell.size(), QSize(44, 44));
    EXPECT_EQ(cell.glyphFont().pixelSize(), 28) << "the size does not change the glyph";
    QTest::mouseClick(&cell, Qt::LeftButton);
    EXPECT_EQ(tapped, QStringList{QStringLiteral("Category.SMILEYSNerd Face")});
    QTest::mousePress(&cell, Qt::LeftButton);
    advance(2000);
    QTest::mouseRelease(&cell, Qt::LeftButton);
    EXPECT_EQ(tapped.size(), 1) << "a long press does nothing";
}

TEST_F(EmojiPickerTest, TheTriangleDecorationFillsTheBottomRightCorner) {
    QImage image(20, 20, QImage::Format_ARGB32);
    // A new QImage has undefined content, so it is cleared first; otherwise the checks for alpha 0
    // would mean nothing.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        app::TriangleDecoration().paint(painter, QRectF(0, 0, 20, 20));
    }
    EXPECT_EQ(image.pixelColor(19, 19), QColor(0xFF9E9E9E));
    // The centre and the middle of the right edge stay clear, so the triangle is a small mark in
    // the corner and does not fill half of the square.
    EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
    EXPECT_EQ(image.pixelColor(19, 10).alpha(), 0);
}

} // namespace
