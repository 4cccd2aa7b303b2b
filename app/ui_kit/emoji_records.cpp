/*
 * Turns emoji records into JSON and back, keeps the list of recently chosen emojis, and supplies
 * the built-in smileys and the value-described configuration of the picker. Choosing an emoji
 * reads the stored text, parses it, counts the choice, sorts and cuts the list, then writes the
 * whole array back to PreferencesStore. No parsed copy is kept between calls, so the stored text
 * is the one source of the recents. Malformed text surfaces as EmojiFormatError before the write,
 * which leaves the old text in place.
 */
#include "app/ui_kit/emoji_records.h"

#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"

#include <QHashFunctions>
#include <QLabel>
#include <QWidget>

#include <algorithm>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// Reads a mandatory text field as UTF-8. A missing key and a value of another type end in the same
// exception, which names the key; an empty string passes.
QString requiredText(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        throw EmojiFormatError(std::string("an emoji without a text \"") + key + "\"");
    }
    return QString::fromStdString(found->get<std::string>());
}

QString recentKey() {
    return QString::fromLatin1(prefs::kRecent);
}

} // namespace

Json Emoji::toJson() const {
    // An ordered_json keeps keys in insertion order, so the stored text follows the order written
    // here.
    return Json{{"emoji", emoji.toStdString()}, {"name", name.toStdString()}, {"hasSkinTone", hasSkinTone}};
}

Emoji Emoji::fromJson(const Json& object) {
    if (!object.is_object()) {
        throw EmojiFormatError("an emoji that is not an object");
    }
    Emoji read{requiredText(object, "emoji"), requiredText(object, "name"), false};
    // A value of another type, such as 1 or "true", is ignored like a missing one and leaves the
    // flag false.
    if (const auto tone = object.find("hasSkinTone"); tone != object.end() && tone->is_boolean()) {
        read.hasSkinTone = tone->get<bool>();
    }
    return read;
}

QString Emoji::toString() const {
    return QStringLiteral("Emoji: ") + emoji + QStringLiteral(", Name: ") + name +
           QStringLiteral(", HasSkinTone: ") +
           (hasSkinTone ? QStringLiteral("true") : QStringLiteral("false"));
}

Json RecentEmoji::toJson() const {
    return Json{{"emoji", emoji.toJson()}, {"counter", counter}};
}

RecentEmoji RecentEmoji::fromJson(const Json& object) {
    if (!object.is_object()) {
        throw EmojiFormatError("a recent emoji that is not an object");
    }
    const auto emoji = object.find("emoji");
    const auto counter = object.find("counter");
    // The integer test turns away 3.0 and "3". The type of the emoji entry is left to
    // Emoji::fromJson, which throws the same exception type.
    if (emoji == object.end() || counter == object.end() || !counter->is_number_integer()) {
        throw EmojiFormatError("a recent emoji without its emoji or counter");
    }
    return {Emoji::fromJson(*emoji), counter->get<int>()};
}

QString toString(Category category) {
    return category == Category::RECENT ? QStringLiteral("Category.RECENT")
                                        : QStringLiteral("Category.SMILEYS");
}

QString toString(ButtonMode /*mode*/) {
    return QStringLiteral("ButtonMode.MATERIAL");
}

// Makes a new widget on each call. The parent owns it; with a null parent the caller does. Only
// the fields of the chosen kind are read: width and height do not affect a text, nor text and
// colour a box.
QWidget* ConfigView::build(QWidget* parent) const {
    if (kind == Kind::centredText) {
        auto* label = new QLabel(text, parent);
        // Without this QLabel would detect markup by itself and render a text such as <b>x</b> as
        // rich text.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        // QFont needs a pixel size above zero. The fraction is cut off, so 20.9 gives 20, while
        // 0.6 would give 0 and is raised to 1.
        font.setPixelSize(std::max(1, static_cast<int>(fontSize)));
        label->setFont(font);
        QPalette palette = label->palette();
        // fromRgba keeps the alpha byte: 0x42000000 stays black at alpha 66 of 255, whereas the
        // plain QColor(QRgb) constructor would make it opaque.
        palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
        label->setPalette(palette);
        return label;
    }
    auto* box = new QWidget(parent);
    // Fractions are cut off here too, so a width of 13.33 gives 13 pixels; the default box is 0 by
    // 0.
    box->setFixedSize(static_cast<int>(width), static_cast<int>(height));
    return box;
}

