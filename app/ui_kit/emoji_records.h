#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QString>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <stdexcept>

class QWidget;

namespace app {

// One emoji: its glyph (possibly followed by a skin-tone modifier), English name and whether it takes a
// skin tone.
struct Emoji {
    QString emoji;
    QString name;
    bool hasSkinTone = false;
    friend bool operator==(const Emoji&, const Emoji&) = default;

    // {"emoji", "name", "hasSkinTone"}; a missing "hasSkinTone" reads as false.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Throws EmojiFormatError when the object lacks a text "emoji" or "name".
    [[nodiscard]] static Emoji fromJson(const nlohmann::ordered_json& object);
    // "Emoji: <glyph>, Name: <name>, HasSkinTone: true|false".
    [[nodiscard]] QString toString() const;
    [[nodiscard]] Emoji copyWith(const QString& glyph) const { return {glyph, name, hasSkinTone}; }
};

// One entry of the recently used emojis: the emoji and how often it was chosen.
struct RecentEmoji {
    Emoji emoji;
    int counter = 0;
    friend bool operator==(const RecentEmoji&, const RecentEmoji&) = default;

    // {"emoji": {...}, "counter": n}.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Throws EmojiFormatError unless "emoji" is an emoji object and "counter" an integer.
    [[nodiscard]] static RecentEmoji fromJson(const nlohmann::ordered_json& object);
};

// A stored emoji text that is not what the picker wrote.
class EmojiFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kRecentEmojiLimit = 28;

// The emoji categories in display order; only these two exist here.
enum class Category { RECENT, SMILEYS };
// "Category.RECENT", "Category.SMILEYS".
[[nodiscard]] QString toString(Category category);

// One category with its emojis.
struct CategoryEmoji {
    Category category = Category::SMILEYS;
    QList<Emoji> emojis;
    friend bool operator==(const CategoryEmoji&, const CategoryEmoji&) = default;
    [[nodiscard]] CategoryEmoji copyWith(QList<Emoji> list) const { return {category, std::move(list)}; }
};

// How the picker's cells react to a press: ink-well buttons.
enum class ButtonMode { MATERIAL };
[[nodiscard]] QString toString(ButtonMode mode); // "ButtonMode.MATERIAL"

// The tab icons of the full emoji catalogue, one per category, as names of the Material icon font.
struct CategoryIcons {
    QString recentIcon = QStringLiteral("access_time");
    QString smileyIcon = QStringLiteral("tag_faces");
    QString animalIcon = QStringLiteral("pets");
    QString foodIcon = QStringLiteral("fastfood");
    QString activityIcon = QStringLiteral("directions_run");
    QString travelIcon = QStringLiteral("location_city");
    QString objectIcon = QStringLiteral("lightbulb_outline");
    QString symbolIcon = QStringLiteral("emoji_symbols");
    QString flagIcon = QStringLiteral("flag");
    friend bool operator==(const CategoryIcons&, const CategoryIcons&) = default;
};

// A view the configuration describes by value (so configurations compare): an empty box of a size, or a
// centred text of a size and colour.
struct ConfigView {
    enum class Kind { box, centredText };
    Kind kind = Kind::box;
    QString text;
    qreal fontSize = 0;
    QRgb color = 0;
    qreal width = 0;
    qreal height = 0;
    friend bool operator==(const ConfigView&, const ConfigView&) = default;

    [[nodiscard]] static ConfigView emptyBox() { return {}; }
    [[nodiscard]] QWidget* build(QWidget* parent) const;
};

namespace emoji {

// The picker's configuration, immutable once made; two are equal when every field is, and the hash
// combines every field. The defaults are those of the system's one picker, the conversation input's
// emoji panel (its column spacing follows the window: see columnSpacingFor).
struct Config {
    int columns = 9;
    qreal emojiSize = 32;
    qreal rowSpacing = 13.33;
    qreal columnSpacing = 0;
    Category initialCategory = Category::RECENT;
    QRgb backgroundColor = 0x00000000;
    QRgb indicatorColor = 0xFF2196F3;
    QRgb tabIconColor = 0xFF9E9E9E;
    QRgb selectedTabIconColor = 0xFF2196F3;
    QRgb progressColor = 0xFF2196F3;
    QRgb skinToneDialogColor = 0xFFFFFFFF;
    QRgb skinToneIndicatorColor = 0xFF9E9E9E;
    bool skinTonesEnabled = true;
    bool showRecents = false;
    int recentsLimit = kRecentEmojiLimit;
    ConfigView noRecentsView{
        ConfigView::Kind::centredText, QStringLiteral("No Recents"), 20, 0x42000000, 0, 0};
    ConfigView loadingView = ConfigView::emptyBox();
    std::chrono::milliseconds categoryAnimationTime{100};
    CategoryIcons categoryIcons;
    ButtonMode buttonMode = ButtonMode::MATERIAL;
    QMarginsF gridPadding{13.33, 0, 13.33, 0};
    bool replaceWhenFull = false;
    bool checkSupport = false;

    friend bool operator==(const Config&, const Config&) = default;

    // (window width - 212) / 9 when positive, else 0.
    [[nodiscard]] static qreal columnSpacingFor(qreal windowWidth);
};

size_t qHash(const Config& config, size_t seed = 0);

} // namespace emoji

// The built-in category: SMILEYS with its 71 faces, none taking a skin tone.
[[nodiscard]] const CategoryEmoji& builtInSmileys();

// A copy of emoji without the first skin-tone modifier (U+1F3FB to U+1F3FF) of its glyph.
[[nodiscard]] Emoji removeSkinTone(const Emoji& emoji);

// The recents after emoji was chosen: its entry (by exact glyph, without skin tone when it takes one)
// counts one more, or a new entry with 1 is appended; then the list is sorted by count, highest first,
// equal counts keeping their order, and cut to limit. A full list so takes no new emoji.
[[nodiscard]] QList<RecentEmoji> addEmojiToRecentlyUsed(QList<RecentEmoji> recents, const Emoji& emoji,
                                                        int limit = kRecentEmojiLimit);

// The picker's access to the stored recents: the JSON array under the preference "recent", the same for
// every user of the machine.
class EmojiPickerInternalUtils {
public:
    // The stored recents in stored order; none stored gives an empty list. Throws EmojiFormatError when
    // the text is not a JSON array of recents.
    [[nodiscard]] QList<RecentEmoji> getRecentEmojis() const;
    // Counts emoji as chosen (see addEmojiToRecentlyUsed, cut at 28), stores the list and returns it.
    // Throws like getRecentEmojis, storing nothing.
    QList<RecentEmoji> addEmojiToRecentlyUsed(const emoji::Config& config, const Emoji& chosen) const;
    [[nodiscard]] Emoji removeSkinTone(const Emoji& chosen) const { return app::removeSkinTone(chosen); }
    // Every emoji of the built-in list shows here: the list as it is.
    [[nodiscard]] QList<CategoryEmoji> filterUnsupported() const { return {builtInSmileys()}; }
};

} // namespace app
