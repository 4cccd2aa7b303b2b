/*
 * Finds, copies, writes and opens the files that messages refer to. A name from outside is reduced
 * by safeBaseName, derivedFileName may add the end of the URL, and joinInside ties the result to a
 * folder, so saving and looking up follow one set of rules. Opening goes through openFileMethod,
 * which sorts web addresses from local paths and hands what it accepts to the installed
 * FileLauncher. The documents folder, the launcher and the image picker each live in a
 * function-local static that a setter can replace for the whole process.
 */
#include "app/service/local_files.h"

#include "app/core/file_utils.h"
#include "app/service/app_file_utils.h"
#include "app/service/files/file_store.h"
#include "platform/private_files.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace app {

namespace {
// Empty until setDocumentsFolder fills it, which documentsFolder reads as a request for the
// platform's folder.
QString& documentsOverride()
{
    static QString folder;
    return folder;
}

// Asks the file manager over D-Bus and waits up to 3 seconds for the answer, so the calling thread
// can stand still that long. Only a proper reply counts as shown; an error or a timeout leads to
// opening the parent folder instead.
bool systemShowInFileManager(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // A URI proper: spaces and the like percent-encoded, as the file manager parses it.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return true;
    }
    // No file manager service: open the folder that holds the file.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    return platform::startAsUser([&folder] { return QDesktopServices::openUrl(folder); });
}

// Starts with the system's two handlers. setFileLauncher changes this same object in place, so a
// reference taken from fileLauncher() sees later changes.
FileLauncher& launcher()
{
    static FileLauncher instance{[](const QUrl& url) {
                                     return platform::startAsUser(
                                         [&url] { return QDesktopServices::openUrl(url); });
                                 },
                                 systemShowInFileManager};
    return instance;
}

// Copies over an older file of the same name, as a save of the same name does. The caller makes the folder.
bool copyReplacing(const QString& source, const QString& target) {
    // QFile::copy refuses a target that exists, so the old file has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target)) {
        return false;
    }
    return QFile::copy(source, target);
}

// Lower case and without the dot, because isExecutableKind lowers a file's suffix before it looks
// here; an entry with a capital would match nothing.
const QStringList kExecutableSuffixes{
    "desktop", "sh", "bash", "zsh", "csh", "ksh", "fish", "py", "pl", "rb", "php", "exe", "bat", "cmd",
    "com", "msi", "jar", "appimage", "run", "bin", "ps1", "vbs", "wsf", "scr", "lnk", "apk", "deb", "rpm",
};
} // namespace

const FileLauncher& fileLauncher() { return launcher(); }

void setFileLauncher(FileLauncher next)
{
    // Copied on the first call, before anything is replaced, so it keeps the system's handlers. An
    // empty part therefore goes back to the system's, not to the one an earlier call installed.
    static const FileLauncher system = launcher();
    launcher().openUrl = next.openUrl ? std::move(next.openUrl) : system.openUrl;
    launcher().showInFileManager = next.showInFileManager ? std::move(next.showInFileManager) : system.showInFileManager;
}

QString LocalFiles::documentsFolder()
{
    if (!documentsOverride().isEmpty()) {
        return documentsOverride();
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void LocalFiles::setDocumentsFolder(const QString& folder) { documentsOverride() = folder; }

// Lookups such as isExistFile come through here too, so even they can create the folder. The path
// is returned whether or not that worked; a failure shows when a file in it is used.
QString LocalFiles::fileDirectory()
{
    const QString folder = QDir(documentsFolder()).filePath(QStringLiteral("file"));
    if (!QFileInfo::exists(folder)) {
        platform::makePrivateFolder(folder);
    }
    return folder;
}

QString LocalFiles::getFileName(const QString& pathOrUrl)
{
    return pathOrUrl.isEmpty() ? QString() : FileStore::getFileName(pathOrUrl);
}

// The steps build on each other: an address ending in "/a/b%20c.pdf?x=1" gives the path
// "/a/b%20c.pdf", decoded "/a/b c.pdf", and its last component "b c.pdf".
QString LocalFiles::safeBaseName(const QString& name)
{
    QString text = name;
    if (text.startsWith(QLatin1String("http"), Qt::CaseInsensitive)) {
        const QUrl url(text);
        if (url.isValid()) {
            // Kept encoded, because the decoding below serves plain names and addresses alike; a
            // path decoded here would be decoded twice.
            text = url.path(QUrl::FullyEncoded);
        }
    }
    // Escapes are decoded first, so "%2e%2e%2f" cannot pass as a plain name and become ".." later.
    text = getFileName(QUrl::fromPercentEncoding(text.toUtf8()));
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control && c != QLatin1Char(':')) {
            clean.append(c);
        }
    }
    clean = clean.trimmed();
    // Checked after the filter and the trim, since both can uncover a dot name: ".:." loses its
    // colon and becomes "..".
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String("..")) {
        return {};
    }
    return clean;
}