namespace emoji {

qreal Config::columnSpacingFor(qreal windowWidth) {
    // A window 1112 wide gives (1112 - 212) / 9 = 100. At 212 or below the quotient is zero or
    // negative and the result is 0.
    const qreal spacing = (windowWidth - 212) / 9;
    return spacing > 0 ? spacing : 0;
}

// Each partial hash seeds the next call, so the groups form one chain. A field missing here only
// costs collisions, but a value that operator== ignores must not go in, or equal configurations
// could hash differently and lookups would miss. Enums and the duration are passed as plain
// integers.
size_t qHash(const Config& c, size_t seed) {
    const CategoryIcons& i = c.categoryIcons;
    const ConfigView& n = c.noRecentsView;
    const ConfigView& l = c.loadingView;
    seed = qHashMulti(seed, c.columns, c.emojiSize, c.rowSpacing, c.columnSpacing,
                      static_cast<int>(c.initialCategory), c.backgroundColor, c.indicatorColor,
                      c.tabIconColor, c.selectedTabIconColor, c.progressColor, c.skinToneDialogColor,
                      c.skinToneIndicatorColor, c.skinTonesEnabled, c.showRecents, c.recentsLimit);
    seed = qHashMulti(seed, static_cast<int>(n.kind), n.text, n.fontSize, n.color, n.width, n.height,
                      static_cast<int>(l.kind), l.text, l.fontSize, l.color, l.width, l.height);
    seed = qHashMulti(seed, static_cast<qint64>(c.categoryAnimationTime.count()), i.recentIcon, i.smileyIcon,
                      i.animalIcon, i.foodIcon, i.activityIcon, i.travelIcon, i.objectIcon, i.symbolIcon,
                      i.flagIcon);
    return qHashMulti(seed, static_cast<int>(c.buttonMode), c.gridPadding.left(), c.gridPadding.top(),
                      c.gridPadding.right(), c.gridPadding.bottom(), c.replaceWhenFull, c.checkSupport);
}

} // namespace emoji

const CategoryEmoji& builtInSmileys() {
    // The lambda runs once, on the first call, and the language makes that initialisation
    // thread-safe. Callers share one object that lives until the program ends, so the returned
    // reference may be kept.
    static const CategoryEmoji smileys = [] {
        struct Row {
            char32_t codePoint;
            const char* name;
        };
        // The order of the rows is the order of the returned list.
        static const Row rows[] = {
            {0x1F600, "Grinning Face"},
            {0x1F603, "Grinning Face With Big Eyes"},
            {0x1F604, "Grinning Face With Smiling Eyes"},
            {0x1F601, "Beaming Face With Smiling Eyes"},
            {0x1F606, "Grinning Squinting Face"},
            {0x1F605, "Grinning Face With Sweat"},
            {0x1F923, "Rolling on the Floor Laughing"},
            {0x1F602, "Face With Tears of Joy"},
            {0x1F642, "Slightly Smiling Face"},
            {0x1F643, "Upside-Down Face"},
            {0x1F609, "Winking Face"},
            {0x1F60A, "Smiling Face With Smiling Eyes"},
            {0x1F607, "Smiling Face With Halo"},
            {0x1F970, "Smiling Face With Hearts"},
            {0x1F60D, "Smiling Face With Heart-Eyes"},
            {0x1F929, "Star-Struck"},
            {0x1F618, "Face Blowing a Kiss"},
            {0x1F617, "Kissing Face"},
            {0x263A, "Smiling Face"},
            {0x1F61A, "Kissing Face With Closed Eyes"},
            {0x1F619, "Kissing Face With Smiling Eyes"},
            {0x1F60B, "Face Savoring Food"},
            {0x1F61B, "Face With Tongue"},
            {0x1F61C, "Winking Face With Tongue"},
            {0x1F92A, "Zany Face"},
            {0x1F61D, "Squinting Face With Tongue"},
            {0x1F911, "Money-Mouth Face"},
            {0x1F917, "Hugging Face"},
            {0x1F92D, "Face With Hand Over Mouth"},
            {0x1F92B, "Shushing Face"},
            {0x1F914, "Thinking Face"},
            {0x1F910, "Zipper-Mouth Face"},
            {0x1F928, "Face With Raised Eyebrow"},
            {0x1F610, "Neutral Face"},
            {0x1F611, "Expressionless Face"},
            {0x1F636, "Face Without Mouth"},
            {0x1F60F, "Smirking Face"},
            {0x1F612, "Unamused Face"},
            {0x1F644, "Face With Rolling Eyes"},
            {0x1F62C, "Grimacing Face"},
            {0x1F925, "Lying Face"},
            {0x1F60C, "Relieved Face"},
            {0x1F614, "Pensive Face"},
            {0x1F62A, "Sleepy Face"},
            {0x1F924, "Drooling Face"},
            {0x1F634, "Sleeping Face"},
            {0x1F637, "Face With Medical Mask"},
            {0x1F912, "Face With Thermometer"},
            {0x1F915, "Face With Head-Bandage"},
            {0x1F922, "Nauseated Face"},
            {0x1F92E, "Face Vomiting"},
            {0x1F927, "Sneezing Face"},
            {0x1F975, "Hot Face"},
            {0x1F976, "Cold Face"},
            {0x1F974, "Woozy Face"},
            {0x1F635, "Dizzy Face"},
            {0x1F92F, "Exploding Head"},
            {0x1F920, "Cowboy Hat Face"},
            {0x1F973, "Partying Face"},
            {0x1F60E, "Smiling Face With Sunglasses"},
            {0x1F913, "Nerd Face"},
            {0x1F9D0, "Face With Monocle"},
            {0x1F615, "Confused Face"},
            {0x1F61F, "Worried Face"},
            {0x1F641, "Slightly Frowning Face"},
            {0x2639, "Frowning Face"},
            {0x1F62E, "Face With Open Mouth"},
            {0x1F62F, "Hushed Face"},
            {0x1F632, "Astonished Face"},
            {0x1F633, "Flushed Face"},
            {0x1F97A, "Pleading Face"},
        };
        CategoryEmoji category{Category::SMILEYS, {}};
        for (const Row& row : rows) {
            // The length 1 is needed because no terminating zero follows the code point. 0x1F600
            // becomes the two UTF-16 units D83D DE00, 0x263A a single one. Names go through
            // Latin-1, so a name with other characters would come out garbled.
            category.emojis.append(
                {QString::fromUcs4(&row.codePoint, 1), QString::fromLatin1(row.name), false});
        }
        return category;
    }();
    return smileys;
}

