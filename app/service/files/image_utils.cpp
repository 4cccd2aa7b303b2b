/*
 * Turns bundled assets, local files, URLs and raw bytes into labels, picture sizes and new files.
 * Assets are decoded, scaled by fitted and kept in QPixmapCache, while URL pictures go through
 * NetworkImageCache, which keeps the downloaded bytes on disk under a hash of the URL. Widgets for
 * URLs are returned at once and filled by a coroutine when the bytes arrive, so that code has to
 * cope with a widget deleted in the meantime. Heavier decoding for memory sizes and rotation runs
 * on the thread pool. Failures come back as null pictures, empty optionals or a fallback widget.
 */
#include "app/service/files/image_utils.h"

#include "app/service/files/file_store.h"
#include "app/service/files/media_library.h"
#include "app/service/files/picture_orientation.h"
#include "app/service/local_files.h"
#include "engine/engine.h"
#include "framework/task.h"
#include "platform/private_files.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <cmath>

namespace app {

namespace {
QString& cacheFolderOverride()
{
    static QString folder;
    return folder;
}

// Fills in the side a look leaves open from the natural proportions: width 200 on a 400 x 300
// picture gives 300 * 200 / 400 = 150 for the height. Two given sides are taken as they are,
// whatever the proportions.
QSize sizeOf(const ImageUtils::Look& look, QSize natural)
{
    if (look.width && look.height) {
        return {*look.width, *look.height};
    }
    // Without a natural size a single given side serves for both, so width 40 gives 40 x 40. With
    // neither side the result is 0 x 0, which fitted answers with a null pixmap.
    if (natural.isEmpty()) {
        return {look.width.value_or(look.height.value_or(0)), look.height.value_or(look.width.value_or(0))};
    }
    if (look.width) {
        return {*look.width, natural.height() * *look.width / std::max(1, natural.width())};
    }
    if (look.height) {
        return {natural.width() * *look.height / std::max(1, natural.height()), *look.height};
    }
    return natural;
}

// Scales to the look's box and then tints. For a 400 x 200 picture in a 100 x 100 box, fill gives
// 100 x 100, cover 200 x 100 and the remaining mode 100 x 50, so a covering result can be larger
// than the box and the caller has to cut it.
QPixmap fitted(const QImage& image, const ImageUtils::Look& look)
{
    const QSize box = sizeOf(look, image.size());
    if (image.isNull() || box.isEmpty()) {
        return {};
    }
    const Qt::AspectRatioMode mode = look.fit == ImageUtils::Fit::fill      ? Qt::IgnoreAspectRatio
                                     : look.fit == ImageUtils::Fit::cover ? Qt::KeepAspectRatioByExpanding
                                                                          : Qt::KeepAspectRatio;
    QImage scaled = image.scaled(box, mode, Qt::SmoothTransformation);
    if (look.color) {
        QPainter painter(&scaled);
        // SourceIn keeps the picture's alpha and replaces its colours, so the tint follows the
        // shape; a fully opaque picture becomes a plain rectangle.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(scaled.rect(), *look.color);
    }
    return QPixmap::fromImage(scaled);
}

QLabel* pictureLabel(const QPixmap& pixmap, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(QString());
    return label;
}

QImage readImage(const QString& file)
{
    QFile source(file);
    return source.open(QIODevice::ReadOnly) ? decodeUprightPicture(source.readAll()) : QImage();
}

// The app's own pictures do not change while it runs, and a list draws the same one (the default avatar) at
// one size on every row: each is read, decoded and scaled once per look.
QPixmap assetPixmap(const QString& file, const ImageUtils::Look& look)
{
    // The key holds everything fitted depends on, with -1 and "-" for values left unset. A new
    // look field that changes the pixels has to join it, or two looks would share one pixmap.
    const QString key = QStringLiteral("asset|%1|%2|%3|%4|%5")
                            .arg(file)
                            .arg(static_cast<int>(look.fit))
                            .arg(look.width.value_or(-1))
                            .arg(look.height.value_or(-1))
                            .arg(look.color ? QString::number(quint64(look.color->rgba64())) : QStringLiteral("-"));
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }
    pixmap = fitted(readImage(file), look);
    // A failed read is not cached, so the next call tries the file again.
    if (!pixmap.isNull()) {
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

ImageUtils::ThumbnailMaker& thumbnailMaker();

// The first frame of a video through Qt Multimedia (its library is loaded with the first thumbnail); false
// when none arrives within the wait.
QCoro::Task<bool> multimediaThumbnail(QString video, QString png)
{
    const MediaLibraryTable* media = mediaLibrary();
    if (!media) {
        co_return false;
    }
    QFuture<QImage> decoding = media->firstVideoFrame(video, 10000);
    const QImage frame = co_await decoding;
    if (frame.isNull()) {
        co_return false;
    }
    // The box is cut to the frame's own size, so small frames are not enlarged: 200 x 100 stays as
    // it is, while 1920 x 1080 shrinks to 300 wide with its proportions kept.
    const QImage small = frame.scaled(QSize(300, 300).boundedTo(frame.size()), Qt::KeepAspectRatio,
                                      Qt::SmoothTransformation);
    co_return small.save(png, "PNG", 90);
}

ImageUtils::ThumbnailMaker& thumbnailMaker()
{
    static ImageUtils::ThumbnailMaker maker = [](QString video, QString png) { return multimediaThumbnail(video, png); };
    return maker;
}
} // namespace

NetworkImageCache& NetworkImageCache::instance()
{
    static NetworkImageCache cache;
    return cache;
}

void NetworkImageCache::setFolder(const QString& folder) { cacheFolderOverride() = folder; }

QString NetworkImageCache::folder()
{
    QString folder = cacheFolderOverride();
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/network_images");
    }
    platform::makePrivateFolder(folder);
    return folder;
}

QString NetworkImageCache::fileOf(const QString& url)
{
    // The hash makes one flat file name of 40 hex digits from whatever characters the URL holds.
    // fetch, localPath and evict all come through here, so they agree on the file; URLs that
    // differ only in their query get separate files.
    return folder() + QLatin1Char('/') +
           QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
}

std::optional<QString> NetworkImageCache::localPath(const QString& url) const
{
    const QString file = fileOf(url);
    return QFileInfo(file).isFile() ? std::optional<QString>(file) : std::nullopt;
}

void NetworkImageCache::evict(const QString& url) { QFile::remove(fileOf(url)); }

// Answers from disk when the file is there, without asking the server whether the picture changed;
// a held copy is used until evict removes it. Otherwise it downloads, and bytes that could not be
// written to disk are still returned.
QCoro::Task<std::optional<QByteArray>> NetworkImageCache::fetch(QString url)
{
    const QString file = fileOf(url);
    if (QFile held(file); held.open(QIODevice::ReadOnly)) {
        co_return held.readAll();
    }
    // Declared before the reply so that it is destroyed after it. The manager is the reply's
    // parent, and going first it would delete the reply that the unique_ptr still owns.
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    TransferSettings::instance().apply(request);
    request.setTransferTimeout(static_cast<int>(TransferSettings::instance().requestTimeout.count()));
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    // The finished signal comes once; waiting for it after it has been sent would leave the
    // coroutine suspended.
    if (!reply->isFinished()) {
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    // An empty body counts as a failure even with status 200, and so does a missing HTTP status,
    // which reads as 0.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300 || bytes.isEmpty()) {
        evict(url);
        co_return std::nullopt;
    }
    // The bytes go to a side file first and take the final name only when complete, so an
    // interrupted write does not pass for a cached picture.
    QFile out(file + QStringLiteral(".part"));
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()) {
        // Closing flushes the buffered data before the file is renamed.
        out.close();
        FileStore::renameFile(out.fileName(), file);
    }
    co_return bytes;
}

