#pragma once

#include "app/service/records/chat_message.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <QPixmap>

#include <array>
#include <functional>
#include <optional>

class QPainter;

// The image and video bodies of the newer rows. A row lays its body out once per message and width (off the
// paint path, kept in its RowLayout) and the delegate paints it; taps go to the desktop rows' mediaBodyTap.
namespace app::newer {

// ---- Image ----
namespace ChatImageBody {
inline constexpr double kMaxSide = 220;
// The shown size of a picture of w by h: fitted into 220 by 220 with its aspect kept, smaller pictures as
// they are. A side that is not positive gives no size (the unsized box).
[[nodiscard]] std::optional<QSizeF> computeImageSize(double width, double height);

enum class Picture {
    burnReceived, // the tap-to-view block, never the picture
    burnOwn,      // "read_image_default", 80 by 56
    network,      // the cached network image of the source over the placeholder
    local,        // the local file at the source
    placeholder,  // the placeholder alone
};
enum class Overlay { none, saveRing, sendProgress, sendFailed };

struct Content {
    std::optional<QSizeF> size;
    QString source;
    Picture picture = Picture::placeholder;
    // The message's own local file, else the default picture's asset.
    QString placeholder;
    Overlay overlay = Overlay::none;
};
// What an image body shows. saving: the menu's save of this message is under way.
[[nodiscard]] Content content(const ChatMessage& message, bool saving);
// The frame: the computed size, else 200 wide (150 at least) and at most 200 high; the burn blocks.
[[nodiscard]] QSizeF frame(const Content& content);
} // namespace ChatImageBody

// ---- Video ----
namespace ChatVideoBody {
// Landscape when width >= height, read from "vmUrlSize" in the text, else from the message's own sizes;
// undecodable text is landscape and logged.
[[nodiscard]] bool isLandscape(const ChatMessage& message);
// "url", else "localImage", else "path".
[[nodiscard]] QString thumbnailSource(const ChatMessage& message);

enum class Mark { none, play, burnPlay, burnDownload, download, ownPlay };
// The mark over the thumbnail for the download state (0 none, 1 downloading, 2 downloaded).
[[nodiscard]] Mark markFor(const ChatMessage& message, int downloadState);
[[nodiscard]] QString markAsset(Mark mark);
enum class Progress { none, upload, download };
[[nodiscard]] Progress progressFor(const ChatMessage& message, int downloadState);
} // namespace ChatVideoBody

// ---- Voice ----
namespace ChatVoiceBody {
// The fixed waveform's bar heights in design units, drawn at a third less and no higher than the strip.
inline constexpr std::array<int, 18> kBars = {4,  8,  12, 40, 20, 20, 10, 40, 12,
                                              32, 20, 20, 32, 14, 22, 40, 14, 8};
inline constexpr QSizeF kStrip{130, 13.33};
inline constexpr double kGlyph = 24;
[[nodiscard]] double barHeight(int designHeight);
// The PNG play glyph: "ic_pause_" while the note plays, else "zavezozor_voice_play".
[[nodiscard]] QString glyphAsset(bool playing);
// "timeLength" as mm:ss.
[[nodiscard]] QString duration(const ChatMessage& message);
} // namespace ChatVoiceBody

// ---- File ----
namespace ChatFileBody {
inline constexpr QSizeF kBox{220, 54};
enum class Icon { burnOwn, burnReceived, type, sendProgress, sendFailed };
[[nodiscard]] Icon iconFor(const ChatMessage& message);
[[nodiscard]] QString iconAsset(Icon icon);
// The text after the last "." of the name (the whole name without one); "unknown" for no name.
[[nodiscard]] QString extensionLabel(const ChatMessage& message);
// "查看文件" for a burn-after-reading file, else the name (the translated "unknown" without one).
[[nodiscard]] QString title(const ChatMessage& message);
// The size in bytes as the file utilities format it.
[[nodiscard]] QString sizeText(const ChatMessage& message);
} // namespace ChatFileBody

// ---- The layout kept with a row ----
struct MediaBodyLayout {
    enum class Kind { image, video, voice, file };
    Kind kind = Kind::image;
    bool own = false;
    bool burning = false;
    // The picture's box, in row coordinates.
    QRectF box;
    ChatImageBody::Content image;
    bool landscape = true;
    QString thumbnail;
    // The video's download state when laid out.
    int downloadState = 0;
    qint64 timetoken = 0;
    // Voice: the glyph, the strip and the duration; file: the icon, the title and the size.
    QRectF glyph;
    QRectF strip;
    QString label;
    QRectF labelRect;
    ChatFileBody::Icon fileIcon = ChatFileBody::Icon::type;
    QString extension;
    QString title;
    QRectF titleRect;
    QRectF sizeRect;
};
// The layout of an image, video, voice or file message at top-left; none for other kinds.
[[nodiscard]] std::optional<MediaBodyLayout> layoutMediaBody(const ChatMessage& message, QPointF topLeft);

// Pictures by source for a box (the row repaints when one is ready; null until then) and assets by name.
struct MediaPictures {
    std::function<QPixmap(const QString& source, QSize box, bool own)> picture;
    std::function<QPixmap(const QString& name, int side)> asset;
};
// Paints the body; the progress and download state are read from the message and its controller as they are
// now, so only this row repaints with them.
void paintMediaBody(QPainter& painter, const ChatMessage& message, const MediaBodyLayout& layout,
                    const MediaPictures& pictures);

} // namespace app::newer
