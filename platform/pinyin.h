#pragma once

#include <QString>

namespace platform {

// The toneless pinyin of a text: each Han character as its usual Mandarin syllable ("中" → "zhong"),
// every other character as itself, one blank between the pieces and none at the end ("A中b" → "A zhong b").
[[nodiscard]] QString toPinyin(const QString& text);

// The syllable of one character, empty when it has no Mandarin reading.
[[nodiscard]] QString pinyinOf(char32_t character);

} // namespace platform
