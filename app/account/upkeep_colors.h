#pragma once

#include <QColor>

namespace app {

// The colours of the desktop account dialogs (password recovery and reset, account deletion): the violet of
// their buttons and backdrop, and the grey of hints and idle code buttons.
inline constexpr QRgb kUpkeepViolet = 0xFF9D6FFF;
inline constexpr QRgb kUpkeepGrey = 0xFF918F99;

} // namespace app
