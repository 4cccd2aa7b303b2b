/*
 * Keeps uploaded files in memory for the run and serves them again under "/dev/files/". An upload
 * is split into its form parts, stored by FileStore::keep and answered with a URL that holds its
 * position in the list, which servedFile later reads back from the path. Large files come in
 * numbered chunks collected under a file id, and a final request joins them and stores the result
 * the same way. The upload handlers and the world share one FileStore through a shared pointer.
 */
#include "tools/dev_server/dev_world.h"

#include <QBuffer>
#include <QMimeDatabase>
#include <QUrl>

#include <map>
#include <memory>

namespace devserver {

namespace {

using fakes::ApiAnswer;
using fakes::ApiRequest;

// An array rather than a pointer, because servedFile takes the length of the prefix from its
// sizeof.
constexpr char kFilesPrefix[] = "/dev/files/";

// A part with an empty fileName is taken as a text field, one with a file name as a file;
// formField and filePart both rely on this.
struct UploadFormPart {
    QByteArray name;
    QByteArray fileName;
    QByteArray content;
};

// The parts of a "multipart/form-data" body.
std::vector<UploadFormPart> formParts(const ApiRequest& request) {
    const QByteArray type = request.header("content-type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0) {
        return {};
    }
    QByteArray boundary = type.mid(at + 9);
    // A quoted boundary loses its quotes: for "abc" the closing quote is at 4, so three characters
    // are taken from position 1.
    if (boundary.startsWith('"')) {
        boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
    }
    const QByteArray marker = "--" + boundary;
    std::vector<UploadFormPart> parts;
    qsizetype position = request.body.indexOf(marker);
    while (position >= 0) {
        const qsizetype start = position + marker.size();
        // Two dashes right after the marker close the whole body, so no part follows.
        if (request.body.mid(start, 2) == "--") {
            break;
        }
        const qsizetype next = request.body.indexOf(marker, start);
        if (next < 0) {
            break;
        }
        // With start at 10 and the next marker at 50 this takes 36 bytes from 12 on, that is 12 to
        // 47: bytes 10 and 11 are the line end after the marker, 48 and 49 the one before the
        // next. Taking more would add two stray bytes to every stored file.
        const QByteArray part = request.body.mid(start + 2, next - start - 4); // without the CRLFs around
        const qsizetype split = part.indexOf("\r\n\r\n");
        // The first blank line ends the part's headers, and later ones belong to the content. A
        // part without one is skipped.
        if (split >= 0) {
            const QByteArray headers = part.left(split);
            UploadFormPart parsed;
            parsed.content = part.mid(split + 4);
            // Reads the text between the quotes after key=", or nothing if the key is absent. The
            // first match counts, and filename=" contains name=" too, so the part's name has to
            // stand before its file name in the headers.
            const auto quoted = [&headers](const QByteArray& key) {
                const qsizetype begin = headers.indexOf(key + "=\"");
                if (begin < 0) {
                    return QByteArray();
                }
                const qsizetype from = begin + key.size() + 2;
                return headers.mid(from, headers.indexOf('"', from) - from);
            };
            parsed.name = quoted("name");
            parsed.fileName = quoted("filename");
            parts.push_back(std::move(parsed));
        }
        position = next;
    }
    return parts;
}

// A missing field and an empty one both give an empty array, so callers can't tell them apart.
QByteArray formField(const std::vector<UploadFormPart>& parts, const QByteArray& name) {
    for (const UploadFormPart& part : parts) {
        if (part.name == name && part.fileName.isEmpty()) {
            return part.content;
        }
    }
    return {};
}

// The pointer leads into the caller's vector and is valid only while that vector lives unchanged.
const UploadFormPart* filePart(const std::vector<UploadFormPart>& parts) {
    for (const UploadFormPart& part : parts) {
        if (!part.fileName.isEmpty()) {
            return &part;
        }
    }
    return nullptr;
}

} // namespace

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Parses the whole body again on each call.
QByteArray multipartTextField(const ApiRequest& request, const QByteArray& name) {
    return formField(formParts(request), name);
}

struct DevWorld::FileStore {
    struct File {
        QString name;
        QByteArray bytes;
    };
    // A file's position here is the number in its URL, so files are only appended; removing one
    // would make the URLs after it point to other files.
    std::vector<File> files;
    // Chunked uploads by their file id: the chunks by number and the file's name.
    std::map<QByteArray, std::pair<QString, std::map<int, QByteArray>>> chunks;

