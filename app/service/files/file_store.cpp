/*
 * Resolves outside names and URLs to paths in one file folder, and copies or renames files there.
 * URL lookup and copying both pass the name through safeFileName before it is joined to a folder,
 * and an empty text reports failure. The folder override and the transfer settings are
 * process-wide statics, so a change affects later calls everywhere.
 */
#include "app/service/files/file_store.h"

#include "app/service/local_files.h"

#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUrl>

namespace app {

namespace {
QString& folderOverride()
{
    static QString folder;
    return folder;
}
} // namespace

QString FileStore::fileDirectory()
{
    QString folder = folderOverride();
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/file");
    }
    platform::makePrivateFolder(folder);
    return folder;
}

void FileStore::setFileDirectory(const QString& folder) { folderOverride() = folder; }

QString FileStore::getFileName(const QString& pathOrUrl)
{
    // With no separator both searches give -1, so mid(0) answers the whole text; "a/b.png" gives
    // "b.png".
    const qsizetype slash = std::max(pathOrUrl.lastIndexOf(QLatin1Char('/')), pathOrUrl.lastIndexOf(QLatin1Char('\\')));
    return pathOrUrl.mid(slash + 1);
}

QString FileStore::safeFileName(const QString& name)
{
    return LocalFiles::safeBaseName(name);
}

QString FileStore::getLocalPathByUrl(const QString& url)
{
    const QString name = safeFileName(url);
    return name.isEmpty() ? QString() : fileDirectory() + QLatin1Char('/') + name;
}

QString FileStore::copyExistsFileToDir(const QString& source, const QString& folder, const QString& name)
{
    if (folder.isEmpty() && name.isEmpty()) {
        return {};
    }
    const QString targetFolder = folder.isEmpty() ? fileDirectory() : folder;
    const QString targetName = safeFileName(name.isEmpty() ? getFileName(source) : name);
    // Checked before the chosen folder is made, so a missing source leaves no new folder there.
    if (targetName.isEmpty() || !QFileInfo(source).isFile()) {
        return {};
    }
    // A place the user chose keeps his usual modes; the file folder stays the app's own.
    const bool chosen = !folder.isEmpty();
    if (chosen && !platform::makeUserFolder(targetFolder)) {
        return {};
    }
    const QString target = QDir(targetFolder).filePath(targetName);
    // Copying a file onto itself must stop here: the remove below would delete the source before
    // it is read.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) {
        return target;
    }
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
        return {};
    }
    // QFile::copy takes the source's permissions along, so a copy in a chosen folder has them
    // reset.
    if (chosen) {
        platform::giveUsualMode(target);
    }
    return target;
}

bool FileStore::renameFile(const QString& path, const QString& newPath)
{
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    // QFile::rename does not overwrite, so an existing target has to go first.
    if (QFile::exists(newPath) && !QFile::remove(newPath)) {
        return false;
    }
    return QFile::rename(path, newPath);
}

TransferSettings& TransferSettings::instance()
{
    static TransferSettings settings;
    return settings;
}

void TransferSettings::apply(QNetworkRequest& request) const
{
    if (sslConfiguration) {
        request.setSslConfiguration(*sslConfiguration);
    }
}

} // namespace app
