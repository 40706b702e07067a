// The window list of an X11 desktop, read from an EWMH window manager over xcb. xcb reports a
// failed request in its reply (a window that has vanished answers BadWindow) instead of ending
// the process, so windows may close at any moment while the list is read.
#include "platform/window_api.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/utf8.h"

namespace engine {
namespace {

constexpr std::uint8_t BAD_WINDOW = 3;
// The longest title read, in 32-bit units of the property (4096 bytes).
constexpr std::uint32_t TITLE_LIMIT_WORDS = 1024;
// How long the window manager is given to carry out an activation request.
constexpr auto ACTIVATION_WAIT = std::chrono::milliseconds(250);

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeDeleter>;

std::string latin1_to_utf8(const char* bytes, std::size_t n) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) platform::utf8::append(out, static_cast<unsigned char>(bytes[i]));
    return out;
}

class X11WindowApi final : public WindowApi {
public:
    X11WindowApi(xcb_connection_t* connection, int screen) : c_(connection) {
        root_ = xcb_aux_root(connection, screen);
    }

    ~X11WindowApi() override {
        if (ewmh_ready_) xcb_ewmh_connection_wipe(&ewmh_);
        xcb_disconnect(c_);
    }

    // Reads the EWMH atoms and checks that a window manager supporting the list and the
    // activation request is running.
    bool init() {
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(c_, &ewmh_);
        if (cookies == nullptr || xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr) == 0) return false;
        ewmh_ready_ = true;
        const std::vector<std::uint32_t> check = words(root_, ewmh_._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
        if (check.empty() || check[0] == XCB_NONE) return false;
        try {
            const std::vector<std::uint32_t> own = words(check[0], ewmh_._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
            if (own.empty() || own[0] != check[0]) return false;  // a stale mark of a window manager gone
        } catch (const WindowGone&) {
            return false;
        }
        const std::vector<std::uint32_t> supported = words(root_, ewmh_._NET_SUPPORTED, XCB_ATOM_ATOM);
        const auto supports = [&](xcb_atom_t atom) {
            return std::find(supported.begin(), supported.end(), atom) != supported.end();
        };
        return supports(ewmh_._NET_CLIENT_LIST_STACKING) && supports(ewmh_._NET_ACTIVE_WINDOW);
    }

    std::vector<WindowId> top_level_windows() override {
        PropertyReply reply = property(root_, ewmh_._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW, UINT32_MAX / 4);
        if (reply->type != XCB_ATOM_WINDOW || reply->format != 32) {
            throw std::runtime_error("the window manager publishes no window list");
        }
        const auto* ids = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        const int n = xcb_get_property_value_length(reply.get()) / 4;
        // The list runs bottom to top: the one in front comes first here.
        std::vector<WindowId> windows;
        windows.reserve(static_cast<std::size_t>(n));
        for (int i = n - 1; i >= 0; --i) windows.push_back(ids[i]);
        return windows;
    }

    bool is_visible(WindowId window) override {
        const xcb_window_t w = id(window);
        xcb_generic_error_t* error = nullptr;
        std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> attributes(
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), &error));
        check(error, attributes != nullptr);
        // Mapped, even when its frame is hidden (minimised, another desktop), or minimised
        // by a window manager that unmaps the window itself.
        return attributes->map_state != XCB_MAP_STATE_UNMAPPED || has_state(w, ewmh_._NET_WM_STATE_HIDDEN);
    }

    std::string title(WindowId window) override {
        const xcb_window_t w = id(window);
        PropertyReply name = property(w, ewmh_._NET_WM_NAME, ewmh_.UTF8_STRING, TITLE_LIMIT_WORDS);
        if (name->type == ewmh_.UTF8_STRING && name->format == 8 && xcb_get_property_value_length(name.get()) > 0) {
            return text_of(name.get());
        }
        PropertyReply legacy = property(w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, TITLE_LIMIT_WORDS);
        if (legacy->type == XCB_NONE || legacy->format != 8) return {};
        if (legacy->type == ewmh_.UTF8_STRING) return text_of(legacy.get());
        // STRING is Latin-1; COMPOUND_TEXT without escape sequences is too.
        return latin1_to_utf8(static_cast<const char*>(xcb_get_property_value(legacy.get())),
                              static_cast<std::size_t>(xcb_get_property_value_length(legacy.get())));
    }

    std::optional<bool> is_tool_window(WindowId window) override {
        const xcb_window_t w = id(window);
        try {
            if (has_state(w, ewmh_._NET_WM_STATE_SKIP_TASKBAR)) return true;
            // The first type this program knows decides, as the window manager does it.
            for (const std::uint32_t type : words(w, ewmh_._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM)) {
                if (type == ewmh_._NET_WM_WINDOW_TYPE_NORMAL || type == ewmh_._NET_WM_WINDOW_TYPE_DIALOG) return false;
                if (is_tool_window_type(type)) return true;
            }
            return false;
        } catch (const WindowGone&) {
            throw;
        } catch (const std::runtime_error&) {
            if (xcb_connection_has_error(c_)) throw;
            return std::nullopt;
        }
    }

    bool is_minimised(WindowId window) override {
        return has_state(id(window), ewmh_._NET_WM_STATE_HIDDEN);
    }

    void restore(WindowId window) override {
        // A map request of a minimised client asks its window manager to show it again.
        xcb_generic_error_t* error = xcb_request_check(c_, xcb_map_window_checked(c_, id(window)));
        check(error, true);
    }

    WindowId foreground_window() override {
        const std::vector<std::uint32_t> active = words(root_, ewmh_._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
        return active.empty() ? 0 : active[0];
    }

    // X has one input queue for all clients: there are no per-thread queues to join.
    ThreadId window_thread(WindowId) override { return 0; }
    void attach_input(ThreadId, ThreadId, bool) override {}

    bool set_foreground(WindowId window) override {
        const xcb_window_t w = id(window);
        is_visible(window);  // a window that has vanished cannot come to the front
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = ewmh_._NET_ACTIVE_WINDOW;
        event.data.data32[0] = XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER;  // a pager: the user's own request
        event.data.data32[1] = XCB_CURRENT_TIME;
        event.data.data32[2] = static_cast<std::uint32_t>(foreground_window());
        xcb_generic_error_t* error = xcb_request_check(
            c_, xcb_send_event_checked(c_, 0, root_,
                                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                       reinterpret_cast<const char*>(&event)));
        check(error, true);
        // The window manager carries the request out on its own time.
        const auto deadline = std::chrono::steady_clock::now() + ACTIVATION_WAIT;
        while (true) {
            if (foreground_window() == window) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    static xcb_window_t id(WindowId window) { return static_cast<xcb_window_t>(window); }

    static xcb_window_t xcb_aux_root(xcb_connection_t* c, int screen) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (; it.rem > 0 && screen > 0; --screen) xcb_screen_next(&it);
        return it.data->root;
    }

    // Turns a failed request into WindowGone (the window has vanished) or runtime_error.
    void check(xcb_generic_error_t* error, bool answered) {
        if (error != nullptr) {
            const std::uint8_t code = error->error_code;
            std::free(error);
            if (code == BAD_WINDOW) throw WindowGone("the window no longer exists");
            throw std::runtime_error("X request failed with error " + std::to_string(code));
        }
        if (!answered || xcb_connection_has_error(c_)) {
            throw std::runtime_error("the connection to the X display was lost");
        }
    }

    PropertyReply property(xcb_window_t w, xcb_atom_t atom, xcb_atom_t type, std::uint32_t words) {
        xcb_generic_error_t* error = nullptr;
        PropertyReply reply(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom, type, 0, words), &error));
        check(error, reply != nullptr);
        return reply;
    }

    std::vector<std::uint32_t> words(xcb_window_t w, xcb_atom_t atom, xcb_atom_t type) {
        PropertyReply reply = property(w, atom, type, 1024);
        if (reply->type != type || reply->format != 32) return {};
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        return {data, data + xcb_get_property_value_length(reply.get()) / 4};
    }

    bool has_state(xcb_window_t w, xcb_atom_t state) {
        const std::vector<std::uint32_t> states = words(w, ewmh_._NET_WM_STATE, XCB_ATOM_ATOM);
        return std::find(states.begin(), states.end(), state) != states.end();
    }

    static std::string text_of(xcb_get_property_reply_t* reply) {
        return {static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply))};
    }

    bool is_tool_window_type(xcb_atom_t type) const {
        for (const xcb_atom_t tool_type :
             {ewmh_._NET_WM_WINDOW_TYPE_DESKTOP, ewmh_._NET_WM_WINDOW_TYPE_DOCK, ewmh_._NET_WM_WINDOW_TYPE_TOOLBAR,
              ewmh_._NET_WM_WINDOW_TYPE_MENU, ewmh_._NET_WM_WINDOW_TYPE_UTILITY, ewmh_._NET_WM_WINDOW_TYPE_SPLASH,
              ewmh_._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, ewmh_._NET_WM_WINDOW_TYPE_POPUP_MENU,
              ewmh_._NET_WM_WINDOW_TYPE_TOOLTIP, ewmh_._NET_WM_WINDOW_TYPE_NOTIFICATION,
              ewmh_._NET_WM_WINDOW_TYPE_COMBO, ewmh_._NET_WM_WINDOW_TYPE_DND}) {
            if (type == tool_type) return true;
        }
        return false;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_NONE;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmh_ready_ = false;
};

}  // namespace

std::unique_ptr<WindowApi> make_window_api() {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    auto api = std::make_unique<X11WindowApi>(connection, screen);
    try {
        if (!api->init()) return nullptr;
    } catch (const std::runtime_error&) {
        return nullptr;
    }
    return api;
}

}  // namespace engine
