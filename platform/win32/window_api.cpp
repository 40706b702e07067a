// The window list of Windows through user32.
#include "platform/window_api.h"

#include <windows.h>

#include <string>

namespace engine {
namespace {

// The longest title read, in UTF-16 code units.
constexpr int TITLE_LIMIT = 1024;

HWND handle(WindowId window) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
}

WindowId id_of(HWND hwnd) {
    return static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(hwnd));
}

// Throws WindowGone for a handle that no longer names a window.
HWND existing(WindowId window) {
    const HWND hwnd = handle(window);
    if (!IsWindow(hwnd)) throw WindowGone("the window no longer exists");
    return hwnd;
}

std::string utf8_of(const wchar_t* text, int length) {
    if (length <= 0) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), bytes, nullptr, nullptr);
    return out;
}

struct Collected {
    std::vector<WindowId>* windows;
    bool failed;
};

// Called by EnumWindows for each top-level window; no exception may leave it.
BOOL CALLBACK collect_window(HWND hwnd, LPARAM param) {
    auto* collected = reinterpret_cast<Collected*>(param);
    try {
        collected->windows->push_back(id_of(hwnd));
        return TRUE;
    } catch (...) {
        collected->failed = true;
        return FALSE;
    }
}

class Win32WindowApi final : public WindowApi {
public:
    std::vector<WindowId> top_level_windows() override {
        std::vector<WindowId> windows;
        Collected collected{&windows, false};
        if (!EnumWindows(collect_window, reinterpret_cast<LPARAM>(&collected)) || collected.failed) {
            throw std::runtime_error(collected.failed ? std::string("out of memory while listing windows")
                                                      : "EnumWindows failed with error " +
                                                            std::to_string(GetLastError()));
        }
        return windows;
    }

    bool is_visible(WindowId window) override { return IsWindowVisible(existing(window)) != 0; }

    std::string title(WindowId window) override {
        const HWND hwnd = existing(window);
        wchar_t buffer[TITLE_LIMIT];
        const int length = GetWindowTextW(hwnd, buffer, TITLE_LIMIT);
        return utf8_of(buffer, length);
    }

    std::optional<bool> is_tool_window(WindowId window) override {
        const HWND hwnd = existing(window);
        SetLastError(0);
        const LONG style = GetWindowLongW(hwnd, GWL_EXSTYLE);
        if (style == 0 && GetLastError() != 0) {
            existing(window);
            return std::nullopt;
        }
        return (style & WS_EX_TOOLWINDOW) != 0;
    }

    bool is_minimised(WindowId window) override { return IsIconic(existing(window)) != 0; }

    void restore(WindowId window) override {
        // The result says whether the window was visible before, not whether this worked.
        ShowWindow(existing(window), SW_RESTORE);
    }

    WindowId foreground_window() override { return id_of(GetForegroundWindow()); }

    ThreadId window_thread(WindowId window) override {
        return GetWindowThreadProcessId(handle(window), nullptr);
    }

    void attach_input(ThreadId from, ThreadId to, bool attach) override {
        AttachThreadInput(from, to, attach ? TRUE : FALSE);
    }

    bool set_foreground(WindowId window) override { return SetForegroundWindow(handle(window)) != 0; }
};

}  // namespace

std::unique_ptr<WindowApi> make_window_api() {
    return std::make_unique<Win32WindowApi>();
}

}  // namespace engine
