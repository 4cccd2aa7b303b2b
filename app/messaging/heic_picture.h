#pragma once

#include <QImage>
#include <QString>

namespace app {

// The primary picture of a HEIF/HEIC file, decoded with libheif, its rotation applied; a null image when
// the file is no such picture or the build has no libheif.
[[nodiscard]] QImage decodeHeicPicture(const QString& path);
// Whether this build decodes HEIC pictures.
[[nodiscard]] bool canDecodeHeic();

} // namespace app
