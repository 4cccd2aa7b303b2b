/*
 * Turns text into toneless pinyin by table lookup: a directly indexed run of characters, and a
 * list searched by code for the rest.
 */
#include "platform/pinyin.h"

#include <QStringList>

#include <algorithm>

namespace platform {

namespace {
#include "platform/pinyin_table.inc"
} // namespace

QString pinyinOf(char32_t character) {
    // Index 0 stands for no reading, so a character found in neither table gives an empty string.
    unsigned short syllable = 0;
    if (character >= kDenseFirst && character <= kDenseLast) {
        syllable = kDense[character - kDenseFirst];
    } else {
        const auto* end = std::end(kSparse);
        // kSparse must stay sorted by code, or the binary search misses entries.
        const auto* found =
            std::lower_bound(std::begin(kSparse), end, character,
                             [](const SparseReading& entry, char32_t code) { return entry.code < code; });
        if (found != end && found->code == character) {
            syllable = found->syllable;
        }
    }
    return syllable == 0 ? QString() : QString::fromUtf8(kSyllables[syllable]);
}

QString toPinyin(const QString& text) {
    QStringList pieces;
    // UTF-32 keeps a character beyond the BMP as one piece, not two surrogates.
    const QList<uint> characters = text.toUcs4();
    pieces.reserve(characters.size());
    for (const uint character : characters) {
        const QString syllable = pinyinOf(static_cast<char32_t>(character));
        pieces.append(syllable.isEmpty() ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1)
                                         : syllable);
    }
    return pieces.join(QLatin1Char(' '));
}

} // namespace platform
