#pragma once

#include <QColor>

namespace app {

// The text colours of the contacts page and its glyphs: names, titles and the add-friend plus in the dark
// one; second lines, letter headers and the other glyphs in the grey one.
inline constexpr QRgb kContactDarkText = 0xFF1A1A1A;
inline constexpr QRgb kContactGreyText = 0xFF8A8A8F;

} // namespace app
