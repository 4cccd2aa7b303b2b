/*
 * Prepares the process once for a fuzz target and gives it the shared ways to stop a run and to
 * read a message. start() points the environment, the application and the app's file folders at
 * one temporary folder, so it has to run before the target touches the code under test. That
 * folder is shared with scratchFolder(), which targets use for files of their own. fail() ends the
 * process through abort, and readMessage() calls the readers only for what they might throw or
 * break, dropping their results.
 */
#include "tests/fuzz/fuzz_support.h"

#include "app/core/file_utils.h"
#include "app/service/files/file_store.h"
#include "app/service/local_files.h"
#include "app/service/records/message_kinds.h"
#include "app/service/records/message_values.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz_support {

namespace {

// Millions of inputs: the code's log lines and warnings would drown the fuzzer's own lines. A fatal
// message still ends the run.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(text));
        std::abort();
    }
}

QTemporaryDir* scratch() {
    // QTemporaryDir deletes its folder when it is destroyed. The pointer is never deleted, so the
    // folder stays usable even for code that writes while the process ends.
    static auto* folder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/murvel-fuzz-XXXXXX"));
    return folder;
}

} // namespace

void start() {
    if (QCoreApplication::instance()) {
        return;
    }
    // QApplication reads the platform's name while it is constructed, so this has to be set
    // before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    if (!scratch()->isValid()) {
        fail(QStringLiteral("no private folder"));
    }
    // The app's folders, its files and its log stay in the private folder.
    const QString home = scratch()->path();
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + QStringLiteral("/cache")));
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // cannot be plain locals.
    static int argc = 1;
    static char name[] = "murvel_fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    // The order matters: fileDirectory() is read in the next two lines and has to lie in the new
    // documents folder by then.
    app::LocalFiles::setDocumentsFolder(home + QStringLiteral("/documents"));
    app::FileStore::setFileDirectory(app::LocalFiles::fileDirectory());
    QDir().mkpath(app::LocalFiles::fileDirectory());
    app::FileUtils::setStore({[](const QString&) {}, [] {}});
}

QString scratchFolder() { return scratch()->path(); }

void fail(const QString& what) {
    std::fprintf(stderr, "property does not hold: %s\n", qPrintable(what));
    std::abort();
}

void readMessage(app::ChatMessage& message) {
    (void)message.isImage();
    (void)message.isVideo();
    (void)message.videoUrl();
    (void)message.originImageUrl();
    (void)message.smallImageUrl();
    (void)message.smallBigImageUrl();
    (void)message.isOrigin();
    (void)message.fileSize();
    (void)message.isShow();
    (void)message.isKeep();
    (void)message.resolveFilePath();
    // The map must be set; the callers see to that.
    const app::MessageMap& map = *message.map;
    (void)app::getType(app::message_values::textAt(map, "mType").value_or(QString()));
    (void)app::getType(app::message_values::textAt(map, "replyType").value_or(QString()));
    (void)app::message_values::objectInText(app::message_values::valueAt(map, "text"));
    (void)message.toJson();
    // Only toNetJson may refuse a message here. The same exception from any reading above, toJson
    // included, goes on to the caller.
    try {
        (void)message.toNetJson();
    } catch (const app::MessageDecodeError&) {
        // A copy the server would refuse: named by its column, nothing to read further.
    }
}

} // namespace fuzz_support
