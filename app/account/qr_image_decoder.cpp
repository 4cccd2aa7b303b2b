#include "app/account/qr_image_decoder.h"

#include "app/core/app_libraries.h"

#include <QImageReader>

namespace app {

QrDecodeResult decodeQrImageFile(const QString& path)
{
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        return {false, QString(), reader.errorString()};
    }
    const auto* qr = AppLibraries::table<QrLibraryTable>(QString::fromLatin1(kQrLibraryName), kQrLibraryEntry);
    if (!qr) {
        return {false, QString(), QStringLiteral("the QR code reader is missing")};
    }
    return {true, qr->readCode(picture.convertToFormat(QImage::Format_Grayscale8)), QString()};
}

} // namespace app
