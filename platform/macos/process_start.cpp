#include "platform/process_start.h"

#include <csignal>

namespace platform {

// macOS has neither an application user-model id nor a per-process DPI switch, and the window
// system needs no thread set-up. A reader that goes away makes a write fail instead of ending
// the process; the failure is handled like any other failed write.
void prepare_process_start() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
