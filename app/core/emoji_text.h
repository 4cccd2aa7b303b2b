#pragma once

#include <QString>

namespace app {

// Whether the text is emoji alone (blanks, joiners and variation selectors aside): the texts the message
// views draw at the emoji size. A text that only holds an emoji among words ("😀 ok") or a typographic
// mark that shares the emoji ranges ("…", "’") stays at the text size.
[[nodiscard]] bool isEmojiOnly(const QString& text);

} // namespace app
