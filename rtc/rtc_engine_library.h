#pragma once

// The program's media engine (the gst_* files, with GStreamer and its WebRTC libraries) is a library of its
// own, "app_rtc", beside the app code, so that the start-up maps none of it: the app code loads it with the
// first call (AppLibraries) and makes the program's engines through this table.

#include "rtc/rtc_engine.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace rtc {

struct RtcEngineLibraryTable {
    // A new, uninitialised engine whose media go through the media server at server (its WebSocket address)
    // from localAddress (empty: any but loopback).
    std::unique_ptr<IRtcEngine> (*createEngine)(const QUrl& server, const QString& localAddress);
};

inline constexpr char kRtcEngineLibraryName[] = "app_rtc";
inline constexpr char kRtcEngineLibraryEntry[] = "murvelRtcEngineLibrary";

} // namespace rtc
