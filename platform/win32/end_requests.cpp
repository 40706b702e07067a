// Windows sends a windowed program none of the POSIX signals: the end of a session reaches it as a
// message of the window system, and Task Manager ends a process outright. The one request to end
// that reaches it here is the close of the console it joined (attach_parent_console): closing
// that console window or terminal tab sends every process joined to it CTRL_CLOSE_EVENT, on a
// thread the system creates in the process for its console handlers. When the handlers return,
// or about 5 s after the event, the system ends the process itself (ExitProcess, which runs every
// library's unload code under the threads that still run), so the handler does the orderly end
// and ends the process before it would ever return.
#include "platform/end_requests.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace platform {
namespace {

// What Windows gives a process that the close of its console ends (STATUS_CONTROL_C_EXIT), so
// that whoever waits for the program sees the same status as for any console program ended so.
constexpr DWORD CONSOLE_CLOSE_STATUS = STATUS_CONTROL_C_EXIT;

struct EndRequest {
    std::function<void(const char*)> orderly_end;
    std::chrono::milliseconds bound;
};

// Set once, before the handler is installed; kept for good, since the handler may run while the
// process ends.
const EndRequest* g_request = nullptr;
std::atomic<bool> g_answered{false};

// Runs before the handlers registered earlier (attach_parent_console's, which keeps Ctrl+C and
// Ctrl+Break from the program). A logoff or shutdown never reaches it: the system sends those to
// the windows of a program that uses them.
BOOL WINAPI end_on_console_close(DWORD event) {
    if (event != CTRL_CLOSE_EVENT) return FALSE;
    if (!g_answered.exchange(true)) {
        const int status = static_cast<int>(CONSOLE_CLOSE_STATUS);
        // The bound holds whatever the orderly end waits for (a console that is going away); well
        // inside the system's own wait. Without a thread for it the system's wait still ends it.
        try {
            std::thread([bound = g_request->bound, status] {
                std::this_thread::sleep_for(bound);
                end_process_now(status);
            }).detach();
        } catch (...) {
        }
        try {
            g_request->orderly_end("CTRL_CLOSE_EVENT");
        } catch (...) {
            // The process ends all the same.
        }
        end_process_now(status);
    }
    // A second close while the first one's end runs: returning would let the system end the
    // process at once, so this one waits for the first to end it.
    for (;;) Sleep(INFINITE);
}

}  // namespace

void on_end_request(std::function<void(const char* name)> orderly_end, std::chrono::milliseconds bound) {
    if (g_request) return;
    g_request = new EndRequest{std::move(orderly_end), bound};
    SetConsoleCtrlHandler(end_on_console_close, TRUE);
}

void end_process_now(int code) {
    // ExitProcess (behind _Exit) first runs every DLL's unload code; terminating skips it.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::_Exit(code);
}

}  // namespace platform
