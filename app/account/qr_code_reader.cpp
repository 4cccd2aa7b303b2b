// The library "app_qr": QR codes found in pictures with ZXing, loaded with the first picture read.
#define ZX_USE_UTF8 1
#include "app/account/qr_image_decoder.h"

#include <ZXing/ReadBarcode.h>

namespace {

QString readCode(const QImage& grey)
{
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

const app::QrLibraryTable kQrTable{readCode};

} // namespace

extern "C" Q_DECL_EXPORT const app::QrLibraryTable* murvelQrLibrary() {
    return &kQrTable;
}
