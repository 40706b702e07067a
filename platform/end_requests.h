#pragma once
// Ending the process. Requests from outside to end it: on POSIX systems the signals SIGTERM (a session's
// end, `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal or the session went away); on
// Windows the close of the console the program joined (attach_parent_console), CTRL_CLOSE_EVENT.
#include <chrono>
#include <functional>

namespace platform {

// How long the orderly end of such a request may take before the request ends the process anyway.
inline constexpr std::chrono::milliseconds END_REQUEST_BOUND{3000};

// From now on such a request runs `orderly_end` with the request's name ("SIGTERM",
// "CTRL_CLOSE_EVENT") on a thread of its own (the signal handler itself only hands the signal
// over; on Windows it is the thread the system starts for the console's event), and when
// orderly_end returns, the process ends by itself: on POSIX systems by that same signal with the
// signal's default action, so that whoever waits for it sees which signal ended it; on Windows
// with status 0xC000013A (STATUS_CONTROL_C_EXIT), the status Windows gives any process that its
// console's close ends, through end_process_now. Whatever orderly_end is still doing once `bound`
// has passed (it may wait on something outside the process, such as a full console pipe or a
// console that is going away), the process then ends the same way all the same; the bound is well
// inside the 5 s Windows gives a console's close before it ends the process itself. Further
// requests while orderly_end runs change nothing.
// A signal that the process was started with ignored (nohup, a background job) stays ignored; the
// console's Ctrl+C and Ctrl+Break stay the concern of attach_parent_console's handler (ignored).
// Called once, before other threads start; on Windows after attach_parent_console, since joining a
// console resets the process's console handlers.
void on_end_request(std::function<void(const char* name)> orderly_end,
                    std::chrono::milliseconds bound = END_REQUEST_BOUND);

// Ends the process at once with the status: no destructor, exit handler or library unload code
// runs, so nothing is torn down under threads that still run. (On Windows a plain _Exit would
// still let every DLL, Qt's among them, destroy its statics on the way out.)
[[noreturn]] void end_process_now(int code);

}  // namespace platform
