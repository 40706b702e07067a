#pragma once
// Ending the process. Requests from outside to end it: on POSIX systems the signals SIGTERM (a session's
// end, `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal or the session went away).
#include <chrono>
#include <functional>

namespace platform {

// How long the orderly end of such a request may take before the request ends the process anyway.
inline constexpr std::chrono::milliseconds END_REQUEST_BOUND{3000};

// From now on such a request runs `orderly_end` with the request's name ("SIGTERM") on a thread
// of its own (the signal handler itself only hands the signal over), and when orderly_end
// returns, the process ends by that same signal with the signal's default action, so that whoever
// waits for it sees which signal ended it. Whatever orderly_end is still doing once `bound` has
// passed (it may wait on something outside the process, such as a full console pipe), the process
// then ends by the signal all the same. Further requests while orderly_end runs change nothing.
// A signal that the process was started with ignored (nohup, a background job) stays ignored.
// Where the system sends a windowed program no such requests (Windows), nothing is installed.
// Called once, before other threads start.
void on_end_request(std::function<void(const char* name)> orderly_end,
                    std::chrono::milliseconds bound = END_REQUEST_BOUND);

// Ends the process at once with the status: no destructor, exit handler or library unload code
// runs, so nothing is torn down under threads that still run. (On Windows a plain _Exit would
// still let every DLL, Qt's among them, destroy its statics on the way out.)
[[noreturn]] void end_process_now(int code);

}  // namespace platform
