#pragma once

#include <QFuture>
#include <QImage>
#include <QString>

#include <functional>

class QObject;
class QWidget;

namespace app {

// Sounds and video frames go through Qt Multimedia, which a library of its own, "app_media", beside the app
// code holds: the module and its decoders are loaded with the first sound or video thumbnail.
struct MediaLibraryTable {
    // Starts playing the sound file, over and over when loop is set; it plays until the object is deleted.
    QObject* (*playSound)(const QString& file, bool loop);
    // Decodes the video file up to its first frame, on this thread's event loop. The future gets that frame,
    // or a null image when the file cannot be played or no frame comes within timeoutMs; it always gets one.
    QFuture<QImage> (*firstVideoFrame)(const QString& file, int timeoutMs);
    // The default camera's live picture in a widget of parent; null when the system has no camera.
    QWidget* (*cameraView)(QWidget* parent);
    // As playSound, at a volume (0 to 1); onEnd runs each time the file has played to its end.
    QObject* (*playAudio)(const QString& file, bool loop, double volume, std::function<void()> onEnd);
    // One photo of the default camera saved as the file path. The future gets the path, or the empty text
    // when the system has no camera or the capture fails; it always gets one.
    QFuture<QString> (*takePhoto)(const QString& path);
    // A player of the local video file with its own control bar (play and pause, position, times) in a
    // widget of parent, paused at the start. onReady runs once the file is loaded, onError when it cannot be
    // played; the player and its decoders go with the widget.
    QWidget* (*videoPlayer)(QWidget* parent, const QString& file, std::function<void()> onReady,
                            std::function<void()> onError);
    // Starts a player of videoPlayer playing.
    void (*playVideo)(QWidget* player);
};

inline constexpr char kMediaLibraryName[] = "app_media";
inline constexpr char kMediaLibraryEntry[] = "murvelMediaLibrary";

// The library's table, loaded on the first call; null when the library is missing.
[[nodiscard]] const MediaLibraryTable* mediaLibrary();

} // namespace app
