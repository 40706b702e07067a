// The X display the program's windows need.
#include "platform/window_system.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace platform {
namespace {

constexpr const char* HOW_TO_RUN = "; on a machine without one, run it with scripts/x11-session.sh scripts/run.sh";

}  // namespace

std::optional<std::string> window_system_unavailable() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') return std::string("Nudgewell needs an X display, and DISPLAY is not set") + HOW_TO_RUN;
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        return "Nudgewell needs an X display, and the display '" + std::string(name) + "' cannot be opened" + HOW_TO_RUN;
    }
    XCloseDisplay(display);
    return std::nullopt;
}

}  // namespace platform
