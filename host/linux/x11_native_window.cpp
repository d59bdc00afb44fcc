/*
 * Reads and sets a top-level widget's outer frame rectangle in physical X pixels, and sets its GTK
 * theme variant, over the xcb connection that Qt already holds. Atoms are interned by name on each
 * call, each a blocking round trip, and every xcb reply is freed with free. Without an X11
 * connection the setters return false, and PhysicalFrameRect falls back to Qt's own geometry.
 */
#include "x11_native_window.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace dayvane {

namespace x11 {
namespace {

xcb_connection_t* Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Asks with only_if_exists 0, so the server creates the atom if it is new; XCB_ATOM_NONE means the
// request failed.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

// Left and top frame extents set by the window manager; zero without one.
QPoint FrameExtents(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_atom_t atom = Atom(connection, "_NET_FRAME_EXTENTS");
    if (atom == XCB_ATOM_NONE) return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    QPoint extents;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        extents = QPoint(static_cast<int>(values[0]), static_cast<int>(values[2]));  // left, right, top, bottom
    }
    std::free(reply);
    return extents;
}

// The frame's corner with the client area's size, both scaled: at ratio 1.5, a frame at (100, 40)
// and a size of 800x600 give (150, 60, 1200, 900).
QRect QtFallback(QWidget* window) {
    const qreal ratio = window->devicePixelRatioF();
    const QRect frame = window->frameGeometry();
    const QSize size = window->size();
    return QRect(static_cast<int>(std::lround(frame.x() * ratio)), static_cast<int>(std::lround(frame.y() * ratio)),
                 static_cast<int>(std::lround(size.width() * ratio)), static_cast<int>(std::lround(size.height() * ratio)));
}

}  // namespace

std::optional<QRect> PhysicalFrameRect(QWidget* window) {
    // No window handle means no native window yet, so there is nothing to measure.
    if (!window || !window->windowHandle()) return std::nullopt;
    xcb_connection_t* connection = Connection();
    if (!connection) return QtFallback(window);
    const auto id = static_cast<xcb_window_t>(window->winId());
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (!geometry) return std::nullopt;
    // Maps the client window's own (0, 0) to root coordinates; the size from get_geometry excludes
    // the decoration. With the client at (110, 70) and extents left 10, top 30, the frame corner
    // is (100, 40).
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr);
    std::optional<QRect> rect;
    if (origin) {
        const QPoint extents = FrameExtents(connection, id);
        rect = QRect(origin->dst_x - extents.x(), origin->dst_y - extents.y(), geometry->width, geometry->height);
    }
    std::free(origin);
    std::free(geometry);
    return rect;
}

bool SetPhysicalFrameRect(QWidget* window, const QRect& rect) {
    xcb_connection_t* connection = Connection();
    if (!connection || !window) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    // The values must follow the order of the mask bits: x, y, width, height.
    const uint32_t values[] = {static_cast<uint32_t>(rect.x()), static_cast<uint32_t>(rect.y()),
                               static_cast<uint32_t>(rect.width()), static_cast<uint32_t>(rect.height())};
    xcb_configure_window(connection, id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // Sends the request now rather than at Qt's next flush.
    xcb_flush(connection);
    return true;
}

bool SetThemeVariant(QWidget* window, const char* variant) {
    xcb_connection_t* connection = Connection();
    if (!connection || !window) return false;
    const xcb_atom_t property = Atom(connection, "_GTK_THEME_VARIANT");
    const xcb_atom_t type = Atom(connection, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || type == XCB_ATOM_NONE) return false;
    // Replaces the property with the string's bytes, without a trailing NUL.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), property, type,
                        8, std::strlen(variant), variant);
    xcb_flush(connection);
    return true;
}

}  // namespace x11

}  // namespace dayvane
