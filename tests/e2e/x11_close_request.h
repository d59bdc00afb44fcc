// test::requestWindowClose: what a window manager's close button does, without one: sends
// WM_PROTOCOLS/WM_DELETE_WINDOW to `window` (an X11 window id in decimal) on `display`. The
// request is checked, so the server has handled it before the connection goes away.
#pragma once

#include <QString>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace dayvane {

namespace test {

inline void requestWindowClose(const QString& display, const QString& window) {
    xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(connection));
    auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window.toUInt();
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_send_event_checked(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                                           reinterpret_cast<const char*>(&event)));
    EXPECT_EQ(error, nullptr);
    std::free(error);
    xcb_disconnect(connection);
}

}  // namespace test

}  // namespace dayvane
