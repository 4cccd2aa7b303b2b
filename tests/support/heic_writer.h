#pragma once

#include <QString>

namespace testing_support {

// Writes a small HEIC picture (an orange gradient) with libheif's HEVC encoder, as a phone's camera would;
// false when this system has no such encoder.
bool writeHeic(const QString& path, int width, int height);

} // namespace testing_support

// The same, for a test that loads this library itself so that libheif is mapped only from then on.
extern "C" bool murvelTestWriteHeic(const char* path, int width, int height);
