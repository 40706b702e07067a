// The window system on Windows: always there for a program started in a user's session; the
// close request is the WM_CLOSE message (the title bar's close button, Alt+F4, the taskbar's
// close).
#include "platform/window_system.h"

#include <windows.h>

namespace platform {

std::optional<std::string> window_system_unavailable() { return std::nullopt; }

bool is_close_request(std::string_view event_type, const void* message, std::uintptr_t window) {
    if (event_type != "windows_generic_MSG" || message == nullptr || window == 0) return false;
    const auto* msg = static_cast<const MSG*>(message);
    return msg->message == WM_CLOSE && reinterpret_cast<std::uintptr_t>(msg->hwnd) == window;
}

}  // namespace platform
