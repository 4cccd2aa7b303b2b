#pragma once

// The screens and windows that can be shared, behind an interface so that tests hand a fixed list.

#include "rtc/rtc_engine.h"

#include <QList>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

namespace rtc {

class ICaptureSourceProvider {
public:
    virtual ~ICaptureSourceProvider() = default;

    // Screens first (when asked for), then windows, each with a thumbnail scaled to fit thumbSize and an
    // icon fitting iconSize (a null image where none can be had). May be empty.
    [[nodiscard]] virtual QList<ScreenCaptureSourceInfo> captureSources(QSize thumbSize, QSize iconSize,
                                                                        bool includeScreen) = 0;
};

// The platform's provider: on X11 the screens and the managed top-level windows (EWMH), elsewhere (Wayland)
// the screens only.
[[nodiscard]] std::unique_ptr<ICaptureSourceProvider> createCaptureSourceProvider();

// The virtual-desktop geometry of the screen a display id names (its index in QGuiApplication::screens()).
[[nodiscard]] std::optional<QRect> screenGeometry(qint64 displayId);

} // namespace rtc
