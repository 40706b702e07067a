#pragma once
// What the program asks of the window system itself, where the answer depends on the system: can
// a window be opened at all.
#include <optional>
#include <string>

namespace platform {

// Why no window can be opened, as one sentence for the user: on X11 that DISPLAY is not set, or
// which display could not be opened, and how to run the program on a machine without one.
// nullopt when the window system can be reached. Asked before the window toolkit starts, which
// would otherwise end the process with a message of its own.
std::optional<std::string> window_system_unavailable();

}  // namespace platform
