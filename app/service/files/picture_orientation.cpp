/*
 * Decodes a picture and turns it by the rotation recorded in it, or reads just its size and swaps
 * the sides to match. Both ways act on the pure rotations alone, so the size agrees with the
 * decoded image.
 */
#include "app/service/files/picture_orientation.h"

#include <QBuffer>
#include <QImageReader>
#include <QTransform>

namespace app {

namespace {
// Only the pure rotations are applied; mirrored orientations are left as they are.
QImage turnUpright(QImage image, QImageIOHandler::Transformations transformation)
{
    int degrees = 0;
    if (transformation == QImageIOHandler::TransformationRotate180) {
        degrees = 180;
    } else if (transformation == QImageIOHandler::TransformationRotate90) {
        degrees = 90;
    } else if (transformation == QImageIOHandler::TransformationRotate270) {
        degrees = -90;
    }
    if (degrees == 0 || image.isNull()) {
        return image;
    }
    return image.transformed(QTransform().rotate(degrees));
}

} // namespace

QImage decodeUprightPicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The reader must not turn the picture itself, or turnUpright() would turn it a second time.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    return turnUpright(std::move(image), reader.transformation());
}

std::optional<QSize> uprightPictureSize(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    // A quarter turn swaps the sides: a stored 4000x3000 gives 3000x4000, while a half turn keeps
    // them.
    const auto t = reader.transformation();
    if (t == QImageIOHandler::TransformationRotate90 || t == QImageIOHandler::TransformationRotate270) {
        return size.transposed();
    }
    return size;
}

} // namespace app