Emoji removeSkinTone(const Emoji& emoji) {
    Emoji plain = emoji;
    // The modifiers U+1F3FB..U+1F3FF are the surrogate pair D83C DFFB..DFFF.
    for (qsizetype i = 0; i + 1 < plain.emoji.size(); ++i) {
        // QString stores UTF-16, so a modifier shows up as two neighbouring units. In D83D DC4D
        // D83C DFFD the match is at index 2, and removing two units leaves D83D DC4D.
        const char16_t high = plain.emoji.at(i).unicode();
        const char16_t low = plain.emoji.at(i + 1).unicode();
        if (high == 0xD83C && low >= 0xDFFB && low <= 0xDFFF) {
            plain.emoji.remove(i, 2);
            break;
        }
    }
    return plain;
}

QList<RecentEmoji> addEmojiToRecentlyUsed(QList<RecentEmoji> recents, const Emoji& emoji, int limit) {
    // Stripping the tone first makes all tones of one emoji share a single entry. An emoji not
    // marked as taking a tone is compared and stored exactly as given.
    const Emoji chosen = emoji.hasSkinTone ? removeSkinTone(emoji) : emoji;
    // Only the glyph decides a match, so an existing entry keeps its stored name and flag even if
    // the chosen emoji carries others.
    const auto found = std::find_if(recents.begin(), recents.end(), [&](const RecentEmoji& entry) {
        return entry.emoji.emoji == chosen.emoji;
    });
    if (found != recents.end()) {
        ++found->counter;
    } else {
        recents.append(RecentEmoji{chosen, 1});
    }
    // With counts 5, 3, 3, choosing the third gives 5, 3, 4 and then 5, 4, 3. Stability matters
    // for ties: a new entry with 1 lands behind the older entries that also have 1.
    std::stable_sort(recents.begin(), recents.end(),
                     [](const RecentEmoji& a, const RecentEmoji& b) { return a.counter > b.counter; });
    // In a full list whose counts are all at least 1, the newcomer sorts last and is the entry cut
    // here.
    if (recents.size() > limit) {
        // A negative limit is treated as 0 and empties the list, since resize needs a size of at
        // least zero.
        recents.resize(std::max(0, limit));
    }
    return recents;
}

QList<RecentEmoji> EmojiPickerInternalUtils::getRecentEmojis() const {
    PreferencesStore& store = PreferencesStore::instance();
    if (!store.contains(recentKey())) {
        return {};
    }
    // The last argument switches parse exceptions off. Broken syntax then gives a discarded value,
    // which is not an array, so it ends in the same EmojiFormatError as valid JSON of another
    // type.
    const Json stored = Json::parse(store.getString(recentKey()).toStdString(), nullptr, false);
    if (!stored.is_array()) {
        throw EmojiFormatError("the stored recent emojis are not a JSON array");
    }
    QList<RecentEmoji> list;
    for (const Json& entry : stored) {
        // One bad entry throws and rejects the whole list; no partial list is returned.
        list.append(RecentEmoji::fromJson(entry));
    }
    return list;
}

// The configuration is not consulted, so its recentsLimit does not change the cut.
QList<RecentEmoji> EmojiPickerInternalUtils::addEmojiToRecentlyUsed(const emoji::Config& /*config*/,
                                                                    const Emoji& chosen) const {
    // The app:: prefix is required: inside this class the unqualified name finds the member and
    // hides the free function. Reading comes first, so an exception leaves before anything is
    // written.
    const QList<RecentEmoji> kept = app::addEmojiToRecentlyUsed(getRecentEmojis(), chosen, kRecentEmojiLimit);
    Json stored = Json::array();
    for (const RecentEmoji& entry : kept) {
        stored.push_back(entry.toJson());
    }
    PreferencesStore::instance().setString(recentKey(), QString::fromStdString(stored.dump()));
    return kept;
}

} // namespace app
