#pragma once

#include "app/service/http/api_response.h"
#include "app/service/http/base_remote_source.h"
#include "app/service/http/http_types.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace app {

class ApiClientProvider;

// The two multipart operations the upload paths send through: one whole file, and one part (or the
// closing form) of a chunked upload. The upload paths only decide what goes into the forms; this seam
// lets them run on the repository's operations or on any client a caller hands in.
class FileUploadApi {
public:
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    virtual ~FileUploadApi() = default;

    virtual QCoro::Task<ApiResponse> uploadFile(QString userId, QString channelName, int fileType, QString path,
                                                QString fileName, QString checkCode, bool isCompress,
                                                Progress progress) const = 0;
    virtual QCoro::Task<ApiResponse> uploadBigFile(int fileType, MultipartForm form, Progress onProgress) const = 0;

    // The process-wide sender: the main client's uploads.
    [[nodiscard]] static const FileUploadApi& instance();

    // The path of a whole-file upload by file kind.
    [[nodiscard]] static QString uploadFilePath(int fileType);
    // The path of a chunk or closing form by file kind.
    [[nodiscard]] static QString uploadBigFilePath(int fileType);
};

// The operations sent with a given client's upload (longer time-outs, cancel token) and read by the one
// reply parser.
class ClientFileUploadApi final : public FileUploadApi, private BaseRemoteSource {
public:
    explicit ClientFileUploadApi(ApiClientProvider& client, LogSink appLog = {});

    QCoro::Task<ApiResponse> uploadFile(QString userId, QString channelName, int fileType, QString path,
                                        QString fileName, QString checkCode, bool isCompress,
                                        Progress progress) const override;
    QCoro::Task<ApiResponse> uploadBigFile(int fileType, MultipartForm form, Progress onProgress) const override;
};

} // namespace app
