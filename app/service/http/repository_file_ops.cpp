/*
 * Builds multipart forms for chat files and avatars, picks the upload path and awaits the parsed
 * reply. filePart checks that a file can be opened before the form reaches the client, while a
 * large-file form arrives ready-made from the caller. Each form is handed to the client's upload,
 * and the pending response goes through callApiWithErrorParser, either directly or by way of
 * callApi. Path, form and options are moved into the upload, so they must be complete by then.
 */
#include "app/service/http/repository_impl.h"
#include "app/service/http/repository_records.h"

#include "app/service/http/api_client_provider.h"

#include <QFile>

// The three operations that send files as multipart forms: a chat message's file, one part of a large
// file, and the avatar.

namespace app {

namespace {

// Opens the file only to prove it is readable; the probe closes it on return, and the part carries
// the path, not the bytes. An empty path or a failed open throws AppException with status -1. Both
// the message and the part use the name as safeFileName returns it, not the raw one.
MultipartForm::File filePart(const QString& path, const QString& fileName) {
    QFile probe(path);
    if (path.isEmpty() || !probe.open(QIODevice::ReadOnly)) {
        throw AppException(-1,
                           QStringLiteral("cannot read the file to upload: ") + MultipartForm::safeFileName(fileName));
    }
    MultipartForm::File part;
    part.field = QStringLiteral("file");
    part.fileName = MultipartForm::safeFileName(fileName);
    part.path = path;
    return part;
}

} // namespace

QCoro::Task<ApiResponse> RepositoryImpl::callApi(QCoro::Task<RawResponse> response) const {
    co_return co_await callApiWithErrorParser(std::move(response));
}

// The file type selects the path: 1 image, 2 audio, 3 file, 4 video, and any other number the
// general chat upload. The number itself is still sent as "fileType", so type 9 goes to
// "manage/chatfile/upload" with "fileType" 9. A malformed user id throws in idValue before the
// file is even probed.
QCoro::Task<ApiResponse> RepositoryImpl::uploadFile(QString userId, QString channelName, int fileType,
                                                    QString filePath, QString fileName, QString checkCode,
                                                    bool /*compress*/, UploadProgress progress) const {
    QString path;
    switch (fileType) {
    case 1:
        path = QStringLiteral("imoss/upload/image");
        break;
    case 2:
        path = QStringLiteral("imoss/upload/audio");
        break;
    case 3:
        path = QStringLiteral("imoss/upload/file");
        break;
    case 4:
        path = QStringLiteral("imoss/upload/video");
        break;
    default:
        path = QStringLiteral("manage/chatfile/upload");
        break;
    }
    MultipartForm form;
    form.fields.emplace_back(QStringLiteral("userId"), QString::number(idValue(userId)));
    form.fields.emplace_back(QStringLiteral("channelName"), channelName);
    form.fields.emplace_back(QStringLiteral("fileType"), QString::number(fileType));
    form.fields.emplace_back(QStringLiteral("check_code"), checkCode);
    // Images and videos carry one field more than the other types; for audio and plain files
    // "upload_type" is absent, not empty.
    if (fileType == 1 || fileType == 4) {
        form.fields.emplace_back(QStringLiteral("upload_type"), QStringLiteral("2"));
    }
    form.files.push_back(filePart(filePath, fileName));
    ApiClientProvider::UploadOptions options;
    options.progress = std::move(progress);
    auto response = client().upload(std::move(path), std::move(form), std::move(options));
    co_return co_await callApi(std::move(response));
}

// Only type 4 takes the video path; every other type, images included, goes to the file path. The
// form is sent as received, without the readability check of filePart, so its builder answers for
// the fields and files in it.
QCoro::Task<ApiResponse> RepositoryImpl::uploadBigFile(int fileType, MultipartForm form,
                                                       UploadProgress onProgress) const {
    QString path =
        fileType == 4 ? QStringLiteral("imoss/upload/big/video") : QStringLiteral("imoss/upload/big/file");
    ApiClientProvider::UploadOptions options;
    options.progress = std::move(onProgress);
    auto response = client().upload(std::move(path), std::move(form), std::move(options));
    co_return co_await callApi(std::move(response));
}

QCoro::Task<ApiResponse> RepositoryImpl::uploadAvatar(QString userId, QString filePath,
                                                      QString fileName) const {
    MultipartForm form;
    form.fields.emplace_back(QStringLiteral("userId"), QString::number(idValue(userId)));
    // Fixed, since an avatar has no type argument; it is the same number uploadFile uses for an
    // image.
    form.fields.emplace_back(QStringLiteral("fileType"), QStringLiteral("1"));
    form.files.push_back(filePart(filePath, fileName));
    // No options are passed here, so an avatar upload reports no progress.
    auto response = client().upload(QStringLiteral("imoss/upload/avatar"), std::move(form));
    co_return co_await callApiWithErrorParser(std::move(response));
}

} // namespace app
