#pragma once
// The program from its command line to its end, as glidestone's main runs it.
#include <functional>

#include "app/gui/varnel_app.h"

// Reads the command line, sets up logging, checks that a window can be opened, then builds the
// controller from `deps` (called once the window toolkit runs) and runs it. Returns only the
// status of an end before logging is set up (help, usage error, no data folder or log folder);
// every later end goes through terminate_process, or is a request's to end the process (a signal,
// or on Windows the close of the console it joined).
int run_program(int argc, char** argv, const std::function<AppDeps()>& deps);
