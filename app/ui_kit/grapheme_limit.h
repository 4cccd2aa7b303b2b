#pragma once

#include <QString>

class QLineEdit;
class QPlainTextEdit;

namespace app {

// Field limits count what the user sees as characters: grapheme clusters, so that an emoji made of several
// code points or a letter with its accents counts once and is never cut in half.
[[nodiscard]] int graphemeCount(const QString& text);
// The first count clusters of the text.
[[nodiscard]] QString leftGraphemes(const QString& text, int count);

// Typing or pasting past the limit keeps the first limit clusters (the cursor at their end).
void limitGraphemes(QLineEdit* field, int limit);
void limitGraphemes(QPlainTextEdit* field, int limit);

} // namespace app