QString LocalFiles::safeFileName(const QString& name)
{
    const QString base = safeBaseName(name);
    return base.isEmpty() ? QStringLiteral("file") : base;
}

// The added slash makes this a match of whole components: "/d/file2/x" is not inside "/d/file",
// and a folder is not inside itself. canonicalFilePath is empty for a path that does not exist,
// hence the cleaned absolute path in that case.
bool LocalFiles::liesInside(const QString& folder, const QString& path)
{
    const QFileInfo folderInfo(folder);
    const QFileInfo pathInfo(path);
    const QString base = folderInfo.exists() ? folderInfo.canonicalFilePath() : QDir::cleanPath(folderInfo.absoluteFilePath());
    const QString target = pathInfo.exists() ? pathInfo.canonicalFilePath() : QDir::cleanPath(pathInfo.absoluteFilePath());
    return !base.isEmpty() && target.startsWith(base + QLatin1Char('/'));
}

// A name with a slash is refused even if it would stay inside. A name that exists as a link
// leading out of the folder fails too, as liesInside follows it.
QString LocalFiles::joinInside(const QString& folder, const QString& name)
{
    const QString joined = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (!name.contains(QLatin1Char('/')) && liesInside(folder, joined)) {
        return joined;
    }
    return QDir::cleanPath(folder + QStringLiteral("/file"));
}

QString LocalFiles::getLocalPathByUrl(const QString& url)
{
    return joinInside(fileDirectory(), safeFileName(url));
}

// A folder of that name does not count as a local copy.
std::optional<QString> LocalFiles::getAndVerifyLocalPathByUrl(const QString& url)
{
    const QString path = getLocalPathByUrl(url);
    if (QFileInfo(path).isFile()) {
        return path;
    }
    return std::nullopt;
}

// Only the first and the last part between dots survive: "a.tar.gz" with a URL ending in "x9Q7"
// gives "a_x9Q7.gz", and "notes" gives "notes_x9Q7". isExistFile rebuilds this name rather than
// looking it up, so a change to the scheme would leave files saved earlier unfound.
QString LocalFiles::derivedFileName(const QString& name, const QString& url)
{
    const QString safe = safeFileName(name);
    if (url.size() <= 4) {
        return safe;
    }
    QString suffix = url.right(4);
    // Without this, a URL ending in "/abc" would make "report_/abc.pdf", of which safeFileName
    // below keeps just "abc.pdf".
    suffix.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    QString derived;
    if (!safe.contains(QLatin1Char('.'))) {
        derived = safe + QLatin1Char('_') + suffix;
    } else {
        const QStringList parts = safe.split(QLatin1Char('.'));
        derived = parts.first() + QLatin1Char('_') + suffix + QLatin1Char('.') + parts.last();
    }
    // Cleaned again because the URL's last characters have not been through the rules yet; they
    // can hold an escape or a colon.
    return safeFileName(derived);
}

QString LocalFiles::getLocalPathByFileName(const QString& name, const QString& url)
{
    return joinInside(fileDirectory(), derivedFileName(name, url));
}

bool LocalFiles::isExistFile(const QString& name, const QString& url)
{
    return QFileInfo(getLocalPathByFileName(name, url)).isFile();
}

