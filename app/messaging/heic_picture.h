#pragma once

#include <QImage>
#include <QString>

namespace app {

// HEIF pictures (the phones' camera format) are decoded with libheif, which with its codecs is held by a
// library of its own, "app_heif", beside the app code: it is loaded with the first such picture.
struct HeicLibraryTable {
    // The primary picture of the HEIF/HEIC file, its rotation applied; a null image when it is no such picture.
    QImage (*decodePicture)(const QString& path);
};

inline constexpr char kHeicLibraryName[] = "app_heif";
inline constexpr char kHeicLibraryEntry[] = "murvelHeicLibrary";

// The primary picture of a HEIF/HEIC file through app_heif; a null image when the file is no such picture or
// the build has no libheif.
[[nodiscard]] QImage decodeHeicPicture(const QString& path);

} // namespace app
