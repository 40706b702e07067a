#pragma once
// What the program asks of the window system itself, where the answer depends on the system: can
// a window be opened at all, and is a native event the system's request to close a window.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Why no window can be opened, as one sentence for the user: on X11 that DISPLAY is not set, or
// which display could not be opened, and how to run the program on a machine without one.
// nullopt when the window system can be reached. Asked before the window toolkit starts, which
// would otherwise end the process with a message of its own.
std::optional<std::string> window_system_unavailable();

// Whether a native event, as the window toolkit hands it to its native event filters (the
// event's type name and the message), is the window system's request to close the top-level
// window with the native id `window`: its title bar's close button, Alt+F4, a taskbar's or a
// pager's close.
bool is_close_request(std::string_view event_type, const void* message, std::uintptr_t window);

}  // namespace platform
