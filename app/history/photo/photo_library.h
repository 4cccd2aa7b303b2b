#pragma once

#include <QCoroTask>
#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>

namespace app {

// A picture of the photo library. The desktop has no library of its own: an asset is the app's record of
// a local picture file.
struct PhotoAsset {
    QString id;
    QString file;
    // The asset still shows the picture as it was taken; an edit that was saved clears it.
    bool isOriginal = true;
};
using PhotoAssetPtr = std::shared_ptr<PhotoAsset>;

// Where the photo editor gets an asset's file from.
class PhotoLibrary {
public:
    virtual ~PhotoLibrary() = default;
    // The asset's file; none when it has none or it is not a readable regular file.
    virtual QCoro::Task<std::optional<QString>> fileOf(PhotoAssetPtr asset) = 0;

    // The installed library; the local-file one unless a test installs its own. Null goes back to it.
    static PhotoLibrary& instance();
    static void setInstance(std::shared_ptr<PhotoLibrary> library);
};

// An asset of a local file (the route argument of a development run).
[[nodiscard]] PhotoAssetPtr photoAssetOfFile(const QString& file);

} // namespace app

Q_DECLARE_METATYPE(app::PhotoAssetPtr)
