#pragma once

#include <QColor>

// Colours that several of the kit's dialogs share.
namespace app {

// The alert and confirmation dialogs: the confirming and highlighted texts, the secondary texts, and the
// pale tint of their separators and cancel buttons.
inline const QColor kDialogPurpleText(0x9D, 0x6F, 0xFF);
inline const QColor kDialogGreyText(0x91, 0x8F, 0x99);
inline const QColor kDialogPaleTint(0xF7, 0xF4, 0xFD);

// The size and save-path lines of the send-file and receive-file dialogs.
inline constexpr QRgb kFileDetailGrey = 0xFF8E8E93;

} // namespace app
