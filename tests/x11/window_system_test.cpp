// Which native events are the window manager's request to close a window: only WM_DELETE_WINDOW
// of the WM_PROTOCOLS protocol, addressed to that window, as Qt's X11 platform hands it over.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/window_system.h"

namespace {

// Interns the atom with only_if_exists 0, so the server creates a missing name; XCB_ATOM_NONE
// comes back only when no reply arrives, and std::free of that null reply does nothing.
xcb_atom_t intern(xcb_connection_t* connection, const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

TEST(CloseRequest, OnlyTheWindowManagersDeleteMessageToThatWindowIsOne) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0) << "no X display";
    const xcb_atom_t protocols = intern(connection, "WM_PROTOCOLS");
    const xcb_atom_t delete_window = intern(connection, "WM_DELETE_WINDOW");
    const xcb_atom_t take_focus = intern(connection, "WM_TAKE_FOCUS");
    const xcb_atom_t net_close = intern(connection, "_NET_CLOSE_WINDOW");
    // The connection is used only to read the four atom values and is closed before any event is
    // checked.
    xcb_disconnect(connection);
    // Only the two atoms of a real close request must exist; take_focus and net_close appear only
    // in rows that expect false.
    ASSERT_NE(protocols, XCB_ATOM_NONE);
    ASSERT_NE(delete_window, XCB_ATOM_NONE);

    // The window id is arbitrary; the rows compare the event's window to it, so window + 1 stands
    // for another window.
    const std::uintptr_t window = 0x2a00007;
    // Builds a zeroed client message holding only the fields the rows vary; data32[0] carries the
    // protocol atom, as a WM_PROTOCOLS message does.
    auto message = [&](std::uint8_t response_type, xcb_window_t to, std::uint8_t format, xcb_atom_t type,
                       xcb_atom_t first) {
        xcb_client_message_event_t event{};
        event.response_type = response_type;
        event.window = to;
        event.format = format;
        event.type = type;
        event.data.data32[0] = first;
        return event;
    };
    struct Row {
        const char* what;
        const char* event_type;
        xcb_client_message_event_t event;
        std::uintptr_t window;
        bool close;
    };
    // The first row is the accepted case, and each later row changes one thing in it: the 0x80 bit
    // (set on events delivered through SendEvent, and whose absence is still accepted), the target
    // window, the offered protocol, the message type, the format, the event type name, or a zero
    // window.
    const Row rows[] = {
        {"sent by the window manager", "xcb_generic_event_t",
         message(XCB_CLIENT_MESSAGE | 0x80, window, 32, protocols, delete_window), window, true},
        {"without the sent mark", "xcb_generic_event_t", message(XCB_CLIENT_MESSAGE, window, 32, protocols, delete_window),
         window, true},
        {"to another window", "xcb_generic_event_t",
         message(XCB_CLIENT_MESSAGE | 0x80, window + 1, 32, protocols, delete_window), window, false},
        {"focus offered", "xcb_generic_event_t", message(XCB_CLIENT_MESSAGE | 0x80, window, 32, protocols, take_focus),
         window, false},
        {"another protocol", "xcb_generic_event_t",
         message(XCB_CLIENT_MESSAGE | 0x80, window, 32, net_close, delete_window), window, false},
        {"8-bit data", "xcb_generic_event_t", message(XCB_CLIENT_MESSAGE | 0x80, window, 8, protocols, delete_window),
         window, false},
        {"not a client message", "xcb_generic_event_t", message(XCB_KEY_PRESS, window, 32, protocols, delete_window),
         window, false},
        {"another system's event", "windows_generic_MSG",
         message(XCB_CLIENT_MESSAGE | 0x80, window, 32, protocols, delete_window), window, false},
        {"no window yet", "xcb_generic_event_t", message(XCB_CLIENT_MESSAGE | 0x80, 0, 32, protocols, delete_window), 0,
         false},
    };
    // row.what names the row in a failure message.
    for (const Row& row : rows) {
        EXPECT_EQ(platform::is_close_request(row.event_type, &row.event, row.window), row.close) << row.what;
    }
    // A null event is never a close request.
    EXPECT_FALSE(platform::is_close_request("xcb_generic_event_t", nullptr, window));
}

}  // namespace
