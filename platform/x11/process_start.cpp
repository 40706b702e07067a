#include "platform/process_start.h"

#include <X11/Xlib.h>

#include <csignal>

namespace platform {

void prepare_process_start() {
    // Must precede every other Xlib call of the process, Qt's own connection included.
    XInitThreads();
    // A reader that goes away (glidestone --debug | head -1) makes a write fail instead of
    // ending the process; the failure is handled like any other failed write.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
