// glidestone: the Nudgewell program. Starts the activity engine and the global hotkeys, opens the
// main window and runs until the window is closed or the emergency stop ends the process.
#include "app/gui/program.h"

int main(int argc, char** argv) { return run_program(argc, argv, [] { return AppDeps::production(); }); }
