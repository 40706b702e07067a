#include "platform/process_start.h"

namespace platform {

// macOS has neither an application user-model id nor a per-process DPI switch, and the window
// system needs no thread set-up: there is nothing to do before the first window.
void prepare_process_start() {}

}  // namespace platform