QString ImageUtils::imageResStr(const QString& name) { return QStringLiteral("assets/images/") + name + QStringLiteral(".webp"); }

QString ImageUtils::imagePngResStr(const QString& name) { return QStringLiteral("assets/images/") + name + QStringLiteral(".png"); }

QString ImageUtils::assetFile(const QString& relative)
{
    // Asset names are the app's own; anything that would climb out of the assets folder is refused.
    if (relative.contains(QLatin1String(".."))) {
        return {};
    }
    QString root;
    // A running engine's assets path wins; without one, or when it is empty, the folder beside the
    // executable is used.
    if (auto* engine = engine::Engine::current(); engine && !engine->project().assetsPath.isEmpty()) {
        root = engine->project().assetsPath;
    } else {
        root = QCoreApplication::applicationDirPath() + QStringLiteral("/data/flutter_assets/assets");
    }
    QString inside = relative;
    // The root already is the assets folder, so the prefix that imageResStr and its siblings add
    // must go: "assets/images/a.png" becomes "images/a.png" below the root.
    if (inside.startsWith(QLatin1String("assets/"))) {
        inside = inside.mid(7);
    }
    return QDir(root).filePath(inside);
}

QLabel* ImageUtils::assetsImage(const QString& name, const Look& look, QWidget* parent)
{
    return pictureLabel(assetPixmap(assetFile(imageResStr(name)), look), parent);
}

