// A file name from outside (a received message's name, an address's last segment) through the one
// safe-name rule, and the paths and header names made from it. Whatever the name, the result is one
// path component that keeps the file inside the folder it is written to.
#include "tests/fuzz/fuzz_support.h"

#include "app/service/files/file_store.h"
#include "app/service/http/http_types.h"
#include "app/service/local_files.h"

#include <QDir>

namespace {

// An empty name passes all three checks, because the base name may be empty. The caller asks for a
// name that is not empty where it needs one.
void checkComponent(const QString& name, const QString& source) {
    // Both slashes and the colon are refused on every platform, so "a\\b" and "C:x" fail on Linux
    // too.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':'))) {
        fuzz_support::fail(QStringLiteral("%1 kept a separator").arg(source));
    }
    // "." and ".." hold no separator yet name folders, so they need their own test. The comparison
    // with trimmed() catches white space at either end.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name != name.trimmed()) {
        fuzz_support::fail(QStringLiteral("%1 is not a plain name").arg(source));
    }
    for (const QChar c : name) {
        // Looking at single UTF-16 units is enough, since no control character lies outside the
        // first 65536 code points.
        if (c.category() == QChar::Other_Control) {
            fuzz_support::fail(QStringLiteral("%1 kept a control character").arg(source));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::start();
    // Bytes that are not UTF-8 become replacement characters, so no input is turned away.
    const QString outside = QString::fromUtf8(fuzz_support::bytesOf(data, size));
    const QString folder = app::LocalFiles::fileDirectory();

    const QString base = app::LocalFiles::safeBaseName(outside);
    checkComponent(base, QStringLiteral("the safe base name"));
    const QString file = app::LocalFiles::safeFileName(outside);
    checkComponent(file, QStringLiteral("the safe file name"));
    // A base name "a.txt" has to come back unchanged. For an empty one the fallback only has to be
    // non-empty; its wording is not compared.
    if (file.isEmpty() || (!base.isEmpty() && file != base)) {
        fuzz_support::fail(QStringLiteral("the safe file name is not the base name or \"file\""));
    }
    if (app::FileStore::safeFileName(outside) != base) {
        fuzz_support::fail(QStringLiteral("the file store reduces names by another rule"));
    }
    const QString joined = app::LocalFiles::joinInside(folder, outside);
    if (!app::LocalFiles::liesInside(folder, joined)) {
        fuzz_support::fail(QStringLiteral("a joined path left the folder"));
    }
    // Each class is held to its own folder. An empty path means that the address gave no local
    // file, and it passes.
    const std::pair<QString, QString> localPaths[] = {
        {app::LocalFiles::getLocalPathByUrl(outside), folder},
        {app::FileStore::getLocalPathByUrl(outside), app::FileStore::fileDirectory()}};
    for (const auto& [path, itsFolder] : localPaths) {
        if (!path.isEmpty() && !app::LocalFiles::liesInside(itsFolder, path)) {
            fuzz_support::fail(QStringLiteral("the local path of an address left the file folder"));
        }
    }
    // A quote would close the quoted name in the header, and a carriage return or line feed would
    // end the header line.
    const QString header = app::MultipartForm::safeFileName(outside);
    if (header.isEmpty() || header.contains(QLatin1Char('"')) || header.contains(QLatin1Char('\r')) ||
        header.contains(QLatin1Char('\n'))) {
        fuzz_support::fail(QStringLiteral("a form's file name can end its header"));
    }
    return 0;
}
