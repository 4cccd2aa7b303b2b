#include "app/service/files/file_upload_api.h"

#include "app/service/http/api_client_provider.h"
#include "app/service/http/repository_impl.h"

#include <QFileInfo>

namespace app {

const FileUploadApi& FileUploadApi::instance()
{
    static const ClientFileUploadApi api(ApiClientProvider::instance());
    return api;
}

QString FileUploadApi::uploadFilePath(int fileType)
{
    switch (fileType) {
    case 1:
        return QStringLiteral("imoss/upload/image");
    case 2:
        return QStringLiteral("imoss/upload/audio");
    case 3:
        return QStringLiteral("imoss/upload/file");
    case 4:
        return QStringLiteral("imoss/upload/video");
    default:
        return QStringLiteral("manage/chatfile/upload");
    }
}

QString FileUploadApi::uploadBigFilePath(int fileType)
{
    return fileType == 4 ? QStringLiteral("imoss/upload/big/video") : QStringLiteral("imoss/upload/big/file");
}

ClientFileUploadApi::ClientFileUploadApi(ApiClientProvider& client, LogSink appLog)
    : BaseRemoteSource(client, std::move(appLog))
{
}

QCoro::Task<ApiResponse> ClientFileUploadApi::uploadFile(QString userId, QString channelName, int fileType,
                                                         QString path, QString fileName, QString checkCode,
                                                         bool /*isCompress: does not change the request*/,
                                                         Progress progress) const
{
    MultipartForm form;
    form.fields.emplace_back(QStringLiteral("userId"), QString::number(RepositoryImpl::idValue(userId)));
    form.fields.emplace_back(QStringLiteral("channelName"), channelName);
    form.fields.emplace_back(QStringLiteral("fileType"), QString::number(fileType));
    form.fields.emplace_back(QStringLiteral("check_code"), checkCode);
    if (fileType == 1 || fileType == 4) {
        form.fields.emplace_back(QStringLiteral("upload_type"), QStringLiteral("2"));
    }
    if (!QFileInfo(path).isReadable()) {
        throw AppException(-1, QStringLiteral("cannot read the file to upload: ") + path);
    }
    form.files.push_back(MultipartForm::File{QStringLiteral("file"), fileName, {}, {}, path});
    ApiClientProvider::UploadOptions options;
    options.progress = std::move(progress);
    co_return co_await callApiWithErrorParser(client().upload(uploadFilePath(fileType), std::move(form), options));
}

QCoro::Task<ApiResponse> ClientFileUploadApi::uploadBigFile(int fileType, MultipartForm form,
                                                            Progress onProgress) const
{
    ApiClientProvider::UploadOptions options;
    options.progress = std::move(onProgress);
    co_return co_await callApiWithErrorParser(client().upload(uploadBigFilePath(fileType), std::move(form), options));
}

} // namespace app
