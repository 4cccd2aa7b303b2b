/*
 * Saves a message's file by one of two routes behind a common call, which the context forwards to
 * the strategy it holds. The file route goes through FileManager and tells of success and failure
 * alike by a toast; the picture route reads through ImageHelper, copies the cached file out, and
 * throws before its toast when there is nothing to copy.
 */
#include "app/service/files/download_strategies.h"

#include "app/service/files/file_manager.h"
#include "app/service/files/file_store.h"
#include "app/service/files/image_utils.h"
#include "framework/translations.h"

#include <stdexcept>

namespace app {

QCoro::Task<QString> FileDownloadStrategy::downloadFile(QString url, QString fileName, Fraction progress, QString dir)
{
    // No loading dialog here (false); the caller follows the fraction instead.
    auto saving = FileManager::instance().specifyPathDownload(url, dir, fileName, false, std::move(progress));
    const QString path = co_await saving;
    FileUi::instance().toast(path.isEmpty() ? framework::translate(QStringLiteral("save_fail"))
                                            : framework::translate(QStringLiteral("file_local_path")) +
                                                  QLatin1Char(' ') + path);
    co_return path;
}

QCoro::Task<QString> ImageDownloadStrategy::downloadFile(QString url, QString fileName, Fraction /*progress*/,
                                                         QString dir)
{
    auto reading = ImageHelper::instance().getImageData(url);
    const std::optional<QByteArray> bytes = co_await reading;
    const std::optional<QString> file = ImageHelper::instance().getImageLocalPath(url);
    // The bytes show that the picture could be had, while the copy is made from the cached file,
    // so both must be there.
    if (!bytes || !file) {
        throw std::runtime_error("Failed to download image");
    }
    const QString copy = FileStore::copyExistsFileToDir(*file, dir, fileName);
    FileUi::instance().toast(framework::translate(QStringLiteral("Download_successful")));
    co_return copy;
}

QCoro::Task<QString> FileDownloadContext::downloadFile(QString url, QString fileName,
                                                       DownloadStrategy::Fraction progress, QString dir)
{
    if (!m_strategy) {
        co_return QString();
    }
    auto running = m_strategy->downloadFile(url, fileName, std::move(progress), dir);
    co_return co_await running;
}

} // namespace app
