/*
 * Reads and writes files, text and pictures on the system clipboard and serves most of this over
 * the method channel "clipboard". Reading files tries up to three formats in turn and stops at the
 * first that yields a local path; writing a file offers it in two formats at once. Access goes
 * through one helper that gives null without a GUI application, in which case reads come back
 * empty and writes do nothing.
 */
#include "platform/clipboard_files.h"

#include "engine/method_channel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <memory>

namespace platform {

namespace {

const QString kGnomeFiles = QStringLiteral("x-special/gnome-copied-files");
const QString kUriList = QStringLiteral("text/uri-list");

// Remote URLs are dropped, so a list of only "https:" entries comes back empty and filesOf() can
// go on to its next format.
QStringList localPaths(const QList<QUrl>& urls) {
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            paths.append(url.toLocalFile());
        }
    }
    return paths;
}

// Lines of URLs, skipping the comments of "text/uri-list" and the verb line of the file managers' list.
QList<QUrl> urlLines(const QByteArray& bytes) {
    QList<QUrl> urls;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#') || !line.contains(':')) {
            continue;
        }
        urls.append(QUrl::fromEncoded(line));
    }
    return urls;
}

// The cast gives null both without an application object and for a plain QCoreApplication, which
// has no clipboard.
QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
}

class ClipboardPlugin final : public engine::Plugin {};

} // namespace

QStringList filesOf(const QMimeData* data) {
    if (!data) {
        return {};
    }
    if (data->hasUrls()) {
        if (QStringList paths = localPaths(data->urls()); !paths.isEmpty()) {
            return paths;
        }
    }
    if (data->hasFormat(kGnomeFiles)) {
        if (QStringList paths = localPaths(urlLines(data->data(kGnomeFiles))); !paths.isEmpty()) {
            return paths;
        }
    }
    if (data->hasFormat(kUriList)) {
        return localPaths(urlLines(data->data(kUriList)));
    }
    return {};
}

QImage clipboardImage() {
    QClipboard* board = clipboard();
    if (!board) {
        return {};
    }
    const QMimeData* data = board->mimeData();
    return data && data->hasImage() ? board->image() : QImage();
}

QStringList clipboardFiles() {
    QClipboard* board = clipboard();
    return board ? filesOf(board->mimeData()) : QStringList();
}

void writeClipboardText(const QString& text) {
    if (QClipboard* board = clipboard()) {
        board->setText(text);
    }
}

void writeClipboardFile(const QString& path) {
    QClipboard* board = clipboard();
    if (!board) {
        return;
    }
    // The clipboard takes ownership in setMimeData(), so the data must not be deleted here.
    auto* data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    data->setData(kGnomeFiles, QByteArray("copy\n") + url.toEncoded());
    board->setMimeData(data);
}

void registerClipboardPlugin(engine::PluginRegistrar& registrar) {
    engine::MethodChannel(registrar.messenger(), QStringLiteral("clipboard"))
        .setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
            const QVariantMap arguments = call.arguments.toMap();
            if (call.method == QLatin1String("readFiles")) {
                result.success(clipboardFiles());
            } else if (call.method == QLatin1String("hasImage")) {
                // Fetches the picture itself, so image data that cannot be turned into one counts
                // as none.
                result.success(!clipboardImage().isNull());
            } else if (call.method == QLatin1String("writeText")) {
                writeClipboardText(arguments.value(QStringLiteral("text")).toString());
                result.success(QVariant());
            } else if (call.method == QLatin1String("writeFile")) {
                writeClipboardFile(arguments.value(QStringLiteral("path")).toString());
                result.success(QVariant());
            } else {
                result.notImplemented();
            }
        });
    registrar.addPlugin(std::make_unique<ClipboardPlugin>());
}

} // namespace platform
