#pragma once

#include "app/ui_kit/text_views.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace app {

struct ThemeRecord;

// The desktop size scale and design sizes turned into logical ones.
namespace SizeFit {
inline constexpr qreal scale = 1.4975;
// A design size as a desktop logical size.
[[nodiscard]] constexpr qreal px(qreal x) { return x / scale; }
} // namespace SizeFit

// The second design-unit module: the same scale as SizeFit, kept in one place.
namespace size_util {
[[nodiscard]] constexpr qreal px(qreal x) { return SizeFit::px(x); }
} // namespace size_util

// Design units of the layouts drawn at 1.5: w for lengths, sp for font sizes (rounded to whole pixels).
namespace SizeExtension {
[[nodiscard]] constexpr qreal w(qreal v) { return v / 1.5; }
[[nodiscard]] inline qreal sp(qreal v) { return qRound(v / 1.5); }
} // namespace SizeExtension

// Screen adaptation: a design width (of a 390-wide design unless told) scaled to the window's width.
[[nodiscard]] constexpr qreal adaptWidth(qreal design, qreal windowWidth, qreal designWidth = 390)
{
    return design * windowWidth / designWidth;
}
// The height factor of the screen adaptation ("45 × height scale"). The desktop window is laid out in its
// own logical pixels, so no design height is scaled from: the factor is 1.
inline constexpr qreal kAdaptHeightScale = 1;
[[nodiscard]] constexpr qreal adaptHeight(qreal design) { return design * kAdaptHeightScale; }

// The font sizes of the conversation.
namespace ChatFontSize {
inline constexpr int chatEmojiSize = 17; // 25 design units
inline constexpr int chatBaseSize = 15;
inline constexpr int chatAtSize = 15;
inline constexpr int fontSmallSize = 13; // 20 design units
inline constexpr int fontBaseSize = 16;  // 24 design units
} // namespace ChatFontSize

namespace IMFontWeight {
// Named semi-bold, drawn bold.
inline constexpr int semiBold = 700;
} // namespace IMFontWeight

// The text styles below are the kit's TextStyle; an invalid colour (QColor()) means the text keeps its
// surroundings' colour.
[[nodiscard]] TextStyle textStyleMedium(QColor color, qreal size);
// The accent violet 0xFF6715FF, despite the name.
[[nodiscard]] TextStyle textStyleMedium9D6FFF();
[[nodiscard]] TextStyle textStyleMedium312B3E(qreal size);
[[nodiscard]] TextStyle textStyleSemiBold(qreal size);
[[nodiscard]] TextStyle textStyleRegular(qreal size, std::optional<QColor> color = std::nullopt);
[[nodiscard]] TextStyle textStyleRegular918F99();
[[nodiscard]] TextStyle textStyleRegular312B3E(qreal size);

// The border of an outlined input: its corner radius and its side, none when no side is drawn.
struct InputBorder {
    qreal radius = 0;
    std::optional<QColor> side;
    qreal sideWidth = 0;
    // The border as a style sheet of a QLineEdit or QTextEdit.
    [[nodiscard]] QString styleSheet(const QString& selector = QStringLiteral("QLineEdit")) const;
};
[[nodiscard]] InputBorder allOutLineNoBorderWhite();
[[nodiscard]] InputBorder allOutLineBorderWhite(qreal radius);

// The primary colour of the current theme.
[[nodiscard]] QColor primaryColor();
// The theme record of the user's theme preference.
[[nodiscard]] const ThemeRecord& preferredTheme();
// The divider colour of the current theme, its opacity scaled by the factor.
[[nodiscard]] QColor themeDividerColor(qreal opacity);

// This platform's device code, sent as "device" in control messages. Peers and the server rely on it.
[[nodiscard]] constexpr int getPlatFormMessage() { return 3; }

namespace SoundsUtil {
inline const QString sendMessage = QStringLiteral("sounds/send_message.mp3");
inline const QString receiveMessage = QStringLiteral("sounds/receive_message.mp3");
inline const QString inviteMessage = QStringLiteral("sounds/video_chat_tip_receive.mp3"); // an incoming call rings
inline const QString sendAudioTip = QStringLiteral("sounds/video_chat_tip_sender.mp3");   // an outgoing call rings
inline const QString handUp = QStringLiteral("sounds/hang_up.mp3");                       // a call ended
} // namespace SoundsUtil

namespace MTextStyle {
// Base of primary titles: size 12, everything else inherited; callers copy it with their size and colour.
QFont primaryTitleStyle();
// Sizes are design sizes through SizeExtension::sp.
TextStyle contentStyle();     // 9
TextStyle titleStyle();       // 11
TextStyle alertSureStyle();   // 11, 0xFF376BFE, medium, "PingFang SC"
TextStyle alertCancelStyle(); // 11, black, medium, "PingFang SC"
TextStyle alertTitleStyle();  // 11, 0xFF353535, medium, "PingFang SC"
// The headline-medium text of the dark theme.
TextStyle currentContentTextStyle();
} // namespace MTextStyle

namespace ColorUtils {
// Secondary text (content of confirm pop-ups, hints): 0xFF353535 at 70 %.
QColor secondTextColor();
} // namespace ColorUtils

} // namespace app
