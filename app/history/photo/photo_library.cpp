/*
 * Finds the file behind a picture asset. One process-wide slot may hold an installed library;
 * while it is empty, a static fallback tests the path on disk and answers with its absolute form,
 * or with nothing.
 */
#include "app/history/photo/photo_library.h"

#include <QFileInfo>

namespace app {

namespace {

class LocalPhotoLibrary final : public PhotoLibrary {
public:
    QCoro::Task<std::optional<QString>> fileOf(PhotoAssetPtr asset) override {
        if (!asset || asset->file.isEmpty()) {
            co_return std::nullopt;
        }
        // Only a regular file: never a device, a pipe or a folder.
        const QFileInfo info(asset->file);
        if (!info.isFile() || !info.isReadable()) {
            co_return std::nullopt;
        }
        co_return info.absoluteFilePath();
    }
};

// Built on the first call, so the slot is ready whatever the order in which other statics are set
// up.
std::shared_ptr<PhotoLibrary>& installedPhotoLibrary() {
    static std::shared_ptr<PhotoLibrary> library;
    return library;
}

} // namespace

PhotoLibrary& PhotoLibrary::instance() {
    static LocalPhotoLibrary local;
    return installedPhotoLibrary() ? *installedPhotoLibrary() : static_cast<PhotoLibrary&>(local);
}

void PhotoLibrary::setInstance(std::shared_ptr<PhotoLibrary> library) { installedPhotoLibrary() = std::move(library); }

PhotoAssetPtr photoAssetOfFile(const QString& file) {
    auto asset = std::make_shared<PhotoAsset>();
    asset->id = file;
    asset->file = file;
    return asset;
}

} // namespace app
