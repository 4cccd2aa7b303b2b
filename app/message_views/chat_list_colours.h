#pragma once

#include <QColor>

namespace app {

// The colours the conversation rows share, in the row widgets and in the painted desktop list.
inline constexpr QRgb kChatListGrey = 0xFF8E8E93;       // times, the mute mark, a plain preview
inline constexpr QRgb kChatListNameColour = 0xFF312B3E; // the conversation's name

} // namespace app
