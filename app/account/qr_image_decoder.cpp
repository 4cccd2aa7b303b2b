#define ZX_USE_UTF8 1
#include "app/account/qr_image_decoder.h"

#include <QImage>
#include <QImageReader>

#include <ZXing/ReadBarcode.h>

namespace app {

QrDecodeResult decodeQrImageFile(const QString& path)
{
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        return {false, QString(), reader.errorString()};
    }
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) {
        return {true, QString(), QString()};
    }
    return {true, QString::fromStdString(result.text()), QString()};
}

} // namespace app