bool LocalFiles::isExistFileByFilePath(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

std::optional<QString> LocalFiles::copyFileToAppSandbox(const QString& source, const QString& name)
{
    if (!QFileInfo(source).isFile()) {
        qDebug().noquote() << "Source file does not exist";
        // The uploaded log names the file only: a full path shows the user's folders.
        FileUtils::writeToLogFile(QStringLiteral("---copyFileToAppSandbox复制文件不存在 path:") +
                                  QFileInfo(source).fileName());
        return std::nullopt;
    }
    // With an empty URL derivedFileName adds no ending and returns just the safe name.
    const QString target = getLocalPathByFileName(name, QString());
    if (!copyReplacing(source, target)) {
        qDebug().noquote() << "Error copying file: " << target;
        return std::nullopt;
    }
    qDebug().noquote() << "File copied to: " << target;
    return target;
}

QString LocalFiles::copyExistsFileToDir(const QString& source, const QString& folder, const QString& name)
{
    if (folder.isEmpty() && name.isEmpty()) {
        return QString();
    }
    const QString targetFolder = folder.isEmpty() ? fileDirectory() : folder;
    const QString targetName = safeFileName(name.isEmpty() ? getFileName(source) : name);
    const QString target = joinInside(targetFolder, targetName);
    qDebug().noquote() << "path=======" << source;
    qDebug().noquote() << "path=======" << target;
    if (!QFileInfo(source).isFile()) {
        return QString();
    }
    // A place the user chose keeps his usual modes; the file folder stays the app's own.
    const bool chosen = !folder.isEmpty();
    // Made only once the source is known to exist, so a missing source leaves no new folder
    // behind. The default folder was already handled by fileDirectory.
    if (chosen && !platform::makeUserFolder(targetFolder)) {
        return QString();
    }
    if (!copyReplacing(source, target)) {
        return QString();
    }
    if (chosen) {
        platform::giveUsualMode(target);
    }
    return target;
}

// QFile::rename does not replace an existing file, unlike the copies above: a taken newPath gives
// false.
bool LocalFiles::renameFile(const QString& path, const QString& newPath)
{
    if (!QFileInfo::exists(path)) {
        return false;
    }
    return QFile::rename(path, newPath);
}

double LocalFiles::getFileSize(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        return 0;
    }
    return double(info.size()) / 1048576.0;
}

QString LocalFiles::formatBytes(qint64 bytes)
{
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
    if (bytes < 1) {
        return QStringLiteral("0 B");
    }
    // The unit index is floor(log1024(bytes)), counted exactly rather than through logarithms, which
    // land just below whole numbers at the powers of 1024.
    int index = 0;
    qint64 scale = 1;
    // 1536 bytes take one step and give "1.50 KB". The largest qint64 is just under 8 EB, so the
    // loop ends by index 6 and scale cannot overflow. The division drops the remainder, so 1048575
    // stays in KB and prints as "1024.00 KB".
    while (index < 8 && bytes / scale >= 1024) {
        scale *= 1024;
        ++index;
    }
    return QString::number(double(bytes) / double(scale), 'f', 2) + QLatin1Char(' ') + QLatin1String(units[index]);
}

std::optional<QString> LocalFiles::getTempDir()
{
    const QString folder = AppFileUtils::getLocalCachePath();
    if (folder.isEmpty()) {
        qWarning().noquote() << "no temporary folder";
        return std::nullopt;
    }
    return folder;
}

// Builds the path without making the folder; writeImageUnit8ListData makes it before writing.
std::optional<QString> LocalFiles::tempImagesFolder()
{
    const std::optional<QString> temp = getTempDir();
    if (!temp) {
        return std::nullopt;
    }
    return QDir(*temp).filePath(QStringLiteral("im_temp_images"));
}

std::optional<QString> LocalFiles::writeImageUnit8ListData(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QString> folder = tempImagesFolder();
    if (!folder || !platform::makePrivateFolder(*folder)) {
        return std::nullopt;
    }
    std::optional<QString> path = writeNewFile(*folder, QStringLiteral("im-image-%1.png"), bytes);
    if (path) {
        FileUtils::writeToLogFile(QStringLiteral("---writeImageUnit8ListData:fileFullPath:") + *path);
    }
    return path;
}

