#pragma once
// Runs a program (never through a shell) and waits for it, with one deadline for the whole run.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct RunResult {
    bool started = false;    // false: the program could not be started
    bool timed_out = false;  // the deadline passed; the child was killed and reaped
    int exit_code = -1;      // exit status, or -1 when killed by a signal / not started
    std::string out;         // captured standard output (capture only)
    std::string err;         // captured standard error (capture only)
};

// argv[0] is looked up on PATH. With capture, both pipes are drained while waiting; without it
// the child's output goes to the null device. No timeout waits for the child however long.
RunResult run_command(const std::vector<std::string>& argv,
                      std::optional<std::chrono::milliseconds> timeout, bool capture);
