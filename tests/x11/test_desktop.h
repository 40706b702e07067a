#pragma once
// Windows of the test's own on the X server (plain xcb, no toolkit): created with a title and a
// kind, minimised the way a user does it, read back through the EWMH properties.
#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testx11 {

enum class Kind { Normal, Utility, SkipTaskbar };

class TestDesktop {
public:
    TestDesktop();  // throws std::runtime_error when no display can be opened
    ~TestDesktop();
    TestDesktop(const TestDesktop&) = delete;
    TestDesktop& operator=(const TestDesktop&) = delete;

    // A mapped top-level window titled through _NET_WM_NAME (UTF-8) and WM_NAME.
    xcb_window_t create(const std::string& title, Kind kind = Kind::Normal);
    // A mapped window titled through WM_NAME only, in Latin-1 (STRING).
    xcb_window_t create_latin1(const std::string& latin1_title);
    void destroy(xcb_window_t window);
    // Asks the window manager to minimise the window (ICCCM WM_CHANGE_STATE to Iconic).
    void iconify(xcb_window_t window);

    std::vector<xcb_window_t> client_list();
    xcb_window_t active_window();
    bool has_state(xcb_window_t window, const std::string& state_atom);
    bool window_manager_running();

    xcb_atom_t atom(const std::string& name);
    // A bare window that the window manager never sees (not mapped).
    xcb_window_t create_unmapped();
    void set_words(xcb_window_t window, const std::string& property, const std::vector<std::uint32_t>& value,
                   xcb_atom_t type);
    void delete_property(xcb_window_t window, const std::string& property);

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }

private:
    xcb_window_t create_window();
    void map_and_wait(xcb_window_t window);
    std::vector<std::uint32_t> words(xcb_window_t window, const std::string& property, xcb_atom_t type);

    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t root_ = 0;
    std::vector<xcb_window_t> created_;
};

// Polls until done() holds or the time runs out (by default a bound only a hang reaches).
template <typename F>
bool eventually(F done, double seconds = 30.0);

}  // namespace testx11

#include <chrono>
#include <thread>

template <typename F>
bool testx11::eventually(F done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
