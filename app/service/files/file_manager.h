#pragma once

#include "app/service/files/up_file_data.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace app {

class FileUploadApi;
class NetworkTool;

// What the file paths show: the modal loading box while a download runs and the short toasts. The app's
// overlays by default; tests hand in their own.
struct FileUi {
    std::function<void(const QString& text)> showLoading;
    std::function<void()> closeLoading;
    std::function<void(const QString& text)> toast;

    [[nodiscard]] static FileUi& instance();
};

struct FileManagerOptions {
    const FileUploadApi* api = nullptr; // the process-wide sender when null
    NetworkTool* networkTool = nullptr; // the process-wide one when null
    std::function<void(const QString&)> appLog;                     // the application log when null
};

// One file up to the file service, or one URL down into the file store.
class FileManager final {
public:
    using Fraction = std::function<void(double)>;
    using LogSink = std::function<void(const QString&)>;

    using Options = FileManagerOptions;

    static FileManager& instance();
    explicit FileManager(Options options = {});

    // Files and videos over 5 MiB go up in chunks (only videos report progress then); everything else in
    // one request. A failed upload gives UpFileData::error(); only a file that cannot be read fails the
    // call, before anything is logged or sent.
    QCoro::Task<UpFileData> uploadFile(QString userId, QString channelName, QString path, int fileType,
                                       QString fileName = {}, bool isCompress = true, Fraction progress = {});

    // The local path of the URL's file, downloaded when needed; the empty text on failure.
    QCoro::Task<QString> downloadFile(QString url, bool isShowLoading = true, Fraction progress = {});
    // As downloadFile, then a copy to dir + "/" + fileName when either is given (an empty dir: the file
    // store; an empty name: the file's own).
    QCoro::Task<QString> specifyPathDownload(QString url, QString dir, QString fileName, bool isShowLoading = true,
                                             Fraction progress = {});
    // The desktop has no storage permission to ask for: the file goes into the file store under fileName
    // (or the URL's name).
    QCoro::Task<std::optional<QString>> saveToAlbum(QString url, QString fileName = {});
    // The open-file dialog started in path's folder; the choice is not used.
    static void openFile(const QString& path);

private:
    Options m_options;
};

} // namespace app
