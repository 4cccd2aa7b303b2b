#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace ui_kit_more {

// A picture of the given size whose left half is `left` and right half `right`, so a turn or a crop shows.
QImage halvesPicture(int width, int height, QColor left, QColor right);

// The JPEG bytes of the picture with an Exif APP1 segment carrying the orientation tag; Qt's writer
// cannot write one.
QByteArray jpegWithOrientation(const QImage& picture, quint16 orientation);

// Writes bytes to path; fails the test when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);

// Nearly the same colour (lossy formats move colours a little).
bool near(QColor a, QColor b, int tolerance = 40);

} // namespace ui_kit_more
