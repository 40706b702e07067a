#pragma once
// What the process must do first, before any library opens a connection to the window system.
namespace platform {

// Windows: sets the application user-model id "Varnel.Nudgewell" (only when the shell library is
// already loaded and offers the call) and makes the process DPI aware before any window exists.
// X11: makes Xlib safe for the several threads that use it (the window, the key listener and the
// input devices each hold a connection).
// POSIX systems (X11, macOS): a write to a pipe whose reader has gone fails with an error instead
// of ending the process (SIGPIPE is ignored; the programs it starts get the default back).
void prepare_process_start();

}  // namespace platform
