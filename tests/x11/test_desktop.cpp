#include "x11/test_desktop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace testx11 {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

TestDesktop::TestDesktop() {
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(c_)) {
        xcb_disconnect(c_);
        c_ = nullptr;
        const char* display = std::getenv("DISPLAY");
        throw std::runtime_error(std::string("cannot open the X display ") + (display ? display : "(DISPLAY unset)"));
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (; screen > 0; --screen) xcb_screen_next(&it);
    screen_ = it.data;
    root_ = screen_->root;
}

TestDesktop::~TestDesktop() {
    if (c_ == nullptr) return;
    for (xcb_window_t w : created_) xcb_destroy_window(c_, w);
    xcb_flush(c_);
    xcb_disconnect(c_);
}

xcb_atom_t TestDesktop::atom(const std::string& name) {
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(
        xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    if (!reply) throw std::runtime_error("cannot intern " + name);
    return reply->atom;
}

xcb_window_t TestDesktop::create_window() {
    const xcb_window_t w = xcb_generate_id(c_);
    const std::uint32_t values[] = {screen_->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 50 + static_cast<int16_t>(created_.size() * 20), 50,
                      240, 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    created_.push_back(w);
    return w;
}

void TestDesktop::map_and_wait(xcb_window_t window) {
    xcb_map_window(c_, window);
    xcb_flush(c_);
    // Taken into the window manager's list and shown.
    if (!eventually([&] {
            const auto list = client_list();
            if (std::find(list.begin(), list.end(), window) == list.end()) return false;
            std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> attributes(
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
            return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        })) {
        throw std::runtime_error("the window manager did not take the window " + std::to_string(window));
    }
}

xcb_window_t TestDesktop::create(const std::string& title, Kind kind) {
    const xcb_window_t w = create_window();
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, atom("UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    if (kind == Kind::Utility) {
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_UTILITY");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    } else if (kind == Kind::SkipTaskbar) {
        const xcb_atom_t state = atom("_NET_WM_STATE_SKIP_TASKBAR");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &state);
    }
    map_and_wait(w);
    return w;
}

xcb_window_t TestDesktop::create_latin1(const std::string& latin1_title) {
    const xcb_window_t w = create_window();
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(latin1_title.size()), latin1_title.data());
    map_and_wait(w);
    return w;
}

void TestDesktop::destroy(xcb_window_t window) {
    xcb_destroy_window(c_, window);
    created_.erase(std::remove(created_.begin(), created_.end(), window), created_.end());
    // Round trip: the window is gone on the server when this returns.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

void TestDesktop::iconify(xcb_window_t window) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_CHANGE_STATE");
    event.data.data32[0] = 3;  // IconicState
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
}

std::vector<std::uint32_t> TestDesktop::words(xcb_window_t window, const std::string& property, xcb_atom_t type) {
    std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom(property), type, 0, 4096), nullptr));
    if (!reply || reply->type != type || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

std::vector<xcb_window_t> TestDesktop::client_list() {
    return words(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

xcb_window_t TestDesktop::active_window() {
    const auto active = words(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active.empty() ? 0 : active[0];
}

bool TestDesktop::has_state(xcb_window_t window, const std::string& state_atom) {
    const auto states = words(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), atom(state_atom)) != states.end();
}

bool TestDesktop::window_manager_running() {
    return !words(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
}

xcb_window_t TestDesktop::create_unmapped() {
    const xcb_window_t w = create_window();
    xcb_flush(c_);
    return w;
}

void TestDesktop::set_words(xcb_window_t window, const std::string& property, const std::vector<std::uint32_t>& value,
                            xcb_atom_t type) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom(property), type, 32,
                        static_cast<std::uint32_t>(value.size()), value.data());
    xcb_flush(c_);
}

void TestDesktop::delete_property(xcb_window_t window, const std::string& property) {
    xcb_delete_property(c_, window, atom(property));
    xcb_flush(c_);
}

}  // namespace testx11
