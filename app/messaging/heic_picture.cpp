#include "app/messaging/heic_picture.h"

#include "app/core/app_libraries.h"

namespace app {

QImage decodeHeicPicture(const QString& path) {
    // A build without libheif has no app_heif: the console says so once, and the picture stays undecoded.
    const auto* heic =
        AppLibraries::table<HeicLibraryTable>(QString::fromLatin1(kHeicLibraryName), kHeicLibraryEntry);
    return heic ? heic->decodePicture(path) : QImage();
}

} // namespace app
