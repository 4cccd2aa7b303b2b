#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace app {

// The desktop size scale and design sizes turned into logical ones.
namespace SizeFit {
inline constexpr qreal scale = 1.4975;
// A design size as a desktop logical size.
[[nodiscard]] constexpr qreal px(qreal x) { return x / scale; }
} // namespace SizeFit

// Screen adaptation: a design width (of a 390-wide design unless told) scaled to the window's width.
[[nodiscard]] constexpr qreal adaptWidth(qreal design, qreal windowWidth, qreal designWidth = 390)
{
    return design * windowWidth / designWidth;
}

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
} // namespace MTextStyle

namespace ColorUtils {
// Secondary text (content of confirm pop-ups, hints): 0xFF353535 at 70 %.
QColor secondTextColor();
} // namespace ColorUtils

} // namespace app
