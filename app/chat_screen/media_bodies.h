#pragma once

#include "app/service/records/chat_message.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace app {

// What the media, card, burn-after-reading and notification bodies of the message list show, decided from
// the message alone; the row layout places these boxes and the row painter draws them.

// Image messages.
namespace ImageBody {
// The shown image: the full-size address of an animated picture, else the medium thumbnail, else the small
// one, else "path".
[[nodiscard]] QString shownImage(const ChatMessage& message);
// The box of the image fitted into 300 by 300; none when no size is known.
[[nodiscard]] std::optional<QSizeF> boxSize(const ChatMessage& message);
// The box without a known size: as wide as 200 (at least 150) and 200 high at most.
inline constexpr QSizeF kUnsizedBox{200, 150};
// A received burn-after-reading picture shows the "点击查看" placeholder of 80 by 60.
[[nodiscard]] bool showsBurnPlaceholder(const ChatMessage& message);
inline constexpr QSizeF kBurnBox{80, 60};
} // namespace ImageBody

// Video messages.
namespace VideoBody {
[[nodiscard]] bool isLandscape(const ChatMessage& message);
// 200 by 120 landscape, 120 by 200 portrait.
[[nodiscard]] QSizeF boxSize(const ChatMessage& message);
[[nodiscard]] bool showsBurnPlaceholder(const ChatMessage& message);
// The thumbnail: "url", else "localImage"; empty for the default video icon.
[[nodiscard]] QString thumbnail(const ChatMessage& message);

enum class Mark { none, play, burnDownload, download, burnPlay, uploadRing, uploadFailed, error };
// The mark over the thumbnail for the message and its download state (0, 1 or 2); the download ring shows
// instead of a mark while downloading.
[[nodiscard]] Mark markFor(const ChatMessage& message, int downloadState);
} // namespace VideoBody

// Voice notes.
namespace VoiceBody {
inline constexpr std::array<int, 26> kWaveHeights = {4,  8,  12, 40, 20, 20, 10, 40, 12, 32, 20, 20, 32,
                                                     14, 22, 40, 14, 8,  40, 12, 32, 20, 20, 32, 14, 22};
// Whole minutes and the remaining seconds, each with at least two digits.
[[nodiscard]] QString secondsToMMSS(qint64 seconds);
// The length the note shows ("timeLength"), 00:00 without one.
[[nodiscard]] QString shownLength(const ChatMessage& message);
} // namespace VoiceBody

// File messages.
namespace FileBody {
// The name shown: "查看文件" for burn-after-reading files, the file name, or the "unknown" text.
[[nodiscard]] QString shownName(const ChatMessage& message);
// The size shown under the name ("size" in bytes, formatted).
[[nodiscard]] QString shownSize(const ChatMessage& message);
// The icon asset: the burn icons, else the type of the text after the last "." as written.
[[nodiscard]] QString iconFor(const ChatMessage& message);
[[nodiscard]] QString iconForName(const QString& name);
} // namespace FileBody

// Burn-after-reading messages.
namespace BurningBody {
enum class Inner { text, mention, image, file, link, video, voice, other };
[[nodiscard]] Inner innerOf(const ChatMessage& message);
// Unopened received texts and unopened links (own ones too) stand in a fixed box.
[[nodiscard]] bool hasFixedBox(const ChatMessage& message);
// 336 by 144 design units.
[[nodiscard]] QSizeF fixedBox();
} // namespace BurningBody

// Group and call notifications.
namespace NotificationBody {
// The lines of the notification, top to bottom; none for a kind it does not show.
[[nodiscard]] QStringList lines(const ChatMessage& message, const QString& ownUuid);
[[nodiscard]] bool isCallKind(const QString& kind);
[[nodiscard]] QString getDisplayContent(const ChatMessage& message, const QString& kind,
                                        const QString& ownUuid);
// The call's length, mm:ss under an hour, hh:mm:ss from one hour on; logged.
[[nodiscard]] QString formatDuration(const ChatMessage& message);
} // namespace NotificationBody

} // namespace app
