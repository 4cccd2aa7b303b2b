/*
 * Sends file uploads through the repository operations bound to one API client. The process-wide
 * sender is built on first use from the shared client provider; other instances can be given their
 * own client and log sink.
 */
#include "app/service/files/file_upload_api.h"

#include "app/service/http/api_client_provider.h"

namespace app {

const FileUploadApi& FileUploadApi::instance()
{
    static const ClientFileUploadApi api(ApiClientProvider::instance());
    return api;
}

ClientFileUploadApi::ClientFileUploadApi(ApiClientProvider& client, BaseRemoteSource::LogSink appLog)
    : m_repository(client, {}, std::move(appLog))
{
}

QCoro::Task<ApiResponse> ClientFileUploadApi::uploadFile(QString userId, QString channelName, int fileType,
                                                         QString path, QString fileName, QString checkCode,
                                                         bool isCompress, Progress progress) const
{
    // The arguments were taken by value, so they belong to this coroutine and can be moved on. The
    // response comes back unchanged; judging it is left to the caller.
    auto sending = m_repository.uploadFile(std::move(userId), std::move(channelName), fileType, std::move(path),
                                           std::move(fileName), std::move(checkCode), isCompress,
                                           std::move(progress));
    co_return co_await sending;
}

QCoro::Task<ApiResponse> ClientFileUploadApi::uploadBigFile(int fileType, MultipartForm form,
                                                            Progress onProgress) const
{
    auto sending = m_repository.uploadBigFile(fileType, std::move(form), std::move(onProgress));
    co_return co_await sending;
}

} // namespace app
