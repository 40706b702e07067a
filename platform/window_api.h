#pragma once
// The window-management facility that the window-list switcher works through: the top-level
// windows in front-to-back order and the few operations needed to bring one to the front.
// Each platform folder implements it (user32 on Windows, EWMH over xcb on X11); tests use a
// scripted fake with a call journal.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// A top-level window's handle as the system gives it (an HWND, an X window id).
using WindowId = std::uint64_t;
// The id of the thread that owns a window's input (0 where the system has no such thing).
using ThreadId = std::uint32_t;

// Thrown by a query about one window when that window no longer exists: the caller skips it.
class WindowGone : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WindowApi {
public:
    virtual ~WindowApi() = default;

    // Every top-level window, the one in front first. Throws std::runtime_error when the
    // system cannot hand over the list at all.
    virtual std::vector<WindowId> top_level_windows() = 0;

    // The queries below throw WindowGone for a window that has vanished and
    // std::runtime_error when the facility itself fails.
    virtual bool is_visible(WindowId window) = 0;
    // The title as UTF-8 text (empty when the window has none).
    virtual std::string title(WindowId window) = 0;
    // True for a tool window (not offered for switching); nullopt when its style cannot be read.
    virtual std::optional<bool> is_tool_window(WindowId window) = 0;
    virtual bool is_minimised(WindowId window) = 0;
    virtual void restore(WindowId window) = 0;

    // The window in front (0 when none is).
    virtual WindowId foreground_window() = 0;
    virtual ThreadId window_thread(WindowId window) = 0;
    // Joins (attach) or parts the input processing of two threads; the outcome is not reported.
    virtual void attach_input(ThreadId from, ThreadId to, bool attach) = 0;
    // Asks the system to bring the window to the front; false when it refused.
    virtual bool set_foreground(WindowId window) = 0;
};

// The facility of this system, or nullptr when there is none (no window manager to talk to).
std::unique_ptr<WindowApi> make_window_api();

}  // namespace engine