QLabel* ImageUtils::defaultIcon(int height, int width, bool isGroup, QWidget* parent)
{
    Look look;
    look.fit = Fit::fill;
    look.width = width;
    look.height = height;
    QLabel* box = assetsImagePng(isGroup ? QStringLiteral("login_avater_group") : QStringLiteral("login_avater"), look,
                                 parent);
    box->setFixedSize(width, height);
    return box;
}

// Shows the asset or, when it cannot be read, a faint drawn picture sign, so the label is not
// blank. The sign is a square as wide as the look asks, or 24 when no width is given.
QLabel* ImageUtils::assetsImagePng(const QString& name, const Look& look, QWidget* parent)
{
    const QPixmap picture = assetPixmap(assetFile(imagePngResStr(name)), look);
    if (!picture.isNull()) {
        return pictureLabel(picture, parent);
    }
    const int side = std::max(1, look.width.value_or(24));
    QPixmap sign(side, side);
    sign.fill(Qt::transparent);
    QPainter painter(&sign);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn opaque and faded as a whole afterwards: strokes that cross must not add up to a darker tone.
    painter.setPen(QPen(Qt::black, std::max(1.0, side / 12.0)));
    // The margins grow with the side: at 24 the pen is 2 wide and the frame is inset by 2.88,
    // leaving 18.24 for the hills.
    const QRectF frame = QRectF(sign.rect()).adjusted(side * 0.12, side * 0.12, -side * 0.12, -side * 0.12);
    painter.drawRoundedRect(frame, side * 0.08, side * 0.08);
    QPainterPath hills;
    hills.moveTo(frame.left(), frame.bottom() - frame.height() * 0.2);
    hills.lineTo(frame.left() + frame.width() * 0.35, frame.top() + frame.height() * 0.5);
    hills.lineTo(frame.left() + frame.width() * 0.6, frame.bottom() - frame.height() * 0.25);
    hills.lineTo(frame.right(), frame.top() + frame.height() * 0.45);
    painter.drawPath(hills);
    // Painting has to end before the pixmap is used as the source of the faded copy.
    painter.end();
    QPixmap faded(side, side);
    faded.fill(Qt::transparent);
    QPainter fading(&faded);
    fading.setOpacity(0.12);
    fading.drawPixmap(0, 0, sign);
    fading.end();
    return pictureLabel(faded, parent);
}

// Reads and scales the file on each call, past the asset cache, so a file changed on disk shows
// its new content.
QLabel* ImageUtils::assetsImageFile(const QString& path, const Look& look, QWidget* parent)
{
    return pictureLabel(fitted(readImage(path), look), parent);
}

QLabel* ImageUtils::error(std::optional<int> height, std::optional<int> width, QWidget* parent)
{
    Look look;
    look.height = height;
    look.width = width;
    return assetsImage(QStringLiteral("ic_load_error"), look, parent);
}

// Three quarters of the primary screen's width, rounded down: 1366 gives 1024. Without a screen
// the result is 1, which keeps the scaled decode width above zero.
int ImageUtils::networkDecodeWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int width = screen ? screen->geometry().width() : 0;
    return std::max(1, static_cast<int>(std::floor(0.75 * width)));
}

