#pragma once

#include <QString>

namespace app {

// The name as rich text with every occurrence of word (ignoring case) in the accent colour and the rest
// escaped; the plain escaped name for an empty word.
[[nodiscard]] QString highlightedName(const QString& name, const QString& word);

} // namespace app
