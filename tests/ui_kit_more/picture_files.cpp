/*
 * Makes the small pictures and files the tests feed to the widgets, and compares colours that
 * compression has shifted. A test typically paints a two-coloured picture, encodes it, writes the
 * bytes to a path and later checks pixels of the result.
 */
#include "picture_files.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

namespace ui_kit_more {

QImage halvesPicture(int width, int height, QColor left, QColor right)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // The two fills together cover every pixel, which matters because a new QImage is
    // uninitialised. For an odd width the right half gets the extra column: 5 gives 2 and 3.
    painter.fillRect(0, 0, width / 2, height, left);
    painter.fillRect(width / 2, 0, width - width / 2, height, right);
    return image;
}

QByteArray jpegWithOrientation(const QImage& picture, quint16 orientation)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 95);

    // Big-endian TIFF header, one IFD with the orientation entry (tag 0x0112, SHORT, count 1), no next IFD.
    QByteArray tiff;
    // Lengths are passed explicitly because the strings contain zero bytes, at which a plain
    // append would stop.
    tiff.append("MM\x00\x2A", 4);
    tiff.append("\x00\x00\x00\x08", 4);
    tiff.append("\x00\x01", 2);
    tiff.append("\x01\x12\x00\x03\x00\x00\x00\x01", 8);
    tiff.append(static_cast<char>(orientation >> 8));
    tiff.append(static_cast<char>(orientation & 0xFF));
    // A SHORT fills only the first half of the four-byte value field, so two bytes of padding
    // follow.
    tiff.append("\x00\x00", 2);
    tiff.append("\x00\x00\x00\x00", 4);

    QByteArray app1("\xFF\xE1", 2);
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    // The segment length counts its own two bytes but not the marker: 6 + 26 + 2 = 34.
    const int length = payload.size() + 2;
    app1.append(static_cast<char>(length >> 8));
    app1.append(static_cast<char>(length & 0xFF));
    app1.append(payload);

    // Right after the start-of-image marker.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Returns void because the ASSERT macros require it. A failure leaves only this function, so the
// caller carries on with the test marked as failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Each channel is compared separately and the limit is included: with 40, 255 matches 215 but not
// 214. Alpha is ignored.
bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace ui_kit_more
