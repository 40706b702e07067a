// glidestone: the Nudgewell program. Starts the activity engine and the global hotkeys, opens the
// main window and runs until the window is closed, the emergency stop or a request to end the
// process (a signal, or on Windows the close of the console it was started from) ends it.
#include "app/gui/program.h"

int main(int argc, char** argv) { return run_program(argc, argv, [] { return AppDeps::production(); }); }
