#pragma once

#include <QImage>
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

// The codes are found by ZXing, which a library of its own, "app_qr", holds beside the app code: it is
// loaded with the first picture read.
struct QrLibraryTable {
    // The text of the QR code in the grey picture (Format_Grayscale8); empty when it holds none.
    QString (*readCode)(const QImage& grey);
};

inline constexpr char kQrLibraryName[] = "app_qr";
inline constexpr char kQrLibraryEntry[] = "murvelQrLibrary";

} // namespace app