// nameFormat needs its "%1", since the number is what makes the next attempt a different name. If
// 1000 is taken, 1001 is tried, up to 10000 names; a failure other than a taken name ends the
// search at once.
std::optional<QString> LocalFiles::writeNewFile(const QString& folder, const QString& nameFormat,
                                                const QByteArray& bytes)
{
    constexpr int kAttempts = 10000;
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    for (int attempt = 0; attempt < kAttempts; ++attempt, ++stamp) {
        const QString path = QDir(folder).filePath(nameFormat.arg(stamp));
        QFile file(path);
        // NewOnly is O_CREAT | O_EXCL: a name that exists, even as a dangling link, is refused, never
        // opened or followed.
        if (!file.open(QIODevice::NewOnly)) {
            const QFileInfo taken(path);
            // exists() follows links and gives false for a dangling one, so isSymLink has to be
            // asked as well.
            if (taken.exists() || taken.isSymLink()) {
                continue; // two pictures within one millisecond, or a planted name
            }
            qWarning().noquote() << "writeNewFile:" << file.errorString();
            return std::nullopt;
        }
        // Narrowed before the first byte goes in; after the write, others might read the content
        // in between.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // QFile buffers its writes, so a full disk may show only at the flush. A file written in
        // part is removed rather than left under a name nobody was given.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            qWarning().noquote() << "writeNewFile:" << file.errorString();
            file.close();
            file.remove();
            return std::nullopt;
        }
        return path;
    }
    return std::nullopt;
}

// One of three signs is enough: the suffix, the execute bit or a leading "#!", which catches a
// script whose name and permissions say nothing. The suffix is the text after the last dot, so
// "photo.png.sh" counts as "sh". A file that cannot be opened shows no third sign and gives false.
bool LocalFiles::isExecutableKind(const QString& path)
{
    const QFileInfo info(path);
    if (kExecutableSuffixes.contains(info.suffix().toLower())) {
        return true;
    }
    if (info.isFile() && info.isExecutable()) {
        return true;
    }
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        return file.read(2) == "#!";
    }
    return false;
}

bool WindowsOpenFileClass::openFileMethod(const QString& given, bool /*useScript*/, bool /*inApp*/,
                                          bool /*webView*/)
{
    // A link found in a message may come without a scheme ("www.example.com"): it is a web address, never
    // a path to look up on the disk.
    const QString target =
        given.startsWith(QLatin1String("www."), Qt::CaseInsensitive) ? QStringLiteral("https://") + given : given;
    const QUrl url(target, QUrl::StrictMode);
    // A one-letter scheme is a drive letter of a Windows path, not an address.
    if (url.isValid() && url.scheme().size() > 1) {
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            qWarning().noquote() << "refused to open an address of the scheme" << scheme;
            return false;
        }
        return fileLauncher().openUrl(url);
    }
    const QFileInfo info(target);
    if (!info.isFile() || !LocalFiles::liesInside(LocalFiles::fileDirectory(), info.absoluteFilePath())) {
        qWarning().noquote() << "refused to open a file outside the file folder";
        return false;
    }
    // Links are resolved first, so the kind is judged on the real file: a link "a.png" to "b.sh"
    // is shown, not opened.
    const QString path = info.canonicalFilePath();
    if (LocalFiles::isExecutableKind(path)) {
        return fileLauncher().showInFileManager(path);
    }
    return fileLauncher().openUrl(QUrl::fromLocalFile(path));
}

bool WindowsOpenFileClass::showInFileManager(const QString& path)
{
    if (!QFileInfo(path).exists()) {
        return false;
    }
    // Made absolute because the system handler builds a file URL from it.
    return fileLauncher().showInFileManager(QFileInfo(path).absoluteFilePath());
}

namespace {
// Empty until a picker is installed; an empty function tests as false, which lets
// pickSingleImageFromGallery go on to the file dialog.
PickerUtilities::ImagePicker& installedImagePicker()
{
    static PickerUtilities::ImagePicker picker;
    return picker;
}
} // namespace

void PickerUtilities::setImagePicker(ImagePicker picker) { installedImagePicker() = std::move(picker); }

std::optional<QString> PickerUtilities::pickSingleImageFromGallery(QWidget* parent)
{
    if (const ImagePicker& picker = installedImagePicker()) {
        return picker(parent);
    }
    const QString path = QFileDialog::getOpenFileName(parent, QString(), QString(),
                                                      QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.heic)"));
    // A cancelled dialog returns an empty text, turned into none here so that callers have one way
    // to see a cancel.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    return path;
}

} // namespace app