// Returns the box at once, showing the placeholder or reserving 50 x 50, and starts a task that
// later puts in the picture or the error widget. The box belongs to the parent; the placeholder
// belongs to the box.
QWidget* ImageUtils::lowMemoryNetworkImage(const QString& url, NetworkLook look, QWidget* parent)
{
    auto* box = new QLabel(parent);
    box->setAlignment(Qt::AlignCenter);
    box->setAccessibleName(QString());
    QWidget* waiting = look.placeholder ? look.placeholder() : nullptr;
    if (waiting) {
        waiting->setParent(box);
    } else {
        box->setMinimumSize(50, 50);
    }
    QPointer<QLabel> guard(box);
    // The lambda captures nothing and takes its data as parameters by value. Those live in the
    // coroutine's frame, while captures would be gone with the closure once this function returns
    // and the download is still running.
    auto task = [](QPointer<QLabel> target, QString source, NetworkLook style, QWidget* holder) -> QCoro::Task<> {
        auto fetching = NetworkImageCache::instance().fetch(source);
        const std::optional<QByteArray> bytes = co_await fetching;
        // The box may have been deleted during the download. The placeholder was its child and
        // went with it, so the holder pointer must not be touched before this check.
        if (!target) {
            co_return;
        }
        delete holder;
        QImage image;
        if (bytes) {
            QImageReader reader;
            QBuffer buffer;
            buffer.setData(*bytes);
            reader.setDevice(&buffer);
            reader.setAutoTransform(true);
            const QSize natural = reader.size();
            const int decodeWidth = networkDecodeWidth();
            // The limit is set before reading, so the picture is handed over already reduced: with
            // a decode width of 1440, 4000 x 3000 becomes 1440 x 1080. Sizes here are those stored
            // in the file; the orientation is applied by read() afterwards.
            if (natural.isValid() && natural.width() > decodeWidth) {
                reader.setScaledSize(QSize(decodeWidth, natural.height() * decodeWidth / natural.width()));
            }
            image = reader.read();
        }
        // Reached by a failed download and by bytes that do not decode. Evicting makes the next
        // attempt download again instead of reading the same bad bytes from disk.
        if (image.isNull()) {
            NetworkImageCache::instance().evict(source);
            QWidget* fallback = style.errorWidget ? style.errorWidget() : error(style.look.height, style.look.width);
            fallback->setParent(target);
            // A child added to a parent that is already visible stays hidden until it is shown.
            fallback->show();
            co_return;
        }
        QPixmap pixmap = fitted(image, style.look);
        // A covering picture overflows its box: cut it to the box first, or the rounded corners would fall
        // outside what shows.
        if (style.look.fit == ImageFit::cover && style.look.width && style.look.height) {
            const QSize frame(*style.look.width, *style.look.height);
            // Cuts from the middle: a 200 x 100 picture for a 100 x 100 box starts at x = 50, y =
            // 0.
            pixmap = pixmap.copy(QRect(QPoint((pixmap.width() - frame.width()) / 2, (pixmap.height() - frame.height()) / 2), frame));
        }
        // The corners are rounded on the pixmap itself, so a picture smaller than its box is
        // rounded at its own edges and not at the label's.
        if (style.radius && *style.radius > 0 && !pixmap.isNull()) {
            QPixmap rounded(pixmap.size());
            rounded.fill(Qt::transparent);
            QPainter painter(&rounded);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addRoundedRect(QRectF(rounded.rect()), *style.radius, *style.radius);
            painter.setClipPath(clip);
            painter.drawPixmap(0, 0, pixmap);
            painter.end();
            pixmap = rounded;
        }
        target->setPixmap(pixmap);
    };
    framework::startTask(task(guard, url, std::move(look), waiting), QStringLiteral("lowMemoryNetworkImage"));
    return box;
}

// Puts the thumbnail beside the video: "/v/clip.mp4" gives "/v/clipimage.png", the dot going with
// the extension. A path without a dot has no thumbnail path.
std::optional<QString> ImageUtils::thumbnailPathOf(const QString& videoPath)
{
    const qsizetype dot = videoPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return std::nullopt;
    }
    QString thumbnail = videoPath;
    thumbnail.replace(QLatin1Char('.') + videoPath.mid(dot + 1), QStringLiteral("image.png"));
    if (thumbnail == videoPath) {
        return std::nullopt;
    }
    return thumbnail;
}

