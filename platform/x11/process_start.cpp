#include "platform/process_start.h"

#include <X11/Xlib.h>

namespace platform {

void prepare_process_start() {
    // Must precede every other Xlib call of the process, Qt's own connection included.
    XInitThreads();
}

}  // namespace platform
