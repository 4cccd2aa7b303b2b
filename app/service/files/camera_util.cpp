/*
 * Asks the media library for one photo and hands back the path it reports, or nothing when the
 * library, its photo call or the private folder is not to be had.
 */
#include "app/service/files/camera_util.h"

#include "app/core/file_utils.h"
#include "app/service/files/media_library.h"
#include "app/service/local_files.h"
#include "platform/private_files.h"

#include <QDateTime>
#include <QFuture>

#include <qcoro/qcorofuture.h>

namespace app {

QCoro::Task<std::optional<QString>> CameraUtil::goTakePictures() {
    const MediaLibraryTable* media = mediaLibrary();
    const std::optional<QString> folder = LocalFiles::tempImagesFolder();
    if (!media || !media->takePhoto || !folder || !platform::makePrivateFolder(*folder)) {
        co_return std::nullopt;
    }
    // The millisecond clock in the name keeps a later photo from writing over an earlier one.
    const QString path = *folder + QStringLiteral("/camera-") +
                         QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".jpg");
    QFuture<QString> taking = media->takePhoto(path);
    const QString saved = co_await taking;
    if (saved.isEmpty()) {
        FileUtils::writeToLogFile(QStringLiteral("camera: no photo"));
        co_return std::nullopt;
    }
    co_return saved;
}

} // namespace app
