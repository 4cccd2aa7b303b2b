#pragma once

#include <QString>

namespace app {

// Addresses taken from a message count as network addresses only with the http or https scheme and a
// host, read from the parsed URL; anything else a message names is never read as a local file.
[[nodiscard]] bool isNetworkAddress(const QString& address);
// A regular file (never a device, a pipe or a folder); links are followed.
[[nodiscard]] bool isRegularFile(const QString& path);

} // namespace app