    // Keeps the file for the run and answers where it is served.
    ApiAnswer keep(const QString& origin, QString name, QByteArray bytes) {
        if (name.isEmpty()) {
            name = QStringLiteral("file");
        }
        files.push_back(File{name, std::move(bytes)});
        // The first file kept, named "my photo.png", is served at /dev/files/0/my%20photo.png. The
        // number is size() - 1 because the file has already been added.
        const std::string url = (QStringLiteral("https://") + origin + QLatin1String(kFilesPrefix) +
                                 QString::number(files.size() - 1) + QLatin1Char('/') +
                                 QString::fromLatin1(QUrl::toPercentEncoding(name)))
                                    .toStdString();
        // Read from the stored file, since bytes has been moved from by now.
        const qint64 size = files.back().bytes.size();
        // No smaller versions are made: all the URL fields name the same file, and the size
        // objects stay empty.
        return ApiAnswer::success(Json{{"fileUrl", url},
                                       {"fileSize", size},
                                       {"vmUrl", url},
                                       {"smfileUrl", url},
                                       {"smallBigUrl", url},
                                       {"fileUrlSize", Json::object()},
                                       {"vmUrlSize", Json::object()},
                                       {"smallBigUrlSize", Json::object()}});
    }
};

QString DevWorld::keepFile(const QString& origin, QString name, QByteArray bytes) const {
    const ApiAnswer kept = m_files->keep(origin, std::move(name), std::move(bytes));
    // The URL is taken back out of the answer's JSON, so that keep remains the one place that
    // builds it; renaming its fields there breaks this line.
    return QString::fromStdString(Json::parse(kept.body).at("data").at("fileUrl").get<std::string>());
}

std::shared_ptr<DevWorld::FileStore> DevWorld::newFileStore() {
    return std::make_shared<FileStore>();
}

std::optional<fakes::ApiAnswer> DevWorld::servedFile(const fakes::ApiRequest& request) const {
    if (request.method != "GET" || !request.path.startsWith(QLatin1String(kFilesPrefix))) {
        return std::nullopt;
    }
    // sizeof counts the closing zero byte too, hence the minus one: 12 - 1 leaves the 11
    // characters of the prefix.
    const QString rest = request.path.mid(static_cast<qsizetype>(sizeof(kFilesPrefix)) - 1);
    bool ok = false;
    // Only the first segment counts: "3/photo.png" gives file 3, whatever name follows. A bare
    // name made of digits is read as a number as well.
    qsizetype index = rest.section(QLatin1Char('/'), 0, 0).toLongLong(&ok);
    if (!ok) {
        // "/dev/files/<name>": the newest file kept under that name (what a development run names by hand).
        const QString name = QUrl::fromPercentEncoding(rest.toLatin1());
        index = -1;
        // Runs from the newest file to the oldest and stops at the first match, when index is no
        // longer negative.
        for (qsizetype at = qsizetype(m_files->files.size()) - 1; at >= 0 && index < 0; --at) {
            if (m_files->files.at(std::size_t(at)).name == name) {
                index = at;
            }
        }
    }
    // Catches a name that was not found, still -1, as well as a negative or too large number in
    // the path.
    if (index < 0 || index >= qsizetype(m_files->files.size())) {
        return std::nullopt;
    }
    const FileStore::File& file = m_files->files.at(std::size_t(index));
    const QByteArray type =
        QMimeDatabase().mimeTypeForFileNameAndData(file.name, file.bytes).name().toLatin1();
    return ApiAnswer::http(200, file.bytes, type);
}

void DevWorld::installFileRoutes(fakes::FakeApiServer& server, const QString& origin) const {
    std::shared_ptr<FileStore> store = m_files;
    for (const char* path :
         {"imoss/upload/image", "imoss/upload/file", "imoss/upload/video", "imoss/upload/audio"}) {
        onSignedIn(server, QString::fromLatin1(path),
                   [store, origin](const Account&, const ApiRequest& request) {
                       const std::vector<UploadFormPart> parts = formParts(request);
                       const UploadFormPart* file = filePart(parts);
                       if (!file) {
                           return ApiAnswer::failure(400, QStringLiteral("no file"));
                       }
                       return store->keep(origin, QString::fromUtf8(file->fileName), file->content);
                   });
    }
    for (const char* path : {"imoss/upload/big/file", "imoss/upload/big/video"}) {
        onSignedIn(server, QString::fromLatin1(path),
                   [store, origin](const Account&, const ApiRequest& request) {
                       const std::vector<UploadFormPart> parts = formParts(request);
                       const QByteArray id = formField(parts, "file_id");
                       if (id.isEmpty()) {
                           return ApiAnswer::failure(400, QStringLiteral("no file id"));
                       }
                       // References into the store: the first request with a new id creates the
                       // entry, and later ones add to it.
                       auto& [name, chunks] = store->chunks[id];
                       // Tested before the file part is looked for, because the final request only
                       // closes the upload and needs no file; one sent with it is not stored.
                       if (formField(parts, "chunk_final") == "true") {
                           QByteArray whole;
                           // The map is ordered by chunk number, so chunks that arrive as 2, 0, 1
                           // are joined as 0, 1, 2.
                           for (const auto& [number, bytes] : chunks) {
                               whole += bytes;
                           }
                           // Copied first, because name refers into the entry that the next line
                           // erases.
                           const QString kept = name;
                           store->chunks.erase(id);
                           return store->keep(origin, kept, std::move(whole));
                       }
                       const UploadFormPart* file = filePart(parts);
                       if (!file) {
                           return ApiAnswer::failure(400, QStringLiteral("no chunk"));
                       }
                       name = QString::fromUtf8(file->fileName);
                       // A chunk sent again under the same number replaces the earlier one. A
                       // missing or unreadable number counts as 0.
                       chunks[formField(parts, "chunk_number").toInt()] = file->content;
                       return ApiAnswer::success();
                   });
    }
}

} // namespace devserver
