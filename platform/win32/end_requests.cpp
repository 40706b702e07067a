#include "platform/end_requests.h"

#include <windows.h>

#include <cstdlib>

namespace platform {

// Windows sends a windowed program none of these signals: the end of a session reaches it as a
// message of the window system, and Task Manager ends a process outright. Nothing to watch.
void on_end_request(std::function<void(const char* name)>, std::chrono::milliseconds) {}

void end_process_now(int code) {
    // ExitProcess (behind _Exit) first runs every DLL's unload code; terminating skips it.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::_Exit(code);
}

}  // namespace platform
