#pragma once
// Where the program's own words reach the user when it has no terminal of its own: a windowed
// program on Windows, started from Explorer or the Start menu, has neither a console nor standard
// streams, and one started from a console (cmd, PowerShell) is not joined to it. On Linux and
// macOS the program writes to the terminal it was started from, and both calls do nothing.
#include <string>

namespace platform {

// Windows: when standard output or error has nowhere to go and the program's parent has a
// console, those streams (the C runtime's stream and descriptor) are joined to that console, so
// that --help, usage errors and console lines are read where the command was typed. A stream that
// was redirected is left alone. Ctrl+C and Ctrl+Break typed in that console are not for the
// program; closing the console is a request to end it (on_end_request, installed afterwards).
// Called first thing, right before bind_missing_standard_streams, which gives the system's
// standard handles the joined descriptors and the null device to what is still missing.
void attach_parent_console();

// Windows: shows the line of an error that ends the program at start-up in a message box titled
// "Nudgewell" and returns when the user has closed it; the caller then ends the process. The
// calling thread's windows are not served meanwhile. Elsewhere nothing: the line is on standard
// error, which is the terminal's.
void show_fatal_error(const std::string& text);

}  // namespace platform
