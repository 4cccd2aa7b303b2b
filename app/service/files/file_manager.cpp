/*
 * Uploads and downloads files for the rest of the app. An upload goes out in chunks through
 * NetworkTool or as a single request through FileUploadApi, chosen by size and type. The downloads
 * build on one another: downloadFile() gets the stored copy from DownloadManager,
 * specifyPathDownload() copies it to a wanted folder or name, and saveToAlbum() calls that with
 * the loading dialog on. FileUi keeps the dialog and the toast behind callbacks.
 */
#include "app/service/files/file_manager.h"

#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/service/files/downloads.h"
#include "app/service/files/file_store.h"
#include "app/service/files/file_upload_api.h"
#include "app/service/files/network_tool.h"
#include "app/service/http/app_exception.h"
#include "framework/translations.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace app {

FileUi& FileUi::instance()
{
    static FileUi ui{
        [](const QString& text) {
            if (CommonDialog::instance().hasStrategy()) {
                CommonDialog::instance().showLoadingDialog(text);
            }
        },
        [] {
            // The same test as for showing: without a strategy no dialog was opened, and going
            // back would close something else.
            if (CommonDialog::instance().hasStrategy()) {
                UserNotices::backFromDialog();
            }
        },
        [](const QString& text) { UserNotices::toastTextCenter(text); }};
    return ui;
}

FileManager& FileManager::instance()
{
    static FileManager manager;
    return manager;
}

FileManager::FileManager(Options options)
    : m_options(std::move(options))
{
    // What the caller left unset falls back to the app's shared instances, so the methods below
    // use the options without null tests.
    if (!m_options.api) {
        m_options.api = &FileUploadApi::instance();
    }
    if (!m_options.networkTool) {
        m_options.networkTool = &NetworkTool::instance();
    }
    if (!m_options.appLog) {
        m_options.appLog = [](const QString& text) { FileUtils::writeToLogFile(text); };
    }
}

QCoro::Task<UpFileData> FileManager::uploadFile(QString userId, QString channelName, QString path, int fileType,
                                                QString fileName, bool isCompress, Fraction progress)
{
    QFile file(path);
    // An unreadable file is thrown to the caller, whereas a failed upload comes back as
    // UpFileData::error(); callers have to handle both.
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    if (fileName.isEmpty()) {
        fileName = FileStore::getFileName(path);
    }

    // The chunked road reads the file itself; only the single request needs its bytes here.
    if (file.size() > NetworkTool::kChunkSize && (fileType == 3 || fileType == 4)) {
        // Reached by types 3 and 4 above kChunkSize. A file of exactly that size, or a larger one
        // of type 1, takes the single request below.
        file.close();
        std::function<void(int, int)> onProgress = [fileType, progress](int done, int all) {
            // Type 3 gets no progress reports on this road. For type 4, 3 of 12 done gives 0.25;
            // the cast keeps the division from being cut to 0.
            if (progress && (fileType == 1 || fileType == 4) && all > 0) {
                progress(static_cast<double>(done) / all);
            }
        };
        try {
            auto chunked = m_options.networkTool->uploadBigFile(userId, channelName, fileType, path, fileName, onProgress);
            const std::optional<ApiResponse> reply = co_await chunked;
            // An empty reply and an exception come to the same error value for the caller.
            co_return reply ? UpFileData::fromJson(reply->data) : UpFileData::error();
        } catch (...) {
            co_return UpFileData::error();
        }
    }

    const QByteArray bytes = file.readAll();
    file.close();
    m_options.appLog(QStringLiteral("uploadFile: >>>>>>>上传--") + path);
    // The bytes are read for this checksum; the request itself is given the path.
    const QString checkCode = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    QString failure;
    try {
        auto sent = m_options.api->uploadFile(userId, channelName, fileType, path, fileName, checkCode, isCompress,
                                              [progress](qint64 done, qint64 total) {
                                                  if (progress && total > 0) {
                                                      progress(static_cast<double>(done) / static_cast<double>(total));
                                                  }
                                              });
        const ApiResponse reply = co_await sent;
        m_options.appLog(QStringLiteral("uploadFile: >>>>>>>上传成功--") + path);
        co_return UpFileData::fromJson(reply.data);
    } catch (const BaseException& error) {
        failure = error.kind() + QStringLiteral(" : ") + error.message();
    } catch (const std::exception& error) {
        failure = QStringLiteral("exception : ") + QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("unknown : ");
    }
    m_options.appLog(QStringLiteral("uploadFile: >>>>>>>上传失败--") + path);
    m_options.appLog(QStringLiteral("uploadFile: >>>>>>>上传失败 ") + failure);
    co_return UpFileData::error();
}

QCoro::Task<QString> FileManager::downloadFile(QString url, bool isShowLoading, Fraction progress)
{
    if (isShowLoading) {
        FileUi::instance().showLoading(framework::translate(QStringLiteral("downloading")));
    }
    auto downloading = DownloadManager::downloadFile(url, std::move(progress));
    // A failed download comes back as an empty path and not as an exception, so the loading dialog
    // is closed in that case too.
    QString path = co_await downloading;
    if (isShowLoading) {
        FileUi::instance().closeLoading();
    }
    co_return path;
}

QCoro::Task<QString> FileManager::specifyPathDownload(QString url, QString dir, QString fileName, bool isShowLoading,
                                                      Fraction progress)
{
    auto downloading = downloadFile(url, isShowLoading, std::move(progress));
    const QString path = co_await downloading;
    // Either one is enough for a copy; with both empty the path in the store is returned. A failed
    // download is passed on as the empty text, with no copy tried.
    if (!dir.isEmpty() || !fileName.isEmpty()) {
        co_return path.isEmpty() ? QString() : FileStore::copyExistsFileToDir(path, dir, fileName);
    }
    co_return path;
}

// The optional is filled even after a failed download, which shows as an empty text in it, so
// callers must test the text as well.
QCoro::Task<std::optional<QString>> FileManager::saveToAlbum(QString url, QString fileName)
{
    auto saving = specifyPathDownload(url, QString(), fileName, true);
    co_return co_await saving;
}

void FileManager::openFile(const QString& path)
{
    // Shows the place and not the file: /a/b.txt opens the dialog in /a, a folder opens in itself.
    // open() returns at once, so the dialog lives on the heap and deletes itself when closed.
    auto* dialog = new QFileDialog(nullptr, QString(), QFileInfo(path).isDir() ? path : QFileInfo(path).absolutePath());
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

} // namespace app
