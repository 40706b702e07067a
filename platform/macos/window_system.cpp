// The window system on macOS: always there for a program started in a user's session. A window's
// close reaches the window toolkit through the window's delegate, not as a native event that a
// filter could see, so no native event is a close request here.
#include "platform/window_system.h"

namespace platform {

std::optional<std::string> window_system_unavailable() { return std::nullopt; }

bool is_close_request(std::string_view, const void*, std::uintptr_t) { return false; }

}  // namespace platform
