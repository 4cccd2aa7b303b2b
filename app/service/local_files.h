#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace app {

// How files and addresses reach the desktop: the default handler, and the file manager showing one
// file. Tests install their own; nothing else should.
struct FileLauncher {
    std::function<bool(const QUrl&)> openUrl;
    std::function<bool(const QString& path)> showInFileManager;
};
[[nodiscard]] const FileLauncher& fileLauncher();
// A part left empty keeps the system's.
void setFileLauncher(FileLauncher launcher);

// The folder of the files that the user sends and receives, and the rules that find a message's local
// copy from its name and URL. Names from outside (a message, a URL) are reduced to one safe component
// before they touch the disk, so a received "../../x" cannot leave the folder.
class LocalFiles final {
public:
    // The documents folder; the platform's unless a test sets one (empty restores it).
    static QString documentsFolder();
    static void setDocumentsFolder(const QString& folder);

    // documents + "/file"; its creation is started when it is missing.
    static QString fileDirectory();
    // The part after the last "/" or "\"; the empty text for an empty argument.
    [[nodiscard]] static QString getFileName(const QString& pathOrUrl);
    // One safe path component of a name from outside, the code base's one rule: percent escapes decoded,
    // of an "http" address its path only (no query or fragment), the last component after "/" or "\",
    // without control characters and ":", trimmed; the empty text when nothing usable remains ("", ".",
    // "..").
    [[nodiscard]] static QString safeBaseName(const QString& name);
    // safeBaseName, with "file" for a name that leaves nothing usable.
    [[nodiscard]] static QString safeFileName(const QString& name);
    // folder + "/" + name when that stays inside folder, else folder + "/file".
    [[nodiscard]] static QString joinInside(const QString& folder, const QString& name);
    // Whether path (resolved, links followed) lies inside folder.
    [[nodiscard]] static bool liesInside(const QString& folder, const QString& path);

    static QString getLocalPathByUrl(const QString& url);
    static std::optional<QString> getAndVerifyLocalPathByUrl(const QString& url);
    // The local name of a file: with a URL longer than 4 characters its last 4 are added to the name
    // ("report.pdf" and "...x9Q7" give "report_x9Q7.pdf").
    [[nodiscard]] static QString derivedFileName(const QString& name, const QString& url);
    static QString getLocalPathByFileName(const QString& name, const QString& url);
    static bool isExistFile(const QString& name, const QString& url);
    static bool isExistFileByFilePath(const QString& path);

    // Copies a picked file into the file folder under its own (safe) name; none when it is missing or
    // the copy fails. An older file of that name is replaced.
    static std::optional<QString> copyFileToAppSandbox(const QString& source, const QString& name);
    // Copies an existing file to folder + "/" + name (the file folder and the source's own name for empty
    // ones); the empty text when both are empty, the source is missing or the copy fails.
    static QString copyExistsFileToDir(const QString& source, const QString& folder, const QString& name);
    static bool renameFile(const QString& path, const QString& newPath);
    // MiB; 0 when the file cannot be read.
    static double getFileSize(const QString& path);
    // "0 B" below one byte, else two decimals and the unit in steps of 1024.
    [[nodiscard]] static QString formatBytes(qint64 bytes);
    // The per-user temporary folder; none when there is none.
    static std::optional<QString> getTempDir();
    // The folder of pictures the app makes itself (clipboard, crop and edit): "im_temp_images" in the
    // per-user temporary folder; none when there is no temporary folder.
    static std::optional<QString> tempImagesFolder();
    // Writes image bytes to "im-image-<ms>.png" in that folder (readable only by the user), the next free
    // millisecond when two pictures come within one; none for no bytes or an error.
    static std::optional<QString> writeImageUnit8ListData(const QByteArray& bytes);
    // Writes bytes to a new file of folder named by nameFormat with the current milliseconds for its "%1";
    // the file is created exclusively, so an existing file or a link planted under that name is never
    // opened: the next millisecond is tried instead. Readable by the user only; none on error.
    static std::optional<QString> writeNewFile(const QString& folder, const QString& nameFormat,
                                               const QByteArray& bytes);

    // A kind the desktop would run rather than show: a launcher, a script, an installer or a file with
    // the execute bit.
    [[nodiscard]] static bool isExecutableKind(const QString& path);
};

// Opens files and addresses with the desktop's default handler, refusing what would run code.
class WindowsOpenFileClass final {
public:
    // A web address opens only with the http or https scheme; any other scheme ("file:", custom ones) is
    // refused; a link that begins with "www." is opened as an https address. A local path opens only when it lies inside the file folder; an executable kind is shown
    // in the file manager instead. The launcher options are accepted and change nothing.
    static bool openFileMethod(const QString& target, bool useScript = false, bool inApp = false,
                               bool webView = false);
    // A downloaded file shown in the file manager, never started.
    static bool showInFileManager(const QString& path);
};

// The picked image file, or none when the user cancels.
class PickerUtilities final {
public:
    static std::optional<QString> pickSingleImageFromGallery(QWidget* parent = nullptr);

    // Where pickSingleImageFromGallery takes its answer from instead of the file dialog (tests answer with a
    // file of their own); an empty one brings the file dialog back.
    using ImagePicker = std::function<std::optional<QString>(QWidget* parent)>;
    static void setImagePicker(ImagePicker picker);
};

} // namespace app
