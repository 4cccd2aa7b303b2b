/*
 * Looks up the media library's function table by library name and entry symbol.
 */
#include "app/service/files/media_library.h"

#include "app/core/app_libraries.h"

namespace app {

const MediaLibraryTable* mediaLibrary() {
    return AppLibraries::table<MediaLibraryTable>(QString::fromLatin1(kMediaLibraryName), kMediaLibraryEntry);
}

} // namespace app
