#pragma once

#include "tests/fakes/media_server.h"

#include <QString>

namespace rtc_media {

// Set by the environment when a test process runs as a helper client of another (see helper_client.cpp):
// such a process starts no media server of its own.
inline constexpr const char* kHelperVariable = "MURVEL_RTC_MEDIA_HELPER";

// The media server every test of this binary talks to, started once for the binary inside the call
// network. Every test is skipped, saying why, where the namespace, GStreamer or the server cannot be had.
fakes::MediaServer& mediaServer();

// A room name no other test of the run uses.
QString uniqueRoom(const QString& prefix);

} // namespace rtc_media
