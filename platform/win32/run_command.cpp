// On Windows the program never runs a child process (the callers that do run only on macOS),
// so every request is answered as a program that could not be started.
#include "platform/run_command.h"

RunResult run_command(const std::vector<std::string>& /*argv*/,
                      std::optional<std::chrono::milliseconds> /*timeout*/, bool /*capture*/) {
    RunResult result;
    result.started = false;
    return result;
}
