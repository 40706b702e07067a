#include "ui/kit/guarded.h"

#include <cstdio>

#include "core/logger.h"

// Rethrows the active exception to read its text; outside a catch block, throw; with nothing
// active calls std::terminate.
std::string current_exception_text() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void report_handler_error(const std::string& what) {
    const std::string line = "Exception in event handler: " + what;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    // A failure to log is swallowed, so the report never throws out of guarded's catch block.
    try {
        get_logger("__main__")->error(line);
    } catch (...) {
    }
}
