#pragma once

#include <QString>

namespace app {

// Reads the QR code in a picture file. ok false with the reason when the file cannot be read as a picture;
// a picture without a code reads as the empty text.
struct QrDecodeResult {
    bool ok = false;
    QString text;
    QString error;
};

[[nodiscard]] QrDecodeResult decodeQrImageFile(const QString& path);

} // namespace app
