#pragma once

#include "engine/plugin_registrar.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QMimeData;

namespace platform {

// The local files a clipboard content names, in its order: the local-file URLs first, else the file
// manager's "x-special/gnome-copied-files" list, else the "text/uri-list" entries. Empty without files.
[[nodiscard]] QStringList filesOf(const QMimeData* data);

// The system clipboard: its picture (null when it holds none) and its files.
[[nodiscard]] QImage clipboardImage();
[[nodiscard]] QStringList clipboardFiles();
void writeClipboardText(const QString& text);
// One file, as the file managers copy it.
void writeClipboardFile(const QString& path);

// The native side of the channel "clipboard": "readFiles" answers the file list, "hasImage" whether a
// picture is held, "writeText" {"text"} and "writeFile" {"path"}.
void registerClipboardPlugin(engine::PluginRegistrar& registrar);

} // namespace platform