// Callers must tell two empty answers apart: a path starting with "http" gives an empty text,
// while a missing file or a failed thumbnail gives no value.
QCoro::Task<std::optional<QString>> ImageUtils::videoThumbnail(QString path)
{
    if (path.startsWith(QLatin1String("http"))) {
        co_return QString();
    }
    const std::optional<QString> thumbnail = thumbnailPathOf(path);
    if (!thumbnail || !QFileInfo(path).isFile()) {
        co_return std::nullopt;
    }
    auto making = thumbnailMaker()(path, *thumbnail);
    const bool made = co_await making;
    co_return made ? thumbnail : std::nullopt;
}

// Replaces the maker for all later thumbnails; an empty function brings back the multimedia one.
void ImageUtils::setThumbnailMaker(ThumbnailMaker maker)
{
    thumbnailMaker() = maker ? std::move(maker)
                             : ThumbnailMaker([](QString video, QString png) { return multimediaThumbnail(video, png); });
}

QString IconUtils::iconResStr(const QString& name) { return QStringLiteral("assets/images/") + name + QStringLiteral(".svg"); }

// Draws the SVG straight at its final size, so edges stay sharp at any scale. The look's fit plays
// no part: when both sides are given, the drawing is stretched to them.
QLabel* IconUtils::assetsIcon(const QString& name, std::optional<QColor> color, std::optional<int> height,
                              std::optional<int> width, QWidget* parent)
{
    QSvgRenderer renderer(ImageUtils::assetFile(iconResStr(name)));
    const QSize natural = renderer.isValid() ? renderer.defaultSize() : QSize();
    ImageUtils::Look look;
    look.color = color;
    look.height = height;
    look.width = width;
    const QSize size = sizeOf(look, natural);
    // A painter cannot draw on a 0 x 0 image, hence the 1 x 1 minimum. An unreadable icon with a
    // given width still yields a transparent picture of that size, so the layout keeps its place.
    QImage image(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
        if (color) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), *color);
        }
    }
    return pictureLabel(QPixmap::fromImage(image), parent);
}

ImageHelper& ImageHelper::instance()
{
    static ImageHelper helper;
    return helper;
}

QString ImageHelper::getNetworkFileName(const QString& url)
{
    // Without a slash the whole text is the name. A query stays part of it, "a/b.png?v=2" giving
    // "b.png?v=2", and a URL ending in "/" gives an empty name.
    return url.isEmpty() ? QString() : url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

// Web addresses go through the disk cache; any other text is read as a local path.
QCoro::Task<std::optional<QByteArray>> ImageHelper::getImageData(QString source)
{
    if (source.isEmpty()) {
        co_return std::nullopt;
    }
    const QUrl url(source);
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
        auto fetching = NetworkImageCache::instance().fetch(source);
        co_return co_await fetching;
    }
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << file.errorString();
        co_return std::nullopt;
    }
    co_return file.readAll();
}

QCoro::Task<QSizeF> ImageHelper::getAsyncImageSize(QString source)
{
    if (source.isEmpty()) {
        co_return QSizeF(0, 0);
    }
    std::optional<QByteArray> bytes;
    if (source.contains(QLatin1String("http"))) {
        auto fetching = NetworkImageCache::instance().fetch(source);
        bytes = co_await fetching;
    } else if (QFile file(source); file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
    }
    const QImage image = bytes ? decodeUprightPicture(*bytes) : QImage();
    co_return image.isNull() ? QSizeF(0, 0) : QSizeF(image.size());
}

QCoro::Task<std::optional<QSizeF>> ImageHelper::getImageSize(QString source)
{
    if (source.isEmpty()) {
        co_return std::nullopt;
    }
    // A known size is answered without reading the source again. The iterator is used up before
    // the await below, during which another call could insert into the table and invalidate it.
    if (const auto known = sizes.constFind(source); known != sizes.constEnd()) {
        co_return *known;
    }
    auto asking = getAsyncImageSize(source);
    const QSizeF size = co_await asking;
    // 0 × 0 is how the decode reports a failure; a failure is not remembered, so a file written later
    // under the same path is read then.
    if (size.isEmpty()) {
        co_return std::nullopt;
    }
    sizes.insert(source, size);
    co_return size;
}

