// The X display the program's windows need, and the window manager's close request: the
// WM_DELETE_WINDOW message of the WM_PROTOCOLS protocol, which window managers send for the title
// bar's close button, Alt+F4 and a pager's close.
#include "platform/window_system.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

constexpr const char* HOW_TO_RUN = "; on a machine without one, run it with scripts/x11-session.sh scripts/run.sh";

struct ProtocolAtoms {
    bool known = false;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t delete_window = XCB_ATOM_NONE;
};

// Atoms are the server's, the same on every connection: asked once on a connection of our own.
const ProtocolAtoms& protocol_atoms() {
    static ProtocolAtoms atoms;
    static std::once_flag once;
    std::call_once(once, [] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection) == 0) {
            const xcb_intern_atom_cookie_t protocols = xcb_intern_atom(connection, 0, 12, "WM_PROTOCOLS");
            const xcb_intern_atom_cookie_t delete_window = xcb_intern_atom(connection, 0, 16, "WM_DELETE_WINDOW");
            xcb_intern_atom_reply_t* p = xcb_intern_atom_reply(connection, protocols, nullptr);
            xcb_intern_atom_reply_t* d = xcb_intern_atom_reply(connection, delete_window, nullptr);
            if (p != nullptr && d != nullptr) {
                atoms.protocols = p->atom;
                atoms.delete_window = d->atom;
                atoms.known = true;
            }
            std::free(p);
            std::free(d);
        }
        xcb_disconnect(connection);
    });
    return atoms;
}

}  // namespace

std::optional<std::string> window_system_unavailable() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        return std::string("Nudgewell needs an X display, and DISPLAY is not set") + HOW_TO_RUN;
    }
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        return "Nudgewell needs an X display, and the display '" + std::string(name) + "' cannot be opened" +
               HOW_TO_RUN;
    }
    XCloseDisplay(display);
    return std::nullopt;
}

bool is_close_request(std::string_view event_type, const void* message, std::uintptr_t window) {
    if (event_type != "xcb_generic_event_t" || message == nullptr || window == 0) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks an event sent by another client, as window managers send this one.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    if (client->window != window || client->format != 32) return false;
    const ProtocolAtoms& atoms = protocol_atoms();
    return atoms.known && client->type == atoms.protocols && client->data.data32[0] == atoms.delete_window;
}

}  // namespace platform
