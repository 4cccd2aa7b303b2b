#pragma once

#include "app/service/http/api_response.h"
#include "app/service/http/base_remote_source.h"
#include "app/service/http/http_types.h"
#include "app/service/http/repository_impl.h"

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
};

// The repository's upload operations on a given client.
class ClientFileUploadApi final : public FileUploadApi {
public:
    explicit ClientFileUploadApi(ApiClientProvider& client, BaseRemoteSource::LogSink appLog = {});

    QCoro::Task<ApiResponse> uploadFile(QString userId, QString channelName, int fileType, QString path,
                                        QString fileName, QString checkCode, bool isCompress,
                                        Progress progress) const override;
    QCoro::Task<ApiResponse> uploadBigFile(int fileType, MultipartForm form, Progress onProgress) const override;

private:
    RepositoryImpl m_repository;
};

} // namespace app