QCoro::Task<std::optional<QSizeF>> ImageHelper::getMemoryImageSize(QByteArray bytes)
{
    // Decodes on a pool thread to keep the caller's thread free. The bytes are captured by value,
    // so the worker does not depend on the caller's copy.
    auto decoding = QtConcurrent::run([bytes] {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Measures the picture as stored: one held as 4000 x 3000 with a quarter-turn tag reports
        // 4000 x 3000, not the upright 3000 x 4000.
        reader.setAutoTransform(false);
        const QImage first = reader.read();
        return first.isNull() ? QSize() : first.size();
    });
    const QSize size = co_await decoding;
    if (!size.isValid() || size.isEmpty()) {
        co_return std::nullopt;
    }
    co_return QSizeF(size);
}

// Writes an upright copy and answers its path, leaving the original as it is. When any step gives
// up, the incoming path is answered, so the caller has a path to go on with either way.
QCoro::Task<QString> ImageHelper::fixExifRotation(QString path)
{
    // The whole orientation is baked (mirrors too): the written file carries no tag, so nothing later
    // could apply what is left out here.
    auto baking = QtConcurrent::run([path]() -> std::optional<QString> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        QBuffer buffer;
        buffer.setData(file.readAll());
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QImage upright = reader.read();
        if (upright.isNull()) {
            return std::nullopt;
        }
        QByteArray jpeg;
        QBuffer out(&jpeg);
        out.open(QIODevice::WriteOnly);
        // The copy is a JPEG whatever the input was, so transparency is lost.
        if (!upright.save(&out, "JPEG")) {
            return std::nullopt;
        }
        // The private pictures folder, not the shared /tmp, where another user could plant a link under
        // the predictable name.
        const std::optional<QString> folder = LocalFiles::tempImagesFolder();
        if (!folder || !platform::makePrivateFolder(*folder)) {
            return std::nullopt;
        }
        return LocalFiles::writeNewFile(*folder, QStringLiteral("%1.jpg"), jpeg);
    });
    const std::optional<QString> written = co_await baking;
    co_return written.value_or(path);
}

// Looks on disk only and starts no download; no value means the picture is not cached.
std::optional<QString> ImageHelper::getImageLocalPath(const QString& url) const
{
    return NetworkImageCache::instance().localPath(url);
}

// Stores the bytes as they are under a .png name, without checking their format. The name is exact
// to the second, so a second picture within that second gets "_1" before the extension, the next
// "_2".
QCoro::Task<std::optional<QString>> ImageHelper::uint8ListToFile(QByteArray bytes)
{
    const QString stem = QStringLiteral("image_") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    const QString folder = FileStore::fileDirectory();
    QString path = folder + QLatin1Char('/') + stem + QStringLiteral(".png");
    for (int counter = 1; QFileInfo::exists(path); ++counter) {
        path = folder + QLatin1Char('/') + stem + QLatin1Char('_') + QString::number(counter) + QStringLiteral(".png");
    }
    QFile file(path);
    // NewOnly fails if the file has appeared since the check above, so another writer's picture is
    // not overwritten. A short write counts as a failure too.
    if (!file.open(QIODevice::NewOnly) || file.write(bytes) != bytes.size()) {
        co_return std::nullopt;
    }
    co_return path;
}

// Shrinks a size to fit 300 x 300 with its proportions kept; smaller sizes are returned as they
// are, not enlarged.
QSizeF ImageSizeUtil::computeImageSize(qreal width, qreal height)
{
    constexpr qreal kMax = 300;
    if (width <= kMax && height <= kMax) {
        return {width, height};
    }
    qreal scale = kMax / width;
    // Fitting the width may leave the height too large, and then the height decides: 200 x 600
    // first gets scale 1.5, which would make it 900 high, so 300 / 600 = 0.5 is used and gives 100
    // x 300.
    if (height * scale > kMax) {
        scale = kMax / height;
    }
    return {width * scale, height * scale};
}

// Grants at once without asking anyone, and the message is not used; as a coroutine it can still
// be awaited like a real request.
QCoro::Task<bool> CheckPermission::onlyCheckStorageAndPhotos(QString /*message*/) { co_return true; }

} // namespace app
