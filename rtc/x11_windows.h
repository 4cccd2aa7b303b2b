#pragma once

// The top-level windows an X11 window manager lists (EWMH _NET_CLIENT_LIST), read through the application's
// own X connection. Empty on other platforms and when no EWMH window manager runs.

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

namespace rtc {

struct X11Window {
    quint32 id = 0;
    QString title;
    QString processPath; // empty when the window names no process of this machine
    QImage icon;         // the window's largest icon, fitted into the asked size
    QRect geometry;      // on the root window
};

[[nodiscard]] QList<X11Window> listX11Windows(QSize iconSize);

} // namespace rtc
