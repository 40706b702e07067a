// The window system on macOS: always there for a program started in a user's session.
#include "platform/window_system.h"

namespace platform {

std::optional<std::string> window_system_unavailable() { return std::nullopt; }

}  // namespace platform
