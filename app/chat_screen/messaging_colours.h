#pragma once

#include <QRgb>

namespace app {

// Colours that the messaging pages share.

// The accent: headings, links, selected marks and filled buttons.
inline constexpr QRgb kMessagingViolet = 0xFF6715FF;
// Names and main lines of text.
inline constexpr QRgb kMessagingDarkText = 0xFF312B3E;
// Secondary lines: times, counts, hints.
inline constexpr QRgb kMessagingGreyText = 0xFF8E8E93;

} // namespace app
