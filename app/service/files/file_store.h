#pragma once

#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <optional>

class QNetworkRequest;

namespace app {

// Where received and downloaded files live, and the name rules that lead a URL or an outside file name to
// a file in there. A name that comes from outside (server, message, peer) is cut down to one safe path
// component, so it can never reach above or beside the target folder.
class FileStore final {
public:
    // The file folder ("file" in the user's documents folder), created when missing.
    [[nodiscard]] static QString fileDirectory();
    // Tests and the local run keep files in their own folder; empty goes back to the default.
    static void setFileDirectory(const QString& folder);

    // The part after the last "/" or "\"; the empty text for an empty argument.
    [[nodiscard]] static QString getFileName(const QString& pathOrUrl);
    // One path component made of an outside name (LocalFiles::safeBaseName); the empty text when nothing
    // usable remains.
    [[nodiscard]] static QString safeFileName(const QString& name);
    // The file folder + "/" + the URL's safe last segment; the empty text when the URL names no file.
    [[nodiscard]] static QString getLocalPathByUrl(const QString& url);
    // Copies an existing file to folder + "/" + name (an empty folder: the file folder; an empty name: the
    // source's own name) and answers the new path; the empty text when both are empty, the source is
    // missing or the copy fails. An existing target is replaced.
    [[nodiscard]] static QString copyExistsFileToDir(const QString& source, const QString& folder,
                                                     const QString& name);
    // Renames an existing file, replacing the target; false when it does not exist or renaming fails.
    static bool renameFile(const QString& path, const QString& newPath);
};

// How file transfers (downloads, the older request paths) reach the network: the trust of the server (the
// system's by default; tests trust their fake's certificate) and the time-outs.
struct TransferSettings {
    std::optional<QSslConfiguration> sslConfiguration;
    std::chrono::milliseconds requestTimeout{15000};
    // A download that receives nothing for this long fails.
    std::chrono::milliseconds downloadIdleTimeout{60000};

    [[nodiscard]] static TransferSettings& instance();
    void apply(QNetworkRequest& request) const;
};

} // namespace app
