// macOS has no window list of this kind: its application switcher activates applications by
// name through AppleScript instead, so the window-list switcher never serves here.
#include "platform/window_api.h"

namespace engine {

std::unique_ptr<WindowApi> make_window_api() {
    return nullptr;
}

}  // namespace engine
