#pragma once

#include "app/service/http/http_types.h"
#include "app/service/http/interceptors.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// Downloads a URL once into the file store under the URL's last segment and reuses that copy later.
class DownloadManager final {
public:
    using Fraction = std::function<void(double)>;
    using Received = std::function<void(qint64 received, qint64 total)>;

    // A local path (no "http" at its start) as it is; the stored copy when there is one; else the
    // downloaded file. The empty text on any failure, which is logged.
    static QCoro::Task<QString> downloadFile(QString url, Fraction progress = {});
    // GETs url into path (created, or emptied first). A reply that is not 2xx, like a transport failure,
    // fails with TransportError and leaves no file at path.
    static QCoro::Task<RawResponse> download(QString url, QString path, Received onReceiveProgress = {});

    // Where the downloads' request and reply logs go; the app log and the console by default.
    static void setLogSinks(HttpLogSinks sinks);
};

// The bytes already held per URL of a resumable transfer.
class ProgressInterface {
public:
    virtual ~ProgressInterface() = default;
    virtual QCoro::Task<qint64> getProgress(QString url) = 0;
    virtual QCoro::Task<> setProgress(QString url, qint64 bytes) = 0;
};

// In memory; a URL not seen gives 0.
class ProgressImpl final : public ProgressInterface {
public:
    QCoro::Task<qint64> getProgress(QString url) override;
    QCoro::Task<> setProgress(QString url, qint64 bytes) override;

private:
    QHash<QString, qint64> m_bytes;
};

// The parameters of one transfer of Down.
struct DownLoadUtils {
    std::shared_ptr<ProgressInterface> progress = std::make_shared<ProgressImpl>();
    QString file;                    // the finished download's path
    std::optional<QString> tempFile; // receives the bytes while the transfer runs
    std::function<void()> onDone;    // after the file is complete at its target
    std::function<void(qint64 received, qint64 total)> onProgress;
    std::function<void(const QString& error, const QString& stackTrace)> onError;
};

struct DownLoadModel {
    DownLoadUtils utils;
    QString url;
};

// A resumable downloader: a range request from the bytes already held, pieces appended in order to the
// receiving file, the progress store updated before each progress report. onDone comes after the file
// has been closed and, when a temporary file was used, renamed to its target; any failure (also a failed
// rename) only through onError.
class Down final {
public:
    // Completes when the transfer has started (the reply's header arrived); a failure before that also
    // fails this call. The end is reported through onDone or onError only.
    static QCoro::Task<DownLoadModel> download(QString url, DownLoadUtils utils);
};

} // namespace app
