#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace app {

// The picture in bytes decoded and turned upright as its EXIF orientation says (3: 180°, 6: 90°, 8: −90°;
// other values unchanged); a null image when it cannot be decoded.
[[nodiscard]] QImage decodeUprightPicture(const QByteArray& bytes);
// The upright pixel size of a picture file; none when it cannot be read.
[[nodiscard]] std::optional<QSize> uprightPictureSize(const QString& path);

} // namespace app
