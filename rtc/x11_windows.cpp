#include "rtc/x11_windows.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <memory>

namespace rtc {

namespace {

// Replies of xcb are malloc'ed.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* applicationConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

QString windowTitle(xcb_ewmh_connection_t& ewmh, xcb_window_t window)
{
    xcb_ewmh_get_utf8_strings_reply_t name;
    if (xcb_ewmh_get_wm_name_reply(&ewmh, xcb_ewmh_get_wm_name(&ewmh, window), &name, nullptr) != 0) {
        const QString title = QString::fromUtf8(name.strings, static_cast<qsizetype>(name.strings_len));
        xcb_ewmh_get_utf8_strings_reply_wipe(&name);
        return title;
    }
    // Windows without the EWMH name keep the older Latin-1 WM_NAME.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(ewmh.connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(ewmh.connection, cookie, nullptr));
    if (!reply) {
        return {};
    }
    return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
}

QString processPath(xcb_ewmh_connection_t& ewmh, xcb_window_t window)
{
    uint32_t pid = 0;
    if (xcb_ewmh_get_wm_pid_reply(&ewmh, xcb_ewmh_get_wm_pid(&ewmh, window), &pid, nullptr) == 0 || pid == 0) {
        return {};
    }
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

// Desktop backgrounds and panels are no windows to share.
bool isShareable(xcb_ewmh_connection_t& ewmh, xcb_window_t window)
{
    xcb_ewmh_get_atoms_reply_t types;
    if (xcb_ewmh_get_wm_window_type_reply(&ewmh, xcb_ewmh_get_wm_window_type(&ewmh, window), &types, nullptr) == 0) {
        return true;
    }
    bool shareable = true;
    for (uint32_t i = 0; i < types.atoms_len; ++i) {
        if (types.atoms[i] == ewmh._NET_WM_WINDOW_TYPE_DESKTOP || types.atoms[i] == ewmh._NET_WM_WINDOW_TYPE_DOCK) {
            shareable = false;
        }
    }
    xcb_ewmh_get_atoms_reply_wipe(&types);
    return shareable;
}

QImage windowIcon(xcb_ewmh_connection_t& ewmh, xcb_window_t window, QSize size)
{
    if (!size.isValid() || size.isEmpty()) {
        return {};
    }
    xcb_ewmh_get_wm_icon_reply_t icons;
    if (xcb_ewmh_get_wm_icon_reply(&ewmh, xcb_ewmh_get_wm_icon(&ewmh, window), &icons, nullptr) == 0) {
        return {};
    }
    QImage best;
    for (xcb_ewmh_wm_icon_iterator_t it = xcb_ewmh_get_wm_icon_iterator(&icons); it.rem > 0;
         xcb_ewmh_get_wm_icon_next(&it)) {
        if (it.width == 0 || it.height == 0 || it.width * it.height <= static_cast<uint32_t>(best.width() * best.height())) {
            continue;
        }
        // The data are 32-bit ARGB words in the machine's order, as QImage's ARGB32 reads them.
        best = QImage(reinterpret_cast<const uchar*>(it.data), static_cast<int>(it.width), static_cast<int>(it.height),
                      QImage::Format_ARGB32)
                   .copy();
    }
    xcb_ewmh_get_wm_icon_reply_wipe(&icons);
    return best.isNull() ? best : best.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QRect windowGeometry(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root)
{
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!geometry) {
        return {};
    }
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    const QPoint topLeft = origin ? QPoint(origin->dst_x, origin->dst_y) : QPoint(geometry->x, geometry->y);
    return {topLeft, QSize(geometry->width, geometry->height)};
}

} // namespace

QList<X11Window> listX11Windows(QSize iconSize)
{
    xcb_connection_t* connection = applicationConnection();
    if (!connection) {
        return {};
    }
    xcb_ewmh_connection_t ewmh;
    if (xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(connection, &ewmh), nullptr) == 0) {
        return {};
    }
    QList<X11Window> windows;
    const int screen = 0;
    xcb_ewmh_get_windows_reply_t clients;
    if (ewmh.nb_screens > 0 &&
        xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, screen), &clients, nullptr) != 0) {
        const xcb_window_t root = ewmh.screens[screen]->root;
        for (uint32_t i = 0; i < clients.windows_len; ++i) {
            const xcb_window_t id = clients.windows[i];
            if (!isShareable(ewmh, id)) {
                continue;
            }
            X11Window window;
            window.id = id;
            window.title = windowTitle(ewmh, id);
            window.processPath = processPath(ewmh, id);
            window.icon = windowIcon(ewmh, id, iconSize);
            window.geometry = windowGeometry(connection, id, root);
            windows.append(window);
        }
        xcb_ewmh_get_windows_reply_wipe(&clients);
    }
    xcb_ewmh_connection_wipe(&ewmh);
    return windows;
}

} // namespace rtc
