#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QColor>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace app {

// Network pictures kept on disk: one file per URL (named by the URL's SHA-1) in the user's cache folder.
// A picture that fails to load is evicted, so a failure never stays cached.
class NetworkImageCache final {
public:
    static NetworkImageCache& instance();
    // Tests keep the cache in their own folder; empty goes back to the default.
    static void setFolder(const QString& folder);
    [[nodiscard]] static QString folder();

    // The picture's bytes, from the disk when held, else fetched and kept; none on failure.
    QCoro::Task<std::optional<QByteArray>> fetch(QString url);
    // The held file of a URL; none when it is not held.
    [[nodiscard]] std::optional<QString> localPath(const QString& url) const;
    void evict(const QString& url);

private:
    [[nodiscard]] static QString fileOf(const QString& url);
};

enum class ImageFit { contain, cover, fill };

struct ImageLook {
    std::optional<QColor> color;
    ImageFit fit = ImageFit::contain;
    std::optional<int> width;
    std::optional<int> height;
};

struct NetworkImageLook {
    ImageLook look;
    std::optional<double> radius;
    std::function<QWidget*()> placeholder;
    std::function<QWidget*()> errorWidget;
};

// Pictures from the assets, local files and the network, drawn for the screens, and video thumbnails.
class ImageUtils final {
public:
    using Fit = ImageFit;
    using Look = ImageLook;

    [[nodiscard]] static QString imageResStr(const QString& name);
    [[nodiscard]] static QString imagePngResStr(const QString& name);
    // The asset's file under the program's assets folder.
    [[nodiscard]] static QString assetFile(const QString& relative);

    [[nodiscard]] static QLabel* assetsImage(const QString& name, const Look& look = {}, QWidget* parent = nullptr);
    // An outlined picture sign, black at 12 %, when the asset cannot be loaded.
    [[nodiscard]] static QLabel* assetsImagePng(const QString& name, const Look& look = {}, QWidget* parent = nullptr);
    [[nodiscard]] static QLabel* assetsImageFile(const QString& path, const Look& look = {}, QWidget* parent = nullptr);
    [[nodiscard]] static QLabel* error(std::optional<int> height, std::optional<int> width, QWidget* parent = nullptr);
    // The default avatar, width by height: the PNG "login_avater_group" for a group, else "login_avater",
    // stretched to fill (callers clip it).
    [[nodiscard]] static QLabel* defaultIcon(int height, int width, bool isGroup = false, QWidget* parent = nullptr);

    // The placeholder of a video without thumbnail: a width by size box, corners rounded 5, with an
    // outlined video camera of the given size, black at 12 %.
    [[nodiscard]] static QWidget* defaultVideoIcon(int size, int width, QWidget* parent = nullptr);

    using NetworkLook = NetworkImageLook;
    // The cached network picture, decoded at max(1, floor(0.75 × screen width)) pixels wide.
    [[nodiscard]] static QWidget* lowMemoryNetworkImage(const QString& url, NetworkLook look = {},
                                                        QWidget* parent = nullptr);
    [[nodiscard]] static int networkDecodeWidth();

    // The thumbnail file beside a local video ("clip.mp4" → "clipimage.png"); the empty text for a remote
    // video, none when the path has no suffix or the thumbnail cannot be made.
    static QCoro::Task<std::optional<QString>> videoThumbnail(QString path);
    // The path the thumbnail of a video gets (none for a path without a dot).
    [[nodiscard]] static std::optional<QString> thumbnailPathOf(const QString& videoPath);

    // What makes a PNG of at most 300 × 300 (aspect kept, quality 90) of a video's first frame; true when
    // written. Qt Multimedia by default.
    using ThumbnailMaker = std::function<QCoro::Task<bool>(QString video, QString png)>;
    static void setThumbnailMaker(ThumbnailMaker maker);
};

class IconUtils final {
public:
    [[nodiscard]] static QString iconResStr(const QString& name);
    // The vector asset drawn at its size, tinted when a colour is given.
    [[nodiscard]] static QLabel* assetsIcon(const QString& name, std::optional<QColor> color = std::nullopt,
                                            std::optional<int> height = std::nullopt,
                                            std::optional<int> width = std::nullopt, QWidget* parent = nullptr);
};

// Reads, writes and measures picture bytes.
class ImageHelper final {
public:
    static ImageHelper& instance();

    [[nodiscard]] static QString getNetworkFileName(const QString& url);
    // Width and height of the first frame (upright by its EXIF orientation); 0 × 0 when it cannot be read.
    QCoro::Task<QSizeF> getAsyncImageSize(QString source);
    // The size of a picture by URL or path, remembered in `sizes` so each source is decoded once; none for
    // the empty text and on any failure, which is not remembered (the next call asks again).
    QCoro::Task<std::optional<QSizeF>> getImageSize(QString source);
    // The pixel size of encoded picture bytes, decoded on a worker; none when they cannot be decoded.
    static QCoro::Task<std::optional<QSizeF>> getMemoryImageSize(QByteArray bytes);
    // The picture at path with its EXIF orientation baked into the pixels, written as a new JPEG (codec
    // default quality) named "<ms since the epoch>.jpg" in the private pictures folder; the given path on any
    // failure, so the picture is then sent as it was.
    static QCoro::Task<QString> fixExifRotation(QString path);
    // The bytes of a URL (through the network-image cache) or a local file; none on failure.
    QCoro::Task<std::optional<QByteArray>> getImageData(QString source);
    // The cached file of a network picture; none when it is not cached.
    [[nodiscard]] std::optional<QString> getImageLocalPath(const QString& url) const;
    // Writes PNG bytes to "image_" + local time (yyyyMMdd_HHmmss) + ".png" in the file store; a picture
    // written in the same second gets "_1", "_2", ... instead of replacing the earlier one. The path, or
    // none when writing failed.
    QCoro::Task<std::optional<QString>> uint8ListToFile(QByteArray bytes);

    // Remembered sizes by source.
    QHash<QString, QSizeF> sizes;
};

// The size of a picture bubble: at most 300 by 300, the aspect kept, small pictures not enlarged.
namespace ImageSizeUtil {
[[nodiscard]] QSizeF computeImageSize(qreal width, qreal height);
} // namespace ImageSizeUtil

// The desktop needs no storage or photo permission: the answer is always true.
namespace CheckPermission {
QCoro::Task<bool> onlyCheckStorageAndPhotos(QString message);
} // namespace CheckPermission

} // namespace app
